/*
 * Passes a request to one of two engines behind a common interface and copies the answer back. The
 * engine is picked once, at construction, so a later change of the facade's SSLHttpLib does not
 * switch it. ConfigConnection fills the engine, and Execute then runs it.
 */
#include "fiscal/dfe/VexoDFeHttpWinApi.h"

#include "fiscal/dfe/VexoWinHTTPReqResp.h"
#include "fiscal/dfe/VexoWinINetReqResp.h"

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {
  if (ADFeSSL.SSLHttpLib() == httpWinINet)
    FWinHTTPReqResp = std::make_unique<TVexoWinINetReqResp>();
  else
    FWinHTTPReqResp = std::make_unique<TVexoWinHTTPReqResp>();
}

void TDFeHttpWinHttp::ConfigConnection() {
  TDFeSSLHttpClass::ConfigConnection();
  TVexoWinReqResp& engine = *FWinHTTPReqResp;
  // Comes before the settings, since the header lines are added to the engine's list.
  engine.Clear();
  engine.ProxyHost = FpDFeSSL.ProxyHost;
  engine.ProxyPort = FpDFeSSL.ProxyPort;
  engine.ProxyUser = FpDFeSSL.ProxyUser;
  engine.ProxyPass = FpDFeSSL.ProxyPass;
  engine.SetURL(URL);
  engine.SetMethod(Method);
  engine.MimeType = MimeType;
  engine.SOAPAction = SoapAction;
  engine.HeaderReq.AddStrings(HeaderReq);
  engine.CertContext = FpDFeSSL.UseCertificateHTTP ? FpDFeSSL.CertContextWinApi() : nullptr;
  engine.SSLType = FpDFeSSL.SSLType;
  engine.TimeOut = FpDFeSSL.TimeOut;
  engine.VerificarCertificadoServidor = FpDFeSSL.VerificarCertificadoServidor;
  engine.ArquivoCA = FpDFeSSL.ArquivoCA;
  if (!DataReq.empty()) engine.Data = DataReq;
}

std::string TDFeHttpWinHttp::GetLastErrorDesc() { return FWinHTTPReqResp->GetWinInetError(InternalErrorCode); }

void TDFeHttpWinHttp::Execute() {
  TDFeSSLHttpClass::Execute();
  TVexoWinReqResp& engine = *FWinHTTPReqResp;
  // The codes are copied on failure too, because GetLastErrorDesc looks up its text by
  // InternalErrorCode; the response headers are taken over after success alone.
  try {
    engine.Execute(DataResp);
  } catch (...) {
    HTTPResultCode = engine.HttpResultCode();
    InternalErrorCode = engine.InternalErrorCode();
    throw;
  }
  HTTPResultCode = engine.HttpResultCode();
  InternalErrorCode = engine.InternalErrorCode();
  HeaderResp.Assign(engine.HeaderResp);
}

void TDFeHttpWinHttp::Abortar() { FWinHTTPReqResp->Abortar(); }
