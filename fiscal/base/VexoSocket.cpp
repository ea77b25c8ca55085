#include "fiscal/base/VexoSocket.h"

#include <curl/curl.h>

#include <cstdlib>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"

namespace {

const char* const AbsoluteProtocols[] = {"HTTP", "HTTPS", "FTP"};
constexpr int MaxRedirects = 11;

CURL* Curl(void* handle) { return static_cast<CURL*>(handle); }

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
  static_cast<AnsiString*>(target)->append(data, size * count);
  return size * count;
}

// Header lines of the answer; a new status line (after "100 Continue" or a
// proxy's answer) starts the list again.
size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
  auto* send = static_cast<THTTPSend*>(target);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.starts_with("HTTP/")) {
    send->ResultHeaders.Clear();
    size_t reason = line.find(' ', line.find(' ') + 1);
    send->ResultString = reason == std::string::npos ? "" : line.substr(reason + 1);
  } else if (!line.empty()) {
    send->ResultHeaders.Add(line);
  }
  return size * count;
}

// Where a redirect points. "//host/..." keeps the current scheme and
// "/path" starts at the current server's root, as browsers read them.
std::string RedirectTarget(const std::string& current, const std::string& location) {
  const size_t scheme = current.find("://");
  if (location.starts_with("//")) return (scheme == std::string::npos ? "http:" : current.substr(0, scheme + 1)) + location;
  if (IsAbsoluteURL(location)) return location;
  if (location.starts_with("/") && scheme != std::string::npos)
    return current.substr(0, current.find('/', scheme + 3)) + location;
  return GetURLBasePath(current) + location;
}

bool IsRedirect(int code) { return code == 301 || code == 302 || code == 303 || code == 307; }

}  // namespace

// ------------------------------------------------------------ THTTPSend
// libcurl starts itself, thread-safely, with the first handle.
THTTPSend::THTTPSend() : FCurl(curl_easy_init()) {}

THTTPSend::~THTTPSend() { curl_easy_cleanup(Curl(FCurl)); }

void THTTPSend::Clear() {
  Headers.Clear();
  Document.clear();
  ResultHeaders.Clear();
  ResultCode = 0;
  ResultString.clear();
  SockErrorCode = 0;
  SockErrorDesc.clear();
}

bool THTTPSend::HTTPMethod(const std::string& Method, const std::string& URL) {
  CURL* curl = Curl(FCurl);
  curl_easy_reset(curl);
  const AnsiString body = Document;
  Document.clear();
  ResultHeaders.Clear();
  ResultCode = 0;
  ResultString.clear();

  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  for (const std::string& line : Headers) headers = curl_slist_append(headers, line.c_str());
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, URL.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &Document);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  if (Method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (Method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    if (Method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, Method.c_str());
  }
  if (Timeout > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((Timeout + 999) / 1000));
  }
  if (TLS12) curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  const std::string proxy = ProxyPort.empty() ? ProxyHost : ProxyHost + ":" + ProxyPort;
  if (!ProxyHost.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
  }

  CURLcode result = curl_easy_perform(curl);
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  curl_slist_free_all(headers);
  ResultCode = static_cast<int>(code);
  SockErrorCode = result;
  SockErrorDesc = result == CURLE_OK ? "" : *error ? error : curl_easy_strerror(result);
  return result == CURLE_OK;
}

// ------------------------------------------------------------ TVexoHTTP
TVexoHTTP::TVexoHTTP(TVexoComponent* AOwner) : TVexoComponent(AOwner) {}

void TVexoHTTP::HTTPGet(const std::string& AURL) {
  FHTTPSend.Clear();
  HTTPMethod("GET", AURL);
}

void TVexoHTTP::HTTPPost(const std::string& AURL) { HTTPMethod("POST", AURL); }

void TVexoHTTP::HTTPPost(const std::string& AURL, const AnsiString& APostData) {
  FHTTPSend.Clear();
  FHTTPSend.Document = APostData;
  HTTPPost(AURL);
}

void TVexoHTTP::HTTPPut(const std::string& AURL) { HTTPMethod("PUT", AURL); }

