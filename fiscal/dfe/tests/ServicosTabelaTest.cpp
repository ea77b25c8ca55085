// The built-in services table VEXONFESERVICOS against the public data of the
// tax authorities (../shared/data/tax-authority): every state, environment
// and model finds the address the data gives, following "Usar".
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/dfe/VexoDFeRecursos.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

const std::string kDados = QUORSYS_SHARED_DIR "/data/tax-authority/";
const std::vector<std::string> kUFs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                       "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"};

struct Ambiente {
  const char* Letra;   // section suffix
  const char* NoXml;   // element of the addresses file
  const char* NoJson;  // key of the consultation file
};
const Ambiente kAmbientes[] = {{"P", "producao", "1"}, {"H", "homologacao", "2"}};

std::string LerArquivo(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw std::runtime_error("cannot read " + caminho);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

std::string Tabela() {
  std::string conteudo;
  if (!LerRecurso("VEXONFESERVICOS", conteudo)) throw std::runtime_error("no VEXONFESERVICOS resource");
  return conteudo;
}

const TMemIniFile& Ini() {
  static const std::unique_ptr<TMemIniFile> ini = [] {
    auto carregado = std::make_unique<TMemIniFile>();
    TStringList linhas;
    linhas.SetText(Tabela());
    carregado->SetStrings(linhas);
    return carregado;
  }();
  return *ini;
}

// The version after "SERVICO_" in a key; 0 when it is not a number.
double VersaoDaChave(std::string_view resto) {
  double versao = 0;
  auto [fim, erro] = std::from_chars(resto.data(), resto.data() + resto.size(), versao);
  return erro == std::errc() && fim == resto.data() + resto.size() ? versao : 0;
}

// A service key of a section: the requested version, else the highest listed
// version not above it, else the key without version.
std::string LerChave(const std::string& secao, const std::string& servico, double versao) {
  TStringList chaves;
  Ini().ReadSection(secao, chaves);
  const std::string prefixo = UpperCase(servico) + "_";
  std::string melhor;
  double versaoMelhor = 0;
  for (int i = 0; i < chaves.Count(); ++i) {
    const std::string chave = UpperCase(chaves[i]);
    if (!chave.starts_with(prefixo)) continue;
    double v = VersaoDaChave(std::string_view(chave).substr(prefixo.size()));
    if (v > versaoMelhor && v <= versao) {
      versaoMelhor = v;
      melhor = chaves[i];
    }
  }
  return Ini().ReadString(secao, melhor.empty() ? servico : melhor, "");
}

// The address of a service for a section, following "Usar" redirections;
// empty when no section on the way has it. A missing section or a loop fails
// the test.
std::string Resolver(std::string secao, const std::string& servico, double versao) {
  std::set<std::string> visitadas;
  for (;;) {
    EXPECT_TRUE(Ini().SectionExists(secao)) << secao;
    EXPECT_TRUE(visitadas.insert(UpperCase(secao)).second) << "redirection loop at " << secao;
    if (!Ini().SectionExists(secao) || visitadas.size() > 10) return "";
    std::string url = LerChave(secao, servico, versao);
    if (!url.empty()) return url;
    secao = Ini().ReadString(secao, "Usar", "");
    if (secao.empty()) return "";
  }
}

// One service of the addresses file: the element name and its address.
using Servicos = std::map<std::string, std::string>;
// Per authority (the "sigla") and environment letter.
using Enderecos = std::map<std::pair<std::string, std::string>, Servicos>;

Enderecos LerEnderecos(const std::string& arquivo) {
  const std::string xml = LerArquivo(kDados + arquivo);
  const std::regex uf(R"(<UF>([\s\S]*?)</UF>)"), sigla(R"(<sigla>(\w+)</sigla>)"),
      servico(R"(<(\w+)\s[^>]*>([^<]*)</\1>)");
  Enderecos enderecos;
  for (std::sregex_iterator u(xml.begin(), xml.end(), uf), fim; u != fim; ++u) {
    const std::string bloco = (*u)[1];
    std::smatch nome;
    if (!std::regex_search(bloco, nome, sigla)) throw std::runtime_error("UF without sigla in " + arquivo);
    for (const Ambiente& ambiente : kAmbientes) {
      std::smatch parte;
      const std::regex no("<" + std::string(ambiente.NoXml) + ">([\\s\\S]*?)</" + ambiente.NoXml + ">");
      if (!std::regex_search(bloco, parte, no)) continue;
      const std::string servicos = parte[1];
      Servicos& destino = enderecos[{nome[1], ambiente.Letra}];
      for (std::sregex_iterator s(servicos.begin(), servicos.end(), servico); s != fim; ++s)
        destino[(*s)[1]] = Trim(std::string((*s)[2]));
    }
  }
  return enderecos;
}

nlohmann::json LerJson(const std::string& arquivo) { return nlohmann::json::parse(LerArquivo(kDados + arquivo)); }

// How the table names a service of the addresses file: the key and the
// version the component asks for (the layout version, 4.00, for every
// service: the table's own versions lie at or below it).
struct ServicoDaTabela {
  std::string Chave;
  bool NaTabela;  // false: a service that the system does not call
};
const std::map<std::string, ServicoDaTabela> kServicos = {
    {"NfeStatusServico", {"NfeStatusServico", true}},
    {"NfeAutorizacao", {"NfeAutorizacao", true}},
    {"NfeRetAutorizacao", {"NfeRetAutorizacao", true}},
    {"NfeConsultaProtocolo", {"NfeConsultaProtocolo", true}},
    {"NfeInutilizacao", {"NfeInutilizacao", true}},
    {"RecepcaoEvento", {"RecepcaoEvento", true}},
    {"NfeConsultaCadastro", {"NfeConsultaCadastro", true}},
    {"NfeDistribuicaoDFe", {"NFeDistribuicaoDFe", true}},
    {"NfeConsultaDest", {"NfeConsultaDest", true}},
    {"NfeDownloadNF", {"NfeDownloadNF", true}},
    {"CscNFCe", {"AdministrarCSCNFCe", true}},
    {"NfeConsultaQR", {"URL-QRCode", true}},
    // The NFC-e EPEC of SP is the only EPEC service the system sends on its
    // own; the NF-e EPEC goes through the national RecepcaoEvento.
    {"RecepcaoEPEC", {"EventoEPEC", true}},
    {"EPECStatusServico", {"", false}},
};

// The authority section of a model ("NFe"/"NFCe") for an authority of
// autorizadores.json.
std::string SecaoDaAutoridade(const std::string& modelo, const std::string& autoridade, const std::string& letra) {
  const std::string nome = autoridade == "SVCAN" ? "SVC-AN" : autoridade == "SVCRS" ? "SVC-RS" : autoridade;
  return modelo + "_" + nome + "_" + letra;
}

// Checks that every service of `esperados` resolves from `secao` to its
// address (none when the data's address is empty).
void ConferirServicos(const std::string& secao, const Servicos& esperados, const std::string& modelo) {
  for (const auto& [elemento, url] : esperados) {
    SCOPED_TRACE(secao + " " + elemento);
    auto servico = kServicos.find(elemento);
    ASSERT_NE(servico, kServicos.end()) << "a service of the data that the test does not know";
    if (!servico->second.NaTabela) continue;
    if (elemento == "RecepcaoEPEC" && modelo == "NFe") continue;  // see kServicos
    EXPECT_EQ(Resolver(secao, servico->second.Chave, 4.00), url);
  }
}

}  // namespace

