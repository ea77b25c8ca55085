// VexoDFeHttpOpenSSL: the DF-e HTTP back-end of the transport kind
// httpOpenSSL (TDFeHttpOpenSSL): one request through libcurl's HTTP client
// and its OpenSSL TLS layer, in place of the socket library's client. The
// answer comes back as the server gave it: redirections are not followed.
// Without a proxy host no proxy is used. The Host line names the host
// alone, without the port.
#pragma once

#include <atomic>
#include <string>

#include "fiscal/dfe/VexoDFeCurl.h"
#include "fiscal/dfe/VexoDFeSSL.h"

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
  using TDFeSSLHttpClass::TDFeSSLHttpClass;

  std::string ClassName() const override { return "TDFeHttpOpenSSL"; }

  void ConfigConnection() override;
  // libcurl's account of the last failure, else the last error raised here.
  std::string GetLastErrorDesc() override;
  void Execute() override;
  // From another thread: the running request is cut off; one that has not
  // begun yet (a send still waiting for the facade's lock) is refused when
  // it begins, before any traffic.
  void Abortar() override;

  // Refuses ("<OpenSSL version>, não suporta <type>") a TLS choice this
  // program does not speak: SSL 2, SSL 3, TLS 1.0, TLS 1.1.
  void CheckSSLType(TSSLType ASSLType);

private:
  [[noreturn]] void DoException(const std::string& AMessage);

  TDFeCurl FHTTP;
  std::string FLastErrorMsg;
  // Abortar was called; holds until the request it ends is over.
  std::atomic<bool> FAbortado{false};
};
