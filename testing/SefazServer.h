// A fake tax authority for tests: HTTPS on 127.0.0.1 (port chosen by the
// system) that demands a client certificate issued by the test CA, takes
// SOAP 1.2 posts (strict by default, as the authorities' services are: the
// action in the Content-Type, agreeing with the message and with a
// SOAPAction header when one is sent; a request that breaks this is answered
// 400 with a SOAP Sender fault and nothing queued is used), answers each SOAP action from a queue the test fills
// (bodies, HTTP errors, delays, empty answers, a dropped connection) or from
// a handler that builds the answer from the request, and journals every
// request. Each connection takes one request, or, kept alive as the
// authorities' servers do, one after another until the client or the
// server closes it. It stops when destroyed or after an idle time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/HttpServer.h"
#include "testing/TcpServer.h"
#include "testing/TestCertificates.h"
#include "testing/TlsConnection.h"

namespace fake {

// A request as the authority received it.
struct SefazRequest : HttpRequest {
  std::string Action;         // the "action" parameter of the Content-Type; empty without one
  std::string Namespace;      // namespace of the message element in the SOAP Body; empty when none
  std::string ClientSubject;  // the client certificate's subject (as TestCertificate::Subject)
};

// What the authority does with one request.
struct SefazAnswer {
  HttpResponse Response;
  std::chrono::milliseconds Delay{0};  // waited before answering
  bool Drop = false;                   // close the connection without answering
  bool Close = false;                  // answer, then close the kept connection unannounced

  // 200 with `body` as a SOAP 1.2 answer.
  static SefazAnswer Soap(const std::string& body);
  // `status` (with its usual reason phrase) and `body`.
  static SefazAnswer HttpError(int status, const std::string& body = "");
  // 200 with no body.
  static SefazAnswer Empty();
  // Any answer, e.g. HttpResponse::Redirect(301, url).
  static SefazAnswer Reply(const HttpResponse& response);
  static SefazAnswer Dropped();
  // The same answer, given after `delay`.
  SefazAnswer After(std::chrono::milliseconds delay) const;
  // The same answer, the connection closed after it (as a server does with
  // a kept connection at its idle time), without "Connection: close".
  SefazAnswer ThenClose() const;
};

class SefazServer final : public TcpServer {
public:
  struct Options {
    TestCertificate Server = TestCertificates::Get().Server;
    TestCertificate ClientCA = TestCertificates::Get().CA;
    bool RequireClientCertificate = true;
    // Refuse a SOAP 1.2 request whose action is missing or disagrees (above).
    bool Strict = true;
    std::chrono::milliseconds IdleTimeout{60000};  // no connection for that long: stop
    // Further requests on a connection (HTTP/1.1 keep-alive) until the
    // client asks "Connection: close" or stays idle past the connection's
    // read time.
    bool KeepAlive = false;
  };

  SefazServer() : SefazServer(Options()) {}
  explicit SefazServer(const Options& options);
  ~SefazServer() override;

  // "https://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path = "/") const;

  // The answer to the next request for `action` that has no earlier answer
  // waiting. `action` is a SOAP action ("<namespace>/<operation>", matched
  // against the Content-Type's action) or a service namespace (matched
  // against the namespace of the message element). A request with nothing
  // queued gets HTTP 500 with a SOAP fault naming its action.
  void Queue(const std::string& action, const SefazAnswer& answer);
  // Answers still queued for `action`.
  size_t Pending(const std::string& action) const;
  // Answers every request for `action` (as Queue matches it) that has no
  // queued answer waiting, from the request itself.
  using Handler = std::function<SefazAnswer(const SefazRequest& request)>;
  void Handle(const std::string& action, Handler handler);

  // Strict or not from now on (Options::Strict).
  void SetStrict(bool strict);

  std::vector<SefazRequest> Journal() const;
  void ClearJournal();
  // Connections refused during the TLS handshake (no or unknown client certificate).
  int RefusedHandshakes() const;
  // TLS connections accepted (handshakes completed).
  int Connections() const;
  // Waits until no connection is open (a kept one closed by either side);
  // false when some is still open after `timeout`.
  bool WaitUntilNoConnection(std::chrono::milliseconds timeout) const;
  // True once stopped by the idle time-out.
  bool Stopped() const;

  // An authority's SOAP 1.2 answer: `content` inside nfeResultMsg of the
  // service namespace `wsdlNamespace`, inside the envelope's Body.
  static std::string Envelope(const std::string& wsdlNamespace, const std::string& content);

protected:
  void Serve(Connection& connection) override;
  std::unique_ptr<Connection> MakeConnection(int fd) override;

private:
  SefazAnswer Answer(const SefazRequest& request);
  void Watch();

  TlsContext tls_;
  bool strict_;
  const bool keepAlive_;
  const std::chrono::milliseconds idleTimeout_;
  mutable std::mutex lock_;
  mutable std::condition_variable wake_;
  bool quitting_ = false;
  bool stopped_ = false;
  int busy_ = 0;
  std::chrono::steady_clock::time_point lastActivity_;
  std::map<std::string, std::deque<SefazAnswer>> queues_;
  std::map<std::string, Handler> handlers_;
  std::vector<SefazRequest> journal_;
  int refused_ = 0;
  int connections_ = 0;
  std::thread watchdog_;
};

}  // namespace fake
