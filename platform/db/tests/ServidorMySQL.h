// The test run's MariaDB server (scripts/test starts it on a local socket),
// reached as root: none when the run has no server.
#pragma once

#include <cstdlib>

#include "platform/db/Database.h"

inline const char* SocketMySQL() { return std::getenv("QUORSYS_TEST_MYSQL_SOCKET"); }

inline TConnectionParams ServidorMySQL() {
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  p.Socket = SocketMySQL();
  p.UserName = "root";
  return p;
}
