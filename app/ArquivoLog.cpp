#include "app/ArquivoLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Appends one line, ending the last one first when it has no line break.
void AcrescentaLinha(const std::string& arquivo, const std::string& linha) {
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EFCreateError("Não foi possível gravar " + arquivo + ": " + std::strerror(errno));
  char ultimo = '\n';
  const off_t fim = ::lseek(fd, 0, SEEK_END);
  if (fim > 0 && ::pread(fd, &ultimo, 1, fim - 1) != 1) ultimo = '\n';
  const std::string bytes = (ultimo == '\n' || ultimo == '\r' ? "" : "\r\n") + linha + "\r\n";
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!ok) throw EFCreateError("Não foi possível gravar " + arquivo);
}

}  // namespace

void AdicionaLinhaLog(const std::string& arquivo, std::string_view texto, int limite) {
  // Every line takes at least one byte: a file smaller than the limit has
  // fewer lines than it and needs no counting (the display log, whose limit
  // is never reached, stays cheap however long it grows). Below the limit the
  // entry is only appended; the file is rewritten only when it starts over.
  if (FileSize(arquivo) >= limite && ContaLinhas(ReadFileBytes(arquivo)) >= limite) {
    WriteFileBytes(arquivo, Carimbo() + "] : Limite de Linhas Atingido! Limpando log...\r\n");
  }
  AcrescentaLinha(arquivo, Carimbo() + "] : " + std::string(texto));
}

void LogPDV(std::string_view texto) {
  AdicionaLinhaLog(Application::Folder() + "logPDV.txt", texto, LIMITE_LINHAS_LOG);
}

void LogDisplay(std::string_view Texto) {
  try {
    AdicionaLinhaLog(Application::Folder() + "logDisplay.txt", Texto, LIMITE_LINHAS_LOG_DISPLAY);
  } catch (const std::exception&) {
  }
}
