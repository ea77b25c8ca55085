// The CSC administration of the NFC-e (TAdministrarCSCNFCe).
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"
#include "fiscal/nfe/vuzAdmCSCNFCe.h"

namespace {

// The text with the content of every codigoCsc element, written as XML or
// as escaped text, replaced by asterisks: the codes are the taxpayer's
// secrets.
std::string OcultarCSC(std::string Texto) {
  // Two spellings are searched because a SOAP body may hold the message as plain elements or as
  // escaped text, where "<" reads "&lt;".
  for (const auto& [abre, fecha] : {std::pair<std::string, std::string>{"<codigoCsc>", "</codigoCsc>"},
                                    {"&lt;codigoCsc&gt;", "&lt;/codigoCsc&gt;"}}) {
    // The search resumes at the mask, so several codes in one text are handled in turn:
    // "<codigoCsc>ABC</codigoCsc>" becomes "<codigoCsc>****</codigoCsc>", its tags kept.
    for (size_t inicio = Texto.find(abre); inicio != std::string::npos; inicio = Texto.find(abre, inicio)) {
      inicio += abre.size();
      const size_t fim = Texto.find(fecha, inicio);
      if (fim == std::string::npos) {
        // With no closing tag the end of the code is unknown, so the rest of the text is masked,
        // even if that costs the saved copy its tail.
        Texto.replace(inicio, std::string::npos, "****");
        break;
      }
      Texto.replace(inicio, fim - inicio, "****");
    }
  }
  return Texto;
}

// Swaps a text for its copy without the codes while the saving runs.
class TSemCSC {
public:
  // FOriginal takes its copy in the initialiser list, before the body masks the text; masking
  // first would lose the real code.
  explicit TSemCSC(std::string& ATexto) : FTexto(ATexto), FOriginal(ATexto) { FTexto = OcultarCSC(FTexto); }
  // Runs also when the saving raises, so the member gets its real text back on both ways out.
  ~TSemCSC() { FTexto.swap(FOriginal); }
  TSemCSC(const TSemCSC&) = delete;
  TSemCSC& operator=(const TSemCSC&) = delete;

private:
  std::string& FTexto;
  std::string FOriginal;
};

}  // namespace

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TVexoNFe& AOwner)
    : TNFeWebService(AOwner), FretAdmCSCNFCe(std::make_unique<TRetAdmCSCNFCe>()) {}

// The request fields (RaizCNPJ, indOP, idCsc, codigoCsc) are not reset here; only the answer is
// replaced by an empty one.
void TAdministrarCSCNFCe::Clear() {
  TNFeWebService::Clear();
  Status = stAdmCSCNFCe;
  Layout = LayAdministrarCSCNFCe;
  ArqEnv = "ped-csc";
  ArqResp = "csc";
  FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
  Servico = GetUrlWsd() + "CscNFCe";
  SoapAction = Servico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe pedido;
  AjustarOpcoes(pedido.Gerador.Opcoes);
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
  pedido.raizCNPJ = RaizCNPJ;
  pedido.indOP = indOP;
  pedido.idCsc = idCsc;
  pedido.codigoCsc = codigoCsc;
  pedido.Versao = VersaoServico;
  pedido.GerarXML();
  DadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

bool TAdministrarCSCNFCe::TratarResposta() {
  TRetAdmCSCNFCe& retorno = *FretAdmCSCNFCe;
  retorno.Leitor.Arquivo = CorpoDaResposta({"cscNFCeResult", "nfeResultMsg"});
  FRespostaLida = retorno.LerXml() && retorno.cStat > 0;
  Msg = retorno.xMotivo;
  // Codes 150 to 153 count as success. Msg is set before this, so a refusal still has its reason
  // to show.
  return retorno.cStat >= 150 && retorno.cStat <= 153;
}

std::string TAdministrarCSCNFCe::GerarMsgLog() {
  const TRetAdmCSCNFCe& retorno = *FretAdmCSCNFCe;
  return Format("Versão Layout: %s \r\nAmbiente: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n",
                retorno.versao, TpAmbToStr(retorno.tpAmb), IntToStr(retorno.cStat), retorno.xMotivo);
}

std::string TAdministrarCSCNFCe::GerarMsgErro(const std::exception&) {
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

// Both members hold the code, one as the bare message and one inside the envelope, so each needs
// its own guard for as long as the base saves.
void TAdministrarCSCNFCe::SalvarEnvio() {
  TSemCSC mensagem(DadosMsg);
  TSemCSC envelope(EnvelopeSoap);
  TNFeWebService::SalvarEnvio();
}

void TAdministrarCSCNFCe::SalvarResposta() {
  TSemCSC corpo(RetWS);
  TSemCSC resposta(RetornoWS);
  TNFeWebService::SalvarResposta();
}

// E is folded into the text and not handed on, since its own message would reach the base
// unmasked.
void TAdministrarCSCNFCe::GerarException(const std::string& AMsg, const std::exception* E) {
  // A failure may carry the raw answer, codes and all.
  TNFeWebService::GerarException(OcultarCSC(E != nullptr ? AMsg + "\r\n" + E->what() : AMsg));
}
