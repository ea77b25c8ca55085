/*
 * Runs one SOAP call to a fiscal web service as a fixed sequence whose variable steps a concrete
 * service supplies; their defaults here report that they are not implemented. Executar drives it:
 * the service data are set, DadosMsg is filled and wrapped into EnvelopeSoap, the request is saved
 * and sent, and the raw reply in RetornoWS is left for TratarResposta. The steps pass their data
 * through these members instead of parameters, so their order matters. Settings, signing,
 * transport and file writing come from the owner, which must exist for a call to run.
 */
#include "fiscal/dfe/VexoDFeWebService.h"

#include <exception>
#include <utility>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

// Runs at the end of a scope whatever happens in it.
template <class F>
class TAoFinal {
public:
  explicit TAoFinal(F f) : FAcao(std::move(f)) {}
  // Destructors are noexcept by default, and an exception leaving one would end the program. This
  // declaration lets a failure of the action reach the caller.
  ~TAoFinal() noexcept(false) {
    // Not while another exception unwinds: that one goes on.
    if (std::uncaught_exceptions() > FExcecoes) {
      // A second exception leaving a destructor during unwinding would terminate the program, so
      // the action's own failure is dropped here.
      try {
        FAcao();
      } catch (...) {
      }
    } else {
      FAcao();
    }
  }
  // A copy would run the action a second time.
  TAoFinal(const TAoFinal&) = delete;
  TAoFinal& operator=(const TAoFinal&) = delete;

private:
  F FAcao;
  // Taken at construction, so that comparing counts detects an exception begun within this scope,
  // even if the object was created while an outer one was already unwinding.
  int FExcecoes = std::uncaught_exceptions();
};

}  // namespace

TDFeWebService::TDFeWebService(TVexoDFe* AOwner)
    : FPConfiguracoes(AOwner != nullptr ? &AOwner->Configuracoes() : nullptr), FPDFeOwner(AOwner) {
  // DefinirEnvelopeSoap uses this as the tag prefix, so it must match the soap12 prefix declared
  // in SoapEnvelopeAtributtes. Change both together.
  SoapVersion = "soap12";
  HeaderElement = "nfeCabecMsg";
  BodyElement = "nfeDadosMsg";
  SoapEnvelopeAtributtes =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
  // Virtual calls in a constructor do not reach derived classes; the qualified name makes that
  // plain. A derived service has to clear its own fields itself.
  TDFeWebService::Clear();
}

// Drops the messages of the previous call. URL, Servico, SoapAction and EnvelopeSoap are not
// touched.
void TDFeWebService::Clear() {
  DadosMsg.clear();
  RetornoWS.clear();
  RetWS.clear();
  Msg.clear();
  if (TemIntegrador()) FPDFeOwner->Integrador()->Clear();
}

bool TDFeWebService::TemIntegrador() const { return FPDFeOwner != nullptr && FPDFeOwner->Integrador() != nullptr; }

// ============================================================ log and errors
void TDFeWebService::FazerLog(const std::string& AMsg, bool Exibir) {
  if (AMsg.empty() || FPDFeOwner == nullptr) return;
  bool tratado = false;
  // The owner's log may mark the message as handled, which keeps it from being displayed as well.
  FPDFeOwner->FazerLog(AMsg, tratado);
  if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar && FPDFeOwner->OnExibirMensagem)
    FPDFeOwner->OnExibirMensagem(AMsg);
}

// With an owner, the owner decides how the error is reported. Without one, the message and the
// cause are joined on separate lines and thrown here.
void TDFeWebService::GerarException(const std::string& AMsg, const std::exception* E) {
  if (FPDFeOwner != nullptr) {
    FPDFeOwner->GerarException(AMsg, E);
    return;
  }
  throw EVexoDFeException(E != nullptr ? AMsg + "\r\n" + E->what() : AMsg);
}

