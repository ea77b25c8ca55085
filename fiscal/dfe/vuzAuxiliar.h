// vuzAuxiliar: the free routines shared by every fiscal format: state codes,
// the validity tests the writers run before raising an alert, the XML text
// filter and its reverse, the access-key check digit and field extraction,
// and the UTC offset of fiscal date-times (modes, daylight-saving rules).
// Validity tests return false on bad input and never raise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateUtils.h"

// ============================================================ access key
// Numeric codes (cNF) that a document may not carry.
inline constexpr std::array<int, 20> CCodigosDFeInvalidos = {
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
    77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
    56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

// True when the numeric code AcDF may be used by the document numbered AnDF.
bool ValidarCodigoDFe(int AcDF, int AnDF);
// The check digit of the 43 leading digits of `chave` (non-digits ignored);
// true only when the text holds exactly 43 digits.
bool GerarDigito(int& Digito, std::string_view chave);
// True when the digits of the text form a well-formed 44-digit access key.
bool ValidarChave(std::string_view chave);

// Fields of an access key. All but the model work on the digits of the text,
// so they accept an element identifier ("NFe" + key) as well. A part that is
// not a number gives 0.
std::string ExtrairModeloChaveAcesso(std::string_view AChaveNFE);  // characters 21-22, unchanged
int ExtrairUFChaveAcesso(std::string_view AChaveNFE);
std::string ExtrairCNPJCPFChaveAcesso(std::string_view AChaveNFE);
std::string ExtrairCNPJChaveAcesso(std::string_view AChaveNFE);
int ExtrairSerieChaveAcesso(std::string_view AChaveNFE);      // SAT serial number for model 59
int ExtrairCodigoChaveAcesso(std::string_view AChaveNFE);
int ExtrairTipoEmissaoChaveAcesso(std::string_view AChaveNFE);  // 0 for model 59
int ExtrairDigitoChaveAcesso(std::string_view AChaveNFE);

// ============================================================ states, places, codes
std::string CodigoParaUF(int codigo);     // "" for an invalid code; 90 and 91 give "DF"
int UFparaCodigo(std::string_view UF);    // 0 for "EX" and anything invalid
bool ValidarCodigoUF(int Codigo);         // the 27 state codes, 90 and 91
bool ValidarUF(std::string_view UF);      // the 27 UFs and "EX", upper case only
bool ValidarMunicipio(int Municipio);
// 1 known country, 0 not listed but check digit right, -1 check digit wrong.
int16_t ValidarCodigoPais(int iPais);
bool ValidarCListServ(int cListServ);
// SUFRAMA registration: nine or more digits (punctuation ignored) whose ninth
// is the modulus-11 check digit of the first eight.
bool ValidarISUF(std::string_view ISUF);
bool ValidarAAMM(std::string_view AAMM);
// True when a document of model `modelo` may be referenced in layout `versao`.
bool ValidarMod(int modelo, double versao);
bool ValidarNumeros(std::string_view s);  // non-empty, digits 0-9 only

// The foundation's validator and VexoUtil use these names with other
// results (a message; a number cut to its first digits): the fiscal variants
// are called as vuzAuxiliar::ValidarCNPJ(...), vuzAuxiliar::IntToStrZero(...).
namespace vuzAuxiliar {
// True when the document validator has no message for the text.
bool ValidarCNPJ(std::string_view ACNPJ);
bool ValidarCPF(std::string_view ACPF);
bool ValidarCNPJouCPF(std::string_view ACNPJCPF);
bool ValidarIE(std::string_view AIE, std::string_view AUF);
bool ValidarGTIN(std::string_view AGTIN);
bool ValidarPrefixoGTIN(std::string_view AGTIN);
// Decimal text of exactly `Tamanho` characters: zeros in front, the rightmost
// characters kept (123456 to 4 gives "3456").
std::string IntToStrZero(int64_t NumInteiro, int Tamanho);
}  // namespace vuzAuxiliar

// ============================================================ XML text
// The text ready to be placed inside an XML element: accents removed when
// asked, converted through the ANSI code page, escaped, blanks collapsed when
// asked, line breaks replaced by `QuebraLinha` when asked, trimmed. Characters
// that XML 1.0 forbids never reach the result.
std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, std::string_view QuebraLinha);
// The plain text of an XML element's content: a CDATA section loses its
// delimiters; otherwise entity and character references are decoded in one
// pass (so "&amp;lt;" gives "&lt;"). The result is trimmed.
std::string ReverterFiltroTextoXML(std::string_view aTexto);
// The text of an XML element's content as XML reads it: every CDATA section
// gives its characters unchanged, the text between sections has its entity
// and character references decoded. Not trimmed.
std::string TextoDoConteudoXML(std::string_view Conteudo);
// A text inside CDATA sections: "<![CDATA[" + text + "]]>", each "]]>" of
// the text split between two sections, as XML allows.
std::string EmCDATA(std::string_view Texto);

