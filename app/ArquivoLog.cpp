#include "app/ArquivoLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/Aplicacao.h"
#include "platform/DateUtils.h"

namespace {

std::string Carimbo() {
  static const TFormatSettings br = TFormatSettings::Brazilian();
  return "[" + FormatDateTime("dd/mm/yyyy hh:nn:ss", Now(), br);
}

std::vector<std::string> Linhas(const std::string& bytes) {
  std::vector<std::string> linhas;
  size_t inicio = 0;
  while (inicio < bytes.size()) {
    size_t fim = bytes.find_first_of("\r\n", inicio);
    if (fim == std::string::npos) {
      linhas.push_back(bytes.substr(inicio));
      break;
    }
    linhas.push_back(bytes.substr(inicio, fim - inicio));
    inicio = fim + (bytes.compare(fim, 2, "\r\n") == 0 ? 2 : 1);
  }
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
  // fewer lines than it, and the entry is only appended (the display log,
  // whose limit is never reached, stays cheap however long it grows).
  const int64_t tamanho = FileSize(arquivo);
  if (tamanho < limite) {
    AcrescentaLinha(arquivo, Carimbo() + "] : " + std::string(texto));
    return;
  }
  std::vector<std::string> linhas;
  if (FileExists(arquivo)) linhas = Linhas(ReadFileBytes(arquivo));
  if (static_cast<int64_t>(linhas.size()) >= limite) {
    linhas.clear();
    linhas.push_back(Carimbo() + "] : Limite de Linhas Atingido! Limpando log...");
  }
  linhas.push_back(Carimbo() + "] : " + std::string(texto));
  std::string conteudo;
  for (const std::string& linha : linhas) conteudo += linha + "\r\n";
  WriteFileBytes(arquivo, conteudo);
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
