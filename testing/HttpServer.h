// A fake web server for tests: answers set per path (status, headers, body
// bytes in any charset), redirects, and a journal of the requests received.
// Plain HTTP/1.1 on 127.0.0.1; one request per connection.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/TcpServer.h"

namespace fake {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string Method;
  std::string Target;  // path and query, as sent
  HttpHeaders Headers;
  std::string Body;
  // The first header of that name (case-insensitive); empty when absent.
  std::string Header(const std::string& name) const;
};

struct HttpResponse {
  int Status = 200;
  std::string Reason = "OK";
  HttpHeaders Headers;
  std::string Body;

  static HttpResponse Text(int status, const std::string& contentType, const std::string& body);
  // A 3xx answer pointing at `location` (absolute or relative, as given).
  static HttpResponse Redirect(int status, const std::string& location);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// One HTTP/1.1 request from the connection (answering "Expect: 100-continue");
// false when the peer closed or sent no request line.
bool ReadHttpRequest(Connection& connection, HttpRequest& request);
// The answer, with Content-Length and "Connection: close" (none when the
// connection is kept for further requests); the body is left out when
// `withBody` is false (an answer to HEAD).
void WriteHttpResponse(Connection& connection, const HttpResponse& response, bool withBody = true,
                       bool keepAlive = false);

class HttpServer final : public TcpServer {
public:
  HttpServer() { Start(); }
  ~HttpServer() override { Stop(); }

  // The answer to every request for `target` (path and query, exact match);
  // anything else is answered 404.
  void Set(const std::string& target, const HttpResponse& response);
  void Set(const std::string& target, const HttpHandler& handler);
  // The handler of every target that starts with `prefix` and has no answer
  // of its own (the longest prefix wins).
  void SetPrefix(const std::string& prefix, const HttpHandler& handler);
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path = "/") const;
  std::vector<HttpRequest> Journal() const;
  void ClearJournal();

protected:
  void Serve(Connection& connection) override;

private:
  HttpResponse Answer(const HttpRequest& request);
  mutable std::mutex lock_;
  std::map<std::string, HttpHandler> routes_;
  std::map<std::string, HttpHandler> prefixes_;
  std::vector<HttpRequest> journal_;
};

}  // namespace fake
