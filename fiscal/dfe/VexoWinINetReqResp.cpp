/*
 * Fills the exchange steps by collecting settings in one TDFeCurl object and running the whole
 * transfer inside SendData. The step overrides call their base step first, which from the timeout
 * step on checks for an abort. ReceiveResponse and ReadData then hand out what FCurl already
 * holds. FErro carries the failure code from step to step, while FpSession and FpRequest tell the
 * base steps whether to go on.
 */
#include "fiscal/dfe/VexoWinINetReqResp.h"

#include <cstring>

TVexoWinINetReqResp::~TVexoWinINetReqResp() { CloseConnection(); }

int TVexoWinINetReqResp::GetLastHttpResultCode() { return FpRequest ? FCurl.StatusHTTP : 0; }

bool TVexoWinINetReqResp::InternalOpenSession() {
  if (!TVexoWinReqResp::InternalOpenSession()) return false;
  FCurl.Limpar();
  FErro = 0;
  FCurl.UserAgent = "WinINet Vexo/1.0";
  FCurl.Proxy = ProxyHostAndPort();
  FCurl.ProxyDoSistema = true;
  // Set last, since the following steps take this flag as leave to run.
  FpSession = true;
  return true;
}

bool TVexoWinINetReqResp::SetConnectionTimeOut() {
  if (!TVexoWinReqResp::SetConnectionTimeOut()) return false;
  if (TimeOut > 0) FCurl.TimeOut = TimeOut;
  return true;
}

bool TVexoWinINetReqResp::InternalOpenRequest() {
  if (!TVexoWinReqResp::InternalOpenRequest()) return false;
  FpRequest = true;
  return true;
}

bool TVexoWinINetReqResp::SetConnectionCertificate() {
  if (!TVexoWinReqResp::SetConnectionCertificate()) return false;
  if (!UseCertificate()) return true;
  // HTTPS with a certificate chosen needs both halves; either one missing stops the exchange
  // before any traffic.
  if (CertContext->Certificado == nullptr || CertContext->ChavePrivada == nullptr) {
    FErro = CURLE_SSL_CERTPROBLEM;
    return false;
  }
  FCurl.Certificado = CertContext;
  return true;
}

bool TVexoWinINetReqResp::SetConnectionSecurityFlags() {
  if (!TVexoWinReqResp::SetConnectionSecurityFlags()) return false;
  FCurl.VerificarServidor = VerificarCertificadoServidor;
  FCurl.ArquivoCA = ArquivoCA;
  return true;
}

bool TVexoWinINetReqResp::SetProxyUser() {
  if (!TVexoWinReqResp::SetProxyUser()) return false;
  if (Trim(ProxyUser).empty()) return true;
  FCurl.ProxyUser = ProxyUser;
  if (!Trim(ProxyPass).empty()) FCurl.ProxyPass = ProxyPass;
  return true;
}

// The lines go over one by one: a value holding a line break would add
// lines of its own to the request, so it is refused.
bool TVexoWinINetReqResp::SetHeaderReq() {
  if (!TVexoWinReqResp::SetHeaderReq()) return false;
  const THttpHeader linhas = LinhasHeaderReq();
  for (const std::string& linha : linhas.List())
    if (!TDFeCurl::CabecalhoSeguro(linha)) {
      FErro = CURLE_BAD_FUNCTION_ARGUMENT;
      return false;
    }
  FCurl.Cabecalhos = linhas.List();
  return true;
}

bool TVexoWinINetReqResp::SendData(const AnsiString& AData) {
  if (!TVexoWinReqResp::SendData(AData)) return false;
  FCurl.URL = Prot() + "://" + Host() + ":" + Port() + URI();
  FCurl.Method = Method();
  FCurl.Body = AData;
  FLidos = 0;
  const bool ok = FCurl.Executar();
  FErro = ok ? 0 : FCurl.Resultado;
  // Checked before the result is returned, so a cut-off transfer raises the abort message and not
  // a libcurl failure.
  CheckNotAborted();
  // False only when the request never went out; otherwise FErro keeps the code and ReceiveResponse
  // fails on it.
  return ok || FCurl.PedidoEnviado;
}

bool TVexoWinINetReqResp::ReceiveResponse() {
  if (!TVexoWinReqResp::ReceiveResponse()) return false;
  if (FErro != 0) return false;
  HeaderResp.SetText(FCurl.CabecalhosResposta);
  return true;
}

long TVexoWinINetReqResp::ReadData(char* Buffer, size_t Size) {
  if (TVexoWinReqResp::ReadData(Buffer, Size) != 0) return -1;
  // A body of 70000 bytes read in blocks of 32768 gives 32768, 32768, 4464 and then 0, which ends
  // the reading.
  const size_t quantos = std::min(Size, FCurl.CorpoResposta.size() - FLidos);
  std::memcpy(Buffer, FCurl.CorpoResposta.data() + FLidos, quantos);
  FLidos += quantos;
  return static_cast<long>(quantos);
}

void TVexoWinINetReqResp::CloseConnection() {
  FpRequest = false;
  FpSession = false;
  FCurl.Interromper();
}
