#include "testing/Programas.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fake {

namespace {

// The thread every child is forked on. The system sends a child the signal
// it asked for when its parent ends (PR_SET_PDEATHSIG) once the *thread*
// that forked it ends, not the process: a server started on a short-lived
// thread (a worker of a test, a step run off the screen's thread, a
// program-wide server first asked for there) would be killed with that
// thread, in the middle of the tests that use it. This thread lives as long
// as the program.
class TFioDosFilhos {
public:
  TFioDosFilhos() {
    // Signals meant for the program go to its other threads: this one only
    // forks.
    sigset_t todos, antes;
    sigfillset(&todos);
    pthread_sigmask(SIG_SETMASK, &todos, &antes);
    std::thread([this] { Roda(); }).detach();
    pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  }

  pid_t Bifurca(const std::function<void()>& noFilho) {
    std::unique_lock<std::mutex> trava(lock_);
    mudou_.wait(trava, [&] { return pedido_ == nullptr; });
    pedido_ = &noFilho;
    mudou_.notify_all();
    mudou_.wait(trava, [&] { return feito_; });
    const pid_t pid = pid_;
    pedido_ = nullptr;
    feito_ = false;
    mudou_.notify_all();
    return pid;
  }

private:
  void Roda() {
    std::unique_lock<std::mutex> trava(lock_);
    for (;;) {
      mudou_.wait(trava, [&] { return pedido_ != nullptr && !feito_; });
      pid_ = Filho(*pedido_);
      feito_ = true;
      mudou_.notify_all();
    }
  }

  static pid_t Filho(const std::function<void()>& noFilho) {
    const pid_t pai = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended between the fork and the line above, and
    // then nothing would end this child.
    if (::getppid() != pai) ::_exit(127);
    sigset_t nenhum;
    sigemptyset(&nenhum);
    ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
    noFilho();
    ::_exit(127);
  }

