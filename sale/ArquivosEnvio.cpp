#include "sale/ArquivosEnvio.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ArquivoLog.h"
#include "fiscal/nfe/VexoNFe.h"
#include "platform/DateUtils.h"

namespace fs = std::filesystem;

TArquivosDoEnvio::TArquivosDoEnvio(TVexoNFe& nfe, std::string lote, std::string chave)
    : FNFe(nfe), FLote(std::move(lote)), FChave(std::move(chave)) {}

TArquivosDoEnvio::~TArquivosDoEnvio() {
  try {
    const fs::path pasta = FNFe.Configuracoes().Arquivos().PathSalvar();
    const std::string prefixo = FLote + "-";
    const std::string momento = FormatDateTime("yyyymmddhhnnsszzz", Now());
    std::error_code erro;
    std::vector<std::string> nomes;
    for (const fs::directory_entry& e : fs::directory_iterator(pasta, erro)) {
      const std::string nome = e.path().filename().string();
      if (e.is_regular_file() && nome.starts_with(prefixo) && nome.ends_with(".xml")) nomes.push_back(nome);
    }
    for (const std::string& nome : nomes) {
      fs::rename(pasta / nome, pasta / (FChave + "-" + momento + "-" + nome.substr(prefixo.size())), erro);
      if (erro) RegistraNoLog("Arquivo da SEFAZ " + (pasta / nome).string() + " não renomeado: " + erro.message());
    }
  } catch (const std::exception& e) {
    RegistraNoLog(std::string("Arquivos do envio à SEFAZ: ") + e.what());
  }
}
