/*
 * Serves canned HTTP answers from tables the test fills. A request is parsed off the connection,
 * logged, matched first by exact target and then by prefix, and the handler's result is written
 * back. The tables and the journal share one mutex, so a test may change or read them while a
 * request is being served.
 */
#include "testing/HttpServer.h"

#include <strings.h>

namespace fake {

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

HttpResponse HttpResponse::Text(int status, const std::string& contentType, const std::string& body) {
  HttpResponse response;
  response.Status = status;
  // Any status but 200 gets a made-up phrase: 404 goes out as "Status 404".
  response.Reason = status == 200 ? "OK" : "Status " + std::to_string(status);
  if (!contentType.empty()) response.Headers.emplace_back("Content-Type", contentType);
  response.Body = body;
  return response;
}

HttpResponse HttpResponse::Redirect(int status, const std::string& location) {
  HttpResponse response = Text(status, "text/plain", "moved");
  response.Reason = "Moved";
  response.Headers.emplace_back("Location", location);
  return response;
}

void HttpServer::Set(const std::string& target, const HttpResponse& response) {
  // The lambda holds its own copy of the response, so fixed answers and handlers share one table
  // and later changes to the caller's object have no effect.
  Set(target, [response](const HttpRequest&) { return response; });
}

void HttpServer::Set(const std::string& target, const HttpHandler& handler) {
  std::lock_guard<std::mutex> guard(lock_);
  routes_[target] = handler;
}

void HttpServer::SetPrefix(const std::string& prefix, const HttpHandler& handler) {
  std::lock_guard<std::mutex> guard(lock_);
  prefixes_[prefix] = handler;
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

std::vector<HttpRequest> HttpServer::Journal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return journal_;
}

void HttpServer::ClearJournal() {
  std::lock_guard<std::mutex> guard(lock_);
  journal_.clear();
}

HttpResponse HttpServer::Answer(const HttpRequest& request) {
  HttpHandler handler;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Logged before the lookup, so requests that end in 404 are in the journal too.
    journal_.push_back(request);
    auto route = routes_.find(request.Target);
    if (route != routes_.end()) {
      handler = route->second;
    } else {
      size_t longest = 0;
      // With "/api" and "/api/v1" set, "/api/v1/x" goes to the second. Since the comparison is >=,
      // an empty prefix also matches and serves as a catch-all.
      for (const auto& [prefix, prefixHandler] : prefixes_)
        if (request.Target.starts_with(prefix) && prefix.size() >= longest) {
          handler = prefixHandler;
          longest = prefix.size();
        }
    }
  }
  if (!handler) return HttpResponse::Text(404, "text/plain", "not found");
  // Called on a copy, outside the lock, so a handler may itself call Set or Journal without
  // deadlocking.
  return handler(request);
}

bool ReadHttpRequest(Connection& connection, HttpRequest& request) {
  std::string line;
  if (!connection.ReadLine(line)) return false;
  // The target lies between the first and the last space, so "GET /a b HTTP/1.1" gives "/a b"; a
  // line with fewer than two spaces is refused.
  size_t space1 = line.find(' '), space2 = line.rfind(' ');
  if (space1 == std::string::npos || space2 <= space1) return false;
  request.Method = line.substr(0, space1);
  request.Target = line.substr(space1 + 1, space2 - space1 - 1);
  while (connection.ReadLine(line) && !line.empty()) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value = line.find_first_not_of(' ', colon + 1);
    request.Headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
  }
  // This must go out before the body is read: a client that asked for it may hold the body back
  // until it comes.
  if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0)
    connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
  std::string length = request.Header("Content-Length");
  // Without a Content-Length no body is read and the request still counts as complete.
  return length.empty() || connection.ReadBytes(std::stoul(length), request.Body);
}

void WriteHttpResponse(Connection& connection, const HttpResponse& response, bool withBody, bool keepAlive) {
  std::string head = "HTTP/1.1 " + std::to_string(response.Status) + " " + response.Reason + "\r\n";
  for (const auto& [key, value] : response.Headers) head += key + ": " + value + "\r\n";
  // The size is the body's even when the body is left out, so HEAD reports the length GET would
  // have.
  head += "Content-Length: " + std::to_string(response.Body.size()) + "\r\n";
  head += keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
  // Head and body in one write: a second small send waits for the peer's
  // delayed acknowledgement (Nagle) and stalls a kept connection.
  connection.Write(withBody ? head + response.Body : head);
}

void HttpServer::Serve(Connection& connection) {
  HttpRequest request;
  if (!ReadHttpRequest(connection, request)) return;
  // The request is journaled before its answer is written, so a client that has the answer can
  // already find the request there.
  WriteHttpResponse(connection, Answer(request), request.Method != "HEAD");
}

}  // namespace fake