  std::mutex lock_;
  std::condition_variable mudou_;
  const std::function<void()>* pedido_ = nullptr;
  bool feito_ = false;
  pid_t pid_ = -1;
};

std::vector<char*> Ponteiros(std::vector<std::string>& textos) {
  std::vector<char*> ponteiros;
  for (std::string& t : textos) ponteiros.push_back(t.data());
  ponteiros.push_back(nullptr);
  return ponteiros;
}

int AbrePidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

pid_t ProcessoFilho(const std::function<void()>& noFilho) {
  // Never destroyed: the program's threads may start children until it ends.
  static TFioDosFilhos* const fio = new TFioDosFilhos;
  return fio->Bifurca(noFilho);
}

std::string NoCaminho(const std::string& programa) {
  if (programa.find('/') != std::string::npos) return ::access(programa.c_str(), X_OK) == 0 ? programa : "";
  const char* path = std::getenv("PATH");
  std::istringstream pastas(path ? path : "/usr/bin:/bin");
  for (std::string pasta; std::getline(pastas, pasta, ':');)
    if (!pasta.empty() && ::access((pasta + "/" + programa).c_str(), X_OK) == 0) return pasta + "/" + programa;
  return "";
}

std::vector<std::string> AmbienteCom(const std::vector<std::string>& mudancas) {
  std::vector<std::string> variaveis;
  for (char** v = environ; *v; ++v) variaveis.emplace_back(*v);
  for (const std::string& mudanca : mudancas) {
    const std::string nome = mudanca.substr(0, mudanca.find('='));
    std::erase_if(variaveis, [&](const std::string& v) { return v.compare(0, nome.size() + 1, nome + "=") == 0; });
    if (mudanca.find('=') != std::string::npos) variaveis.push_back(mudanca);
  }
  return variaveis;
}

pid_t Executa(const std::vector<std::string>& argumentos, const std::string& saida,
              const std::vector<std::string>& ambiente, const std::string& entrada, int descritor3) {
  const std::string programa = argumentos.empty() ? "" : NoCaminho(argumentos[0]);
  if (programa.empty()) return -1;
  std::vector<std::string> args = argumentos, variaveis = AmbienteCom(ambiente);
  const std::vector<char*> argv = Ponteiros(args), envp = Ponteiros(variaveis);
  const int de = entrada.empty() ? -1 : ::open(entrada.c_str(), O_RDONLY | O_CLOEXEC);
  const int para = saida.empty() ? -1 : ::open(saida.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_t pid = -1;
  if ((entrada.empty() || de >= 0) && (saida.empty() || para >= 0)) {
    pid = ProcessoFilho([&] {
      if (de >= 0) ::dup2(de, STDIN_FILENO);
      if (para >= 0) {
        ::dup2(para, STDOUT_FILENO);
        ::dup2(para, STDERR_FILENO);
      }
      // dup2 onto itself would leave it closed at exec.
      if (descritor3 == 3)
        ::fcntl(3, F_SETFD, 0);
      else if (descritor3 >= 0)
        ::dup2(descritor3, 3);
      ::execve(programa.c_str(), argv.data(), envp.data());
      static const char falha[] = "execve falhou\n";
      (void)!::write(STDERR_FILENO, falha, sizeof falha - 1);
    });
  }
  if (de >= 0) ::close(de);
  if (para >= 0) ::close(para);
  return pid;
}

int EsperaFim(pid_t pid, TPrazo prazo) {
  // Its end wakes the wait (without pidfd, asked again every few
  // milliseconds).
  const int fd = AbrePidfd(pid);
  int estado = 0;
  pid_t fim;
  while ((fim = ::waitpid(pid, &estado, WNOHANG)) == 0) {
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - std::chrono::steady_clock::now());
    if (falta.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (fd < 0 || ::poll(&p, 1, static_cast<int>(std::min<long long>(falta.count(), INT_MAX))) < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) ::close(fd);
  if (fim == pid) return WIFEXITED(estado) ? WEXITSTATUS(estado) : -2;
  if (fim == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return -1;
}

void EsperaResposta(pid_t& pid, const std::string& servidor, const std::string& pedido,
                    const std::function<bool(TPrazo)>& respondeu, const std::vector<std::string>& logs) {
  const TPrazo prazo = std::chrono::steady_clock::now() + kLimiteDoInicio;
  while (!respondeu(prazo)) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      FalhaDoServidor(servidor + ": o servidor terminou sem responder a " + pedido, logs);
    }
    if (std::chrono::steady_clock::now() >= prazo) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
      FalhaDoServidor(servidor + ": o servidor não respondeu a " + pedido + " em " +
                          std::to_string(kLimiteDoInicio.count()) + " s",
                      logs);
    }
    // Not ready yet: asked again in a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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

EncerradoComOPrograma::EncerradoComOPrograma(pid_t pid) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("EncerradoComOPrograma: pipe2");
  // The process itself, not its number, which another may take once it ended.
  const int processo = AbrePidfd(pid);
  if (processo < 0) {
    ::close(tubo[0]);
    ::close(tubo[1]);
    throw std::runtime_error("EncerradoComOPrograma: processo " + std::to_string(pid) + " não encontrado");
  }
  // Not a ProcessoFilho: it must outlive this program, to end the process
  // then, even when this program ends before it ever ran.
  vigia_ = ::fork();
  if (vigia_ == 0) {
    // Nothing else of this program's is held here: a socket or pipe kept
    // open would keep its peer waiting.
    ::dup2(tubo[0], 0);
    ::dup2(processo, 1);
    ::syscall(SYS_close_range, 2, UINT_MAX, 0);
    char c;
    ssize_t lido;
    while ((lido = ::read(0, &c, 1)) < 0 && errno == EINTR) {
    }
    // End of file: this program is gone without letting go.
    if (lido == 0) ::syscall(SYS_pidfd_send_signal, 1, SIGKILL, nullptr, 0);
    ::_exit(0);
  }
  ::close(tubo[0]);
  ::close(processo);
  aviso_ = tubo[1];
  if (vigia_ < 0) {
    ::close(aviso_);
    throw std::runtime_error("EncerradoComOPrograma: fork");
  }
}

EncerradoComOPrograma::~EncerradoComOPrograma() {
  (void)!::write(aviso_, "x", 1);
  ::close(aviso_);
  ::waitpid(vigia_, nullptr, 0);
}

void FalhaDoServidor(const std::string& o_que, const std::vector<std::string>& logs) {
  std::string texto = o_que;
  for (const std::string& log : logs) {
    std::ostringstream lido;
    lido << std::ifstream(log).rdbuf();
    std::string fim = lido.str();
    if (fim.size() > 2000) fim = "..." + fim.substr(fim.size() - 2000);
    texto += "; " + log + ":\n" + fim;
  }
  throw std::runtime_error(texto);
}

}  // namespace fake
