// VexoSocket: a small HTTP client component for plain web services. It sends
// one request, follows redirects itself, decides whether the answer is UTF-8,
// decodes it into lines and turns every status other than 200 into an
// exception with a readable report. The transport is libcurl.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

class EVexoHTTPError : public Exception {
public:
  using Exception::Exception;
};

// The HTTP sender: one request and its answer, nothing followed
// automatically. HTTP/1.1; compressed answers are left as they came.
class THTTPSend {
public:
  THTTPSend();
  ~THTTPSend();
  THTTPSend(const THTTPSend&) = delete;
  THTTPSend& operator=(const THTTPSend&) = delete;

  THttpHeader Headers;       // request header lines
  AnsiString Document;       // the request body; after the call, the answer body
  int ResultCode = 0;        // 0 when no answer came
  std::string ResultString;  // the reason text of the status line
  TStringList ResultHeaders; // the answer's header lines
  int SockErrorCode = 0;     // transport failure (libcurl's code), 0 when none
  std::string SockErrorDesc;
  int Timeout = 0;           // ms to connect and between packets; 0: the library's
  bool TLS12 = false;        // TLS 1.2 or later only
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;

  // Drops the request headers and body and the previous answer.
  void Clear();
  // True when an answer came (whatever its status).
  bool HTTPMethod(const std::string& Method, const std::string& URL);

private:
  void* FCurl;
};

class TVexoHTTP : public TVexoComponent {
public:
  explicit TVexoHTTP(TVexoComponent* AOwner = nullptr);

  THTTPSend& HTTPSend() { return FHTTPSend; }
  const THTTPSend& HTTPSend() const { return FHTTPSend; }

  TStringList RespHTTP;     // the decoded answer of the last request
  std::string URL;          // the address requested last (after redirects)
  bool ParseText = false;   // decode the XML entities of the answer
  bool IsUTF8 = false;      // take the answer as UTF-8 without looking at it
  int TimeOut = 90000;      // ms, applied when above 0
  // Called once before the first request of a call; may change the address.
  std::function<void(TVexoHTTP* Sender, std::string& AURL)> OnAntesAbrirHTTP;

  std::string ProxyHost() const { return FHTTPSend.ProxyHost; }
  std::string ProxyPort() const { return FHTTPSend.ProxyPort; }
  std::string ProxyUser() const { return FHTTPSend.ProxyUser; }
  std::string ProxyPass() const { return FHTTPSend.ProxyPass; }
  void SetProxyHost(const std::string& AValue) { FHTTPSend.ProxyHost = AValue; }
  void SetProxyPort(const std::string& AValue) { FHTTPSend.ProxyPort = AValue; }
  void SetProxyUser(const std::string& AValue) { FHTTPSend.ProxyUser = AValue; }
  void SetProxyPass(const std::string& AValue) { FHTTPSend.ProxyPass = AValue; }

  virtual void HTTPGet(const std::string& AURL);
  // POST of whatever body and headers the caller put into HTTPSend.
  virtual void HTTPPost(const std::string& AURL);
  virtual void HTTPPost(const std::string& AURL, const AnsiString& APostData);
  void HTTPPut(const std::string& AURL);
  // Sends, follows up to 11 redirects, decodes the answer into RespHTTP and
  // raises EVexoHTTPError for a final status other than 200.
  virtual void HTTPMethod(const std::string& Method, const std::string& AURL);

  // The trimmed rest of the first answer header line that starts with
  // AValue (case-sensitive: pass "Location:", "Content-Type:").
  std::string GetHeaderValue(const std::string& AValue) const;
  // Trimmed, in the ANSI code page and URL-encoded as a query element.
  std::string AjustaParam(const std::string& AParam) const;
  // The proxy of the system's settings: the http_proxy environment variable
  // ("http://user:password@host:port", or "http=host:port;https=...").
  void LerConfiguracoesProxy();

private:
  bool AnswerIsUTF8() const;
  THTTPSend FHTTPSend;
};

// "//..." and "http://", "https://", "ftp://" or "www." addresses are
// absolute; "/..." is not.
bool IsAbsoluteURL(std::string_view AURL);
// The address up to and including its last "/"; empty when it has none.
std::string GetURLBasePath(std::string_view AURL);
