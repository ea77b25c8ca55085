// VexoDFeHttpWinApi: the DF-e HTTP back-end of the transport kinds
// httpWinINet and httpWinHttp (TDFeHttpWinHttp). It owns one request
// engine (VexoWinINetReqResp or VexoWinHTTPReqResp, as the facade's
// SSLHttpLib says), configures it from the facade and the request, runs it
// and hands back the answer and its codes.
#pragma once

#include <memory>
#include <string>

#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/VexoWinReqRespClass.h"

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
  explicit TDFeHttpWinHttp(TDFeSSL& ADFeSSL);

  std::string ClassName() const override { return "TDFeHttpWinHttp"; }

  void ConfigConnection() override;
  std::string GetLastErrorDesc() override;
  void Execute() override;
  // From another thread: the running exchange ends with "Conexão foi abortada".
  void Abortar() override;

  TVexoWinReqResp& WinHTTPReqResp() { return *FWinHTTPReqResp; }

private:
  std::unique_ptr<TVexoWinReqResp> FWinHTTPReqResp;
};
