// VexoWinHTTPReqResp: the request/response engine in place of WinHTTP
// (TVexoWinHTTPReqResp). It runs over libcurl as the WinINet engine does and
// differs where WinHTTP does: its own agent name, and the TLS choice
// (SSLType) is honoured for HTTPS: TLS 1.2 or later by default, exactly
// TLS 1.2 or TLS 1.3 when chosen; the older protocols are refused.
#pragma once

#include "fiscal/dfe/VexoWinINetReqResp.h"

class TVexoWinHTTPReqResp : public TVexoWinINetReqResp {
protected:
  bool InternalOpenSession() override;
  bool SetConnectionSSL() override;
};
