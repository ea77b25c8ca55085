/*
 * Sets up a file-exchange client with its default paths and flags CRT and CNF requests made while
 * responses are pending.
 */
#include "tef/VexoTEFDAuttar.h"

#include <cstdlib>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFD.h"

namespace {

std::string Ambiente(const char* Nome) {
  const char* valor = std::getenv(Nome);
  // An unset variable gives null, which must not reach a string; unset and blank both return
  // empty.
  return valor ? Trim(valor) : "";
}

}  // namespace

TVexoTEFDAuttar::TVexoTEFDAuttar(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpTefAuttar, "TEFAuttar") {
  SetArqReq(CaminhoTEF("C:\\Auttar_TefIP\\req\\intpos.001"));
  SetArqResp(CaminhoTEF("C:\\Auttar_TefIP\\resp\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\Auttar_TefIP\\resp\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\Auttar_TefIP\\req\\intpos.tmp"));
  SetGPExeName("");
  std::string programas = Ambiente("ProgramFiles(x86)");
  // 32-bit Windows defines only ProgramFiles.
  if (programas.empty()) programas = Ambiente("ProgramFiles");
  if (!programas.empty()) SetGPExeName(PathWithDelim(programas) + "Auttar" + PathDelim + "IntegradorTEF-IP.exe");
  if (GPExeName().empty()) SetGPExeName(CaminhoTEF("C:\\Program Files (x86)\\Auttar\\IntegradorTEF-IP.exe"));
}

void TVexoTEFDAuttar::FinalizarRequisicao() {
  VerificarIniciouRequisicao();
  const std::string& header = Req().Header();
  // find would match an empty header at position 0, hence the first test. With one response
  // pending, the next CRT carries 99-000 = 1.
  if (!header.empty() && std::string("CRT|CNF").find(header) != std::string::npos &&
      Dono().RespostasPendentes().Count() > 0)
    Req().GravaInformacao(99, 0, "1");
  TVexoTEFDClassTXT::FinalizarRequisicao();
}
