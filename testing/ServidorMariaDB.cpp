/*
 * Makes the data folder when there is none, runs mariadbd on it as a child process and waits until
 * a real client gets an answer. The constructor ends in Inicia, which can be called again later on
 * the same folder and socket. Inicia and the destructor both go by pid_: a positive value is a
 * server process that is still theirs.
 */
#include "testing/ServidorMariaDB.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "testing/Programas.h"

namespace fake {

namespace {

// Whether the server answers a client's login and a query on its socket,
// by `prazo`; what the client was told is added to `log`.
bool Respondeu(const std::string& socket, const std::string& log, TPrazo prazo) {
  const pid_t pid = Executa({"mariadb", "--no-defaults", "--socket=" + socket, "--user=root", "-e", "select 1"}, log);
  if (pid < 0) throw std::runtime_error("ServidorMariaDB: o cliente mariadb não iniciou");
  return EsperaFim(pid, prazo) == 0;
}

[[noreturn]] void Falha(const std::string& o_que, const std::string& log) {
  FalhaDoServidor("ServidorMariaDB: " + o_que, log);
}

// The user the server runs as: this process'.
std::string Usuario() {
  // getpwuid gives null for a user id without an entry, as can happen in a container; the name is
  // then "root".
  const passwd* p = ::getpwuid(::getuid());
  return p ? p->pw_name : "root";
}

}  // namespace

ServidorMariaDB::ServidorMariaDB(std::string pasta)
    : pasta_(std::move(pasta)), socket_(pasta_ + "/mysqld.sock"), temporarios_(pasta_ + "/tmp") {
  ::mkdir(pasta_.c_str(), 0755);
  ::mkdir(temporarios_.c_str(), 0755);
  struct stat s{};
  // Data already in the folder is kept, so a second object on the same `pasta` finds the earlier
  // databases.
  if (::stat((pasta_ + "/mysql").c_str(), &s) != 0) {
    const pid_t pid = Executa({"mariadb-install-db", "--no-defaults", "--datadir=" + pasta_ + "/mysql",
                               "--tmpdir=" + temporarios_, "--skip-test-db", "--auth-root-authentication-method=normal",
                               "--user=" + Usuario()},
                              pasta_ + "/install.log");
    int estado = 0;
    // Only a normal exit with status 0 passes: an exit with 1 and an end by a signal both go to
    // Falha with the install log.
    if (pid < 0 || ::waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
      Falha("mariadb-install-db falhou", pasta_ + "/install.log");
  }
  Inicia();
}

ServidorMariaDB::~ServidorMariaDB() {
  // A server held by SIGSTOP keeps SIGTERM pending, so SIGCONT must follow or waitpid would wait
  // for ever. The wait also reaps the child.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Does nothing while pid_ is positive, so two servers never share the data through this object.
// The old socket file is removed first, since a killed server leaves it behind.
void ServidorMariaDB::Inicia() {
  if (pid_ > 0) return;
  ::unlink(socket_.c_str());
  pid_ = Executa({"mariadbd", "--no-defaults", "--datadir=" + pasta_ + "/mysql", "--tmpdir=" + temporarios_,
                  "--skip-networking", "--socket=" + socket_, "--pid-file=" + pasta_ + "/mysqld.pid",
                  "--log-error=" + pasta_ + "/mysqld.log", "--innodb-buffer-pool-size=32M", "--user=" + Usuario()},
                 pasta_ + "/mysqld.out");
  if (pid_ < 0) throw std::runtime_error("ServidorMariaDB: mariadbd não iniciou");
  // However long its crash recovery takes on a loaded machine.
  const std::string cliente = pasta_ + "/pronto.log";
  EsperaResposta(
      pid_, "ServidorMariaDB", "um login e uma consulta em " + socket_,
      [&](TPrazo prazo) { return Respondeu(socket_, cliente, prazo); }, {cliente, pasta_ + "/mysqld.log"});
}

}  // namespace fake
