/*
 * Looks up Brazilian municipalities and states by code, name or state, and fills in their area and
 * population from the IBGE web service. A search clears the result list, makes sure the needed
 * cities are in the master lists, then copies the matches into FCidades. The master lists come
 * first from a cache (an event handler or a text file) and only then from HTTP requests, whose
 * answers are written back to the cache. Lookups sort the lists on demand, by code or by name, so
 * an index is good only until the next lookup that needs another order.
 */
#include "fiscal/base/VexoIBGE.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

#include "fiscal/base/StreamUtils.h"
#include "fiscal/base/VexoCompress.h"
#include "fiscal/base/VexoRecursos.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/DateUtils.h"

namespace {

using Json = nlohmann::ordered_json;  // document order: the last period is the last member

// The 26 states and the Federal District. ObterUFs takes a list of at least this size as complete
// and asks nothing of the service.
constexpr int NumeroDeUFs = 27;
// Keeps the request path short: 60 cities go out as three requests of 25, 25 and 10 codes.
constexpr int MunicipiosPorConsulta = 25;

// These ids go into the request path. The integer constants below repeat them to tell the
// indicators apart in the answer, so both must change together.
const char* const IndicadoresCidade = "29167|29171";  // area, population
const char* const IndicadoresUF = "48980|48985";
constexpr int AreaCidade = 29167, PopulacaoCidade = 29171, AreaUF = 48980, PopulacaoUF = 48985;

std::vector<std::string> Fields(const std::string& ALinha) { return Split('|', ALinha); }

// `ok` accumulates over a whole line: after one bad field the later ones are not parsed and give
// 0, so the caller tests it once at the end.
int ParseInt(const std::string& AText, bool& ok) {
  int value = 0;
  ok = ok && TryStrToInt(Trim(AText), value);
  return value;
}

double ParseFloat(const std::string& AText, bool& ok) {
  double value = 0;
  ok = ok && TryStrToFloat(Trim(AText), value, TFormatSettings::Invariant());
  return value;
}

// The point is fixed whatever the locale, because ParseFloat reads the text back with the
// invariant settings.
std::string AreaText(double AArea) { return FloatToString(AArea, '.'); }

// Ids may come as numbers or as text. A bad text raises EConvertError and a wrong JSON type raises
// the library's exception; ReadJson turns both into EVexoIBGEException, so call this inside it.
int64_t JsonInt(const Json& AValue) {
  return AValue.is_string() ? StrToInt64(AValue.get<std::string>()) : AValue.get<int64_t>();
}

// A statistics value, given as a number or as its text; false for "no data".
bool JsonNumber(const Json& AValue, double& ANumber) {
  if (AValue.is_number()) {
    ANumber = AValue.get<double>();
    return true;
  }
  return AValue.is_string() && TryStrToFloat(AValue.get<std::string>(), ANumber, TFormatSettings::Invariant());
}

// Runs the reading of an answer, turning the JSON reader's errors into the
// component's exception.
template <class Read>
void ReadJson(Read ARead) {
  try {
    ARead();
  } catch (const nlohmann::json::exception& e) {
    throw EVexoIBGEException(std::string("Resposta inválida do serviço do IBGE: ") + e.what());
  } catch (const EConvertError& e) {
    throw EVexoIBGEException(std::string("Resposta inválida do serviço do IBGE: ") + e.what());
  }
}

// GET of a path of the service: compressed answers are opened, the bytes
// decoded by the answer's charset and read as JSON.
Json Request(TVexoIBGE& AIBGE, const std::string& APath, bool AClearSender = true) {
  // Every path passed in starts with a slash, so the slashes ending the base are dropped to avoid
  // a double one.
  std::string base = AIBGE.URLServico;
  while (base.ends_with("/")) base.pop_back();
  // Callers that have already put their own headers on the sender pass false and go through
  // HTTPMethod, so that their Accept-Encoding is still there when the request goes out.
  if (AClearSender)
    AIBGE.HTTPGet(base + APath);
  else
    AIBGE.HTTPMethod("GET", base + APath);
  AnsiString body = AIBGE.HTTPSend().Document;
  std::istringstream stream(body);
  // Compression is recognised from the bytes of the body, not from a response header, so a plain
  // answer goes through unchanged.
  if (DetectCompressType(stream) != ctUnknown) body = UnZip(body);
  const bool utf8 = LowerCase(AIBGE.GetHeaderValue("Content-Type:")).find("utf-8") != std::string::npos;
  Json result;
  ReadJson([&] { result = Json::parse(DecodeToString(body, utf8)); });
  return result;
}

}  // namespace

