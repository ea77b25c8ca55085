/*
 * Runs an HTTPS endpoint that takes SOAP posts, picks an answer for each one and stops itself when
 * left idle. An accepted connection is counted as busy, then served in a loop: read a request,
 * derive its action and namespace, choose an answer, wait out its delay, write or drop it. Queued
 * answers win over handlers, and a request that matches neither gets a SOAP fault. One mutex
 * guards the queues, handlers, journal and counters, and one condition variable signals both the
 * end of a connection and shutdown. A watchdog thread measures idle time from the last
 * connection's start or end.
 */
#include "testing/SefazServer.h"

#include <strings.h>
#include <sys/socket.h>

#include <regex>

#include "platform/SysUtils.h"

namespace fake {

namespace {

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

// The "action" parameter of a Content-Type, unquoted.
std::string ContentTypeAction(const std::string& contentType) {
  // Walks the parameters one semicolon at a time, starting after the media type. For
  // application/soap+xml; charset=utf-8; action="urn:x/op" the first pass sees charset and moves
  // on, the second returns urn:x/op. Names compare without regard to case.
  size_t start = contentType.find(';');
  while (start != std::string::npos) {
    size_t end = contentType.find(';', start + 1);
    std::string parameter = Trim(contentType.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    size_t equals = parameter.find('=');
    if (equals != std::string::npos && strcasecmp(Trim(parameter.substr(0, equals)).c_str(), "action") == 0) {
      std::string value = Trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
    start = end;
  }
  return "";
}

// The namespace of the first element inside the SOAP Body: declared on the
// element itself, or for a prefixed element anywhere in the envelope.
std::string BodyNamespace(const std::string& envelope) {
  // Group 1 is the element's prefix, empty when it has none, and group 2 its attribute text. Only
  // white space may stand between Body and the element.
  static const std::regex message(R"(<(?:[\w.-]+:)?Body\b[^>]*>\s*<(?:([\w.-]+):)?[\w.-]+\b([^>]*)>)");
  std::smatch found;
  if (!std::regex_search(envelope, found, message)) return "";
  const std::string prefix = found[1];
  // Built for each request because the prefix varies. With prefix n it looks for xmlns:n=, without
  // one for a bare xmlns=, which xmlns:xsi= does not satisfy.
  const std::regex declaration("xmlns" + (prefix.empty() ? "" : ":" + prefix) + R"(\s*=\s*["']([^"']*)["'])");
  std::smatch uri;
  const std::string attributes = found[2];
  if (std::regex_search(attributes, uri, declaration)) return uri[1];
  if (!prefix.empty() && std::regex_search(envelope, uri, declaration)) return uri[1];
  return "";
}

// The default code blames the server's side; a strict refusal passes soap:Sender to blame the
// request.
std::string SoapFault(const std::string& reason, const std::string& code = "soap:Receiver") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
         "<soap:Code><soap:Value>" +
         code +
         "</soap:Value></soap:Code>"
         "<soap:Reason><soap:Text xml:lang=\"en\">" +
         reason + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

const char* const kSoapContentType = "application/soap+xml; charset=utf-8";

std::string Unquoted(std::string value) {
  value = Trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// Why a strict SOAP 1.2 service refuses the request; empty when it does not.
std::string StrictRefusal(const SefazRequest& request) {
  // A missing action is reported first, since the later checks compare against it. The namespace
  // check is skipped when no message namespace was found. The slash is part of the compared
  // prefix: for namespace urn:a, urn:a/op passes but urn:ab/op is refused.
  if (request.Action.empty())
    return "The SOAP 1.2 action is missing: the Content-Type has no action parameter.";
  // The action is the service's namespace and the operation; a caller's own
  // send may name the message by the whole action.
  if (!request.Namespace.empty() && request.Action != request.Namespace &&
      request.Action.rfind(request.Namespace + "/", 0) != 0)
    return "The SOAP action \"" + request.Action + "\" does not match the message of namespace \"" +
           request.Namespace + "\".";
  // The header is optional, but when present it must equal the Content-Type's action exactly,
  // apart from surrounding quotes and spaces.
  const std::string header = request.Header("SOAPAction");
  if (!header.empty() && Unquoted(header) != request.Action)
    return "The SOAPAction header " + header + " differs from the action \"" + request.Action + "\".";
  return "";
}

}  // namespace

SefazAnswer SefazAnswer::Soap(const std::string& body) {
  return Reply(HttpResponse::Text(200, kSoapContentType, body));
}

SefazAnswer SefazAnswer::HttpError(int status, const std::string& body) {
  HttpResponse response = HttpResponse::Text(status, "text/html; charset=utf-8", body);
  response.Reason = ReasonPhrase(status);
  return Reply(response);
}

SefazAnswer SefazAnswer::Empty() { return Reply(HttpResponse::Text(200, kSoapContentType, "")); }

SefazAnswer SefazAnswer::Reply(const HttpResponse& response) {
  SefazAnswer answer;
  answer.Response = response;
  return answer;
}

// The response stays at its defaults because Serve returns before writing it.
SefazAnswer SefazAnswer::Dropped() {
  SefazAnswer answer;
  answer.Drop = true;
  return answer;
}

// Works on a copy, so one answer can be reused with different delays and calls can be chained, as
// in Soap(body).After(delay).ThenClose().
SefazAnswer SefazAnswer::After(std::chrono::milliseconds delay) const {
  SefazAnswer later = *this;
  later.Delay = delay;
  return later;
}

SefazAnswer SefazAnswer::ThenClose() const {
  SefazAnswer closing = *this;
  closing.Close = true;
  return closing;
}

SefazServer::SefazServer(const Options& options)
    : tls_(options.Server, options.RequireClientCertificate ? &options.ClientCA : nullptr),
      strict_(options.Strict),
      keepAlive_(options.KeepAlive),
      idleTimeout_(options.IdleTimeout),
      lastActivity_(std::chrono::steady_clock::now()) {
  // The watchdog starts last because it reads the fields initialised above and may call Stop. Idle
  // time counts from construction if no client ever connects.
  Start();
  watchdog_ = std::thread(&SefazServer::Watch, this);
}

SefazServer::~SefazServer() {
  {
    // Setting the flag under the lock keeps the watchdog from missing it between its check and its
    // wait. The flag also cuts short delayed answers. The join comes before Stop so that the two
    // threads never call Stop at once.
    std::lock_guard<std::mutex> guard(lock_);
    quitting_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
  Stop();
}

// Stops the server once no connection came or was open for the idle time.
void SefazServer::Watch() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!quitting_) {
    const auto now = std::chrono::steady_clock::now();
    if (busy_ == 0 && now >= lastActivity_ + idleTimeout_) {
      // Released during Stop because connections need this lock to finish. The stopped flag is set
      // only after Stop returns.
      guard.unlock();
      Stop();
      guard.lock();
      stopped_ = true;
      return;
    }
    // Each wake-up recomputes the condition, so early wake-ups do no harm. With a 60 s limit and
    // last activity at second 10, an idle server sleeps until second 70; a busy one looks again
    // after 60 s or when a connection ends.
    wake_.wait_until(guard, busy_ > 0 ? now + idleTimeout_ : lastActivity_ + idleTimeout_);
  }
}

std::string SefazServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(Port()) + path;
}

void SefazServer::Queue(const std::string& action, const SefazAnswer& answer) {
  std::lock_guard<std::mutex> guard(lock_);
  queues_[action].push_back(answer);
}

size_t SefazServer::Pending(const std::string& action) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto queue = queues_.find(action);
  return queue == queues_.end() ? 0 : queue->second.size();
}

