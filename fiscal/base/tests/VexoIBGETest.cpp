#include "fiscal/base/VexoIBGE.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "fiscal/base/VexoCompress.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "testing/HttpServer.h"
#include "testing/TestTools.h"

namespace {

using fake::HttpRequest;
using fake::HttpResponse;
using nlohmann::json;

struct UF { int cod; const char* sigla; const char* nome; const char* regiao; const char* nomeRegiao; };
const UF UFs[] = {
    {11, "RO", "Rondônia", "N", "Norte"}, {12, "AC", "Acre", "N", "Norte"}, {13, "AM", "Amazonas", "N", "Norte"},
    {14, "RR", "Roraima", "N", "Norte"}, {15, "PA", "Pará", "N", "Norte"}, {16, "AP", "Amapá", "N", "Norte"},
    {17, "TO", "Tocantins", "N", "Norte"}, {21, "MA", "Maranhão", "NE", "Nordeste"},
    {22, "PI", "Piauí", "NE", "Nordeste"}, {23, "CE", "Ceará", "NE", "Nordeste"},
    {24, "RN", "Rio Grande do Norte", "NE", "Nordeste"}, {25, "PB", "Paraíba", "NE", "Nordeste"},
    {26, "PE", "Pernambuco", "NE", "Nordeste"}, {27, "AL", "Alagoas", "NE", "Nordeste"},
    {28, "SE", "Sergipe", "NE", "Nordeste"}, {29, "BA", "Bahia", "NE", "Nordeste"},
    {31, "MG", "Minas Gerais", "SE", "Sudeste"}, {32, "ES", "Espírito Santo", "SE", "Sudeste"},
    {33, "RJ", "Rio de Janeiro", "SE", "Sudeste"}, {35, "SP", "São Paulo", "SE", "Sudeste"},
    {41, "PR", "Paraná", "S", "Sul"}, {42, "SC", "Santa Catarina", "S", "Sul"},
    {43, "RS", "Rio Grande do Sul", "S", "Sul"}, {50, "MS", "Mato Grosso do Sul", "CO", "Centro-Oeste"},
    {51, "MT", "Mato Grosso", "CO", "Centro-Oeste"}, {52, "GO", "Goiás", "CO", "Centro-Oeste"},
    {53, "DF", "Distrito Federal", "CO", "Centro-Oeste"},
};

struct City { int cod; std::string nome; };
const std::vector<City> RS = {{4314902, "Porto Alegre"}, {4305108, "Caxias do Sul"}, {4314407, "Pelotas"},
                              {4316907, "Santa Maria"}, {4314100, "Passo Fundo"}};
const std::vector<City> SP = {{3550308, "São Paulo"}, {3548708, "São Bernardo do Campo"},
                              {3549904, "São José dos Campos"}, {3548500, "Santos"}, {3547809, "Santo André"},
                              {3548807, "São Caetano do Sul"}};
const std::vector<City> PR = {{4106902, "Curitiba"}};

json StatesJson() {
  json states = json::array();
  for (const UF& uf : UFs)
    states.push_back({{"id", uf.cod}, {"sigla", uf.sigla}, {"nome", uf.nome},
                      {"regiao", {{"id", 1}, {"sigla", uf.regiao}, {"nome", uf.nomeRegiao}}}});
  return states;
}

json CitiesJson(const std::vector<City>& cities) {
  json list = json::array();
  for (const City& city : cities) {
    const UF* uf = nullptr;
    for (const UF& candidate : UFs)
      if (candidate.cod == city.cod / 100000) uf = &candidate;
    json ufJson = {{"id", uf->cod}, {"sigla", uf->sigla}, {"nome", uf->nome}};
    list.push_back({{"id", city.cod}, {"nome", city.nome},
                    {"microrregiao", {{"id", 1}, {"nome", "micro"}, {"mesorregiao", {{"id", 2}, {"nome", "meso"}, {"UF", ufJson}}}}}});
  }
  return list;
}

HttpResponse Json(const json& body) {
  return HttpResponse::Text(200, "application/json;charset=UTF-8", body.dump());
}

std::string Ansi(const std::string& text) { return Utf8ToAnsi(text); }

class VexoIBGETest : public ::testing::Test {
protected:
  void SetUp() override {
    server.Set("/api/v1/localidades/estados/", Json(StatesJson()));
    server.Set("/api/v1/localidades/estados/43/municipios", Json(CitiesJson(RS)));
    // São Paulo's cities come gzip-compressed.
    HttpResponse gz = HttpResponse::Text(200, "application/json; charset=utf-8", GZipCompress(CitiesJson(SP).dump()));
    gz.Headers.emplace_back("Content-Encoding", "gzip");
    server.Set("/api/v1/localidades/estados/35/municipios", gz);
    server.Set("/api/v1/localidades/estados/41/municipios", Json(CitiesJson(PR)));
    json all = CitiesJson(RS);
    for (const json& city : CitiesJson(SP)) all.push_back(city);
    for (const json& city : CitiesJson(PR)) all.push_back(city);
    all.push_back({{"id", 5101837}, {"nome", "Boa Esperança do Norte"}, {"microrregiao", nullptr}});
    server.Set("/api/v1/localidades/municipios", Json(all));
    ibge.URLServico = server.Url("");
    ibge.SetCacheArquivo(Cache());
  }
  std::string Cache() const { return dir.File("VexoIBGE.txt"); }
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const HttpRequest& r : server.Journal()) targets.push_back(r.Target);
    return targets;
  }
  std::vector<std::string> Found() {
    std::vector<std::string> names;
    for (const TVexoIBGECidade* city : ibge.Cidades()) names.push_back(city->Municipio);
    return names;
  }
  template <class Action>
  static std::string Failure(Action action) {
    try {
      action();
    } catch (const EVexoIBGEException& e) {
      return e.what();
    }
    return "(nothing raised)";
  }

  fake::TempDir dir;
  fake::HttpServer server;
  TVexoIBGE ibge;
};

