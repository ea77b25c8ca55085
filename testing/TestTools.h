// Helpers of the tests: a private temporary folder, running the
// independent command-line checks (gzip, zip, openssl, zbarimg...), and
// waiting for what another thread or process does.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace fake {

// A new folder under $TMPDIR (or /tmp), removed with its contents at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path of a file inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// An environment variable set (or cleared, given nullptr) while this
// lives; its earlier value comes back afterwards.
class VariavelAmbiente {
public:
  VariavelAmbiente(const char* nome, const char* valor);
  ~VariavelAmbiente();
  VariavelAmbiente(const VariavelAmbiente&) = delete;
  VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

private:
  std::string nome_, anterior_;
  bool tinha_;
};

struct ToolResult {
  int ExitCode = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};
// Runs a command line through /bin/sh and waits for it.
ToolResult RunTool(const std::string& commandLine);
// Quotes a word for the shell.
std::string ShellQuote(const std::string& word);

// How long a test waits for what a machine does in a moment (a server's
// answer, a row, a log line, a window, a job) before it gives up: far more
// than a loaded two-core machine ever takes, so that reaching it says that
// what was waited for is not coming.
inline constexpr std::chrono::seconds kEsperaMaxima{120};

// Looks at `condicao` until it holds, doing `passo` between two looks (by
// default a pause of 10 ms; a test that drives screens passes one that runs
// their events meanwhile). Returns "" once it holds; when `limite` passes
// first, what the wait was for (`oQue`), with what `estado` tells at that
// moment (the log's tail, the rows...) when given.
std::string FalhaDaEspera(const std::function<bool()>& condicao, const std::string& oQue,
                          const std::function<std::string()>& estado = {}, const std::function<void()>& passo = {},
                          std::chrono::milliseconds limite = kEsperaMaxima);
// The same, failing the test that waits: raises std::runtime_error with
// that text. (Where the wait runs inside the screens' events, which must
// not raise, FalhaDaEspera is checked once they are done.)
void EsperaAte(const std::function<bool()>& condicao, const std::string& oQue,
               const std::function<std::string()>& estado = {}, const std::function<void()>& passo = {},
               std::chrono::milliseconds limite = kEsperaMaxima);
// A bound as a failure says it: "120 s", "50 ms".
std::string Duracao(std::chrono::milliseconds limite);
// The last `linhas` lines of a text (a log's tail, for a failure).
std::string Cauda(const std::string& texto, size_t linhas = 20);

// Where each thread of a process that does not end (or does not do what a
// test waits for) stands, as gdb shows it (empty where gdb is not
// installed).
std::string PilhasDoProcesso(int pid);

// How long `f` took, in seconds.
double Segundos(const std::function<void()>& f);

// The platform's ReadFileBytes and WriteFileBytes, for the tests' use.
std::string ReadBinaryFile(const std::string& path);
void WriteBinaryFile(const std::string& path, const std::string& bytes);

}  // namespace fake
