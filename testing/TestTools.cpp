/*
 * Gathers the chores that tests share: scratch folders and environment changes that destructors
 * undo, shell commands with their output captured, and waits with a deadline. RunTool builds on
 * the others, sending standard error to a quoted path in a TempDir and reading it back.
 * FalhaDaEspera holds the waiting loop and returns the failure as text, which EsperaAte throws.
 */
#include "testing/TestTools.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#include "platform/SysUtils.h"

namespace fake {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so the pattern must be a
  // writable string.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorsys-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

VariavelAmbiente::VariavelAmbiente(const char* nome, const char* valor) : nome_(nome) {
  const char* anterior = std::getenv(nome);
  // Tells a variable that was set but empty from one that was not set. The value is copied before
  // setenv, which may invalidate getenv's pointer.
  tinha_ = anterior != nullptr;
  if (tinha_) anterior_ = anterior;
  if (valor)
    setenv(nome, valor, 1);
  else
    unsetenv(nome);
}

VariavelAmbiente::~VariavelAmbiente() {
  if (tinha_)
    setenv(nome_.c_str(), anterior_.c_str(), 1);
  else
    unsetenv(nome_.c_str());
}

ToolResult RunTool(const std::string& commandLine) {
  ToolResult result;
  TempDir errors;
  const std::string errorFile = errors.File("stderr");
  // The braces make the redirection cover the whole command line, not just its last command. With
  // standard error in a file there is one pipe to drain, so the tool cannot block on a second one.
  FILE* pipe = popen(("{ " + commandLine + "; } 2>" + ShellQuote(errorFile)).c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, n);
  int status = pclose(pipe);
  // -1 stands for a tool ended by a signal, and also for a popen that failed.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Errors = ReadBinaryFile(errorFile);
  return result;
}

double Segundos(const std::function<void()>& f) {
  const auto inicio = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

std::string FalhaDaEspera(const std::function<bool()>& condicao, const std::string& oQue,
                          const std::function<std::string()>& estado, const std::function<void()>& passo,
                          std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  // The condition is looked at before any step or pause, so one that already holds returns at
  // once. A given `passo` replaces the pause: if it returns immediately, the loop spins.
  while (!condicao()) {
    if (std::chrono::steady_clock::now() >= fim) {
      // Once more: the step may have brought it as the time ran out.
      if (condicao()) break;
      std::string falha = "Esperou " + Duracao(limite) + ", em vão, por: " + oQue;
      if (estado) falha += "\n" + estado();
      return falha;
    }
    if (passo)
      passo();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

void EsperaAte(const std::function<bool()>& condicao, const std::string& oQue,
               const std::function<std::string()>& estado, const std::function<void()>& passo,
               std::chrono::milliseconds limite) {
  if (std::string falha = FalhaDaEspera(condicao, oQue, estado, passo, limite); !falha.empty())
    throw std::runtime_error(falha);
}

// Whole seconds, rounded down: 999 ms gives "999 ms", 1500 ms gives "1 s".
std::string Duracao(std::chrono::milliseconds limite) {
  if (limite < std::chrono::seconds(1)) return std::to_string(limite.count()) + " ms";
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limite).count()) + " s";
}

// Steps back one line break per line wanted. For "a\nb\nc\n" and 2 lines, `inicio` goes from 5 to
// 3 to 1, and the text from 2 on is "b\nc\n". With fewer lines than asked, the whole text comes
// back.
std::string Cauda(const std::string& texto, size_t linhas) {
  // From the end of the last line (the text's last line break is its end).
  size_t inicio = texto.size();
  if (inicio > 0 && texto[inicio - 1] == '\n') --inicio;
  for (size_t n = 0; n < linhas; ++n) {
    // At 0, `inicio - 1` would wrap around and rfind would search from the end again.
    const size_t quebra = inicio == 0 ? std::string::npos : texto.rfind('\n', inicio - 1);
    if (quebra == std::string::npos) return texto;
    inicio = quebra;
  }
  return texto.substr(inicio + 1);
}

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  // A single quote closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadBinaryFile(const std::string& path) { return ReadFileBytes(path); }

void WriteBinaryFile(const std::string& path, const std::string& bytes) { WriteFileBytes(path, bytes); }

// Attaching gdb pauses the process until gdb detaches. The grep keeps thread headings and frames,
// up to 30 per thread.
std::string PilhasDoProcesso(int pid) {
  std::string pilhas;
  const std::string comando = "gdb -p " + std::to_string(pid) +
                              " -batch -nx -ex 'thread apply all bt 30' 2>/dev/null | grep -E '^(Thread|#)'";
  if (FILE* gdb = popen(comando.c_str(), "r")) {
    char linha[1024];
    while (fgets(linha, sizeof linha, gdb)) pilhas += linha;
    pclose(gdb);
  }
  return pilhas;
}

}  // namespace fake
