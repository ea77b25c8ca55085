// VexoIBGE: Brazilian states and municipalities by their official IBGE
// codes, from the statistics institute's localities web service (JSON),
// kept in a text cache file so that each state's cities are fetched once.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "fiscal/base/VexoSocket.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

class EVexoIBGEException : public Exception {
public:
  using Exception::Exception;
};

// One state. Its cache line: CodUF (two digits)|UF|Nome|CodRegiao|Regiao|Area|Populacao.
class TVexoIBGEUF {
public:
  int CodUF = 0;
  std::string UF;
  std::string Nome;
  std::string CodRegiao;
  std::string Regiao;
  double Area = 0;
  int Populacao = 0;
  bool CidadesCarregadas = false;

  std::string AsString() const;
  // Raises "Linha de UF inválida: %s" for a line that does not parse.
  void SetAsString(const std::string& ALinha);
};

// One municipality. Its cache line: CodMunicipio (seven digits)|Municipio|CodUF|UF|Area|Populacao.
class TVexoIBGECidade {
public:
  int CodMunicipio = 0;
  std::string Municipio;
  std::string MunicipioIdx;  // the search key of the name
  int CodUF = 0;
  std::string UF;
  double Area = 0;
  int Populacao = 0;

  std::string AsString() const;
  // Raises "Linha de Cidade inválida: %s" for a line that does not parse.
  void SetAsString(const std::string& ALinha);
};

class TVexoIBGEUFs : public TVexoObjectList<TVexoIBGEUF> {
public:
  // By code (sorts by code), or by abbreviation (any case); -1 when absent.
  int Find(int ACodUF);
  int Find(const std::string& AUF) const;
  int UFToCodUF(const std::string& AUF) const;
  void SortCodUF();
  void SortNome();

private:
  enum { soNone, soCodigo, soNome } FSortOrder = soNone;
};

class TVexoIBGECidades : public TVexoObjectList<TVexoIBGECidade> {
public:
  // Binary searches: the first city with the code, or with the key, or
  // without Exact the first not below it (the insertion point). -1 when
  // none; a name search of an empty list or name gives -1.
  int Find(int ACodMunicipio, bool Exact = true);
  int Find(const std::string& AMunicipio, bool Exact = true);
  int Copy(const TVexoIBGECidade& ACidade);
  TVexoIBGECidade* Objects(int Index) const { return Items(Index); }
  void SetObject(int Index, TVexoIBGECidade* ACidade);
  void SortCodMunicipio();
  void SortMunicipio();
  // After the keys changed: the next name search sorts again.
  void ResetSortOrder() { FSortOrder = soNone; }

private:
  enum { soNone, soCodigo, soNome } FSortOrder = soNone;
};

class TVexoIBGE : public TVexoHTTP {
public:
  explicit TVexoIBGE(TVexoComponent* AOwner = nullptr);

  TVexoIBGEUFs& ListaUFs() { return FListaUFs; }
  TVexoIBGECidades& ListaCidades() { return FListaCidades; }
  TVexoIBGECidades& Cidades() { return FCidades; }  // the result of the last search

  // The address of the institute's service; the request paths are fixed.
  std::string URLServico = "https://servicodados.ibge.gov.br";
  // A bare file name is taken inside the program's folder (and stored so).
  std::string GetCacheArquivo();
  void SetCacheArquivo(const std::string& AValue) { FCacheArquivo = AValue; }
  int CacheDiasValidade = 0;  // maximum age of the cache file in days; 0 never expires
  bool IgnorarCaixaEAcentos() const { return FIgnorarCaixaEAcentos; }
  void SetIgnorarCaixaEAcentos(bool AValue);

  std::function<void(TVexoIBGE* Sender)> OnBuscaEfetuada;
  // May supply (or take) the cache lines instead of the file.
  std::function<void(TStringList& ConteudoCache, bool& Tratado)> OnLerCache;
  std::function<void(TStringList& ConteudoCache, bool& Tratado)> OnGravarCache;

  // Searches: the number of cities found, copied into Cidades.
  int BuscarPorCodigo(int ACodMun);
  int BuscarPorNome(const std::string& ACidade, const std::string& AUF = "", bool Exata = false);
  int BuscarPorUF(const std::string& AUF);
  int BuscarPorcUF(int AcUF);
  int UFToCodUF(const std::string& AUF);

  void ObterUFs();
  void ObterCidades();
  void ObterCidades(int ACodUF);
  void ObterCidades(const std::string& AUF);
  void ObterEstatisticasCidade(int ACodMunicipio);
  void ObterEstatisticasCidadesUF(int ACodUF);
  void ObterEstatisticasCidadesUF(const std::string& AUF);
  void ObterEstatisticasUF();

  // The states and municipalities compiled into the program (the
  // statistics institute's list of every municipality, without area and
  // population) in place of the cache file: searches answer without the
  // service, and nothing is written.
  void UsarTabelaEmbutida();

  // The cache lines: cities by code, each state's line before its first city.
  void SalvarCidades(TStringList& AStringList);
  void SalvarCidades(std::ostream& AStream);  // ANSI code page, CR LF
  void SalvarCidades(const std::string& AFile, bool Overwrite = false);
  void CarregarCache();
  void SalvarCache();

private:
  std::string Chave(const std::string& AMunicipio) const;
  AnsiString CacheBytes();
  void EnsureCacheRead();
  void ObterEstatisticasCidades(const std::string& ListaMunicipios);

  TVexoIBGEUFs FListaUFs;
  TVexoIBGECidades FListaCidades;
  TVexoIBGECidades FCidades;
  std::string FCacheArquivo = "VexoIBGE.txt";
  bool FIgnorarCaixaEAcentos = false;
  bool FCacheLido = false;
};

// The IBGE code of the municipality of that name (case and accents aside)
// in that state, from the table compiled into the program; 0 when the state
// or the name is not there.
int CodigoMunicipioIBGE(const std::string& AMunicipio, const std::string& AUF);
