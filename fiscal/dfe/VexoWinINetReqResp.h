// VexoWinINetReqResp: the request/response engine whose steps run over
// libcurl (TVexoWinINetReqResp), in place of WinINet. Whatever the TLS
// choice, TLS 1.2 or later is spoken; the client certificate and its key go
// over in memory; the server's certificate is verified unless the engine is
// told not to. With no proxy host set, the system's proxy (the environment's
// https_proxy and no_proxy) applies.
#pragma once

#include <string>

#include "fiscal/dfe/VexoDFeCurl.h"
#include "fiscal/dfe/VexoWinReqRespClass.h"

class TVexoWinINetReqResp : public TVexoWinReqResp {
public:
  ~TVexoWinINetReqResp() override;

protected:
  int GetLastHttpResultCode() override;
  int GetLastInternalErrorCode() override { return FErro; }
  bool InternalOpenSession() override;
  bool InternalOpenRequest() override;
  bool SetHeaderReq() override;
  // The whole exchange runs here; a failure after the request went out is
  // reported by ReceiveResponse.
  bool SendData(const AnsiString& AData) override;
  bool ReceiveResponse() override;
  long ReadData(char* Buffer, size_t Size) override;
  bool SetConnectionTimeOut() override;
  bool SetConnectionCertificate() override;
  bool SetConnectionSecurityFlags() override;
  bool SetProxyUser() override;
  // Safe from another thread: a running exchange is cut off.
  void CloseConnection() override;

  TDFeCurl FCurl;
  int FErro = 0;  // libcurl's code of the last failure

private:
  size_t FLidos = 0;  // bytes of the answer handed out by ReadData
};
