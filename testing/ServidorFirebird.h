// A Firebird 3 server of a test's own (Debian's firebird3.0-server, run as
// this process' user, never the system's service): its own folder, its own
// firebird.conf, a port of its own on 127.0.0.1, its own lock files and its
// own security database, whose SYSDBA password is made when the server is.
// The test can stop it for a while (SIGSTOP: the system still takes
// connections, the server answers nothing) or kill it outright (SIGKILL, as
// a power cut or a crash) and start it again on the same files and port:
// what it had committed or prepared is there again (a prepared transaction
// in limbo), what it had not is gone. Its traffic goes in clear, so that a
// proxy can tell its requests apart.
#pragma once

#include <string>

#include "testing/Programas.h"

namespace fake {

class ServidorFirebird : public ProcessoDoServidor {
public:
  // The server of `pasta`, started and answering (raises when it cannot).
  explicit ServidorFirebird(std::string pasta);
  ~ServidorFirebird();
  ServidorFirebird(const ServidorFirebird&) = delete;
  ServidorFirebird& operator=(const ServidorFirebird&) = delete;

  int Porta() const { return porta_; }
  // The server as a client names it before the database's path
  // ("127.0.0.1/3050").
  std::string Servidor() const;
  static const char* Usuario() { return "SYSDBA"; }
  const std::string& Senha() const { return senha_; }
  // A database file of the server, in its folder.
  std::string Arquivo(const std::string& nome) const { return pasta_ + "/" + nome; }
  // A new, empty database of that file name (UTF-8), made through the
  // server; its path.
  std::string CriaBase(const std::string& nome) const;

  // Started again and answering: a client has attached a small database of
  // the server's own and read from it (a server that has just started takes
  // connections before it can attach a database). Raises, with what it
  // waited for and the server's log, when the server ends first or has not
  // answered within kLimiteDoInicio.
  void Inicia();

private:
  std::string pasta_, senha_;
  int porta_ = 0;
};

// The Firebird server of this test program, in a folder of its own,
// started when first asked for and kept until the program ends.
ServidorFirebird& ServidorFirebirdDoPrograma();

}  // namespace fake