// ------------------------------------------------------------ records
std::string TVexoIBGEUF::AsString() const {
  // Seven fields in the order SetAsString reads them. The code is padded to two digits, which puts
  // the first bar at index 2; CarregarCache tells state lines from city lines by that position.
  return IntToStrZero(CodUF, 2) + "|" + UF + "|" + Nome + "|" + CodRegiao + "|" + Regiao + "|" + AreaText(Area) + "|" +
         IntToStr(Populacao);
}

// Fields are assigned as they are parsed, so after an exception the object may be half filled and
// should be discarded, as CarregarCache does.
void TVexoIBGEUF::SetAsString(const std::string& ALinha) {
  const std::vector<std::string> fields = Fields(ALinha);
  bool ok = fields.size() == 7;
  if (ok) {
    CodUF = ParseInt(fields[0], ok);
    UF = fields[1];
    Nome = fields[2];
    CodRegiao = fields[3];
    Regiao = fields[4];
    Area = ParseFloat(fields[5], ok);
    Populacao = ParseInt(fields[6], ok);
  }
  if (!ok) throw EVexoIBGEException("Linha de UF inválida: " + ALinha);
}

std::string TVexoIBGECidade::AsString() const {
  return IntToStrZero(CodMunicipio, 7) + "|" + Municipio + "|" + IntToStr(CodUF) + "|" + UF + "|" + AreaText(Area) +
         "|" + IntToStr(Populacao);
}

// MunicipioIdx is not part of the line: whoever loads a city must set it with Chave before the
// city can be found by name.
void TVexoIBGECidade::SetAsString(const std::string& ALinha) {
  const std::vector<std::string> fields = Fields(ALinha);
  bool ok = fields.size() == 6;
  if (ok) {
    CodMunicipio = ParseInt(fields[0], ok);
    Municipio = fields[1];
    CodUF = ParseInt(fields[2], ok);
    UF = fields[3];
    Area = ParseFloat(fields[4], ok);
    Populacao = ParseInt(fields[5], ok);
  }
  if (!ok) throw EVexoIBGEException("Linha de Cidade inválida: " + ALinha);
}

