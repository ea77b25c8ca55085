#include "testing/ServidorMariaDB.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "testing/Programas.h"
#include "testing/Soquetes.h"

namespace fake {

namespace {

// Whether the server greets a client on its socket (the first packet of
// the protocol: its length, number 0, then the protocol's version 10).
bool Saudou(const std::string& socket) {
  const int fd = LigaLocal(socket);
  if (fd < 0) return false;
  unsigned char inicio[5] = {};
  pollfd p{fd, POLLIN, 0};
  const bool ok = ::poll(&p, 1, 2000) > 0 && ::recv(fd, inicio, sizeof inicio, MSG_WAITALL) == 5 && inicio[4] == 10;
  ::close(fd);
  return ok;
}

[[noreturn]] void Falha(const std::string& o_que, const std::string& log) {
  FalhaDoServidor("ServidorMariaDB: " + o_que, log);
}

// The user the server runs as: this process'.
std::string Usuario() {
  const passwd* p = ::getpwuid(::getuid());
  return p ? p->pw_name : "root";
}

}  // namespace

ServidorMariaDB::ServidorMariaDB(std::string pasta)
    : pasta_(std::move(pasta)), socket_(pasta_ + "/mysqld.sock"), temporarios_(pasta_ + "/tmp") {
  ::mkdir(pasta_.c_str(), 0755);
  ::mkdir(temporarios_.c_str(), 0755);
  struct stat s{};
  if (::stat((pasta_ + "/mysql").c_str(), &s) != 0) {
    const pid_t pid = Executa({"mariadb-install-db", "--no-defaults", "--datadir=" + pasta_ + "/mysql",
                               "--tmpdir=" + temporarios_, "--skip-test-db", "--auth-root-authentication-method=normal",
                               "--user=" + Usuario()},
                              pasta_ + "/install.log");
    int estado = 0;
    if (pid < 0 || ::waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
      Falha("mariadb-install-db falhou", pasta_ + "/install.log");
  }
  Inicia();
}

ServidorMariaDB::~ServidorMariaDB() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ServidorMariaDB::Inicia() {
  if (pid_ > 0) return;
  ::unlink(socket_.c_str());
  pid_ = Executa({"mariadbd", "--no-defaults", "--datadir=" + pasta_ + "/mysql", "--tmpdir=" + temporarios_,
                  "--skip-networking", "--socket=" + socket_, "--pid-file=" + pasta_ + "/mysqld.pid",
                  "--log-error=" + pasta_ + "/mysqld.log", "--innodb-buffer-pool-size=32M", "--user=" + Usuario()},
                 pasta_ + "/mysqld.out");
  if (pid_ < 0) throw std::runtime_error("ServidorMariaDB: mariadbd não iniciou");
  // However long its crash recovery takes on a loaded machine: until it
  // greets, or it ends.
  while (!Saudou(socket_)) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      Falha("o servidor terminou sem responder", pasta_ + "/mysqld.log");
    }
    ::usleep(100000);
  }
}

}  // namespace fake
