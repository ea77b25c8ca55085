/*
 * Runs the WinINet steps first, then replaces their agent name and, for HTTPS, passes SSLType to
 * FCurl only if VersaoTLSCurl accepts it.
 */
#include "fiscal/dfe/VexoWinHTTPReqResp.h"

bool TVexoWinHTTPReqResp::InternalOpenSession() {
  if (!TVexoWinINetReqResp::InternalOpenSession()) return false;
  FCurl.UserAgent = "WinHTTP Vexo/1.0";
  return true;
}

bool TVexoWinHTTPReqResp::SetConnectionSSL() {
  if (!TVexoWinINetReqResp::SetConnectionSSL()) return false;
  if (!UseSSL()) return true;
  long versao = 0;
  if (!VersaoTLSCurl(SSLType, versao)) {
    FErro = CURLE_UNSUPPORTED_PROTOCOL;
    return false;
  }
  FCurl.SSLType = SSLType;
  return true;
}
