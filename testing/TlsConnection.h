// Server-side TLS for the fakes: a context holding the server's certificate
// (and, when asked, the CA whose client certificates it demands), and a
// connection that reads and writes through TLS in place of the plain socket.
#pragma once

#include <memory>
#include <string>

#include "testing/TcpServer.h"
#include "testing/TestCertificates.h"

struct ssl_ctx_st;
struct ssl_st;

namespace fake {

class TlsContext {
public:
  // TLS 1.2 or later with `server`'s certificate and key. With `clientCA`,
  // a client without a certificate issued by that CA fails the handshake.
  TlsContext(const TestCertificate& server, const TestCertificate* clientCA);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  ssl_ctx_st* Get() const { return context_; }

private:
  ssl_ctx_st* context_ = nullptr;
};

class TlsConnection final : public Connection {
public:
  // Runs the server handshake on the accepted socket `fd`; reads and writes
  // time out after `timeoutMs`.
  TlsConnection(int fd, const TlsContext& context, int timeoutMs = 10000);
  ~TlsConnection() override;

  bool Established() const { return established_; }
  // Why the handshake failed (OpenSSL's reason); empty when it succeeded.
  const std::string& HandshakeError() const { return handshakeError_; }
  // The client certificate's subject, printed as TestCertificate::Subject;
  // empty without one.
  const std::string& PeerSubject() const { return peerSubject_; }

protected:
  long RawRead(char* buffer, size_t size) override;
  long RawWrite(const char* buffer, size_t size) override;

private:
  ssl_st* ssl_ = nullptr;
  bool established_ = false;
  std::string handshakeError_;
  std::string peerSubject_;
};

}  // namespace fake
