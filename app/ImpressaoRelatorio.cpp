/*
 * Sends a prepared report to a printer queue, or lets it become a PDF when the port has no queue.
 * The entry points meet in ImprimeRelatorioNaPorta, which sets the queue, proposes a file name and
 * learns from the returned path what happened: empty means printed. The other functions word the
 * notice about the PDF, as a box or as a passing notification.
 */
#include "app/ImpressaoRelatorio.h"

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/UDialog.h"
#include "report/RelDocumento.h"

std::string ArquivoPDFDoRelatorio(const std::string& tipo, const std::string& numero) {
  std::string nome = tipo + "-" + numero;
  // The number comes from the database or the operator: no folder in it.
  for (char& c : nome)
    if (c == '/' || c == '\\' || c == ':' || c == ' ') c = '_';
  // One written before under the same name (a report of the same dates
  // asked for again) is kept: the new one takes the next free name.
  const std::string pasta = Application::Folder() + "PDF/";
  std::string arquivo = pasta + nome + ".pdf";
  // With X-1.pdf and X-1_2.pdf present the answer is X-1_3.pdf. Nothing is created here, so the
  // name is only free at this moment.
  for (int n = 2; FileExists(arquivo); ++n) arquivo = pasta + nome + "_" + IntToStr(n) + ".pdf";
  return arquivo;
}

namespace {

std::string TextoPDFGravado(const std::string& titulo, const std::string& arquivo) {
  return "Documento \"" + titulo + "\" gravado em PDF:\r" + arquivo;
}

}  // namespace

void AvisaPDFGravado(const std::string& titulo, const std::string& arquivo) {
  KDialog(TextoPDFGravado(titulo, arquivo), "QuorSys", tdtInfo, false, 0);
}

void AvisaConcluido(const std::string& texto, const std::string& titulo, const std::string& arquivo) {
  // An empty `arquivo` means the document was printed, and the text then stands alone.
  KDialog(arquivo.empty() ? texto : texto + "\r" + TextoPDFGravado(titulo, arquivo), "QuorSys", tdtInfo, false, 0);
}

void NotificaPDFGravado(const std::string& titulo, const std::string& arquivo) {
  Notifica(TextoPDFGravado(titulo, arquivo), "QuorSys");
}

std::string ImprimeRelatorio(const TRelDocumento& documento, const TRelOpcoesImpressao& opcoes,
                             const std::string& tipo, const std::string& numero) {
  // Needs frmmodulo to exist; the variant with an explicit port also works without it.
  return ImprimeRelatorioNaPorta(documento, opcoes, frmmodulo->Ajustes.Impressora.Porta, tipo, numero);
}

std::string ImprimeRelatorioNaPorta(const TRelDocumento& documento, const TRelOpcoesImpressao& opcoes,
                                    const std::string& porta, const std::string& tipo, const std::string& numero) {
  // A copy, so the caller's options keep their own queue.
  TRelOpcoesImpressao saida = opcoes;
  saida.Impressora = porta;
  const std::string titulo = opcoes.NomeDocumento.empty() ? tipo : opcoes.NomeDocumento;
  const std::string arquivo =
      documento.ImprimirOuGravarPDF(saida, ArquivoPDFDoRelatorio(tipo, numero),
                                    {titulo, frmmodulo ? frmmodulo->Ajustes.NomeOperador : std::string(), "QuorSys PDV",
                                     "QuorSys PDV", titulo, tipo});
  if (arquivo.empty()) {
    LogPDV(titulo + " enviado à impressora " + TRelDocumento::FilaDaPorta(porta));
    return {};
  }
  LogPDV("Documento \"" + titulo + "\" gravado em " + arquivo);
  if (!opcoes.Silencioso) AvisaPDFGravado(titulo, arquivo);
  return arquivo;
}