void TDFeWebService::NaoImplementado(const std::string& Operacao) {
  GerarException(VexoStr(Operacao + " não implementado para: " + ClassName()));
}

// ============================================================ what a service supplies
void TDFeWebService::DefinirURL() { NaoImplementado("DefinirURL"); }

void TDFeWebService::DefinirServicoEAction() {
  // Cleared before the error is raised, so that values from an earlier call do not remain.
  Servico.clear();
  SoapAction.clear();
  NaoImplementado("DefinirServicoEAction");
}

void TDFeWebService::DefinirDadosMsg() {
  DadosMsg.clear();
  NaoImplementado("DefinirDadosMsg");
}

bool TDFeWebService::TratarResposta() {
  NaoImplementado("TratarResposta");
  return false;
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
  NaoImplementado("GerarVersaoDadosSoap");
  return "";
}

// ============================================================ the template
void TDFeWebService::DefinirDadosIntegrador() {
  if (!TemIntegrador()) return;
  IVexoIntegrador& integrador = *FPDFeOwner->Integrador();
  // This clears the parameters, so it has to run before EnviarPeloIntegrador adds the envelope to
  // the same list.
  integrador.Clear();
  integrador.Parametros().SetValues("versaoDados", VersaoServico);
  integrador.Parametros().SetValues("cUF", IntToStr(FPConfiguracoes->WebServices().UFCodigo()));
}

