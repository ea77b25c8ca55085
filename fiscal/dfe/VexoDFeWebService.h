// VexoDFeWebService: the SOAP 1.2 web-service call template (TDFeWebService).
// Every tax-authority service is a class derived from it that supplies the
// address, the namespace and action, the data message and the treatment of
// the answer; the template builds the envelope, saves request and answer
// when asked, sends through the owner's transport (its OnTransmit, else its
// linked Integrador, else the facade) with the owner's retry decision, and
// reports failures through the owner's log and exception.
#pragma once

#include <exception>
#include <string>

#include "fiscal/dfe/VexoDFe.h"
#include "fiscal/dfe/vuzGerador.h"

class TDFeWebService {
public:
  // The owner may be absent; its configuration is the service's.
  explicit TDFeWebService(TVexoDFe* AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  virtual std::string ClassName() const { return "TDFeWebService"; }

  // Empties the data message, the answers and the message, and clears the
  // linked Integrador.
  virtual void Clear();
  // The call; true when the service's treatment of the answer says so.
  virtual bool Executar();
  // The writer's options from the general and web-service settings, and the
  // settings' time zone made the process's.
  void AjustarOpcoes(TGeradorOpcoes& AOpcoes);
  // The owner has an Integrador linked: the envelope goes through it.
  bool TemIntegrador() const;

  std::string SoapVersion;            // prefix of the SOAP elements
  std::string SoapEnvelopeAtributtes;  // attributes of the Envelope element
  std::string HeaderElement;          // element inside the Header; empty: no Header
  std::string BodyElement;            // element inside the Body
  std::string CabMsg;
  AnsiString DadosMsg;                // the request's XML
  AnsiString EnvelopeSoap;            // the envelope sent
  AnsiString RetornoWS;               // the raw answer body
  std::string RetWS;                  // the service's answer taken from it
  std::string Msg;                    // a message for the user
  std::string URL;
  std::string VersaoServico;
  std::string ArqEnv;                 // name part of the saved request; empty: not saved
  std::string ArqResp;                // name part of the saved answer; empty: not saved
  std::string Servico;                // the service's namespace
  std::string SoapAction;             // "*" from DefinirServicoEAction: no action is sent
  std::string MimeType;               // empty: the facade's default
  std::string AuthorizationHeader;    // empty: none

  TConfiguracoes* Configuracoes() const { return FPConfiguracoes; }
  TVexoDFe* DFeOwner() const { return FPDFeOwner; }

protected:
  // Through the owner's log; shown to the user (the owner's
  // OnExibirMensagem) when Exibir, WebServices.Visualizar and no handler
  // took it.
  virtual void FazerLog(const std::string& AMsg, bool Exibir);
  virtual void GerarException(const std::string& AMsg, const std::exception* E = nullptr);
  virtual void InicializarServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  // With an Integrador: cleared, then its parameters "versaoDados" and
  // "cUF"; a service adds its component and method names.
  virtual void DefinirDadosIntegrador();
  virtual void DefinirEnvelopeSoap();
  virtual void SalvarEnvio();
  virtual void EnviarDados();
  virtual bool TratarResposta();
  virtual void SalvarResposta();
  virtual void FinalizarServico() {}
  // Raises "Erro ao obter resposta do webservice." when RetWS is empty.
  virtual void VerificarSemResposta();
  // The owner's namespace + "/wsdl/".
  virtual std::string GetUrlWsd();
  // DadosMsg := the signed XML; a failure goes out as MsgErro and its cause.
  virtual void AssinarXML(const AnsiString& ConteudoXML, const std::string& docElement,
                          const std::string& infElement, const std::string& MsgErro,
                          const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                          const std::string& IdSignature = "");
  virtual std::string GerarMsgLog() { return ""; }
  virtual std::string GerarMsgErro(const std::exception&) { return ""; }
  virtual std::string GerarCabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string GerarUFSoap();
  // The current date-time as "yyyymmddhhnnss".
  virtual std::string GerarPrefixoArquivo();

  TConfiguracoes* FPConfiguracoes = nullptr;
  TVexoDFe* FPDFeOwner = nullptr;

private:
  void NaoImplementado(const std::string& Operacao);
  // The envelope through the Integrador; the service's answer.
  AnsiString EnviarPeloIntegrador();
};
