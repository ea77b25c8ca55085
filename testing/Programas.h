// The programs of the servers the tests start of their own (MariaDB,
// Firebird): started in the background, and their logs read when they fail.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fake {

// The program (found on PATH when the name has no '/') with its
// arguments, the variables `ambiente` ("NOME=valor") added to this
// process' environment, its input read from the file `entrada` (none when
// empty) and its output appended to the file `saida`; its process, -1 when
// it could not start.
pid_t Executa(const std::vector<std::string>& argumentos, const std::string& saida,
              const std::vector<std::string>& ambiente = {}, const std::string& entrada = "");

// The process of a server a test started: killed at once, and waited for
// (stopped or not), as a power cut or a crash; stopped where it is
// (SIGSTOP: it answers nothing, its clients wait), and let go on.
class ProcessoDoServidor {
public:
  void Mata();
  void Para();
  void Continua();
  bool Rodando() const { return pid_ > 0; }

protected:
  pid_t pid_ = -1;
};

// A failure of a server's programs, raised with the end of their log: the
// test's folder is gone by the time anyone reads the report.
[[noreturn]] void FalhaDoServidor(const std::string& o_que, const std::string& log);

}  // namespace fake