// "YYYY-MM-DDThh:nn:ss", no offset, no fraction.
std::string DateTimeTodh(TDateTime DataHora);
// A copy of the chosen value.
template <class T>
T IIf(bool Condicao, const T& Verdadeiro, const T& Falso) {
  return Condicao ? Verdadeiro : Falso;
}

// Street number of the SAT writer: trimmed, and a one- or two-digit number
// zero-padded to three when `Corrigir`.
std::string ExecutarAjusteTagNro(bool Corrigir, std::string_view Nro);
// True when SubStr1 begins with one of the entries of the "|"-separated list
// SubStr2 (or has one right after one of its own "|").
bool SubStrEmSubStr(std::string_view SubStr1, std::string_view SubStr2);
// 1-based character position of the first occurrence of AFind in AText at or
// after `Inicio`; 0 when none or when AFind is empty.
int RetornarPosEx(std::string_view AFind, std::string_view AText, int Inicio = 1);

// ============================================================ time zone
enum TTimeZoneModoDeteccao : uint8_t {
  tzSistema = 0,  // the computer's zone
  tzVUZ = 1,      // the Brazilian rule by state
  tzManual = 2,   // the fixed offset of TimeZoneStr
};

// How fiscal date-times get their UTC offset. The process holds one shared
// instance (TimeZoneConf()); a writer may hold its own and hand it to GetUTC,
// so documents with different settings can be built side by side.
class TTimeZoneConf {
public:
  TTimeZoneConf() = default;

  TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
  // Any mode but tzManual clears TimeZoneStr; tzManual with an empty
  // TimeZoneStr takes the computer's current offset.
  void SetModoDeteccao(TTimeZoneModoDeteccao AValue);

  // Non-empty only in tzManual: sign, two-digit hours, ":", two-digit
  // minutes ("-03:00").
  const std::string& TimeZoneStr() const { return FTimeZoneStr; }
  // Ignored (the text cleared) outside tzManual; a blank text takes the
  // computer's current offset; otherwise the text is checked and raises
  // Exception with the failing rule's message, leaving the stored text as it
  // was.
  void SetTimeZoneStr(const std::string& AValue);

  // Copies mode and text as they are, without the setters' checks.
  void Assign(const TTimeZoneConf& Source);

private:
  TTimeZoneModoDeteccao FModoDeteccao = tzSistema;
  std::string FTimeZoneStr;
};

// The process-wide settings (mode tzSistema until configured).
TTimeZoneConf& TimeZoneConf();

// The UTC offset ("-03:00") of the local date-time `DataHora` in state `UF`
// ("90", "91" and "" count as "DF") under the given settings: the computer's
// zone at that moment, the manual text, or the rule by state at that date.
std::string GetUTC(std::string_view UF, TDateTime DataHora, const TTimeZoneConf& AConf = TimeZoneConf());
// The computer's current offset, daylight saving included.
std::string GetUTCSistema();
// The computer's offset at the local date-time `DataHora`.
std::string GetUTCSistema(TDateTime DataHora);

// True when the moment falls in a daylight-saving period of the state.
bool IsHorarioDeVerao(std::string_view UF, TDateTime DataHora);
// Start (end) date of the daylight-saving period that begins (ends) in the
// year; 0 when there is none.
TDateTime GetInicioDoHorarioDeVerao(int Ano);
TDateTime GetFimDoHorarioDeVerao(int Ano);
TDateTime GetPrimeiroDomingoDoMes(int Ano, int Mes);
TDateTime GetTerceiroDomingoDoMes(int Ano, int Mes);
TDateTime GetDataDoCarnaval(int Ano);  // the Tuesday
TDateTime GetDataDaPascoa(int Ano);    // Gregorian Easter Sunday
