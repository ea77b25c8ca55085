#include "app/ArquivoLog.h"

#include <vector>

#include "app/Aplicacao.h"
#include "platform/CodePages.h"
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

}  // namespace

void AdicionaLinhaLog(const std::string& arquivo, std::string_view texto, int limite) {
  std::vector<std::string> linhas;
  if (FileExists(arquivo)) linhas = Linhas(ReadFileBytes(arquivo));
  if (static_cast<int64_t>(linhas.size()) >= limite) {
    linhas.clear();
    linhas.push_back(Utf8ToAnsi(Carimbo() + "] : Limite de Linhas Atingido! Limpando log..."));
  }
  linhas.push_back(Utf8ToAnsi(Carimbo() + "] : " + std::string(texto)));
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