void SefazServer::SetStrict(bool strict) {
  std::lock_guard<std::mutex> guard(lock_);
  strict_ = strict;
}

std::vector<SefazRequest> SefazServer::Journal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return journal_;
}

void SefazServer::ClearJournal() {
  std::lock_guard<std::mutex> guard(lock_);
  journal_.clear();
}

int SefazServer::RefusedHandshakes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return refused_;
}

int SefazServer::Connections() const {
  std::lock_guard<std::mutex> guard(lock_);
  return connections_;
}

bool SefazServer::WaitUntilNoConnection(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> guard(lock_);
  // The count runs from MakeConnection to the end of Serve, so a connection whose handshake failed
  // counts too until Serve returns.
  return wake_.wait_for(guard, timeout, [this] { return busy_ == 0; });
}

bool SefazServer::Stopped() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stopped_;
}

std::string SefazServer::Envelope(const std::string& wsdlNamespace, const std::string& content) {
  // The content is inserted without escaping, so it must already be XML.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
         "<soap:Body><nfeResultMsg xmlns=\"" +
         wsdlNamespace + "\">" + content + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

std::unique_ptr<Connection> SefazServer::MakeConnection(int fd) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Counted before the connection object exists, so the watchdog cannot see the server as idle
    // meanwhile. Serve's Done takes it back.
    ++busy_;
    lastActivity_ = std::chrono::steady_clock::now();
  }
  return std::make_unique<TlsConnection>(fd, tls_);
}

