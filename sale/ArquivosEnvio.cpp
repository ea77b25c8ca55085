#include "sale/ArquivosEnvio.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "app/ArquivoLog.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"

namespace fs = std::filesystem;

namespace {

using TNomes = std::vector<std::pair<std::string, std::string>>;  // name, part kept

// The names, "<prefix>-<part>.xml", a call of `servico` saves under any of
// `prefixos`, with the part each keeps.
TNomes NomesDaChamada(const TDFeWebService& servico, const std::set<std::string>& prefixos) {
  TNomes nomes;
  for (const std::string& prefixo : prefixos)
    for (const std::string& arquivo : {servico.ArqEnv, servico.ArqResp})
      if (!arquivo.empty())
        for (const std::string& parte : {arquivo, arquivo + "-soap"})
          nomes.emplace_back(prefixo + "-" + parte + ".xml", parte);
  return nomes;
}

// The seconds from `inicio` to now, as the component names them, one more
// on each side for a clock read a little before or after.
std::set<std::string> SegundosDesde(TDateTime inicio) {
  const TDateTime segundo = 1.0 / 86400;
  std::set<std::string> segundos;
  for (TDateTime t = inicio - segundo, fim = Now() + segundo; t <= fim + segundo / 2; t += segundo)
    segundos.insert(FormatDateTime("yyyymmddhhnnss", t));
  return segundos;
}

// The exchange's files renamed once written: those of `nomes` when the call
// is known, else every "<prefixo>*.xml" of the folder.
void RenomeiaArquivos(const fs::path& pasta, const std::optional<TNomes>& nomes, const std::string& prefixo,
                      const std::string& chave, const std::string& momento) {
  std::error_code erro;
  TNomes arquivos;
  if (nomes) {
    for (const auto& [nome, parte] : *nomes)
      if (fs::is_regular_file(pasta / nome, erro)) arquivos.emplace_back(nome, parte);
  } else {
    for (const fs::directory_entry& e : fs::directory_iterator(pasta, erro)) {
      const std::string nome = e.path().filename().string();
      if (e.is_regular_file() && nome.starts_with(prefixo) && nome.ends_with(".xml"))
        arquivos.emplace_back(nome, nome.substr(prefixo.size(), nome.size() - prefixo.size() - 4));
    }
  }
  if (arquivos.empty()) return;
  // One name for the whole exchange, taken by no earlier one.
  std::string nome;
  for (int vez = 1;; ++vez) {
    nome = (chave.empty() ? "" : chave + "-") + momento + (vez > 1 ? "-" + std::to_string(vez) : "") + "-";
    bool livre = true;
    for (const auto& [arquivo, parte] : arquivos) livre = livre && !fs::exists(pasta / (nome + parte + ".xml"), erro);
    if (livre) break;
  }
  for (const auto& [arquivo, parte] : arquivos) {
    fs::rename(pasta / arquivo, pasta / (nome + parte + ".xml"), erro);
    if (erro) RegistraNoLog("Arquivo da SEFAZ " + (pasta / arquivo).string() + " não renomeado: " + erro.message());
  }
}

}  // namespace

TArquivosDoEnvio::TArquivosDoEnvio(TVexoNFe& nfe, std::string lote, std::string chave)
    : FNFe(nfe), FPrefixo(std::move(lote)), FChave(std::move(chave)), FInicio(Now()), FAdiados(nfe) {}

TArquivosDoEnvio::TArquivosDoEnvio(TVexoNFe& nfe, const TDFeWebService& servico, std::string prefixo,
                                   std::string chave)
    : FNFe(nfe), FServico(&servico), FPrefixo(std::move(prefixo)), FChave(std::move(chave)), FInicio(Now()),
      FAdiados(nfe) {}

TArquivosDoEnvio::~TArquivosDoEnvio() {
  try {
    const fs::path pasta = FNFe.Configuracoes().Arquivos().PathSalvar();
    std::optional<TNomes> nomes;
    if (FServico) {
      const std::set<std::string> prefixos = FPrefixo.empty() ? SegundosDesde(FInicio) : std::set{FPrefixo};
      nomes = NomesDaChamada(*FServico, prefixos);
    }
    // Named by the exchange's end, whenever its files are written.
    FNFe.AposRegistros([pasta, nomes = std::move(nomes), prefixo = FPrefixo + "-", chave = FChave,
                        momento = FormatDateTime("yyyymmddhhnnsszzz", Now())] {
      try {
        RenomeiaArquivos(pasta, nomes, prefixo, chave, momento);
      } catch (const std::exception& e) {
        RegistraNoLog(std::string("Arquivos do envio à SEFAZ: ") + e.what());
      }
    });
  } catch (const std::exception& e) {
    RegistraNoLog(std::string("Arquivos do envio à SEFAZ: ") + e.what());
  }
}

TNFeConsulta& ConsultaGuardada(TVexoNFe& nfe, const std::string& chave) {
  TNFeConsulta& consulta = nfe.WebServices().Consulta;
  consulta.SetNFeChave(chave);
  const TArquivosDoEnvio arquivos(nfe, consulta, consulta.NFeChave(), consulta.NFeChave());
  consulta.Executar();
  return consulta;
}

TNFeStatusServico& StatusGuardado(TVexoNFe& nfe) {
  TNFeStatusServico& status = nfe.WebServices().StatusServico;
  const TArquivosDoEnvio arquivos(nfe, status, "", "");
  status.Executar();
  return status;
}
