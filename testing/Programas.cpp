#include "testing/Programas.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fake {

pid_t Executa(const std::vector<std::string>& argumentos, const std::string& saida,
              const std::vector<std::string>& ambiente, const std::string& entrada) {
  std::vector<std::string> args = argumentos, env = ambiente;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  if (!entrada.empty()) posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, entrada.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  return erro == 0 ? pid : -1;
}

void ProcessoDoServidor::Mata() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ProcessoDoServidor::Para() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void ProcessoDoServidor::Continua() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void FalhaDoServidor(const std::string& o_que, const std::string& log) {
  std::ostringstream lido;
  lido << std::ifstream(log).rdbuf();
  std::string texto = lido.str();
  if (texto.size() > 2000) texto = "..." + texto.substr(texto.size() - 2000);
  throw std::runtime_error(o_que + "; " + log + ":\n" + texto);
}

}  // namespace fake
