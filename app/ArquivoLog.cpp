#include "app/ArquivoLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "app/Aplicacao.h"
#include "platform/DateUtils.h"

namespace {

std::string Carimbo() {
  static const TFormatSettings br = TFormatSettings::Brazilian();
  return "[" + FormatDateTime("dd/mm/yyyy hh:nn:ss", Now(), br);
}

// Lines as a text reader sees them: CR LF, CR or LF ends one, and a last
// line without an ending counts too.
int64_t ContaLinhas(std::string_view bytes) {
  int64_t linhas = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++linhas;
  }
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') ++linhas;
  return linhas;
}

// What this process knows of a log file's lines: the file as it left it
// (the same file, of the same size) holds the lines it counted, so the next
// entry reads nothing back. A file changed by anyone else is counted again.
struct TLinhasConhecidas {
  dev_t Dispositivo = 0;
  ino_t No = 0;
  off_t Tamanho = -1;
  int64_t Linhas = 0;
};

std::mutex MutexLogs;
std::map<std::string, TLinhasConhecidas> LinhasDosLogs;

// Appends one line, ending the last one first when it has no line break.
// Returns the file as it is after the line (its lines not filled in).
TLinhasConhecidas AcrescentaLinha(const std::string& arquivo, const std::string& linha) {
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EFCreateError("Não foi possível gravar " + arquivo + ": " + std::strerror(errno));
  char ultimo = '\n';
  const off_t fim = ::lseek(fd, 0, SEEK_END);
  if (fim > 0 && ::pread(fd, &ultimo, 1, fim - 1) != 1) ultimo = '\n';
  const std::string bytes = (ultimo == '\n' || ultimo == '\r' ? "" : "\r\n") + linha + "\r\n";
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  struct stat st {};
  const bool medido = ok && ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) throw EFCreateError("Não foi possível gravar " + arquivo);
  TLinhasConhecidas depois;
  if (medido) depois = {st.st_dev, st.st_ino, st.st_size, 0};
  return depois;
}

// The lines of the file now, counted only when it is not as this process
// left it; -1 below `limite` bytes, where it has fewer lines than that.
int64_t LinhasAgora(const std::string& arquivo, int limite, const TLinhasConhecidas& conhecido) {
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0 || st.st_size < limite) return -1;
  if (conhecido.Dispositivo == st.st_dev && conhecido.No == st.st_ino && conhecido.Tamanho == st.st_size)
    return conhecido.Linhas;
  return ContaLinhas(ReadFileBytes(arquivo));
}

}  // namespace

void AdicionaLinhaLog(const std::string& arquivo, std::string_view texto, int limite) {
  // Every line takes at least one byte: a file smaller than the limit has
  // fewer lines than it and needs no counting (the display log, whose limit
  // is never reached, stays cheap however long it grows). Below the limit the
  // entry is only appended; the file is rewritten only when it starts over.
  const std::lock_guard<std::mutex> trava(MutexLogs);
  TLinhasConhecidas& conhecido = LinhasDosLogs[arquivo];
  int64_t linhas = LinhasAgora(arquivo, limite, conhecido);
  conhecido = {};
  if (linhas >= limite) {
    WriteFileBytes(arquivo, Carimbo() + "] : Limite de Linhas Atingido! Limpando log...\r\n");
    linhas = 1;
  }
  const std::string linha = Carimbo() + "] : " + std::string(texto);
  const TLinhasConhecidas depois = AcrescentaLinha(arquivo, linha);
  // An entry never starts with a line break, so the lines it holds are the
  // lines it adds (ending an unended last line adds none).
  if (linhas >= 0 && depois.Tamanho >= 0) {
    conhecido = depois;
    conhecido.Linhas = linhas + ContaLinhas(linha + "\r\n");
  }
}

void LogPDV(std::string_view texto) {
  AdicionaLinhaLog(Application::Folder() + "logPDV.txt", texto, LIMITE_LINHAS_LOG);
}

void RegistraNoLog(std::string_view texto) {
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
}

void LogDisplay(std::string_view Texto) {
  try {
    AdicionaLinhaLog(Application::Folder() + "logDisplay.txt", Texto, LIMITE_LINHAS_LOG_DISPLAY);
  } catch (const std::exception&) {
  }
}
