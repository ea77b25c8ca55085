/*
 * Writes the distribution request for one CNPJ or CPF. The constructor fixes the names and version
 * of the document family, while the public fields carry the single query. GerarXML opens the
 * optional outer group, picks one of three query groups by which field is filled, and closes
 * everything in reverse order.
 */
#include "fiscal/nfe/vuzDistDFeInt.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

// An NSU of 15 digits; a text that is no number counts as 0.
std::string NSU15(const std::string& Texto) { return vuzAuxiliar::IntToStrZero(StrToInt64Def(Trim(Texto), 0), 15); }

}  // namespace

TDistDFeInt::TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                         std::string AtagconsChDFe, std::string AtagchDFe, bool AGerarcUFAutor)
    : FVersao(std::move(AVersao)),
      FNameSpace(std::move(ANameSpace)),
      FtagGrupoMsg(std::move(AtagGrupoMsg)),
      FtagconsChDFe(std::move(AtagconsChDFe)),
      FtagchDFe(std::move(AtagchDFe)),
      FGerarcUFAutor(AGerarcUFAutor) {}

bool TDistDFeInt::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  if (!FtagGrupoMsg.empty()) Gerador.wGrupo(FtagGrupoMsg);
  Gerador.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
  Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb), "Identificação do Ambiente");
  if (FGerarcUFAutor) Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);
  // The test is on the text, not on its value: an NSU of "0" still selects this branch and hides
  // Chave and ultNSU.
  if (!NSU.empty()) {
    Gerador.wGrupo("consNSU");
    Gerador.wCampo(tcStr, "A10", "NSU", 1, 15, 1, NSU15(NSU), "NSU específico");
    Gerador.wGrupo("/consNSU");
  } else if (!Chave.empty()) {
    Gerador.wGrupo(FtagconsChDFe);
    Gerador.wCampo(tcStr, "A12", FtagchDFe, 44, 44, 1, Chave, "Chave do DFe");
    // The key is written as given, and the extra check adds an alert for one with the right length
    // but invalid content.
    if (!ValidarChave(Chave)) Gerador.wAlerta("A12", FtagchDFe, "Chave do DFe", "Chave do DFe inválida");
    Gerador.wGrupo("/" + FtagconsChDFe);
  } else {
    Gerador.wGrupo("distNSU");
    // An empty ultNSU is sent as zero, which asks from the start of the sequence.
    Gerador.wCampo(tcStr, "A08", "ultNSU", 1, 15, 1, NSU15(ultNSU), "Último NSU recebido pela Empresa");
    Gerador.wGrupo("/distNSU");
  }
  Gerador.wGrupo("/distDFeInt");
  if (!FtagGrupoMsg.empty()) Gerador.wGrupo("/" + FtagGrupoMsg);
  return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TDistDFeInt::ObterNomeArquivo() const {
  return FormatDateTime("yyyymmddhhnnss", Now()) + "-con-dist-dfe.xml";
}
