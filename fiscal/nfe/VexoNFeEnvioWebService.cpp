// The send of a caller's own message (TNFeEnvioWebService).
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"

// Sends a message the caller wrote to the address and with the SOAP action the caller set. The
// versao attribute read from the message is repeated in versaoDados, so DefinirDadosMsg must run
// before GerarVersaoDadosSoap. The contents of the answer's SOAP body end up in RetWS.
TNFeEnvioWebService::TNFeEnvioWebService(TVexoNFe& AOwner) : TNFeWebService(AOwner) {}

void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  Status = stEnvioWebService;
  ArqEnv.clear();
  ArqResp.clear();
  FVersao.clear();
}

void TNFeEnvioWebService::InicializarServico() {
  // The template empties an action of "*"; the caller's setting stays for
  // the next send.
  FSoapActionChamador = SoapAction;
  TNFeWebService::InicializarServico();
}

void TNFeEnvioWebService::FinalizarServico() {
  TNFeWebService::FinalizarServico();
  SoapAction = FSoapActionChamador;
}

void TNFeEnvioWebService::DefinirURL() { URL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() { Servico = SoapAction; }

void TNFeEnvioWebService::DefinirDadosMsg() {
  TLeitor leitor;
  leitor.Grupo = XMLEnvio;
  FVersao = leitor.rAtributo("versao").AsString();
  DadosMsg = XMLEnvio;
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FVersao + "</versaoDados>"; }

bool TNFeEnvioWebService::TratarResposta() {
  // The status inside the body is not looked at, so a true result does not mean that the authority
  // accepted the message.
  RetWS = SeparaDados(RetornoWS, "soap:Body");
  VerificarSemResposta();
  return true;
}

std::string TNFeEnvioWebService::GerarMsgErro(const std::exception&) {
  return "WebService: " + Servico + "\r\n- Inativo ou Inoperante tente novamente.";
}
