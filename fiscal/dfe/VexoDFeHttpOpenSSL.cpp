/*
 * Carries one request over a single TDFeCurl object: ConfigConnection empties and refills it from
 * the facade and the request fields, Execute adds address and method, runs it and copies the
 * answer back. A transport failure leaves as an exception, after the codes are stored. FAbortado
 * is kept outside the curl object because emptying that object forgets an interruption.
 */
#include "fiscal/dfe/VexoDFeHttpOpenSSL.h"

#include <openssl/crypto.h>

#include "fiscal/dfe/VexoDFeException.h"

namespace {

// The host part of an address ("" when it is not one).
std::string HostDaURL(const std::string& AURL) {
  std::string host;
  CURLU* url = curl_url();
  char* parte = nullptr;
  if (url != nullptr && curl_url_set(url, CURLUPART_URL, AURL.c_str(), CURLU_DEFAULT_SCHEME) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &parte, 0) == CURLUE_OK)
    host = parte;
  curl_free(parte);
  curl_url_cleanup(url);
  return host;
}

}  // namespace

void TDFeHttpOpenSSL::ConfigConnection() {
  TDFeSSLHttpClass::ConfigConnection();
  // Must come first: the header lines below are appended, and would otherwise pile up from one
  // request to the next.
  FHTTP.Limpar();
  FLastErrorMsg.clear();
  // "proxy" and "8080" give "proxy:8080"; without a port the host goes alone.
  FHTTP.Proxy = FpDFeSSL.ProxyPort.empty() || FpDFeSSL.ProxyHost.empty() ? FpDFeSSL.ProxyHost
                                                                          : FpDFeSSL.ProxyHost + ":" + FpDFeSSL.ProxyPort;
  FHTTP.ProxyUser = FpDFeSSL.ProxyUser;
  FHTTP.ProxyPass = FpDFeSSL.ProxyPass;
  FHTTP.UserAgent = "Synapse OpenSSL Vexo/1.0";
  if (const std::string host = HostDaURL(URL); !host.empty()) FHTTP.Cabecalhos.push_back("Host: " + host);
  if (!MimeType.empty()) FHTTP.Cabecalhos.push_back("Content-Type: " + MimeType);
  if (!SoapAction.empty()) FHTTP.Cabecalhos.push_back("SOAPAction: \"" + SoapAction + "\"");
  for (const std::string& linha : HeaderReq.List()) FHTTP.Cabecalhos.push_back(linha);
  FHTTP.Certificado = FpDFeSSL.UseCertificateHTTP ? FpDFeSSL.CertContextWinApi() : nullptr;
  CheckSSLType(FpDFeSSL.SSLType);
  FHTTP.SSLType = FpDFeSSL.SSLType;
  FHTTP.TimeOut = FpDFeSSL.TimeOut;
  FHTTP.VerificarServidor = FpDFeSSL.VerificarCertificadoServidor;
  FHTTP.ArquivoCA = FpDFeSSL.ArquivoCA;
  FHTTP.Body = DataReq;
}

std::string TDFeHttpOpenSSL::GetLastErrorDesc() {
  return FHTTP.DescricaoErro.empty() ? FLastErrorMsg : FHTTP.DescricaoErro;
}

void TDFeHttpOpenSSL::CheckSSLType(TSSLType ASSLType) {
  long versao = 0;
  if (!VersaoTLSCurl(ASSLType, versao))
    DoException(Format("%s, não suporta %s", std::string(OpenSSL_version(OPENSSL_VERSION)), NomeSSLType(ASSLType)));
}

void TDFeHttpOpenSSL::DoException(const std::string& AMessage) {
  FLastErrorMsg = AMessage;
  throw EVexoDFeException(AMessage);
}

void TDFeHttpOpenSSL::Execute() {
  TDFeSSLHttpClass::Execute();
  FHTTP.URL = URL;
  FHTTP.Method = Method;
  // ConfigConnection forgot an earlier Abortar: it still holds.
  if (FAbortado) FHTTP.Interromper();
  const bool ok = FHTTP.Executar();
  FAbortado = false;
  HTTPResultCode = FHTTP.StatusHTTP;
  InternalErrorCode = FHTTP.Resultado;
  // GetLastErrorDesc is read while the message is built, before DoException overwrites
  // FLastErrorMsg.
  if (!ok)
    DoException(Format("Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", InternalErrorCode, HTTPResultCode, URL) +
                "\r\n" + GetLastErrorDesc());
  DataResp = FHTTP.CorpoResposta;
  HeaderResp.SetText(FHTTP.CabecalhosResposta);
}

void TDFeHttpOpenSSL::Abortar() {
  // The flag is set first, so an interruption that Limpar wipes is still found by Execute.
  FAbortado = true;
  FHTTP.Interromper();
}
