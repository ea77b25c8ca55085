#include "Processo.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/SysUtils.h"
#include "testing/Programas.h"
#include "testing/TestTools.h"

namespace {

// Everything the child needs, made before fork: between fork and exec the
// child of a process with threads may only make system calls.
struct TFilho {
  std::string Programa;
  std::vector<std::string> Args, Variaveis;
  std::vector<char*> Argv, Envp;
  // Opened before: the folder of the output may be read-only for the child.
  int Entrada = -1, Saida = -1;
  TRestricao Restricao = TRestricao::trNenhuma;
  std::string Pasta;
  bool Namespaces = false;
  bool Root = false;
  std::string UidMap, GidMap;
  unsigned long FlagsDaPasta = 0;  // what a bind mount of it must keep
  std::string OpcoesTmpfs;
  std::vector<std::string> Destinos;  // copies on the full disk, from the fds below
  std::vector<int> Origens;
  std::string Enchimento;
};

bool Grava(const char* arquivo, const std::string& texto) {
  const int fd = ::open(arquivo, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
  ::close(fd);
  return ok;
}

// A mount namespace of its own, inside a user namespace of its own when not root.
bool EntraNamespace(const TFilho& f) {
  if (f.Root) return ::unshare(CLONE_NEWNS) == 0;
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && Grava("/proc/self/setgroups", "deny") &&
         Grava("/proc/self/uid_map", f.UidMap) && Grava("/proc/self/gid_map", f.GidMap);
}

bool Copia(int origem, const char* destino) {
  const int fd = ::open(destino, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  char bloco[8192];
  ssize_t lidos;
  bool ok = ::lseek(origem, 0, SEEK_SET) == 0;
  while (ok && (lidos = ::read(origem, bloco, sizeof bloco)) > 0) ok = ::write(fd, bloco, lidos) == lidos;
  ::close(fd);
  return ok;
}

// Writes until the file system refuses: not one byte is left.
void Enche(const char* arquivo) {
  const int fd = ::open(arquivo, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char bloco[4096] = {};
  while (::write(fd, bloco, sizeof bloco) == static_cast<ssize_t>(sizeof bloco)) {
  }
  while (::write(fd, bloco, 1) == 1) {
  }
  ::close(fd);
}

// The full disk without namespaces: no file may grow past 0 bytes for the
// program (a write then fails with EFBIG), but what it says must still reach
// its output file: it goes through a pipe that this process, free of the
// limit, copies there; the program's status is this process's.
void LimitaArquivos(TFilho& f) {
  int tubo[2];
  if (::pipe(tubo) != 0) _exit(125);
  const pid_t pai = ::getpid();
  const pid_t programa = ::fork();
  if (programa < 0) _exit(125);
  if (programa == 0) {
    // Ended with this process, which ends with the test program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pai) _exit(125);
    ::close(tubo[0]);
    const rlimit limite{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    ::signal(SIGXFSZ, SIG_IGN);
    f.Saida = tubo[1];
    return;
  }
  ::close(tubo[1]);
  char bloco[4096];
  ssize_t lidos;
  while ((lidos = ::read(tubo[0], bloco, sizeof bloco)) > 0) {
    if (::write(f.Saida, bloco, lidos) != lidos) break;
  }
  int status = 0;
  ::waitpid(programa, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

[[noreturn]] void ExecutaFilho(TFilho& f) {
  if (f.Restricao != TRestricao::trNenhuma && f.Namespaces) {
    // Private first: nothing mounted here reaches the rest of the machine.
    if (!EntraNamespace(f) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(120);
    const char* pasta = f.Pasta.c_str();
    if (f.Restricao == TRestricao::trSomenteLeitura) {
      if (::mount(pasta, pasta, nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, pasta, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | f.FlagsDaPasta, nullptr) != 0)
        _exit(121);
    } else {
      if (::mount("tmpfs", pasta, "tmpfs", 0, f.OpcoesTmpfs.c_str()) != 0) _exit(122);
      for (size_t i = 0; i < f.Destinos.size(); ++i)
        if (!Copia(f.Origens[i], f.Destinos[i].c_str())) _exit(123);
      Enche(f.Enchimento.c_str());
    }
  } else if (f.Restricao == TRestricao::trDiscoCheio) {
    LimitaArquivos(f);
  }
  ::dup2(f.Entrada, 0);
  ::dup2(f.Saida, 1);
  ::dup2(f.Saida, 2);
  ::execve(f.Programa.c_str(), f.Argv.data(), f.Envp.data());
  _exit(127);
}

unsigned long FlagsDaPasta(const std::string& pasta) {
  struct statvfs st {};
  if (::statvfs(pasta.c_str(), &st) != 0) return 0;
  unsigned long flags = 0;
  if (st.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (st.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (st.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (st.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (st.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (st.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  return flags;
}

void PreparaRestricao(TFilho& f, const TExecucao& e) {
  f.Restricao = e.Restricao;
  if (e.Restricao == TRestricao::trNenhuma) return;
  f.Pasta = e.Pasta;
  f.Namespaces = NamespacesDisponiveis();
  f.Root = ::geteuid() == 0;
  f.UidMap = "0 " + std::to_string(::geteuid()) + " 1\n";
  f.GidMap = "0 " + std::to_string(::getegid()) + " 1\n";
  f.FlagsDaPasta = FlagsDaPasta(e.Pasta);
  if (e.Restricao != TRestricao::trDiscoCheio) return;
  uintmax_t tamanho = 64 * 1024;
  for (const auto& item : std::filesystem::directory_iterator(e.Pasta)) {
    if (!item.is_regular_file()) continue;
    tamanho += (item.file_size() + 4095) / 4096 * 4096;
    f.Destinos.push_back(item.path().string());
    f.Origens.push_back(::open(item.path().c_str(), O_RDONLY | O_CLOEXEC));
  }
  f.OpcoesTmpfs = "size=" + std::to_string(tamanho);
  f.Enchimento = e.Pasta + "/enchimento";
}

// Without namespaces, a folder is read-only for a process that is not root
// by its permissions alone.
class TSemPermissaoDeEscrita {
public:
  explicit TSemPermissaoDeEscrita(const TExecucao& e) {
    if (e.Restricao != TRestricao::trSomenteLeitura || NamespacesDisponiveis()) return;
    FPasta = e.Pasta;
    Muda(false);
  }
  ~TSemPermissaoDeEscrita() {
    if (!FPasta.empty()) Muda(true);
  }

private:
  void Muda(bool escrita) {
    namespace fs = std::filesystem;
    const auto escritas = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto opcao = escrita ? fs::perm_options::add : fs::perm_options::remove;
    // The test's record of the output stays writable.
    for (const auto& item : fs::recursive_directory_iterator(FPasta))
      if (item.path().filename() != "saida.txt") fs::permissions(item.path(), escritas, opcao);
    fs::permissions(FPasta, escritas, opcao);
  }
  std::string FPasta;
};

}  // namespace

std::string Programa(const std::string& pasta) {
  const std::string destino = pasta + "quorsys";
  std::filesystem::copy_file(QUORSYS_EXE, destino, std::filesystem::copy_options::overwrite_existing);
  return destino;
}

pid_t Inicia(const std::string& programa, const TExecucao& execucao) {
  TFilho f;
  f.Programa = programa;
  f.Args = execucao.Args;
  f.Argv.push_back(f.Programa.data());
  for (std::string& a : f.Args) f.Argv.push_back(a.data());
  f.Argv.push_back(nullptr);
  f.Variaveis = fake::AmbienteCom(execucao.Ambiente);
  for (std::string& v : f.Variaveis) f.Envp.push_back(v.data());
  f.Envp.push_back(nullptr);
  f.Entrada = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  f.Saida = ::open((ExtractFilePath(programa) + "saida.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (f.Entrada < 0 || f.Saida < 0) throw std::runtime_error("saida.txt");
  PreparaRestricao(f, execucao);
  const pid_t pid = fake::ProcessoFilho([&] { ExecutaFilho(f); });
  for (int fd : f.Origens) ::close(fd);
  ::close(f.Entrada);
  ::close(f.Saida);
  if (pid < 0) throw std::runtime_error("fork");
  return pid;
}

pid_t Inicia(const std::string& programa, const std::vector<std::string>& args) {
  return Inicia(programa, TExecucao{args});
}

// A whole run of the program, under the sanitizers on a loaded machine too.
constexpr std::chrono::seconds kRodadaMaxima{300};

int Espera(pid_t pid, const std::string& programa) {
  int status = 0;
  const std::string falha = fake::FalhaDaEspera(
      [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, "o fim de " + programa,
      [&] {
        const std::string saida = ExtractFilePath(programa) + "saida.txt";
        return "saída:\n" + (FileExists(saida) ? fake::Cauda(fake::ReadBinaryFile(saida)) : std::string());
      },
      {}, kRodadaMaxima);
  if (falha.empty()) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  Encerra(pid);
  throw std::runtime_error(falha);
}

void Encerra(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

int Executa(const std::string& programa, const TExecucao& execucao) {
  const TSemPermissaoDeEscrita semEscrita(execucao);
  return Espera(Inicia(programa, execucao), programa);
}

bool NamespacesDisponiveis() {
  static const bool disponiveis = [] {
    fake::TempDir pasta;
    TFilho f;
    f.Root = ::geteuid() == 0;
    f.UidMap = "0 " + std::to_string(::geteuid()) + " 1\n";
    f.GidMap = "0 " + std::to_string(::getegid()) + " 1\n";
    const pid_t pid = fake::ProcessoFilho([&] {
      const bool ok = EntraNamespace(f) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      ::mount("tmpfs", pasta.Path().c_str(), "tmpfs", 0, "size=4096") == 0;
      _exit(ok ? 0 : 1);
    });
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return disponiveis;
}

bool SomenteLeituraPossivel() { return NamespacesDisponiveis() || ::geteuid() != 0; }
