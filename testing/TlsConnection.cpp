/*
 * Builds an OpenSSL server context from PEM text held in memory, then runs one connection's
 * handshake, reads and writes through it. A context that cannot be built throws, while a failed
 * handshake only leaves the connection unestablished with its reason kept, and reads and writes
 * then return -1. OpenSSL's error queue belongs to the thread, so failures are taken from it or
 * cleared before the next call.
 */
#include "testing/TlsConnection.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace fake {

namespace {

// Takes the oldest queued error, usually the root cause, and drops the rest so that they are not
// mistaken for a later call's.
std::string LastError() {
  char reason[256] = "";
  ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
  ERR_clear_error();
  return reason;
}

X509* ReadCertificate(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return cert;
}

EVP_PKEY* ReadKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return key;
}

}  // namespace

TlsContext::TlsContext(const TestCertificate& server, const TestCertificate* clientCA) {
  context_ = SSL_CTX_new(TLS_server_method());
  X509* cert = ReadCertificate(server.CertificatePem);
  EVP_PKEY* key = ReadKey(server.KeyPem);
  // The chain stops at the first failure, so no call gets a null context, certificate or key. The
  // context takes its own references, so both are freed below on success and failure alike.
  bool ok = context_ && cert && key && SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION) == 1 &&
            SSL_CTX_use_certificate(context_, cert) == 1 && SSL_CTX_use_PrivateKey(context_, key) == 1 &&
            SSL_CTX_check_private_key(context_) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (ok && clientCA) {
    X509* ca = ReadCertificate(clientCA->CertificatePem);
    STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
    ok = ca && names && X509_STORE_add_cert(SSL_CTX_get_cert_store(context_), ca) == 1 &&
         sk_X509_NAME_push(names, X509_NAME_dup(X509_get_subject_name(ca))) > 0;
    if (ok) {
      SSL_CTX_set_client_CA_list(context_, names);  // takes the list
      // Without this the free below would destroy a list the context still uses.
      names = nullptr;
      SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    sk_X509_NAME_pop_free(names, X509_NAME_free);
    X509_free(ca);
  }
  if (!ok) {
    // The context is freed by hand because a constructor that throws never reaches its destructor.
    std::string reason = LastError();
    SSL_CTX_free(context_);
    throw std::runtime_error("fake TLS server: " + reason);
  }
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

TlsConnection::TlsConnection(int fd, const TlsContext& context, int timeoutMs) : Connection(fd, timeoutMs) {
  // A client that went away must not kill the test with SIGPIPE: OpenSSL
  // writes to the socket without MSG_NOSIGNAL. The signal goes to the writing
  // thread, which serves this connection only.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. Set before
  // SSL_accept, so the limits cover the handshake too.
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  ssl_ = SSL_new(context.Get());
  if (!ssl_ || SSL_set_fd(ssl_, fd) != 1 || SSL_accept(ssl_) != 1) {
    handshakeError_ = LastError();
    if (handshakeError_.empty()) handshakeError_ = "the client left during the handshake";
    return;
  }
  established_ = true;
  if (X509* peer = SSL_get1_peer_certificate(ssl_)) {
    peerSubject_ = NameText(X509_get_subject_name(peer));
    X509_free(peer);
  }
}

TlsConnection::~TlsConnection() {
  // OpenSSL forbids a shutdown after a failed handshake. SSL_free leaves the descriptor open, as
  // SSL_set_fd does not hand over its ownership.
  if (established_) SSL_shutdown(ssl_);
  SSL_free(ssl_);
  ERR_clear_error();
}

long TlsConnection::RawRead(char* buffer, size_t size) {
  if (!established_) return -1;
  // SSL_read takes an int, so a larger size is capped rather than turned negative; fewer bytes
  // than asked may come back.
  int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  if (n <= 0) ERR_clear_error();
  return n;
}

long TlsConnection::RawWrite(const char* buffer, size_t size) {
  if (!established_) return -1;
  int n = SSL_write(ssl_, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  if (n <= 0) ERR_clear_error();
  return n;
}

}  // namespace fake
