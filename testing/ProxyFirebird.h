// A Firebird server that stops answering, or whose connection is cut, when
// a test says so (Proxy.h): it stands on a port of its own on 127.0.0.1
// between the till and the server (whose traffic must go in clear, as
// ServidorFirebird.h's does). A request is what the till sends before the
// server answers; its statements are the SQL texts the till has the server
// prepare, the attach of a session once the connection is taken, and the
// transaction's own ends, by the names of the client's calls that send them
// (kAnexa, kPrepara, kConfirma, kDesfaz): ParaEm and CortaEm look for those.
#pragma once

#include <string>

#include "testing/Proxy.h"

namespace fake {

class ProxyFirebird : public Proxy {
public:
  // Between the server at that port of 127.0.0.1 and a port of its own.
  explicit ProxyFirebird(int portaServidor);

  int Porta() const { return porta_; }
  // Where the till connects, as a client names the server ("127.0.0.1/3050").
  std::string Servidor() const { return "127.0.0.1/" + std::to_string(porta_); }

  // A session's attach, the first phase of a transaction's commit in two,
  // its commit, and its rollback.
  static constexpr const char* kAnexa = "isc_attach_database";
  static constexpr const char* kPrepara = "isc_prepare_transaction";
  static constexpr const char* kConfirma = "isc_commit_transaction";
  static constexpr const char* kDesfaz = "isc_rollback_transaction";

private:
  // On `porta` (0: one the system gives).
  ProxyFirebird(int portaServidor, int porta);
  int porta_;
};

}  // namespace fake