TEST_F(VexoIBGETest, ACityCodeFetchesItsStateOnceAndCachesIt) {
  ASSERT_EQ(ibge.BuscarPorCodigo(4314902), 1);
  const TVexoIBGECidade* city = ibge.Cidades()[0];
  EXPECT_EQ(city->Municipio, "Porto Alegre");
  EXPECT_EQ(city->CodUF, 43);
  EXPECT_EQ(city->UF, "RS");
  const std::vector<std::string> expected = {"/api/v1/localidades/estados/", "/api/v1/localidades/estados/43/municipios"};
  EXPECT_EQ(Targets(), expected);
  EXPECT_EQ(fake::ReadBinaryFile(Cache()),
            "43|RS|Rio Grande do Sul|S|Sul|0|0\r\n"
            "4305108|Caxias do Sul|43|RS|0|0\r\n"
            "4314100|Passo Fundo|43|RS|0|0\r\n"
            "4314407|Pelotas|43|RS|0|0\r\n"
            "4314902|Porto Alegre|43|RS|0|0\r\n"
            "4316907|Santa Maria|43|RS|0|0\r\n");

  EXPECT_EQ(ibge.BuscarPorCodigo(4316907), 1);  // same state: no new request
  EXPECT_EQ(server.Journal().size(), 2u);

  ASSERT_EQ(ibge.BuscarPorCodigo(3550308), 1);  // a compressed answer
  EXPECT_EQ(ibge.Cidades()[0]->Municipio, "São Paulo");
  const std::string cache = fake::ReadBinaryFile(Cache());
  EXPECT_NE(cache.find(Ansi("35|SP|São Paulo|SE|Sudeste|0|0\r\n3547809|Santo André|35|SP|0|0\r\n")), std::string::npos);
  EXPECT_LT(cache.find("35|SP"), cache.find("43|RS"));  // cities in code order, each state before its cities
  EXPECT_EQ(ibge.BuscarPorCodigo(3550309), 0);
}