TEST(ServicosTabela, RecursoCompiladoIgualAoArquivo) {
  const std::string arquivo = LerArquivo(QUORSYS_SOURCE_DIR "/fiscal/dfe/recursos/VexoNFeServicos.ini");
  std::string conteudo = "sem mudança";
  ASSERT_TRUE(LerRecurso("VexoNFeServicos", conteudo));  // names compare without regard to case
  EXPECT_EQ(conteudo, arquivo);
  EXPECT_TRUE(LerRecurso("vexonfeservicos", conteudo));
  std::string intocado = "sem mudança";
  EXPECT_FALSE(LerRecurso("VEXONFESERVICO", intocado));
  EXPECT_FALSE(LerRecurso("", intocado));
  EXPECT_EQ(intocado, "sem mudança");
}

TEST(ServicosTabela, TextoAsciiEmLinhasCRLF) {
  const std::string texto = Tabela();
  ASSERT_FALSE(texto.empty());
  EXPECT_TRUE(texto.ends_with("\r\n"));
  for (size_t i = 0; i < texto.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    ASSERT_TRUE(c < 0x80 && (c >= 0x20 || c == '\r' || c == '\n')) << "byte " << int(c) << " at " << i;
    if (c == '\n') {
      ASSERT_TRUE(i > 0 && texto[i - 1] == '\r') << "bare LF at " << i;
    }
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < texto.size() && texto[i + 1] == '\n') << "bare CR at " << i;
    }
  }
}

