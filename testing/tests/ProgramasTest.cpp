// The servers a test program starts end with it, however it ends: killed
// outright or aborted, the server started on a thread that had ended long
// before, or left running in the background by a script.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/SysUtils.h"
#include "testing/CupsServer.h"
#include "testing/Programas.h"
#include "testing/TestTools.h"

namespace {

constexpr const char* kFilho = "QUORSYS_PROGRAMA_FILHO";
constexpr const char* kIniciado = "servidores iniciados ";

// The processes this one's children started, and theirs, found in /proc.
std::vector<pid_t> Descendentes(pid_t pai) {
  std::multimap<pid_t, pid_t> filhos;
  for (const auto& entrada : std::filesystem::directory_iterator("/proc")) {
    const std::string nome = entrada.path().filename();
    if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entrada.path() / "stat");
    std::string linha;
    if (!std::getline(stat, linha) || linha.rfind(')') == std::string::npos) continue;
    std::istringstream resto(linha.substr(linha.rfind(')') + 2));
    char estado;
    pid_t ppid = 0;
    resto >> estado >> ppid;
    filhos.emplace(ppid, std::stoi(nome));
  }
  std::vector<pid_t> descendentes;
  std::vector<pid_t> aVer = {pai};
  while (!aVer.empty()) {
    const pid_t p = aVer.back();
    aVer.pop_back();
    for (auto [i, fim] = filhos.equal_range(p); i != fim; ++i) {
      descendentes.push_back(i->second);
      aVer.push_back(i->second);
    }
  }
  return descendentes;
}

std::string Nome(pid_t pid) {
  std::string nome;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), nome);
  return nome;
}

// The child of the test below: this program again, running this case alone.
// It starts a print server on a thread that ends at once, and a program a
// script leaves in the background, says so, and waits for the word that
// ends it: killed by the test, or 'a', which aborts it.
TEST(ProgramaQueIniciaServidores, Filho) {
  if (!std::getenv(kFilho)) GTEST_SKIP() << "só como programa filho de ProgramaQueIniciaServidores";
  std::unique_ptr<fake::CupsServer> cups;
  std::thread([&] { cups = std::make_unique<fake::CupsServer>(); }).join();
  const fake::ToolResult fundo = fake::RunTool("sleep 600 </dev/null >/dev/null 2>&1 & echo $!");
  const pid_t aoFundo = StrToIntDef(Trim(fundo.Output), 0);
  ASSERT_GT(aoFundo, 0) << fundo.Errors;
  const fake::EncerradoComOPrograma encerrado(aoFundo);
  const std::string dito = kIniciado + std::to_string(aoFundo) + "\n";
  ASSERT_EQ(write(STDOUT_FILENO, dito.data(), dito.size()), static_cast<ssize_t>(dito.size()));
  char palavra = 0;
  while (read(STDIN_FILENO, &palavra, 1) < 0 && errno == EINTR) {
  }
  if (palavra == 'a') std::abort();
}

TEST(ProgramaQueIniciaServidores, EndsThemHoweverItEnds) {
  if (std::getenv(kFilho)) GTEST_SKIP();
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não instalado";
  struct TCaso {
    const char* Nome;
    int Sinal;  // what ends the program
  };
  for (const TCaso& caso : {TCaso{"killed", SIGKILL}, TCaso{"aborted", SIGABRT}}) {
    SCOPED_TRACE(caso.Nome);
    // Its folders are in this one, removed with it.
    fake::TempDir pasta;
    int entrada[2], saida[2];
    ASSERT_EQ(pipe2(entrada, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(saida, O_CLOEXEC), 0);
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=ProgramaQueIniciaServidores.Filho"},
                             ambiente = fake::AmbienteCom({std::string(kFilho) + "=1", "TMPDIR=" + pasta.Path(),
                                                           "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS",
                                                           // aborted as any program is, not reported as a finding
                                                           "ASAN_OPTIONS"});
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : ambiente) envp.push_back(v.data());
    envp.push_back(nullptr);
    const pid_t filho = fake::ProcessoFilho([&] {
      const rlimit semCore{0, 0};
      setrlimit(RLIMIT_CORE, &semCore);
      dup2(entrada[0], STDIN_FILENO);
      dup2(saida[1], STDOUT_FILENO);
      execve(argv[0], argv.data(), envp.data());
    });
    close(entrada[0]);
    close(saida[1]);
    ASSERT_GT(filho, 0);

    // Its word, once its servers answer.
    std::string lido;
    const fake::TPrazo prazo = std::chrono::steady_clock::now() + 2 * fake::kLimiteDoInicio;
    pollfd p{saida[0], POLLIN, 0};
    char bloco[4096];
    while (lido.find(kIniciado) == std::string::npos || lido.find('\n', lido.find(kIniciado)) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), prazo) << "o programa filho não disse que iniciou:\n" << lido;
      if (poll(&p, 1, 1000) <= 0) continue;
      const ssize_t n = read(saida[0], bloco, sizeof bloco);
      ASSERT_GT(n, 0) << "o programa filho terminou sem dizer que iniciou:\n" << lido;
      lido.append(bloco, static_cast<size_t>(n));
    }
    std::vector<pid_t> servidores = Descendentes(filho);
    servidores.push_back(std::atoi(lido.c_str() + lido.find(kIniciado) + std::string(kIniciado).size()));
    std::map<int, std::string> vivos;  // each one's pidfd, and its name
    for (pid_t s : servidores)
      if (const int fd = static_cast<int>(syscall(SYS_pidfd_open, s, 0)); fd >= 0) vivos[fd] = Nome(s);
    std::string nomes;
    for (const auto& [fd, nome] : vivos) nomes += nome + " ";
    EXPECT_NE(nomes.find("cupsd "), std::string::npos) << nomes;
    EXPECT_NE(nomes.find("sleep "), std::string::npos) << nomes;

    if (caso.Sinal == SIGKILL)
      kill(filho, SIGKILL);
    else
      ASSERT_EQ(write(entrada[1], "a", 1), 1);
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == caso.Sinal) << estado;
    close(entrada[1]);
    close(saida[0]);
    // Each gone, however long a loaded machine takes to end it.
    for (const auto& [fd, nome] : vivos) {
      pollfd fim{fd, POLLIN, 0};
      EXPECT_EQ(poll(&fim, 1, 60000), 1) << nome << " ficou rodando depois do programa que o iniciou";
      close(fd);
    }
  }
}

// A server that ends before it answered fails its start, naming what was
// waited for, with its log.
TEST(EsperaResposta, AServerThatEndsBeforeItAnswersFailsNamingWhatItWaitedFor) {
  fake::TempDir pasta;
  const std::string log = pasta.File("servidor.log");
  pid_t pid = fake::Executa({"sh", "-c", "echo porta em uso; exit 3"}, log);
  ASSERT_GT(pid, 0);
  std::string falha;
  try {
    fake::EsperaResposta(pid, "Servidor", "um pedido de teste", [](fake::TPrazo) { return false; }, {log});
  } catch (const std::runtime_error& e) {
    falha = e.what();
  }
  EXPECT_NE(falha.find("Servidor: o servidor terminou sem responder a um pedido de teste"), std::string::npos) << falha;
  EXPECT_NE(falha.find(log + ":\nporta em uso"), std::string::npos) << falha;
  EXPECT_EQ(pid, -1);
}

}  // namespace