void TVexoHTTP::HTTPMethod(const std::string& Method, const std::string& AURL) {
  RespHTTP.Clear();
  URL = AURL;
  FHTTPSend.Headers.AddHeader("Accept-Charset", "utf-8;q=*;q=0.7");
  if (OnAntesAbrirHTTP) OnAntesAbrirHTTP(this, URL);
  if (TimeOut > 0) FHTTPSend.Timeout = TimeOut;
  const THttpHeader requestHeaders = FHTTPSend.Headers;

  FHTTPSend.HTTPMethod(Method, URL);
  for (int round = 0; round < MaxRedirects && IsRedirect(FHTTPSend.ResultCode); ++round) {
    const std::string location = GetHeaderValue("Location:");
    URL = RedirectTarget(URL, Trim(location.substr(0, location.find(';'))));
    const int code = FHTTPSend.ResultCode;
    const std::string method = code == 303 || ((code == 301 || code == 302) && Method == "POST") ? "GET" : Method;
    FHTTPSend.Clear();
    FHTTPSend.Headers.Assign(requestHeaders);
    FHTTPSend.HTTPMethod(method, URL);
  }

  const bool utf8 = AnswerIsUTF8();
  const std::string answer =
      ParseText ? ::ParseText(FHTTPSend.Document, true, utf8) : DecodeToString(FHTTPSend.Document, utf8);
  RespHTTP.SetText(answer);
  if (FHTTPSend.ResultCode == 200) return;

  const std::string lines[] = {
      "Erro HTTP: " + std::to_string(FHTTPSend.ResultCode) + " " + FHTTPSend.ResultString,
      "Socket Error: " + std::to_string(FHTTPSend.SockErrorCode) + " " + FHTTPSend.SockErrorDesc,
      "URL: " + AURL,
      "",
      "Resposta HTTP:",
      AjustaLinhas(answer, 80, 20),
  };
  std::string message;
  for (const std::string& line : lines) message += (message.empty() ? "" : "\r\n") + line;
  throw EVexoHTTPError(message);
}

bool TVexoHTTP::AnswerIsUTF8() const {
  if (IsUTF8) return true;
  const std::string contentType = LowerCase(GetHeaderValue("Content-Type:"));
  if (contentType.find("utf-8") != std::string::npos) return true;
  if (contentType.find("xhtml+xml") != std::string::npos && XmlEhUTF8(FHTTPSend.Document)) return true;
  if (contentType.find("html") == std::string::npos) return false;
  const std::string head = RetornarConteudoEntre(LowerCase(FHTTPSend.Document), "<head>", "</head>");
  return head.find("charset=\"utf-8\"") != std::string::npos;
}

std::string TVexoHTTP::GetHeaderValue(const std::string& AValue) const {
  for (const std::string& line : FHTTPSend.ResultHeaders)
    if (line.starts_with(AValue)) return Trim(std::string_view(line).substr(AValue.size()));
  return {};
}

std::string TVexoHTTP::AjustaParam(const std::string& AParam) const {
  std::string encoded;
  for (unsigned char c : Utf8ToAnsi(Trim(AParam))) {
    if (CharIsAlphaNum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      encoded += static_cast<char>(c);
    else
      encoded += "%" + IntToHex(c, 2);
  }
  return encoded;
}

void TVexoHTTP::LerConfiguracoesProxy() {
  const char* setting = std::getenv("http_proxy");
  if (!setting || !*setting) setting = std::getenv("HTTP_PROXY");
  std::string server = setting ? Trim(setting) : "";
  std::string user, password;
  if (size_t scheme = server.find("://"); scheme != std::string::npos) server.erase(0, scheme + 3);
  if (size_t at = server.rfind('@'); at != std::string::npos) {
    const std::string credentials = server.substr(0, at);
    user = credentials.substr(0, credentials.find(':'));
    password = credentials.find(':') == std::string::npos ? "" : credentials.substr(credentials.find(':') + 1);
    server.erase(0, at + 1);
  }
  if (size_t http = server.find("http="); http != std::string::npos) {
    server.erase(0, http + 5);
    server = server.substr(0, server.find(';'));
  }
  server = server.substr(0, server.find('/'));
  const size_t colon = server.find(':');
  SetProxyHost(server.substr(0, colon));
  SetProxyPort(colon == std::string::npos ? "" : server.substr(colon + 1));
  SetProxyUser(server.empty() ? "" : user);
  SetProxyPass(server.empty() ? "" : password);
}

// ------------------------------------------------------------ addresses
bool IsAbsoluteURL(std::string_view AURL) {
  if (AURL.starts_with("//")) return true;
  if (AURL.starts_with("/")) return false;
  const std::string upper = UpperCase(AURL);
  for (const char* protocol : AbsoluteProtocols)
    if (upper.starts_with(std::string(protocol) + "://")) return true;
  return upper.starts_with("WWW.");
}

std::string GetURLBasePath(std::string_view AURL) {
  const size_t slash = AURL.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(AURL.substr(0, slash + 1));
}
