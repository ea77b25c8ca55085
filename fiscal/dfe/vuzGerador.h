// vuzGerador: the typed XML writer under every fiscal format. It grows the
// XML as one string, one group and one field at a time, in document order;
// problems with the data never raise: each is a line in ListaDeAlertas and
// the element is written all the same. Beside the XML it can fill the
// pipe-separated TXT form of a document from record templates.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Currency.h"
#include "fiscal/dfe/vuzConversao.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"

class TTimeZoneConf;

enum TFormatoGravacao : uint8_t { fgXML, fgTXT };

// A scalar handed to the writer or read by the reader: nothing, a text, a
// 32- or 64-bit integer, a real number, money, a date-time or a boolean (a
// char is a one-character text).
// A TDateTime passed as such is a real number; TvuzValor::DataHora marks one.
class TvuzValor {
public:
  enum TTipo : uint8_t { vtVazio, vtTexto, vtInteiro, vtInt64, vtReal, vtMoeda, vtDataHora, vtBooleano };

  TvuzValor() = default;
  TvuzValor(std::string v) : FTipo(vtTexto), FTexto(std::move(v)) {}
  TvuzValor(std::string_view v) : FTipo(vtTexto), FTexto(v) {}
  TvuzValor(const char* v) : FTipo(vtTexto), FTexto(v ? v : "") {}
  template <std::integral T>
  TvuzValor(T v) {
    if constexpr (std::same_as<T, bool>) {
      FTipo = vtBooleano;
      FInteiro = v;
    } else if constexpr (std::same_as<T, char>) {
      FTipo = vtTexto;
      FTexto.assign(1, v);
    } else {
      FInteiro = static_cast<int64_t>(v);
      FTipo = (FInteiro >= INT32_MIN && FInteiro <= INT32_MAX) ? vtInteiro : vtInt64;
    }
  }
  template <std::floating_point T>
  TvuzValor(T v) : FTipo(vtReal), FReal(static_cast<double>(v)) {}
  TvuzValor(Currency v) : FTipo(vtMoeda), FInteiro(v.Raw()) {}
  static TvuzValor DataHora(TDateTime v) {
    TvuzValor r(v);
    r.FTipo = vtDataHora;
    return r;
  }

  TTipo Tipo() const { return FTipo; }
  bool Vazio() const { return FTipo == vtVazio; }
  // The text of a text value, without a copy ("" for the other kinds).
  const std::string& Texto() const { return FTexto; }

  // The text of the value as the platform writes it (the process-wide
  // format settings): integers in decimal, real numbers and money in their
  // shortest form with the settings' decimal separator, a date-time as
  // DateTimeToStr, booleans "True" or "False", nothing as "".
  std::string AsString() const;
  // Numeric views; a text is read with "." or "," as the decimal separator.
  // They raise EConvertError when the value is not such a number.
  int AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  // Numbers are date-times; a text is read with the process-wide settings.
  TDateTime AsDateTime() const;
  // true, false, or a text "true"/"false" in any case; integers: non-zero.
  bool AsBoolean() const;

  // The value as a whole number: false for a real number with a fraction, a
  // text that is not an integer, a boolean, or a number out of range. Nothing
  // and a blank text give 0.
  bool TryAsInt64(int64_t& AValue) const;
  // The value as a finite real number; false for a text that is not a
  // number, a boolean or a value that is not finite. Nothing and a blank
  // text give 0.
  bool TryAsFloat(double& AValue) const;
  bool TryAsBoolean(bool& AValue) const;

private:
  TTipo FTipo = vtVazio;
  int64_t FInteiro = 0;  // integers, booleans, money (ten-thousandths)
  double FReal = 0;      // real numbers, date-times
  std::string FTexto;
};

// The options of one writer.
class TGeradorOpcoes {
public:
  char DecimalChar = '.';          // separator written in decimal fields
  bool SomenteValidar = false;     // raise the alerts, write nothing
  bool IdentarXML = false;         // one group or field a line, indented
  bool RetirarEspacos = true;      // text filter: collapse runs of blanks
  bool RetirarAcentos = true;      // text filter: strip accents
  int TamanhoIdentacao = 3;        // blanks per level
  bool SuprimirDecimais = false;   // whole decimal values without decimals
  bool TagVaziaNoFormatoResumido = true;  // an empty required element as <tag/>
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;         // text filter: what replaces a line break