std::string TDFeWebService::GerarUFSoap() {
  return "<cUF>" + IntToStr(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::GerarCabecalhoSoap() { return GerarUFSoap() + GerarVersaoDadosSoap(); }

// In this format mm is the month and nn the minutes. The prefix is taken anew for each file, so
// the two files of one request can differ by a second.
std::string TDFeWebService::GerarPrefixoArquivo() { return FormatDateTime("yyyymmddhhnnss", Now()); }

std::string TDFeWebService::GetUrlWsd() { return FPDFeOwner->GetNameSpaceURI() + "/wsdl/"; }

// RetWS decides whether there was an answer. When it is empty but a raw reply came, that reply is
// added to the message to show what the server sent.
void TDFeWebService::VerificarSemResposta() {
  if (!RetWS.empty()) return;
  std::string texto = "Erro ao obter resposta do webservice.";
  if (!RetornoWS.empty()) texto += "\r\n" + RetornoWS;
  throw EVexoDFeException(VexoStr(texto));
}

void TDFeWebService::AssinarXML(const AnsiString& ConteudoXML, const std::string& docElement,
                                const std::string& infElement, const std::string& MsgErro,
                                const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                const std::string& IdSignature) {
  try {
    // DadosMsg is replaced by the signed text when signing succeeds; if it fails, the earlier
    // content stays.
    DadosMsg = FPDFeOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                         IdSignature);
  } catch (const std::exception& E) {
    // The cause is already part of the text, so the exception object is not passed along as well.
    GerarException(MsgErro + (MsgErro.empty() ? "" : "\r\n") + E.what());
  }
}

void TDFeWebService::AjustarOpcoes(TGeradorOpcoes& AOpcoes) {
  TGeralConf& geral = FPConfiguracoes->Geral();
  AOpcoes.FormatoAlerta = geral.FormatoAlerta();
  AOpcoes.RetirarAcentos = geral.RetirarAcentos;
  AOpcoes.RetirarEspacos = geral.RetirarEspacos;
  AOpcoes.IdentarXML = geral.IdentarXML;
  AOpcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
  TimeZoneConf().Assign(FPConfiguracoes->WebServices().TimeZoneConf);
}

void TDFeWebService::InicializarServico() {
  Clear();
  DefinirURL();
  if (URL.empty()) GerarException(VexoStr("URL não definida para: " + ClassName()));
  DefinirServicoEAction();
  if (Servico.empty()) GerarException(VexoStr("Servico não definido para: " + ClassName()));
  if (SoapAction.empty()) GerarException(VexoStr("SoapAction não definido para: " + ClassName()));
  // An asterisk is how a service asks for an empty SoapAction. It is turned into one after the
  // check above, which treats an empty value as a forgotten definition.
  if (SoapAction == "*") SoapAction.clear();
}

void TDFeWebService::DefinirEnvelopeSoap() {
  const std::string& v = SoapVersion;
  std::string envelope = "<" + v + ":Envelope " + SoapEnvelopeAtributtes + ">";
  // An empty HeaderElement leaves out the whole header, and GerarCabecalhoSoap is then not called.
  // Servico is the namespace of both header and body, and DadosMsg goes in as XML, unescaped.
  if (!HeaderElement.empty())
    envelope += "<" + v + ":Header><" + HeaderElement + " xmlns=\"" + Servico + "\">" + GerarCabecalhoSoap() + "</" +
                HeaderElement + "></" + v + ":Header>";
  envelope += "<" + v + ":Body><" + BodyElement + " xmlns=\"" + Servico + "\">" + DadosMsg + "</" + BodyElement +
              "></" + v + ":Body>";
  envelope += "</" + v + ":Envelope>";
  EnvelopeSoap = envelope;
}

// Runs before transmission, so the request is on disk even when sending fails. The two settings
// are independent: one saves the bare message, the other the envelope. An empty ArqEnv turns both
// off.
void TDFeWebService::SalvarEnvio() {
  if (ArqEnv.empty()) return;
  const std::string pasta = FPConfiguracoes->Arquivos().PathSalvar();
  if (FPConfiguracoes->Geral().Salvar)
    FPDFeOwner->GravarRegistro(GerarPrefixoArquivo() + "-" + ArqEnv + ".xml", DadosMsg, pasta,
                               XmlEstaAssinado(DadosMsg));
  if (FPConfiguracoes->WebServices().Salvar)
    FPDFeOwner->GravarRegistro(GerarPrefixoArquivo() + "-" + ArqEnv + "-soap.xml", EnvelopeSoap, pasta,
                               XmlEstaAssinado(EnvelopeSoap));
}

void TDFeWebService::SalvarResposta() {
  if (ArqResp.empty()) return;
  const std::string pasta = FPConfiguracoes->Arquivos().PathSalvar();
  if (FPConfiguracoes->Geral().Salvar)
    FPDFeOwner->GravarRegistro(GerarPrefixoArquivo() + "-" + ArqResp + ".xml", RetWS, pasta, true);
  if (FPConfiguracoes->WebServices().Salvar)
    FPDFeOwner->GravarRegistro(GerarPrefixoArquivo() + "-" + ArqResp + "-soap.xml", RetornoWS, pasta, true);
}

void TDFeWebService::EnviarDados() {
  RetWS.clear();
  RetornoWS.clear();

  TCertificadosConf& certificados = FPConfiguracoes->Certificados();
  TDFeSSL& ssl = FPDFeOwner->SSL();
  // Any one of the three sources counts as a certificate. Without one the expiry date is not asked
  // for.
  const bool temCertificado =
      !certificados.NumeroSerie().empty() || !certificados.DadosPFX().empty() || !certificados.ArquivoPFX().empty();
  if (temCertificado && certificados.VerificarValidade) {
    const TDateTime vencimento = ssl.CertDataVenc();
    if (vencimento < Now())
      throw EVexoDFeException(VexoStr("Data de Validade do Certificado já expirou: " + FormatDateBr(vencimento)));
  }

  // A signed document is UTF-8 already and must not change.
  if ((MimeType.empty() || LowerCase(MimeType).find("xml") != std::string::npos) && !XmlEstaAssinado(EnvelopeSoap))
    EnvelopeSoap = ConverteXMLtoUTF8(EnvelopeSoap);

  bool retentar = true;
  while (retentar) {
    // Reset for each attempt, so another one follows only if the error handler asks for it. The
    // number of attempts has no limit here; the handler must stop asking.
    retentar = false;
    bool tratado = false;
    RetWS.clear();
    RetornoWS.clear();
    int httpResultCode = 0;
    int internalErrorCode = 0;
    try {
      // A transmission handler set by the program takes precedence over the integrator, and the
      // integrator over the direct connection.
      if (FPDFeOwner->OnTransmit) {
        std::string resposta;
        FPDFeOwner->OnTransmit(EnvelopeSoap, URL, SoapAction, MimeType, resposta, httpResultCode, internalErrorCode);
        RetornoWS = resposta;
        if (internalErrorCode != 0) throw EVexoDFeException("Erro ao Transmitir");
      } else if (TemIntegrador()) {
        // Both result codes stay 0 on this path, so the error handler cannot learn the cause from
        // them.
        RetornoWS = EnviarPeloIntegrador();
      } else {
        try {
          RetornoWS = ssl.Enviar(EnvelopeSoap, URL, SoapAction, MimeType, AuthorizationHeader);
        } catch (...) {
          // The codes are read before the exception goes on, because the outer handler passes them
          // to OnTransmitError.
          httpResultCode = ssl.HTTPResultCode();
          internalErrorCode = ssl.InternalErrorCode();
          throw;
        }
        httpResultCode = ssl.HTTPResultCode();
        internalErrorCode = ssl.InternalErrorCode();
      }
    } catch (const std::exception&) {
      if (!FPDFeOwner->OnTransmitError) throw;
      FPDFeOwner->OnTransmitError(httpResultCode, internalErrorCode, URL, EnvelopeSoap, SoapAction, retentar,
                                  tratado);
      // An error marked as handled, without a retry, ends the loop normally. Executar then goes on
      // to TratarResposta with whatever RetornoWS holds, possibly nothing.
      if (!retentar && !tratado) throw;
    }
  }
}

AnsiString TDFeWebService::EnviarPeloIntegrador() {
  IVexoIntegrador& integrador = *FPDFeOwner->Integrador();
  integrador.Parametros().SetValues("dados", EncodeBase64(EnvelopeSoap));
  integrador.Enviar(true);
  // The fields count from 0: the message of a refusal is field 2, the
  // service's answer field 6.
  const TStringList& campos = integrador.Respostas();
  // Fewer than three fields cannot even carry a refusal. Three to six are read as a refusal whose
  // text is thrown; from seven on, the answer is present.
  if (campos.Count() < 3) throw EVexoDFeException(VexoStr("Resposta do Integrador inválida"));
  if (campos.Count() < 7) throw EVexoDFeException(campos[2]);
  const std::string& resposta = campos[6];
  // The answer may come as Base64 or as plain text; plain text is returned unchanged.
  return StrIsBase64(resposta) ? DeBase64(resposta) : resposta;
}

bool TDFeWebService::Executar() {
  FazerLog("Inicio " + ClassName(), false);
  InicializarServico();
  bool resultado = false;
  // Created after InicializarServico, so FinalizarServico does not run if that step fails. From
  // here on it runs on every way out, by return or by exception.
  TAoFinal finalizar([this] { FinalizarServico(); });
  DefinirDadosMsg();
  if (TemIntegrador()) DefinirDadosIntegrador();
  DefinirEnvelopeSoap();
  SalvarEnvio();
  try {
    EnviarDados();
    // Created after EnviarDados, so a failed transmission is not logged or saved as a response. It
    // runs when TratarResposta has finished or thrown, and before the handler below.
    TAoFinal registrar([this] {
      FazerLog(GerarMsgLog(), true);
      SalvarResposta();
    });
    resultado = TratarResposta();
  } catch (const std::exception& E) {
    // Needed because logging or saving can throw after TratarResposta has already set the result
    // to true.
    resultado = false;
    GerarException(GerarMsgErro(E), &E);
  }
  return resultado;
}