// ------------------------------------------------------------ lists
namespace {
// Compares instead of subtracting, so codes far apart cannot overflow.
int CompareInt(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
// Plain byte order, which keeps names with the same beginning next to each other. The prefix
// search in BuscarPorNome depends on that.
int CompareOrdinal(const std::string& a, const std::string& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
int CompareCodUF(const TVexoIBGEUF* a, const TVexoIBGEUF* b) { return CompareInt(a->CodUF, b->CodUF); }
int CompareCodMunicipio(const TVexoIBGECidade* a, const TVexoIBGECidade* b) {
  return CompareInt(a->CodMunicipio, b->CodMunicipio);
}
int CompareMunicipioIdx(const TVexoIBGECidade* a, const TVexoIBGECidade* b) {
  return CompareOrdinal(a->MunicipioIdx, b->MunicipioIdx);
}
}  // namespace

// IsSorted alone does not say by which key, so FSortOrder is checked with it; otherwise a list
// sorted by name would be searched as if it were sorted by code.
void TVexoIBGEUFs::SortCodUF() {
  if (IsSorted() && FSortOrder == soCodigo) return;
  Sort(CompareCodUF);
  FSortOrder = soCodigo;
}

void TVexoIBGEUFs::SortNome() {
  if (IsSorted() && FSortOrder == soNome) return;
  Sort([](const TVexoIBGEUF* a, const TVexoIBGEUF* b) { return CompareOrdinal(a->Nome, b->Nome); });
  FSortOrder = soNome;
}

// Searches with a probe object that has only the code set, using the same comparison as the sort.
// The sort may move items, so indexes taken earlier under the name order no longer hold.
int TVexoIBGEUFs::Find(int ACodUF) {
  SortCodUF();
  TVexoIBGEUF probe;
  probe.CodUF = ACodUF;
  return FindObject(&probe, CompareCodUF);
}

// A linear scan that leaves the order alone. Only the argument is upper-cased, so the items must
// already hold their UF in upper case, as ObterUFs stores it.
int TVexoIBGEUFs::Find(const std::string& AUF) const {
  const std::string uf = UpperCase(AUF);
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->UF == uf) return i;
  return -1;
}

int TVexoIBGEUFs::UFToCodUF(const std::string& AUF) const {
  const int i = Find(AUF);
  return i < 0 ? -1 : Items(i)->CodUF;
}

void TVexoIBGECidades::SortCodMunicipio() {
  if (IsSorted() && FSortOrder == soCodigo) return;
  Sort(CompareCodMunicipio);
  FSortOrder = soCodigo;
}

void TVexoIBGECidades::SortMunicipio() {
  if (IsSorted() && FSortOrder == soNome) return;
  Sort(CompareMunicipioIdx);
  FSortOrder = soNome;
}

// With Exact false the index may be that of a neighbouring city when the code is absent, so
// callers check the entry they get before using it.
int TVexoIBGECidades::Find(int ACodMunicipio, bool Exact) {
  SortCodMunicipio();
  TVexoIBGECidade probe;
  probe.CodMunicipio = ACodMunicipio;
  return FindObject(&probe, CompareCodMunicipio, !Exact);
}

// AMunicipio must already have gone through Chave, since it is compared with MunicipioIdx and not
// with the displayed name.
int TVexoIBGECidades::Find(const std::string& AMunicipio, bool Exact) {
  if (Count() == 0 || AMunicipio.empty()) return -1;
  SortMunicipio();
  TVexoIBGECidade probe;
  probe.MunicipioIdx = AMunicipio;
  return FindObject(&probe, CompareMunicipioIdx, !Exact);
}

// Adds a new object, so the results in FCidades share nothing with the master list and can be
// cleared freely.
int TVexoIBGECidades::Copy(const TVexoIBGECidade& ACidade) { return Add(new TVexoIBGECidade(ACidade)); }

// The replacement may not fit the current order, so the order is forgotten and the next lookup
// sorts again.
void TVexoIBGECidades::SetObject(int Index, TVexoIBGECidade* ACidade) {
  SetItems(Index, ACidade);
  FSortOrder = soNone;
}

// ------------------------------------------------------------ TVexoIBGE
TVexoIBGE::TVexoIBGE(TVexoComponent* AOwner) : TVexoHTTP(AOwner) { HTTPSend().TLS12 = true; }

// A bare file name is placed in the application's folder, and the full path is stored back. An
// empty name stays empty and means that no cache file is used.
std::string TVexoIBGE::GetCacheArquivo() {
  if (!FCacheArquivo.empty() && ExtractFilePath(FCacheArquivo).empty()) FCacheArquivo = ApplicationPath() + FCacheArquivo;
  return FCacheArquivo;
}

// Clearing the file name keeps SalvarCache from writing the table to disk. The handler stays
// assigned, so a reread after SetIgnorarCaixaEAcentos takes the same embedded table again.
void TVexoIBGE::UsarTabelaEmbutida() {
  FCacheArquivo.clear();
  OnLerCache = [](TStringList& ConteudoCache, bool& Tratado) {
    std::string texto;
    if (!LerRecursoEmbutido(RecursosDaBase(), "MUNICIPIOSIBGE", texto))
      throw EVexoIBGEException("Tabela de municípios ausente do programa");
    ConteudoCache.SetText(texto);
    Tratado = true;
  };
  CarregarCache();
}

// Returns 0 when the name is blank, the UF is unknown or the city is not in that state. One table
// serves all callers, and the lock is held for the whole search because each search rewrites the
// table's result list.
int CodigoMunicipioIBGE(const std::string& AMunicipio, const std::string& AUF) {
  static std::mutex uso;
  static TVexoIBGE tabela;
  static std::once_flag carregada;
  const std::lock_guard<std::mutex> trava(uso);
  // The flag is set before loading so that the keys are built once in their final form; set
  // afterwards, it would mark the cache as unread and cause a second load. If loading raises,
  // call_once lets the next call try again.
  std::call_once(carregada, [] {
    tabela.SetIgnorarCaixaEAcentos(true);
    tabela.UsarTabelaEmbutida();
  });
  // The UF is tested here because BuscarPorNome raises on an unknown one, while this function
  // answers 0.
  if (Trim(AMunicipio).empty() || tabela.UFToCodUF(Trim(AUF)) < 0) return 0;
  return tabela.BuscarPorNome(Trim(AMunicipio), Trim(AUF), true) > 0 ? tabela.Cidades()[0]->CodMunicipio : 0;
}

// Keys already in memory were built under the old setting, so they are recomputed and the sort
// order is dropped; a search over the stale order could miss cities. The cache will also be read
// again at the next need.
void TVexoIBGE::SetIgnorarCaixaEAcentos(bool AValue) {
  if (AValue == FIgnorarCaixaEAcentos) return;
  FIgnorarCaixaEAcentos = AValue;
  FCacheLido = false;
  for (TVexoIBGECidade* cidade : FListaCidades) cidade->MunicipioIdx = Chave(cidade->Municipio);
  FListaCidades.ResetSortOrder();
}

// Stored names and searched names both pass through here, so they stay comparable: with the flag
// on, "São Paulo" becomes "sao paulo" on both sides.
std::string TVexoIBGE::Chave(const std::string& AMunicipio) const {
  return FIgnorarCaixaEAcentos ? LowerCase(TiraAcentos(AMunicipio)) : AMunicipio;
}

// ------------------------------------------------------------ cache
void TVexoIBGE::EnsureCacheRead() {
  if (!FCacheLido) CarregarCache();
}

void TVexoIBGE::CarregarCache() {
  // Set before the reading, so a missing or empty cache is not tried again on each call.
  FCacheLido = true;
  const std::string arquivo = GetCacheArquivo();
  if (arquivo.empty() && !OnLerCache) return;
  TStringList lines;
  bool tratado = false;
  // The handler comes first. The file is read only if the handler leaves `tratado` false, and its
  // text then replaces any lines the handler added.
  if (OnLerCache) OnLerCache(lines, tratado);
  if (!tratado && !arquivo.empty() && FileExists(arquivo)) {
    // Date differences count in days, so with a validity of 30 a file 31 days old is deleted and
    // the data comes from the service again. Zero or less means the file does not expire.
    if (CacheDiasValidade > 0 && Now() - FileAgeDateTime(arquivo) > CacheDiasValidade)
      DeleteFile(arquivo);
    else
      lines.SetText(AnsiToUtf8(ReadFileBytes(arquivo)));
  }
  // With nothing read, the lists in memory stay as they are.
  if (lines.Count() == 0) return;

  FListaUFs.Clear();
  FListaCidades.Clear();
  for (const std::string& line : lines) {
    try {
      // "35|SP|..." has its first bar at index 2 and is a state; "3550308|..." has it at index 7
      // and is a city.
      if (line.find('|') == 2) {
        auto uf = std::make_unique<TVexoIBGEUF>();
        uf->SetAsString(line);
        // SalvarCidades writes a state line only in front of cities of that state, so a state
        // found in the cache has its cities there too.
        uf->CidadesCarregadas = true;
        FListaUFs.Add(uf.release());
      } else if (!line.empty()) {
        auto cidade = std::make_unique<TVexoIBGECidade>();
        cidade->SetAsString(line);
        cidade->MunicipioIdx = Chave(cidade->Municipio);
        FListaCidades.Add(cidade.release());
      }
    } catch (const EVexoIBGEException&) {
      // a damaged line: the rest of the cache still serves
    }
  }
}

void TVexoIBGE::SalvarCidades(TStringList& AStringList) {
  AStringList.Clear();
  // A city code begins with its state's code, so this order groups the cities by state and each
  // state line is written once, when CodUF changes.
  FListaCidades.SortCodMunicipio();
  int codUF = -1;
  for (const TVexoIBGECidade* cidade : FListaCidades) {
    if (cidade->CodUF != codUF) {
      codUF = cidade->CodUF;
      const int i = FListaUFs.Find(codUF);
      if (i >= 0) AStringList.Add(FListaUFs[i]->AsString());
    }
    AStringList.Add(cidade->AsString());
  }
}

AnsiString TVexoIBGE::CacheBytes() {
  TStringList lines;
  SalvarCidades(lines);
  return Utf8ToAnsi(lines.Text());
}

void TVexoIBGE::SalvarCidades(std::ostream& AStream) { WriteStreamBytes(AStream, CacheBytes()); }

void TVexoIBGE::SalvarCidades(const std::string& AFile, bool Overwrite) {
  if (Trim(AFile).empty()) throw EVexoIBGEException("Nome do Arquivo não informado");
  if (FileExists(AFile) && !Overwrite) throw EVexoIBGEException(Format("Arquivo %s já existente", AFile));
  WriteFileBytes(AFile, CacheBytes());
}

void TVexoIBGE::SalvarCache() {
  const std::string arquivo = GetCacheArquivo();
  // With neither a file nor a handler there is nowhere to save, and the call ends before the
  // checks below can raise.
  if (arquivo.empty() && !OnGravarCache) return;
  if (FListaUFs.Count() == 0) throw EVexoIBGEException("Tabelas de UF não está na memória");
  if (FListaCidades.Count() == 0) throw EVexoIBGEException("Tabelas de Cidades não está na memória");
  TStringList lines;
  SalvarCidades(lines);
  bool tratado = false;
  if (OnGravarCache) OnGravarCache(lines, tratado);
  // The lines are UTF-8 in memory and ANSI in the file; CarregarCache converts them back. A
  // handler that sets `tratado` replaces the file.
  if (!tratado && !arquivo.empty()) WriteFileBytes(arquivo, Utf8ToAnsi(lines.Text()));
}

// ------------------------------------------------------------ loading
void TVexoIBGE::ObterUFs() {
  EnsureCacheRead();
  if (FListaUFs.Count() >= NumeroDeUFs) return;
  // States already known keep what the cache said of them.
  std::map<std::string, TVexoIBGEUF> known;
  // Copies are kept because the list is cleared below. Losing CidadesCarregadas would make the
  // cities of a cached state be requested and added a second time.
  for (const TVexoIBGEUF* uf : FListaUFs) known[uf->UF] = *uf;
  const Json answer = Request(*this, "/api/v1/localidades/estados/");
  FListaUFs.Clear();
  ReadJson([&] {
    for (const Json& item : answer) {
      auto uf = std::make_unique<TVexoIBGEUF>();
      uf->CodUF = static_cast<int>(JsonInt(item.at("id")));
      uf->UF = UpperCase(item.at("sigla").get<std::string>());
      uf->Nome = item.at("nome").get<std::string>();
      uf->CodRegiao = item.at("regiao").at("sigla").get<std::string>();
      uf->Regiao = item.at("regiao").at("nome").get<std::string>();
      if (auto old = known.find(uf->UF); old != known.end()) {
        uf->CidadesCarregadas = old->second.CidadesCarregadas;
        uf->Area = old->second.Area;
        uf->Populacao = old->second.Populacao;
      }
      FListaUFs.Add(uf.release());
    }
  });
}

namespace {

// A city of the localities service. Its state comes from the
// microregion's mesoregion; a municipality without a microregion takes it
// from the first two digits of its code.
TVexoIBGECidade* CidadeDoJson(const Json& AItem, TVexoIBGEUFs& AUFs) {
  // The unique_ptr frees the city if a missing member raises halfway; on success the caller takes
  // ownership.
  auto cidade = std::make_unique<TVexoIBGECidade>();
  cidade->CodMunicipio = static_cast<int>(JsonInt(AItem.at("id")));
  cidade->Municipio = AItem.at("nome").get<std::string>();
  const Json::json_pointer ufPath("/microrregiao/mesorregiao/UF");
  if (AItem.contains(ufPath) && AItem.at(ufPath).is_object()) {
    cidade->CodUF = static_cast<int>(JsonInt(AItem.at(ufPath).at("id")));
    cidade->UF = AItem.at(ufPath).at("sigla").get<std::string>();
  } else {
    // For example, 3550308 / 100000 = 35. A state missing from the list leaves UF empty.
    cidade->CodUF = cidade->CodMunicipio / 100000;
    const int i = AUFs.Find(cidade->CodUF);
    cidade->UF = i < 0 ? "" : AUFs[i]->UF;
  }
  return cidade.release();
}

}  // namespace

void TVexoIBGE::ObterCidades(int ACodUF) {
  EnsureCacheRead();
  int i = FListaUFs.Find(ACodUF);
  // Checked before ObterUFs, because a cache holding only some states would otherwise cause a
  // request for the state list even when this state is complete.
  if (i >= 0 && FListaUFs[i]->CidadesCarregadas) return;  // the cache answers without asking the service
  ObterUFs();
  i = FListaUFs.Find(ACodUF);
  if (i < 0) throw EVexoIBGEException(Format("Código da UF: %d inválido", ACodUF));
  if (FListaUFs[i]->CidadesCarregadas) return;
  const Json answer = Request(*this, "/api/v1/localidades/estados/" + IntToStrZero(ACodUF, 2) + "/municipios");
  ReadJson([&] {
    for (const Json& item : answer) {
      TVexoIBGECidade* cidade = CidadeDoJson(item, FListaUFs);
      cidade->MunicipioIdx = Chave(cidade->Municipio);
      FListaCidades.Add(cidade);
    }
  });
  // From here on this state is answered from memory, which also keeps its cities from being added
  // twice.
  FListaUFs[FListaUFs.Find(ACodUF)]->CidadesCarregadas = true;
  SalvarCache();
}

// The UF must be known here: an unknown one raises instead of loading nothing.
void TVexoIBGE::ObterCidades(const std::string& AUF) {
  if (FListaUFs.Count() == 0) ObterUFs();
  const int codUF = FListaUFs.UFToCodUF(AUF);
  if (codUF < 0) throw EVexoIBGEException(Format("UF: %s inválida", AUF));
  ObterCidades(codUF);
}

void TVexoIBGE::ObterCidades() {
  ObterUFs();
  bool todas = true;
  for (const TVexoIBGEUF* uf : FListaUFs) todas = todas && uf->CidadesCarregadas;
  if (todas) return;
  const Json answer = Request(*this, "/api/v1/localidades/municipios");
  // The answer covers the whole country, so cities loaded earlier state by state are dropped to
  // avoid duplicates.
  FListaCidades.Clear();
  ReadJson([&] {
    for (const Json& item : answer) {
      TVexoIBGECidade* cidade = CidadeDoJson(item, FListaUFs);
      cidade->MunicipioIdx = Chave(cidade->Municipio);
      FListaCidades.Add(cidade);
    }
  });
  for (TVexoIBGEUF* uf : FListaUFs) uf->CidadesCarregadas = true;
  SalvarCache();
}

// ------------------------------------------------------------ searches
int TVexoIBGE::BuscarPorCodigo(int ACodMun) {
  // The cache may answer without any request, so the previous HTTP answer is cleared rather than
  // left looking like this search's.
  RespHTTP.Clear();
  FCidades.Clear();
  if (ACodMun == 0) throw EVexoIBGEException("Código do Município deve ser informado");
  // The first two digits give the state: 3550308 loads the cities of 35, and only then is the code
  // looked up.
  ObterCidades(StrToInt(IntToStr(ACodMun).substr(0, 2)));
  const int i = FListaCidades.Find(ACodMun, true);
  if (i >= 0) FCidades.Copy(*FListaCidades[i]);
  if (OnBuscaEfetuada) OnBuscaEfetuada(this);
  return FCidades.Count();
}

int TVexoIBGE::BuscarPorNome(const std::string& ACidade, const std::string& AUF, bool Exata) {
  RespHTTP.Clear();
  FCidades.Clear();
  if (Trim(ACidade).empty()) throw EVexoIBGEException("Nome do Município deve ser informado");
  // 0 stands for "any state" in the loop below.
  int codUF = 0;
  if (!Trim(AUF).empty()) {
    codUF = UFToCodUF(Trim(AUF));
    if (codUF < 0) throw EVexoIBGEException(Format("UF %s não encontrada", AUF));
    ObterCidades(codUF);
  } else {
    ObterCidades();
  }
  const std::string key = Chave(ACidade);
  const int first = FListaCidades.Find(key, Exata);
  // Walks forward from where Find lands while the key still matches: equal for an exact search,
  // same beginning otherwise. A city of another state is passed over without stopping, since a
  // name can exist in several states; an exact search ends at the first city accepted.
  for (int i = first; i >= 0 && i < FListaCidades.Count(); ++i) {
    const TVexoIBGECidade* cidade = FListaCidades[i];
    if (Exata ? cidade->MunicipioIdx != key : !cidade->MunicipioIdx.starts_with(key)) break;
    if (codUF == 0 || cidade->CodUF == codUF) {
      FCidades.Copy(*cidade);
      if (Exata) break;
    }
  }
  if (OnBuscaEfetuada) OnBuscaEfetuada(this);
  return FCidades.Count();
}

int TVexoIBGE::BuscarPorcUF(int AcUF) {
  RespHTTP.Clear();
  FCidades.Clear();
  ObterCidades(AcUF);
  // The state code times 100000 lies just below that state's cities: for 35 the search starts at
  // 3500000, and the walk ends at the first city with another CodUF.
  for (int i = FListaCidades.Find(AcUF * 100000, false); i < FListaCidades.Count(); ++i) {
    if (FListaCidades[i]->CodUF != AcUF) break;
    FCidades.Copy(*FListaCidades[i]);
  }
  if (OnBuscaEfetuada) OnBuscaEfetuada(this);
  return FCidades.Count();
}

// An unknown UF becomes -1, which ObterCidades rejects with an exception.
int TVexoIBGE::BuscarPorUF(const std::string& AUF) { return BuscarPorcUF(UFToCodUF(Trim(AUF))); }

int TVexoIBGE::UFToCodUF(const std::string& AUF) {
  if (FListaUFs.Count() == 0) ObterUFs();
  return FListaUFs.UFToCodUF(AUF);
}

// ------------------------------------------------------------ statistics
void TVexoIBGE::ObterEstatisticasCidades(const std::string& ListaMunicipios) {
  // The sender is cleared here, before the header is added, and Request is told not to clear it
  // again.
  HTTPSend().Clear();
  HTTPSend().Headers.AddHeader("Accept-Encoding", "deflate, gzip");
  const Json answer = Request(
      *this, std::string("/api/v1/pesquisas/indicadores/") + IndicadoresCidade + "/resultados/" + ListaMunicipios, false);
  ReadJson([&] {
    for (const Json& indicador : answer) {
      const int64_t id = JsonInt(indicador.at("id"));
      for (const Json& resultado : indicador.at("res")) {
        const int64_t localidade = JsonInt(resultado.at("localidade"));  // the code without its check digit
        const Json& periodos = resultado.at("res");
        double value;
        // The last member is the latest period. When it carries no number the city keeps the value
        // it had.
        if (periodos.empty() || !JsonNumber(periodos.back(), value)) continue;
        // The check digit is unknown, so the search is for the nearest code: 355030 looks for
        // 3550300 and lands by 3550308. Dividing the found code by 10 confirms that it is the same
        // city and not a neighbour.
        const int i = FListaCidades.Find(static_cast<int>(localidade * 10), false);
        if (i < 0 || i >= FListaCidades.Count() || FListaCidades[i]->CodMunicipio / 10 != localidade) continue;
        if (id == AreaCidade) FListaCidades[i]->Area = value;
        if (id == PopulacaoCidade) FListaCidades[i]->Populacao = static_cast<int>(value);
      }
    }
  });
  SalvarCache();
}

void TVexoIBGE::ObterEstatisticasCidade(int ACodMunicipio) {
  // The cities must be in the list first, because the statistics are stored only in cities already
  // there.
  ObterCidades(StrToInt(IntToStr(ACodMunicipio).substr(0, 2)));
  ObterEstatisticasCidades(IntToStr(ACodMunicipio) + "|");
}

void TVexoIBGE::ObterEstatisticasCidadesUF(int ACodUF) {
  ObterCidades(ACodUF);
  // The codes are copied out before any request, since each batch looks cities up in FListaCidades
  // and may sort it.
  std::vector<int> codigos;
  for (const TVexoIBGECidade* cidade : FListaCidades)
    if (cidade->CodUF == ACodUF) codigos.push_back(cidade->CodMunicipio);
  // The batches do not each rewrite the cache file: it is written once at the end.
  const std::string arquivo = GetCacheArquivo();
  // With no file name, the SalvarCache at the end of each batch writes no file, though an assigned
  // OnGravarCache is still called.
  FCacheArquivo.clear();
  try {
    for (size_t first = 0; first < codigos.size(); first += MunicipiosPorConsulta) {
      std::string lista;
      for (size_t i = first; i < std::min(codigos.size(), first + MunicipiosPorConsulta); ++i)
        lista += IntToStr(codigos[i]) + "|";
      ObterEstatisticasCidades(lista);
    }
  } catch (...) {
    // The name is put back on failure too; otherwise one failed request would leave the component
    // without its cache file.
    FCacheArquivo = arquivo;
    throw;
  }
  FCacheArquivo = arquivo;
  SalvarCache();
}

void TVexoIBGE::ObterEstatisticasCidadesUF(const std::string& AUF) {
  if (FListaUFs.Count() == 0) ObterUFs();
  const int codUF = FListaUFs.UFToCodUF(AUF);
  // An unknown UF ends quietly here, whereas ObterCidades raises for it.
  if (codUF >= 0) ObterEstatisticasCidadesUF(codUF);
}

void TVexoIBGE::ObterEstatisticasUF() {
  ObterUFs();
  std::string lista;
  // Padded codes joined by bars, each followed by one, as in "11|12|".
  for (const TVexoIBGEUF* uf : FListaUFs) lista += IntToStrZero(uf->CodUF, 2) + "|";
  HTTPSend().Clear();
  HTTPSend().Headers.AddHeader("Accept-Encoding", "deflate, gzip");
  const Json answer =
      Request(*this, std::string("/api/v1/pesquisas/indicadores/") + IndicadoresUF + "/resultados/" + lista, false);
  ReadJson([&] {
    for (const Json& indicador : answer) {
      const int64_t id = JsonInt(indicador.at("id"));
      for (const Json& resultado : indicador.at("res")) {
        // States are identified by their full code, so an exact search is enough, unlike the
        // cities with their missing check digit.
        const int i = FListaUFs.Find(static_cast<int>(JsonInt(resultado.at("localidade"))));
        const Json& periodos = resultado.at("res");
        double value;
        // An unknown state or a period without a number is skipped, leaving the earlier Area and
        // Populacao in place.
        if (i < 0 || periodos.empty() || !JsonNumber(periodos.back(), value)) continue;
        if (id == AreaUF) FListaUFs[i]->Area = value;
        if (id == PopulacaoUF) FListaUFs[i]->Populacao = static_cast<int>(value);
      }
    }
  });
}