  // The current indentation level, kept by TGerador::wGrupo.
  int NivelIdentacao() const { return FNivelIdentacao; }

private:
  friend class TGerador;
  int FNivelIdentacao = 0;
};

class TGerador {
public:
  std::string ArquivoFormatoXML;
  std::string ArquivoFormatoTXT;
  TStringList LayoutArquivoTXT;  // TXT record templates; empty: no TXT output
  TStringList ListaDeAlertas;    // in the order raised; duplicates stay
  std::string IDNivel;           // upper-case ID of the group last opened
  TGeradorOpcoes Opcoes;
  std::string Prefixo;           // namespace prefix of every tag, with its colon
  // Token lists ("|obsCont|obsFisco|"): groups whose text begins with a token
  // stay out of the alert path, or are written one level further left.
  std::string FIgnorarTagNivel;
  std::string FIgnorarTagIdentacao;
  // The time-zone settings of this document; none: the process-wide ones.
  const TTimeZoneConf* TimeZoneConf = nullptr;

  // The path of the open groups shown in alerts ("<ide><emit>").
  const std::string& TagNivel() const { return FTagNivel; }

  // Appends the text unchanged, except that characters XML 1.0 forbids are
  // dropped. wTexto does the same for callers.
  void addStringArquivoXML(std::string_view AText);
  void wTexto(std::string_view Texto);
  // An opening group ("ide", or a name followed by attributes), a closing
  // group ("/ide") or a self-closing one ("... /").
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
  void wCampo(TvuzTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
              int16_t ocorrencias, const TvuzValor& valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  // Whether a text field (tcStr) holding `Texto` is written with a body:
  // something is left of it, trimmed, through the text filter. A group of
  // such fields only is left out when none has one.
  bool TextoTemCorpo(std::string_view Texto) const;
  // A CNPJ (ID1) or a CPF (ID2) element chosen by the number of digits.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);
  // A CNPJ or CPF of exactly 14 or 11 digits for Brazil (1058); an empty
  // element for any other country.
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio);
  void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio);
  // One alert line from FormatoAlerta, unless Alerta is blank.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);

  // The UTC offset to write after a fiscal date-time: the offset the value
  // was read with when there is one (so a document read and written again
  // keeps it), otherwise the one of state UF at that date-time under this
  // document's time-zone settings.
  std::string GetUTC(std::string_view UF, TDateTime DataHora, std::string_view UTCLido = "") const;

  // TXT form: the records of a group, one field into them, the final tidy-up
  // (which makes ArquivoFormatoTXT of the records). LimparTXT empties the
  // text and the records of a document left unfinished.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);
  void LimparTXT();

  // Writes the XML or the TXT text, followed by CR LF, replacing the file.
  bool SalvarArquivo(const std::string& CaminhoArquivo, TFormatoGravacao FormatoGravacao = fgXML);

private:
  // Blanks in front of an indented line.
  int NivelEmBrancos() const;
  // The text filter's result for a caller's text into `Filtrado`; false
  // when the text passes the filter unchanged.
  bool Filtrar(std::string_view Conteudo, std::string& Filtrado) const;
  // Formats the value by kind; sets Vazio; adjusts the limits of decimals.
  // The result views the value's own text or `Copia`.
  std::string_view FormatarConteudo(TvuzTipoCampo Tipo, std::string_view ID, std::string_view TAG, int& min,
                                    int& max, int ocorrencias, const TvuzValor& valor, std::string_view Descricao,
                                    std::string& Copia, bool& Vazio);
  // The decimal kinds, written into `Conteudo`.
  std::string_view FormatarDecimal(int Decimais, std::string_view ID, std::string_view TAG, int& min, int& max,
                                   int ocorrencias, const TvuzValor& valor, std::string_view Descricao,
                                   std::string& Conteudo, bool& Vazio);

  // A value that its numeric or boolean kind cannot take: an alert, never a
  // silent zero.
  void AlertarValorInvalido(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                            const TvuzValor& valor);

  std::string FTagNivel;
  // The TXT records so far, and for each group ID the ones its last opening
  // appended (first, end).
  std::vector<std::string> FRegistrosTXT;
  std::map<std::string, std::pair<size_t, size_t>, std::less<>> FBlocosTXT;
};
