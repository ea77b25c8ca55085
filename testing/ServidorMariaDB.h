// A MariaDB server of a test's own, in a folder of its own (its data made
// there the first time), reached through a local socket, which the test can
// stop for a while (a server that hangs) or kill outright (SIGKILL, as a
// power cut or a crash) and start again on the same data and socket: what
// it had committed or prepared is there again, what it had not is gone. Its
// temporary files are in its folder too: a server that starts clears the
// "#sql" files of its temporary folder, which would be other servers'
// tables in a shared /tmp.
#pragma once

#include <string>

#include "testing/Programas.h"

namespace fake {

class ServidorMariaDB : public ProcessoDoServidor {
public:
  // The server of `pasta`, started and answering (raises when it cannot).
  explicit ServidorMariaDB(std::string pasta);
  ~ServidorMariaDB();
  ServidorMariaDB(const ServidorMariaDB&) = delete;
  ServidorMariaDB& operator=(const ServidorMariaDB&) = delete;

  const std::string& Socket() const { return socket_; }
  // Started again and answering: a client has logged in and run a query
  // (however long its crash recovery takes). Raises, with what it waited
  // for and the server's log, when the server ends first or has not
  // answered within kLimiteDoInicio.
  void Inicia();

private:
  std::string pasta_, socket_, temporarios_;
};

}  // namespace fake
