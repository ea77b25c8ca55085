// The programs the tests start of their own (servers such as MariaDB,
// Firebird, CUPS, an X display; the till itself; tools): each a child that
// ends with the program that started it, however that program ends; a
// server counted as started once it answered a real request; their logs
// read when they fail.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fake {

// A child of this program that the system kills (SIGKILL) as soon as this
// program ends, however it ends (a crash, an abort, SIGKILL included), so
// that no server or program a test started outlives the test. `noFilho`
// runs in the child, where it may only make system calls (this program has
// threads: nothing but the forking one goes on in the child), and ends in
// exec or _exit. The child's process; -1 when it could not be made.
pid_t ProcessoFilho(const std::function<void()>& noFilho);

// The path of a program (found on PATH when the name has no '/'); empty
// when there is none.
std::string NoCaminho(const std::string& programa);

// This process' environment with changes: "NOME=valor" sets a variable,
// "NOME" alone removes it.
std::vector<std::string> AmbienteCom(const std::vector<std::string>& mudancas);

// The program (found on PATH when the name has no '/') with its
// arguments, as a ProcessoFilho: the environment changed by `ambiente` (as
// AmbienteCom), its input read from the file `entrada` (this process' own
// when empty), its output and errors appended to the file `saida` (this
// process' own when empty), and `descritor3`, when not -1, its descriptor
// 3. Its process, -1 when it could not start.
pid_t Executa(const std::vector<std::string>& argumentos, const std::string& saida,
              const std::vector<std::string>& ambiente = {}, const std::string& entrada = "",
              int descritor3 = -1);

// How long a server the tests start may take to answer its first request
// before it counts as hung: far more than a loaded machine ever needs; it
// only ends a test that would otherwise hang on a server that never comes.
constexpr std::chrono::seconds kLimiteDoInicio{120};
using TPrazo = std::chrono::steady_clock::time_point;

// The exit status of a child (-2 when a signal ended it), waited for until
// `prazo`; -1 when it had not ended by then (it is then killed).
int EsperaFim(pid_t pid, TPrazo prazo);

// Waits until the server of process `pid` answers a real request of its
// kind (`respondeu`, asked again until it says so, given the time it may
// take), not merely takes connections: a server that has just started may
// take a connection before it can serve one. Raises (FalhaDoServidor,
// naming `pedido`, what it waited for, with the end of the logs) when the
// process ends first, or when it has not answered within kLimiteDoInicio
// (it is then killed); `pid` is -1 then.
void EsperaResposta(pid_t& pid, const std::string& servidor, const std::string& pedido,
                    const std::function<bool(TPrazo)>& respondeu, const std::vector<std::string>& logs);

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

// A process this program did not start (a server a script left running in
// the background) killed when this program ends, however it ends, unless
// it was let go first (the test stopped it itself). A process of its own
// watches this program for it.
class EncerradoComOPrograma {
public:
  explicit EncerradoComOPrograma(pid_t pid);
  ~EncerradoComOPrograma();  // let go
  EncerradoComOPrograma(const EncerradoComOPrograma&) = delete;
  EncerradoComOPrograma& operator=(const EncerradoComOPrograma&) = delete;

private:
  int aviso_ = -1;  // the watcher reads the end of this program here
  pid_t vigia_ = -1;
};

// A failure of a server's programs, raised with the end of their logs:
// the test's folder is gone by the time anyone reads the report.
[[noreturn]] void FalhaDoServidor(const std::string& o_que, const std::vector<std::string>& logs);
[[noreturn]] inline void FalhaDoServidor(const std::string& o_que, const std::string& log) {
  FalhaDoServidor(o_que, std::vector<std::string>{log});
}

}  // namespace fake
