// Helpers of the tests: a private temporary folder and running the
// independent command-line checks (gzip, zip, openssl, zbarimg...).
#pragma once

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

// How long `f` took, in seconds.
double Segundos(const std::function<void()>& f);

// The platform's ReadFileBytes and WriteFileBytes, for the tests' use.
std::string ReadBinaryFile(const std::string& path);
void WriteBinaryFile(const std::string& path, const std::string& bytes);

}  // namespace fake