TEST(ServicosTabela, SecoesEmOrdem) {
  std::vector<std::string> esperadas;
  for (const std::string& uf : kUFs)
    for (const Ambiente& a : kAmbientes) esperadas.push_back("NFe_" + uf + "_" + a.Letra);
  for (const char* autoridade : {"SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"})
    for (const Ambiente& a : kAmbientes) esperadas.push_back(std::string("NFe_") + autoridade + "_" + a.Letra);
  for (const std::string& uf : kUFs)
    for (const Ambiente& a : kAmbientes) esperadas.push_back("NFCe_" + uf + "_" + a.Letra);
  for (const char* autoridade : {"SVAN", "SVRS"})
    for (const Ambiente& a : kAmbientes) esperadas.push_back(std::string("NFCe_") + autoridade + "_" + a.Letra);
  for (const char* secao : {"WSDL_V4", "SOAP_V4", "WSDL_V4_SP", "SOAP_V4_SP", "SOAP_V4_BA"}) esperadas.push_back(secao);

  TStringList secoes;
  Ini().ReadSections(secoes);
  std::vector<std::string> lidas;
  for (int i = 0; i < secoes.Count(); ++i) lidas.push_back(secoes[i]);
  EXPECT_EQ(lidas, esperadas);
  EXPECT_EQ(esperadas.size(), 127u);
}

// Each state points at the authority that serves it, and only there.
TEST(ServicosTabela, RedirecionamentosComoAutorizadores) {
  const nlohmann::json autorizadores = LerJson("autorizadores.json");
  for (const auto& [codigo, modelo] : {std::pair{"55", "NFe"}, std::pair{"65", "NFCe"}})
    for (const std::string& uf : kUFs)
      for (const Ambiente& a : kAmbientes) {
        const std::string secao = std::string(modelo) + "_" + uf + "_" + a.Letra;
        const std::string autoridade = autorizadores.at(codigo).at(uf);
        const std::string esperado = autoridade == uf ? "" : SecaoDaAutoridade(modelo, autoridade, a.Letra);
        EXPECT_EQ(Ini().ReadString(secao, "Usar", ""), esperado) << secao;
      }
  // The authorities' own sections redirect nowhere.
  for (const char* secao : {"NFe_SVAN_P", "NFe_SVRS_H", "NFe_SVC-AN_P", "NFe_SVC-RS_H", "NFe_AN_P", "NFCe_SVRS_P"})
    EXPECT_FALSE(Ini().ValueExists(secao, "Usar")) << secao;
}

TEST(ServicosTabela, CadaUFResolveOsEnderecosDosDados) {
  const nlohmann::json autorizadores = LerJson("autorizadores.json");
  for (const auto& [arquivo, codigo, modelo] :
       {std::tuple{"wsnfe_4.00_mod55.xml", "55", "NFe"}, std::tuple{"wsnfe_4.00_mod65.xml", "65", "NFCe"}}) {
    const Enderecos enderecos = LerEnderecos(arquivo);
    for (const std::string& uf : kUFs)
      for (const Ambiente& a : kAmbientes) {
        // The authority's services, with the state's own (its QR-code
        // address, or all of them when it serves itself) over them.
        const std::string autoridade = autorizadores.at(codigo).at(uf);
        auto servidos = enderecos.find({autoridade, a.Letra});
        ASSERT_NE(servidos, enderecos.end()) << modelo << " " << autoridade;
        Servicos esperados = servidos->second;
        if (auto proprios = enderecos.find({uf, a.Letra}); proprios != enderecos.end())
          for (const auto& [elemento, url] : proprios->second) esperados[elemento] = url;
        ConferirServicos(std::string(modelo) + "_" + uf + "_" + a.Letra, esperados, modelo);
      }
  }
}

