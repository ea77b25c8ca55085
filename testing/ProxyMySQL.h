// A MariaDB server that stops answering, or whose connection is cut, when a
// test says so (Proxy.h): it stands on a local socket of its own between
// the till and the server's socket. Its statements are the protocol's
// queries: their text is what ParaEm and CortaEm look for.
#pragma once

#include <string>

#include "testing/Proxy.h"

namespace fake {

class ProxyMySQL : public Proxy {
public:
  // Between the server's socket `servidor` and the new socket `socket`.
  ProxyMySQL(std::string servidor, std::string socket);
  ~ProxyMySQL() override;

  // Where the till connects.
  const std::string& Socket() const { return socket_; }

private:
  std::string socket_;
};

}  // namespace fake