void SefazServer::Handle(const std::string& action, Handler handler) {
  std::lock_guard<std::mutex> guard(lock_);
  // A second handler for the same action replaces the first.
  handlers_[action] = std::move(handler);
}

SefazAnswer SefazServer::Answer(const SefazRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Journaled before any check, so refused requests appear in the journal too.
    journal_.push_back(request);
    if (request.Method != "POST") return SefazAnswer::HttpError(405, "only POST");
    // Compares just the 20 characters of the media type, leaving parameters such as charset and
    // action free.
    if (strncasecmp(request.Header("Content-Type").c_str(), "application/soap+xml", 20) != 0)
      return SefazAnswer::HttpError(415, "SOAP 1.2 only (application/soap+xml)");
    if (const std::string refusal = strict_ ? StrictRefusal(request) : ""; !refusal.empty()) {
      SefazAnswer fault =
          SefazAnswer::Reply(HttpResponse::Text(400, kSoapContentType, SoapFault(refusal, "soap:Sender")));
      fault.Response.Reason = ReasonPhrase(400);
      return fault;
    }
    // The exact action is tried before the namespace, and both queues before any handler. An
    // answer queued for the namespace therefore beats a handler registered for the action. An
    // empty key is skipped, so a request without an action cannot match an entry stored under an
    // empty name.
    for (const std::string& key : {request.Action, request.Namespace}) {
      auto queue = queues_.find(key);
      if (key.empty() || queue == queues_.end() || queue->second.empty()) continue;
      SefazAnswer answer = queue->second.front();
      queue->second.pop_front();
      return answer;
    }
    for (const std::string& key : {request.Action, request.Namespace}) {
      auto found = handlers_.find(key);
      if (!key.empty() && found != handlers_.end()) {
        handler = found->second;
        break;
      }
    }
  }
  // Outside the lock: a handler may take its time and look at the server.
  if (handler) return handler(request);
  SefazAnswer fault = SefazAnswer::Reply(HttpResponse::Text(
      500, kSoapContentType,
      SoapFault("fake authority: nothing queued for action \"" + request.Action + "\", namespace \"" +
                request.Namespace + "\"")));
  fault.Response.Reason = ReasonPhrase(500);
  return fault;
}

void SefazServer::Serve(Connection& connection) {
  // Its destructor runs on every way out of Serve, balancing the count made in MakeConnection and
  // waking the watchdog and WaitUntilNoConnection.
  struct Done {
    SefazServer& server;
    ~Done() {
      {
        std::lock_guard<std::mutex> guard(server.lock_);
        --server.busy_;
        server.lastActivity_ = std::chrono::steady_clock::now();
      }
      server.wake_.notify_all();
    }
  } done{*this};

  // The cast holds because MakeConnection creates nothing but TlsConnection objects.
  auto& tls = static_cast<TlsConnection&>(connection);
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++(tls.Established() ? connections_ : refused_);
  }
  if (!tls.Established()) return;
  for (bool keep = true; keep;) {
    SefazRequest request;
    if (!ReadHttpRequest(connection, request)) return;
    request.ClientSubject = tls.PeerSubject();
    request.Action = ContentTypeAction(request.Header("Content-Type"));
    request.Namespace = BodyNamespace(request.Body);

    const SefazAnswer answer = Answer(request);
    if (answer.Delay.count() > 0) {
      // Waiting releases the lock, so other connections go on. Notifications from them do not end
      // the delay; only destruction does, and the answer is then still sent.
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait_for(guard, answer.Delay, [this] { return quitting_; });
    }
    // Tested after the delay, so Dropped().After(delay) keeps the client waiting before the
    // connection closes.
    if (answer.Drop) return;
    // Both sides must agree to keep the connection. Close is left out here, so the client is told
    // the connection stays open even when it is about to be shut.
    keep = keepAlive_ && strcasecmp(request.Header("Connection").c_str(), "close") != 0;
    WriteHttpResponse(connection, answer.Response, request.Method != "HEAD", keep);
    // Closed at once, so that the client finds it closed once the server
    // shows no connection open.
    if (keep && answer.Close) {
      shutdown(connection.Fd(), SHUT_RDWR);
      return;
    }
  }
}

}  // namespace fake