TEST(ServicosTabela, SecoesDasAutoridadesComoOsDados) {
  const Enderecos nfe = LerEnderecos("wsnfe_4.00_mod55.xml");
  const Enderecos nfce = LerEnderecos("wsnfe_4.00_mod65.xml");
  for (const Ambiente& a : kAmbientes) {
    for (const char* autoridade : {"SVAN", "SVRS", "SVCAN", "SVCRS", "AN"})
      ConferirServicos(SecaoDaAutoridade("NFe", autoridade, a.Letra), nfe.at({autoridade, a.Letra}), "NFe");
    ConferirServicos(SecaoDaAutoridade("NFCe", "SVRS", a.Letra), nfce.at({"SVRS", a.Letra}), "NFCe");
  }
  // The national environment holds its own services only.
  TStringList chaves;
  Ini().ReadSection("NFe_AN_P", chaves);
  EXPECT_EQ(chaves.CommaText(), "RecepcaoEvento_4.00,NFeDistribuicaoDFe_1.01,NfeConsultaDest_1.01,NfeDownloadNF_1.00");
}

// Services that an authority does not offer are not found through it.
TEST(ServicosTabela, ServicoAusenteNaoResolve) {
  EXPECT_EQ(Resolver("NFe_AM_P", "NfeConsultaCadastro", 4.00), "");
  EXPECT_EQ(Resolver("NFe_MA_H", "NfeConsultaCadastro", 4.00), "");  // SVAN has none
  EXPECT_EQ(Resolver("NFCe_AC_P", "NfeConsultaCadastro", 4.00), "");
  EXPECT_EQ(Resolver("NFe_SP_P", "NFeDistribuicaoDFe", 4.00), "");
  EXPECT_EQ(Resolver("NFCe_AC_P", "AdministrarCSCNFCe", 4.00), "");
}

// Minas Gerais lists the registry consultation of the NFC-e with no address:
// the key is there, empty, and the lookup finds nothing through it.
TEST(ServicosTabela, ConsultaCadastroDaNFCeDeMinasSemEndereco) {
  for (const char* secao : {"NFCe_MG_P", "NFCe_MG_H"}) {
    EXPECT_TRUE(Ini().ValueExists(secao, "NfeConsultaCadastro_4.00")) << secao;
    EXPECT_EQ(Ini().ReadString(secao, "NfeConsultaCadastro_4.00", "(ausente)"), "") << secao;
    EXPECT_EQ(Resolver(secao, "NfeConsultaCadastro", 4.00), "") << secao;
  }
}

// The NFC-e receipt and QR-code addresses are per state, also where the
// state's services are redirected, whatever QR-code version is asked for.
TEST(ServicosTabela, EnderecosDeConsultaDaNFCe) {
  const nlohmann::json consulta = LerJson("uri_consulta_nfce.json");
  const Enderecos nfce = LerEnderecos("wsnfe_4.00_mod65.xml");
  for (const std::string& uf : kUFs)
    for (const Ambiente& a : kAmbientes) {
      const std::string secao = "NFCe_" + uf + "_" + a.Letra;
      SCOPED_TRACE(secao);
      const std::string pagina = consulta.at(a.NoJson).at(uf);
      const std::string qrcode = nfce.at({uf, a.Letra}).at("NfeConsultaQR");
      for (double versao : {0.0, 1.0, 2.0}) {
        EXPECT_EQ(Resolver(secao, "URL-ConsultaNFCe", versao), pagina);
        EXPECT_EQ(Resolver(secao, "URL-QRCode", versao), qrcode);
      }
      EXPECT_EQ(Ini().ReadString(secao, "URL-ConsultaNFCe", ""), pagina);  // in the state's own section
    }
}