TEST_F(VexoIBGETest, ACacheOfTwoStatesAnswersWithoutTheService) {
  fake::WriteBinaryFile(Cache(), Ansi("35|SP|São Paulo|SE|Sudeste|0|0\r\n"
                                      "3548500|Santos|35|SP|281.033|433656\r\n"
                                      "3550308|São Paulo|35|SP|1521.11|12325232\r\n"
                                      "43|RS|Rio Grande do Sul|S|Sul|281707.15|11466630\r\n"
                                      "4314902|Porto Alegre|43|RS|495.39|1488252\r\n"));
  ASSERT_EQ(ibge.BuscarPorCodigo(3550308), 1);
  EXPECT_EQ(ibge.Cidades()[0]->Municipio, "São Paulo");
  EXPECT_DOUBLE_EQ(ibge.Cidades()[0]->Area, 1521.11);
  EXPECT_EQ(ibge.Cidades()[0]->Populacao, 12325232);
  EXPECT_EQ(ibge.BuscarPorCodigo(4314902), 1);
  EXPECT_EQ(ibge.BuscarPorNome("Santos", "SP", true), 1);
  EXPECT_EQ(ibge.BuscarPorUF("rs"), 1);
  EXPECT_TRUE(server.Journal().empty());
}

TEST_F(VexoIBGETest, AnOldCacheIsDeletedAndFetchedAgain) {
  fake::WriteBinaryFile(Cache(), "43|RS|Rio Grande do Sul|S|Sul|0|0\r\n4314902|Porto Alegre|43|RS|0|0\r\n");
  std::filesystem::last_write_time(Cache(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(72));
  {
    TVexoIBGE fresh;
    fresh.URLServico = server.Url("");
    fresh.SetCacheArquivo(Cache());
    fresh.CacheDiasValidade = 5;  // three days old is young enough
    EXPECT_EQ(fresh.BuscarPorCodigo(4314902), 1);
    EXPECT_TRUE(server.Journal().empty());
  }
  ibge.CacheDiasValidade = 2;
  EXPECT_EQ(ibge.BuscarPorCodigo(4314407), 1);  // Pelotas was not in the old cache
  EXPECT_EQ(server.Journal().size(), 2u);
  EXPECT_NE(fake::ReadBinaryFile(Cache()).find("4314407|Pelotas"), std::string::npos);
}

TEST_F(VexoIBGETest, NameSearches) {
  struct Case { std::string name, uf; bool exact; std::vector<std::string> found; };
  const Case cases[] = {
      {"São", "SP", false, {"São Bernardo do Campo", "São Caetano do Sul", "São José dos Campos", "São Paulo"}},
      {"São Paulo", "SP", true, {"São Paulo"}},
      {"São Paulo", " sp ", false, {"São Paulo"}},
      {"Sant", "SP", false, {"Santo André", "Santos"}},
      {"São Paulo Capital", "SP", true, {}},
      {"Zzz", "SP", false, {}},
      {"SÃO PAULO", "SP", true, {}},  // case and accents count unless told otherwise
      {"Porto", "SP", false, {}},     // another state's city
      {"Santa", "", false, {"Santa Maria"}},
      {"Boa Esperança", "", false, {"Boa Esperança do Norte"}},
  };
  for (const Case& c : cases) {
    ibge.BuscarPorNome(c.name, c.uf, c.exact);
    EXPECT_EQ(Found(), c.found) << c.name << "/" << c.uf;
  }
  // Without a state every city was fetched at once; one without a
  // microregion takes its state from its code.
  EXPECT_EQ(server.Journal().back().Target, "/api/v1/localidades/municipios");
  ASSERT_EQ(ibge.Cidades().Count(), 1);
  EXPECT_EQ(ibge.Cidades()[0]->CodUF, 51);
  EXPECT_EQ(ibge.Cidades()[0]->UF, "MT");
}

TEST_F(VexoIBGETest, SearchWithoutCaseAndAccents) {
  EXPECT_EQ(ibge.BuscarPorNome("SAO PAULO", "SP", true), 0);
  ibge.SetIgnorarCaixaEAcentos(true);
  ASSERT_EQ(ibge.BuscarPorNome("SAO PAULO", "SP", true), 1);
  EXPECT_EQ(ibge.Cidades()[0]->Municipio, "São Paulo");
  EXPECT_EQ(ibge.Cidades()[0]->MunicipioIdx, "sao paulo");
  EXPECT_EQ(ibge.BuscarPorNome("sao j", "SP"), 1);
}

TEST_F(VexoIBGETest, SearchesOfAState) {
  int events = 0;
  ibge.OnBuscaEfetuada = [&](TVexoIBGE* sender) {
    EXPECT_EQ(sender, &ibge);
    ++events;
  };
  ASSERT_EQ(ibge.BuscarPorUF("RS"), 5);
  EXPECT_EQ(ibge.Cidades()[0]->CodMunicipio, 4305108);  // in code order
  EXPECT_EQ(ibge.Cidades()[4]->CodMunicipio, 4316907);
  EXPECT_EQ(ibge.BuscarPorcUF(41), 1);
  EXPECT_EQ(ibge.UFToCodUF("sc"), 42);
  EXPECT_EQ(ibge.UFToCodUF("XX"), -1);
  EXPECT_EQ(events, 2);
}

TEST_F(VexoIBGETest, RefusedArguments) {
  EXPECT_EQ(Failure([&] { ibge.BuscarPorCodigo(0); }), "Código do Município deve ser informado");
  EXPECT_EQ(Failure([&] { ibge.BuscarPorCodigo(9912345); }), "Código da UF: 99 inválido");
  EXPECT_EQ(Failure([&] { ibge.BuscarPorNome("  ", "RS"); }), "Nome do Município deve ser informado");
  EXPECT_EQ(Failure([&] { ibge.BuscarPorNome("Porto", "ZZ"); }), "UF ZZ não encontrada");
  EXPECT_EQ(Failure([&] { ibge.ObterCidades("XX"); }), "UF: XX inválida");
  EXPECT_EQ(Failure([&] { ibge.BuscarPorUF("XX"); }), "Código da UF: -1 inválido");
}

TEST_F(VexoIBGETest, DamagedCacheLinesAreSkipped) {
  fake::WriteBinaryFile(Cache(), "4|RS|Rio Grande do Sul|S|Sul|0|0\r\n"  // one-digit state: read as a city, refused
                                 "43|RS|Rio Grande do Sul|S|Sul|0|0\r\n"
                                 "4314902|Porto Alegre|43|RS|abc|0\r\n"   // a number that does not convert
                                 "4314407|Pelotas|43|RS\r\n"              // too few fields
                                 "4305108|Caxias do Sul|43|RS|1652.3|463501\r\n");
  ibge.CarregarCache();
  EXPECT_EQ(ibge.ListaUFs().Count(), 1);
  ASSERT_EQ(ibge.ListaCidades().Count(), 1);
  EXPECT_EQ(ibge.ListaCidades()[0]->Municipio, "Caxias do Sul");
  EXPECT_EQ(ibge.ListaCidades()[0]->Populacao, 463501);

  TVexoIBGEUF uf;
  EXPECT_EQ(Failure([&] { uf.SetAsString("43|RS|Rio Grande do Sul"); }), "Linha de UF inválida: 43|RS|Rio Grande do Sul");
  TVexoIBGECidade city;
  EXPECT_EQ(Failure([&] { city.SetAsString("x"); }), "Linha de Cidade inválida: x");
  city.SetAsString("4314902|Porto Alegre|43|RS|495.39|1488252");
  EXPECT_EQ(city.AsString(), "4314902|Porto Alegre|43|RS|495.39|1488252");
}

// The statistics service: area and population of each place asked, the
// last period of each counting.
HttpResponse Statistics(const HttpRequest& request, std::vector<std::string>& batches) {
  std::string target = request.Target;
  for (size_t p; (p = target.find("%7C")) != std::string::npos;) target.replace(p, 3, "|");
  const std::string indicators = target.substr(30, target.find("/resultados/") - 30);
  const std::string places = target.substr(target.find("/resultados/") + 12);
  batches.push_back(indicators + " " + places + " " + request.Header("Accept-Encoding"));
  json answer = json::array();
  for (const std::string& indicator : Split('|', indicators)) {
    json results = json::array();
    for (const std::string& place : Split('|', places)) {
      if (place.empty()) continue;
      const int code = std::stoi(place);
      const bool area = indicator == "29167" || indicator == "48980";
      const std::string value = area ? std::to_string(code % 1000) + ".25" : std::to_string(code % 100000);
      results.push_back({{"localidade", std::to_string(code > 99 ? code / 10 : code)},
                         {"res", {{"2010", "1"}, {"2022", value}}}});
    }
    answer.push_back({{"id", std::stoi(indicator)}, {"res", results}});
  }
  return HttpResponse::Text(200, "application/json; charset=utf-8", GZipCompress(answer.dump()));
}

TEST_F(VexoIBGETest, StatisticsOfTheCitiesOfAState) {
  std::vector<City> many = RS;
  for (int k = 1; k <= 27; ++k) many.push_back({4390000 + 10 * k + 1, "Município " + std::to_string(k)});
  server.Set("/api/v1/localidades/estados/43/municipios", Json(CitiesJson(many)));
  std::vector<std::string> batches;
  server.SetPrefix("/api/v1/pesquisas/indicadores/", [&](const HttpRequest& r) { return Statistics(r, batches); });

  ibge.ObterEstatisticasCidadesUF("RS");
  ASSERT_EQ(batches.size(), 2u);  // 32 cities: 25 and 7
  EXPECT_TRUE(batches[0].starts_with("29167|29171 4305108|4314100|")) << batches[0];
  EXPECT_TRUE(batches[0].ends_with(" deflate, gzip")) << batches[0];
  TStringList cache;
  cache.SetText(AnsiToUtf8(fake::ReadBinaryFile(Cache())));
  ASSERT_EQ(cache.Count(), 33);
  for (int i = 1; i < cache.Count(); ++i) {
    const std::vector<std::string> fields = Split('|', cache[i]);
    const int code = std::stoi(fields[0]);
    EXPECT_EQ(fields[4], std::to_string(code % 1000) + ".25") << cache[i];
    EXPECT_EQ(fields[5], std::to_string(code % 100000)) << cache[i];
  }

  ibge.ObterEstatisticasUF();
  const TVexoIBGEUF* rs = ibge.ListaUFs()[ibge.ListaUFs().Find(43)];
  EXPECT_DOUBLE_EQ(rs->Area, 43.25);
  EXPECT_EQ(rs->Populacao, 43);
  EXPECT_TRUE(batches.back().starts_with("48980|48985 11|12|13|"));
}

TEST_F(VexoIBGETest, CacheThroughTheEvents) {
  ibge.OnLerCache = [](TStringList& lines, bool& handled) {
    lines.Add("43|RS|Rio Grande do Sul|S|Sul|0|0");
    lines.Add("4314902|Porto Alegre|43|RS|0|0");
    handled = true;
  };
  TStringList written;
  ibge.OnGravarCache = [&](TStringList& lines, bool& handled) {
    written.Assign(lines);
    handled = true;
  };
  EXPECT_EQ(ibge.BuscarPorCodigo(4314902), 1);
  EXPECT_TRUE(server.Journal().empty());
  ibge.SalvarCache();
  EXPECT_EQ(written.Text(), "43|RS|Rio Grande do Sul|S|Sul|0|0\r\n4314902|Porto Alegre|43|RS|0|0\r\n");
  EXPECT_FALSE(FileExists(Cache()));
}

TEST_F(VexoIBGETest, SavingTheCities) {
  EXPECT_EQ(Failure([&] { ibge.SalvarCache(); }), "Tabelas de UF não está na memória");
  ibge.BuscarPorCodigo(3550308);
  std::ostringstream stream;
  ibge.SalvarCidades(stream);
  EXPECT_EQ(stream.str(), fake::ReadBinaryFile(Cache()));
  EXPECT_EQ(Failure([&] { ibge.SalvarCidades(" "); }), "Nome do Arquivo não informado");
  EXPECT_EQ(Failure([&] { ibge.SalvarCidades(Cache()); }), "Arquivo " + Cache() + " já existente");
  ibge.SalvarCidades(dir.File("copia.txt"));
  EXPECT_EQ(fake::ReadBinaryFile(dir.File("copia.txt")), stream.str());
}

TEST_F(VexoIBGETest, FaultsOfTheService) {
  server.Set("/api/v1/localidades/estados/", HttpResponse::Text(200, "text/html", "<html>manutenção</html>"));
  EXPECT_TRUE(Failure([&] { ibge.ObterUFs(); }).starts_with("Resposta inválida do serviço do IBGE"));
  server.Set("/api/v1/localidades/estados/", HttpResponse::Text(200, "application/json", "[{\"sigla\": \"RS\"}]"));
  EXPECT_TRUE(Failure([&] { ibge.ObterUFs(); }).starts_with("Resposta inválida do serviço do IBGE"));
  server.Set("/api/v1/localidades/estados/", HttpResponse::Text(503, "text/plain", "indisponível"));
  EXPECT_THROW(ibge.ObterUFs(), EVexoHTTPError);
}

TEST(VexoIBGE, Defaults) {
  TVexoIBGE ibge;
  EXPECT_EQ(ibge.URLServico, "https://servicodados.ibge.gov.br");
  EXPECT_EQ(ibge.GetCacheArquivo(), ApplicationPath() + "VexoIBGE.txt");
  EXPECT_EQ(ibge.CacheDiasValidade, 0);
  EXPECT_FALSE(ibge.IgnorarCaixaEAcentos());
  EXPECT_TRUE(ibge.HTTPSend().TLS12);
}

// The table compiled into the program: every state with every one of its
// municipalities, searched with no request and no file.
TEST(VexoIBGE, TheBuiltInTableAnswersWithoutTheService) {
  TVexoIBGE ibge;
  ibge.URLServico = "https://127.0.0.1:9";  // nothing answers there
  ibge.UsarTabelaEmbutida();
  EXPECT_TRUE(ibge.GetCacheArquivo().empty());
  ASSERT_EQ(ibge.ListaUFs().Count(), 27);
  EXPECT_EQ(ibge.ListaCidades().Count(), 5570);
  for (const UF& uf : UFs) {
    const int i = ibge.ListaUFs().Find(uf.cod);
    ASSERT_GE(i, 0) << uf.sigla;
    const TVexoIBGEUF& estado = *ibge.ListaUFs()[i];
    EXPECT_EQ(estado.UF, uf.sigla);
    EXPECT_EQ(estado.Nome, uf.nome);
    EXPECT_EQ(estado.CodRegiao, uf.regiao);
    EXPECT_EQ(estado.Regiao, uf.nomeRegiao);
    EXPECT_TRUE(estado.CidadesCarregadas);
  }
  for (const TVexoIBGECidade* cidade : ibge.ListaCidades()) {
    ASSERT_EQ(cidade->CodMunicipio / 100000, cidade->CodUF) << cidade->CodMunicipio;
    ASSERT_EQ(cidade->UF, ibge.ListaUFs()[ibge.ListaUFs().Find(cidade->CodUF)]->UF) << cidade->CodMunicipio;
    ASSERT_FALSE(Trim(cidade->Municipio).empty()) << cidade->CodMunicipio;
  }
  for (const std::vector<City>* cidades : {&RS, &SP, &PR})
    for (const City& c : *cidades) {
      ASSERT_EQ(ibge.BuscarPorCodigo(c.cod), 1) << c.nome;
      EXPECT_EQ(ibge.Cidades()[0]->Municipio, c.nome);
    }
  EXPECT_EQ(ibge.BuscarPorcUF(53), 1);
  EXPECT_TRUE(ibge.RespHTTP.Text().empty());
}

TEST(VexoIBGE, CityCodesOfTheBuiltInTable) {
  const struct {
    const char* Municipio;
    const char* UF;
    int Codigo;
  } casos[] = {
      {"Niterói", "RJ", 3303302},       {" NITEROI ", "rj", 3303302},     {"Mossoró", "RN", 2408003},
      {"Bom Jesus", "RN", 2401701},     {"bom jesus", "SC", 4202537},     {"Santa Bárbara d'Oeste", "SP", 3545803},
      {"Brasília", "DF", 5300108},      {"Niterói", "SP", 0},             {"Niteró", "RJ", 0},
      {"Atlantida", "RJ", 0},           {"", "RJ", 0},                    {"Niterói", "", 0},
      {"Niterói", "XX", 0},
  };
  for (const auto& c : casos) EXPECT_EQ(CodigoMunicipioIBGE(c.Municipio, c.UF), c.Codigo) << c.Municipio << "/" << c.UF;
}

}  // namespace