TEST(ServicosTabela, NamespacesEAcoesDaVersao4) {
  struct Linha {
    const char* Chave;
    const char* Wsdl;
    const char* Operacao;
    const char* WsdlSP;
    const char* OperacaoSP;
    const char* WsdlBA;
    const char* OperacaoBA;
  };
  const Linha linhas[] = {
      {"NFeAutorizacao_4.00", "NFeAutorizacao4", "nfeAutorizacaoLote", "NfeAutorizacao4", "nfeAutorizacaoLote",
       "NFeAutorizacao4", "nfeAutorizacaoLote"},
      {"NFeRetAutorizacao_4.00", "NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "NfeRetAutorizacao4",
       "nfeRetAutorizacaoLote", "NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
      {"NfeInutilizacao_4.00", "NFeInutilizacao4", "nfeInutilizacaoNF", "NfeInutilizacao4", "nfeInutilizacaoNF",
       "NFeInutilizacao4", "nfeInutilizacaoNF"},
      {"NFeConsultaProtocolo_4.00", "NFeConsultaProtocolo4", "nfeConsultaNF", "NfeConsulta4", "nfeConsultaNF",
       "NFeConsulta4", "nfeConsultaNF"},
      {"NFeStatusServico_4.00", "NFeStatusServico4", "nfeStatusServicoNF", "NfeStatusServico4", "nfeStatusServicoNF",
       "NFeStatusServico4", "nfeStatusServicoNF"},
      {"RecepcaoEvento_4.00", "NFeRecepcaoEvento4", "nfeRecepcaoEvento", "RecepcaoEvento4", "nfeRecepcaoEventoNF",
       "NFeRecepcaoEvento4", "nfeRecepcaoEventoNF"},
      {"CadConsultaCadastro_4.00", "CadConsultaCadastro4", "consultaCadastro", "CadConsultaCadastro4",
       "consultaCadastro", "CadConsultaCadastro4", "consultaCadastro"},
  };
  const std::string ns = "http://www.portalfiscal.inf.br/nfe/wsdl/";
  for (const Linha& l : linhas) {
    SCOPED_TRACE(l.Chave);
    EXPECT_EQ(Ini().ReadString("WSDL_V4", l.Chave, ""), ns + l.Wsdl);
    EXPECT_EQ(Ini().ReadString("SOAP_V4", l.Chave, ""), ns + l.Wsdl + "/" + l.Operacao);
    EXPECT_EQ(Ini().ReadString("WSDL_V4_SP", l.Chave, ""), ns + l.WsdlSP);
    EXPECT_EQ(Ini().ReadString("SOAP_V4_SP", l.Chave, ""), ns + l.WsdlSP + "/" + l.OperacaoSP);
    EXPECT_EQ(Ini().ReadString("SOAP_V4_BA", l.Chave, ""), ns + l.WsdlBA + "/" + l.OperacaoBA);
  }
  for (const char* secao : {"WSDL_V4", "SOAP_V4", "WSDL_V4_SP", "SOAP_V4_SP", "SOAP_V4_BA"}) {
    TStringList chaves;
    Ini().ReadSection(secao, chaves);
    EXPECT_EQ(chaves.Count(), 7) << secao;
  }
}

// Only Bahia's NF-e sections name an action section; none names a WSDL one.
TEST(ServicosTabela, SoapActionSoNaBahia) {
  TStringList secoes;
  Ini().ReadSections(secoes);
  for (int i = 0; i < secoes.Count(); ++i) {
    const std::string& secao = secoes[i];
    const bool bahia = secao == "NFe_BA_P" || secao == "NFe_BA_H";
    EXPECT_EQ(Ini().ReadString(secao, "SoapAction", ""), bahia ? "SOAP_V4_BA" : "") << secao;
    EXPECT_FALSE(Ini().ValueExists(secao, "WSDL")) << secao;
  }
}
