// VexoUtil: tests and filters, fixed-width filling, numbers, dates, text
// encoding, search and byte-string routines. The file, log, library and XML
// text routines of the unit live in VexoUtilArquivos.cpp.
#include "fiscal/base/VexoUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoConsts.h"
#include "platform/CodePages.h"
#include "platform/Utf8.h"

namespace {

// ---------------------------------------------------------------- UTF-8
// A character starts at the first byte and at every later byte that is not
// a continuation byte, so that counting, cutting and searching agree with
// one another and never split a character.
bool IsContinuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// Byte offset of the 0-based character `index`; the size when past the end.
size_t CharOffset(std::string_view s, int64_t index) {
  if (index <= 0) return 0;
  int64_t n = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (!IsContinuation(s[i]) && ++n == index) return i;
  return s.size();
}

// Number of characters in the first `bytes` bytes.
int CharCount(std::string_view s, size_t bytes) {
  int n = 0;
  for (size_t i = 0; i < bytes && i < s.size(); ++i)
    if (i == 0 || !IsContinuation(s[i])) ++n;
  return n;
}

// Decodes the character at s[i] and moves i past it; a malformed sequence
// gives U+FFFD for its first byte.
char32_t NextChar(std::string_view s, size_t& i) {
  char32_t cp;
  const size_t len = Utf8Decode(s, i, cp);
  i += len == 0 ? 1 : len;
  return len == 0 ? U'\uFFFD' : cp;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  Utf8Append(s, c);
  return s;
}

// ---------------------------------------------------------------- filling
enum class TLadoPad { Esquerda, Direita, Centro };

// Filling shared by the text and byte forms: `len` is the length of `s` in
// its units, `corte` the bytes of its first nLen units, `fill` one fill unit.
std::string Pad(std::string_view s, int nLen, int len, size_t corte, std::string_view fill, TLadoPad lado) {
  if (nLen <= 0) return {};
  if (len >= nLen) return std::string(s.substr(0, corte));
  const int falta = nLen - len;
  const int esquerda = lado == TLadoPad::Esquerda ? falta : lado == TLadoPad::Centro ? falta / 2 : 0;
  std::string r;
  r.reserve(s.size() + static_cast<size_t>(falta) * fill.size());
  for (int i = 0; i < esquerda; ++i) r.append(fill);
  r.append(s);
  for (int i = esquerda; i < falta; ++i) r.append(fill);
  return r;
}

std::string PadTexto(std::string_view s, int nLen, char32_t c, TLadoPad lado) {
  const int len = LengthNativeString(s);
  return Pad(s, nLen, len, len >= nLen ? CharOffset(s, nLen) : s.size(), Utf8Of(c), lado);
}

AnsiString PadBytes(std::string_view s, int nLen, char c, TLadoPad lado) {
  const int len = static_cast<int>(std::min<size_t>(s.size(), INT32_MAX));
  return Pad(s, nLen, len, std::min<size_t>(s.size(), std::max(nLen, 0)), std::string_view(&c, 1), lado);
}

// ---------------------------------------------------------------- numbers
// Powers of ten up to 10^27 are exact in extended precision; past the
// extended range the power is infinite.
long double PotenciaDez(int64_t n) {
  if (n > std::numeric_limits<long double>::max_exponent10) return HUGE_VALL;
  long double r = 1;
  for (int64_t i = 0; i < n; ++i) r *= 10;
  return r;
}

long double Frac(long double x) { return x - std::trunc(x); }

// Every "." and "," becomes the decimal separator, of which only the last stays.
std::string NormalizaNumero(std::string_view NumString, char decimal) {
  std::string s = Trim(NumString);
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '.' || c == ','; }, decimal);
  const size_t ultimo = s.rfind(decimal);
  if (ultimo != std::string::npos)
    s.erase(std::remove(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(ultimo), decimal),
            s.begin() + static_cast<std::ptrdiff_t>(ultimo));
  return s;
}

// The snapshot with the separators of Brazilian texts, whatever it holds.
const TFormatSettings& ConfiguracoesBr() {
  static const TFormatSettings fs = [] {
    TFormatSettings f = CreateFormatSettings();
    f.DecimalSeparator = ',';
    f.ThousandSeparator = '.';
    f.DateSeparator = '/';
    f.TimeSeparator = ':';
    return f;
  }();
  return fs;
}

// A version part: empty counts as nine zeros; a number is zero-filled to nine
// digits so that parts compare by value.
std::string FormataSubVer(std::string_view parte) {
  if (parte.empty()) return std::string(9, '0');
  std::string r = Trim(parte);
  if (StrIsNumber(r) && r.size() < 9) r.insert(0, 9 - r.size(), '0');
  return r;
}

// The part of `s` from `pos` up to the next delimiter; `pos` moves past it.
std::string_view ProximaParte(std::string_view s, size_t& pos, char delimitador) {
  if (pos > s.size()) return {};
  const size_t fim = std::min(s.find(delimitador, pos), s.size());
  const std::string_view parte = s.substr(pos, fim - pos);
  pos = fim + 1;
  return parte;
}

// ---------------------------------------------------------------- dates
// The settings and the text StringToDateTime reads with.
struct TLeituraData {
  TFormatSettings fs;
  std::string texto;
};

TLeituraData PreparaLeituraData(std::string_view DateTimeString, std::string_view Format) {
  TLeituraData r{CreateFormatSettings(), {}};
  if (!Format.empty()) {
    const size_t branco = Format.find(' ');
    r.fs.ShortDateFormat = std::string(Format.substr(0, branco));
    if (branco != std::string_view::npos) {
      const std::string hora = Trim(Format.substr(branco + 1));
      if (!hora.empty()) r.fs.ShortTimeFormat = hora;
    }
    const auto contem = [&](char c) { return Format.find(c) != std::string_view::npos; };
    if (r.fs.DateSeparator != '/' && contem('/'))
      r.fs.DateSeparator = '/';
    else if (r.fs.DateSeparator != '-' && contem('-'))
      r.fs.DateSeparator = '-';
    else if (r.fs.DateSeparator != '.' && contem('.'))
      r.fs.DateSeparator = '.';
  }
  // AjustarDateTimeString: any of the usual separators reads as the chosen one.
  r.texto = Trim(DateTimeString);
  for (char& c : r.texto) {
    if (c == '.' || c == '-' || c == '/')
      c = r.fs.DateSeparator;
    else if (c == ':')
      c = r.fs.TimeSeparator;
  }
  return r;
}

bool SemData(std::string_view s) { return s.empty() || s == "0"; }

// ---------------------------------------------------------------- hexadecimal
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned char b) {
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

EConvertError InteiroInvalido(std::string_view texto) {
  return EConvertError("'" + std::string(texto) + "' is not a valid integer value");
}

// Reads the trimmed hexadecimal text two digits at a time (a trailing odd
// digit is ignored); on a pair that is not hexadecimal returns false with
// the pair in `erro`.
bool LerHex(std::string_view HexStr, AnsiString& bytes, std::string& erro) {
  const std::string hex = Trim(HexStr);
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int alto = HexDigit(hex[i]), baixo = HexDigit(hex[i + 1]);
    if (alto < 0 || baixo < 0) {
      erro = hex.substr(i, 2);
      bytes.clear();
      return false;
    }
    bytes += static_cast<char>(alto << 4 | baixo);
  }
  return true;
}

}  // namespace

// ============================================================ tests and filters
bool EstaVazio(std::string_view AValue) { return AValue.empty(); }
bool NaoEstaVazio(std::string_view AValue) { return !EstaVazio(AValue); }
bool EstaZerado(double AValue) { return AValue == 0; }
bool EstaZerado(int AValue) { return AValue == 0; }
bool EstaZerado(int64_t AValue) { return AValue == 0; }
bool NaoEstaZerado(double AValue) { return !EstaZerado(AValue); }

std::string IfEmptyThen(const std::string& AValue, const std::string& DefaultValue, bool DoTrim) {
  const bool vazio = DoTrim ? Trim(AValue).empty() : AValue.empty();
  return vazio ? DefaultValue : AValue;
}

bool CharIsAlpha(char32_t C) { return (C >= U'A' && C <= U'Z') || (C >= U'a' && C <= U'z'); }
bool CharIsNum(char32_t C) { return C >= U'0' && C <= U'9'; }
bool CharIsAlphaNum(char32_t C) { return CharIsAlpha(C) || CharIsNum(C); }
bool CharIsHexa(char32_t C) { return CharIsNum(C) || (C >= U'A' && C <= U'F') || (C >= U'a' && C <= U'f'); }
bool CharIsBinary(char32_t C) { return C == U'0' || C == U'1'; }
bool CharIsBase64(char32_t C) { return CharIsAlphaNum(C) || C == U'+' || C == U'/'; }

// The tests accept ASCII characters only, so the bytes of the text can be
// tested one by one: a byte of a longer character fails them all. The test
// is a template argument so that it is inlined (codes of every item pass
// through here).
namespace {
using TTesteCaracter = bool (*)(char32_t);

template <TTesteCaracter Teste>
bool TodosOsBytes(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char c) { return Teste(static_cast<unsigned char>(c)); });
}

template <TTesteCaracter Teste>
std::string SoBytes(std::string_view S) {
  std::string r(S);
  r.erase(std::remove_if(r.begin(), r.end(), [](char c) { return !Teste(static_cast<unsigned char>(c)); }), r.end());
  return r;
}
}  // namespace

bool StrIsNumber(std::string_view S) { return !S.empty() && TodosOsBytes<CharIsNum>(S); }
bool StrIsAlphaNum(std::string_view S) { return TodosOsBytes<CharIsAlphaNum>(S); }
bool StrIsHexa(std::string_view S) { return TodosOsBytes<CharIsHexa>(S); }
bool StrIsBinary(std::string_view S) { return TodosOsBytes<CharIsBinary>(S); }

bool StrIsBase64(std::string_view S) {
  if (S.size() < 4 || S.size() % 4 != 0) return false;
  size_t fim = S.size();
  while (fim > 0 && S[fim - 1] == '=') --fim;
  if (S.size() - fim > 2) return false;
  return TodosOsBytes<CharIsBase64>(S.substr(0, fim));
}

std::string OnlyNumber(std::string_view AValue) { return SoBytes<CharIsNum>(AValue); }
std::string OnlyAlphaNum(std::string_view AValue) { return SoBytes<CharIsAlphaNum>(AValue); }

std::string OnlyCharsInSet(std::string_view AValue, std::string_view CharSet) {
  const std::u32string conjunto = Utf8ToUtf32(CharSet);
  std::string r;
  r.reserve(AValue.size());
  for (size_t i = 0; i < AValue.size();) {
    const size_t ini = i;
    const char32_t c = NextChar(AValue, i);
    if (conjunto.find(c) != std::u32string::npos) r.append(AValue.substr(ini, i - ini));
  }
  return r;
}

// ============================================================ filling and cutting
std::string PadRight(std::string_view AString, int nLen, char32_t Caracter) {
  return PadTexto(AString, nLen, Caracter, TLadoPad::Direita);
}
std::string PadLeft(std::string_view AString, int nLen, char32_t Caracter) {
  return PadTexto(AString, nLen, Caracter, TLadoPad::Esquerda);
}
std::string PadCenter(std::string_view AString, int nLen, char32_t Caracter) {
  return PadTexto(AString, nLen, Caracter, TLadoPad::Centro);
}
AnsiString PadRightA(std::string_view AString, int nLen, char Caracter) {
  return PadBytes(AString, nLen, Caracter, TLadoPad::Direita);
}
AnsiString PadLeftA(std::string_view AString, int nLen, char Caracter) {
  return PadBytes(AString, nLen, Caracter, TLadoPad::Esquerda);
}
AnsiString PadCenterA(std::string_view AString, int nLen, char Caracter) {
  return PadBytes(AString, nLen, Caracter, TLadoPad::Centro);
}

std::string PadSpace(std::string_view AString, int nLen, char32_t Separador, char32_t Caracter, bool RemoverEspacos) {
  // Separators equal to the fill are marked with a value no text holds, so
  // that the fill put in cannot be taken for new separators.
  constexpr char32_t kMarca = 0xFFFFFFFF;
  std::u32string linha = Utf8ToUtf32(LeftStrNativeString(AString, nLen));
  if (Separador == Caracter) {
    std::replace(linha.begin(), linha.end(), Separador, kMarca);
    Separador = kMarca;
  }
  const auto contaSeparadores = [&] { return static_cast<int>(std::count(linha.begin(), linha.end(), Separador)); };
  if (contaSeparadores() < 1) return PadRight(AString, nLen, Caracter);

  if (RemoverEspacos) {
    const auto branco = [](char32_t c) { return c <= U' '; };
    const auto fim = std::find_if_not(linha.rbegin(), linha.rend(), branco).base();
    linha.erase(fim, linha.end());
    linha.erase(linha.begin(), std::find_if_not(linha.begin(), linha.end(), branco));
  }
  // Counted after trimming: a blank separator at either end is gone with it.
  const int nSep = contaSeparadores();
  if (nSep < 1) return PadRight(Utf32ToUtf8(linha), nLen, Caracter);

  const int lenStr = static_cast<int>(linha.size());
  const int nCharSep = (nLen - lenStr + nSep) / nSep;
  const int nResto = nLen - (lenStr - nSep) - nCharSep * nSep;
  std::string r;
  r.reserve(static_cast<size_t>(nLen) * 2);
  const std::string fill = Utf8Of(Caracter);
  int k = 0;
  for (char32_t c : linha) {
    if (c != Separador) {
      Utf8Append(r, c);
      continue;
    }
    ++k;
    const int n = nCharSep + (nResto >= nSep - k + 1 ? 1 : 0);
    for (int i = 0; i < n; ++i) r += fill;
  }
  return r;
}

std::string Space(int Tamanho) { return std::string(static_cast<size_t>(std::max(Tamanho, 0)), ' '); }

std::string Poem_Zeros(std::string_view Texto, int Tamanho) { return PadLeft(Trim(Texto), Tamanho, U'0'); }
std::string Poem_Zeros(int64_t NumInteiro, int Tamanho) { return IntToStrZero(NumInteiro, Tamanho); }
std::string IntToStrZero(int64_t NumInteiro, int Tamanho) { return Poem_Zeros(IntToStr(NumInteiro), Tamanho); }

std::string RemoveZerosEsquerda(std::string_view ANumStr) {
  size_t i = 0;
  while (i + 1 < ANumStr.size() && ANumStr[i] == '0') ++i;
  return std::string(ANumStr.substr(i));
}

// ============================================================ numbers
// ABNT NBR 5891, computed in extended precision.
double RoundABNT(double AValue, int Digits, double Delta) {
  // From 2^53 on a double has no fraction left to round (and its integer
  // part would not fit the 64-bit step below); NaN and infinities pass too.
  if (!(std::fabs(AValue) < 9007199254740992.0)) return AValue;
  const bool negativo = AValue < 0;
  const long double pow = PotenciaDez(std::abs(static_cast<int64_t>(Digits)));
  const long double x = std::fabs(static_cast<long double>(AValue)) / 10;
  const auto intValue = static_cast<int64_t>(x);
  const long double fracValue = Frac(x);
  const long double escalado = fracValue * 10 * pow;
  // More decimals than the 64-bit steps below can count (with room for the
  // rounding at the ninth decimal): the double has no digit left that far to
  // round.
  if (!(escalado < 0x1p62L)) return AValue;
  // Representation noise below the ninth decimal is dropped first.
  const long double powValue = SimpleRoundToEX(escalado, -9);
  auto intCalc = static_cast<int64_t>(powValue);
  const auto fracCalc = static_cast<int64_t>(Frac(powValue) * 100);
  if (fracCalc > 50) {
    ++intCalc;
  } else if (fracCalc == 50) {
    // An exact half goes to the even digit; anything after the 50 rounds up.
    if (intCalc % 10 % 2 != 0 || Frac(powValue * 10) > Delta) ++intCalc;
  }
  const long double r = static_cast<long double>(intValue) * 10 + static_cast<long double>(intCalc) / pow;
  const auto d = static_cast<double>(r);
  return negativo ? -d : d;
}

Currency RoundABNT(Currency AValue, int Digits) {
  const int casas = std::abs(Digits);
  if (casas >= 4) return AValue;
  uint64_t passo = 1;
  for (int i = casas; i < 4; ++i) passo *= 10;
  const int64_t raw = AValue.Raw();
  const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  uint64_t passos = magnitude / passo;
  const uint64_t resto = magnitude % passo;
  if (2 * resto > passo || (2 * resto == passo && passos % 2 != 0)) ++passos;
  const uint64_t arredondado = passos * passo;
  if (arredondado > static_cast<uint64_t>(INT64_MAX) + (raw < 0 ? 1 : 0))
    throw EConvertError("Valor fora do intervalo da moeda: " + AValue.ToString());
  return Currency::FromRaw(static_cast<int64_t>(raw < 0 ? 0 - arredondado : arredondado));
}

long double SimpleRoundToEX(long double AValue, int ADigit) {
  // Scaling by the exact power of ten: 10^-9 has no exact binary form.
  const auto arredonda = [](long double v) { return std::trunc(v < 0 ? v - 0.5L : v + 0.5L); };
  if (ADigit < 0) {
    const long double fator = PotenciaDez(-static_cast<int64_t>(ADigit));
    return arredonda(AValue * fator) / fator;
  }
  const long double fator = PotenciaDez(ADigit);
  return arredonda(AValue / fator) * fator;
}

int64_t TruncFix(long double X) { return static_cast<int64_t>(SimpleRoundToEX(X, -9)); }

int ComparaValor(double ValorUm, double ValorDois, double Tolerancia) {
  const long double diferenca = std::fabs(static_cast<long double>(ValorUm) - ValorDois);
  if (SimpleRoundToEX(diferenca, -9) <= Tolerancia) return 0;
  return ValorUm >= ValorDois ? 1 : -1;
}

long double CompareVersions(std::string_view VersionStr1, std::string_view VersionStr2, char Delimiter) {
  if (Trim(VersionStr1) == Trim(VersionStr2)) return 0;
  const auto nivelMax = std::max(std::count(VersionStr1.begin(), VersionStr1.end(), Delimiter),
                                 std::count(VersionStr2.begin(), VersionStr2.end(), Delimiter));
  long double resultado = 0;
  size_t pos1 = 0, pos2 = 0;
  for (auto nivel = nivelMax; nivel >= 0; --nivel) {
    const std::string parte1 = FormataSubVer(ProximaParte(VersionStr1, pos1, Delimiter));
    const std::string parte2 = FormataSubVer(ProximaParte(VersionStr2, pos2, Delimiter));
    if (parte1 != parte2)
      resultado += (parte1 > parte2 ? 1 : -1) * PotenciaDez(static_cast<int>(nivel));
  }
  return resultado;
}

double StringToFloat(std::string_view NumString) {
  return StrToFloat(NormalizaNumero(NumString, FormatSettings.DecimalSeparator), FormatSettings);
}

double StringToFloatDef(std::string_view NumString, double DefaultValue) {
  if (NumString.empty()) return DefaultValue;
  double valor;
  if (!TryStrToFloat(NormalizaNumero(NumString, FormatSettings.DecimalSeparator), valor, FormatSettings))
    return DefaultValue;
  return valor;
}

double StringDecimalToFloat(std::string_view AValue, int DecimalDigits) {
  std::string s(AValue);
  if (DecimalDigits > 0) {
    // One zero more than the decimals keeps a digit before the separator.
    const auto minimo = static_cast<size_t>(DecimalDigits) + 1;
    if (s.size() < minimo) s.insert(0, minimo - s.size(), '0');
    s.insert(s.size() - static_cast<size_t>(DecimalDigits), 1, FormatSettings.DecimalSeparator);
  }
  return StrToFloat(s, FormatSettings);
}

std::string FloatToString(double AValue, char SeparadorDecimal, std::string_view AFormat) {
  const TFormatSettings& fs = FormatSettings;
  std::string r = AFormat.empty() ? FloatToStr(AValue, fs) : FormatFloat(AFormat, AValue, fs);
  if (fs.DecimalSeparator != fs.ThousandSeparator)
    r.erase(std::remove(r.begin(), r.end(), fs.ThousandSeparator), r.end());
  if (SeparadorDecimal != fs.DecimalSeparator) std::replace(r.begin(), r.end(), fs.DecimalSeparator, SeparadorDecimal);
  return r;
}

std::string FloatMask(int DecimalDigits, bool UseThousandSeparator) {
  if (DecimalDigits <= 0) return "0";
  return std::string(UseThousandSeparator ? "," : "") + "0." + std::string(static_cast<size_t>(DecimalDigits), '0');
}

std::string FormatFloatBr(long double AValue, std::string_view AFormat) {
  static const std::string kMascaraPadrao = FloatMask(2, true);
  return FormatFloat(AFormat.empty() ? std::string_view(kMascaraPadrao) : AFormat, AValue, ConfiguracoesBr());
}

std::string FormatFloatBr(Currency AValue, std::string_view AFormat) {
  return FormatFloatBr(AValue.ToDouble(), AFormat);
}

TFormatSettings CreateFormatSettings() { return VexoConsts::fmtst; }

namespace {

bool SoDigitos(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The reais with their thousands grouped ("1.234.567") or not; the digits
// alone, or nullopt when a group is not of three.
std::optional<std::string> Reais(std::string_view texto) {
  std::string digitos;
  size_t inicio = 0;
  for (bool primeiro = true;; primeiro = false) {
    const size_t ponto = texto.find('.', inicio);
    const std::string_view grupo = texto.substr(inicio, ponto == std::string_view::npos ? ponto : ponto - inicio);
    const bool agrupado = ponto != std::string_view::npos || !primeiro;
    if (!SoDigitos(grupo) || (agrupado && (grupo.empty() || grupo.size() > 3 || (!primeiro && grupo.size() != 3))))
      return std::nullopt;
    digitos += grupo;
    if (ponto == std::string_view::npos) return digitos;
    inicio = ponto + 1;
  }
}

}  // namespace

std::optional<Currency> ValorDigitado(std::string_view texto, int casas) {
  std::string_view s = texto;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  const bool negativo = !s.empty() && s.front() == '-';
  if (negativo) s.remove_prefix(1);
  std::string_view reais = s, centavos;
  size_t separador = s.find(',');
  const size_t decimais = static_cast<size_t>(std::clamp(casas, 1, 4));
  // Without a comma, a lone point before no more digits than the decimals
  // is the decimal one.
  if (separador == std::string_view::npos) {
    const size_t ponto = s.find('.');
    if (ponto != std::string_view::npos && ponto == s.rfind('.') && s.size() - ponto - 1 <= decimais) separador = ponto;
  }
  if (separador != std::string_view::npos) {
    reais = s.substr(0, separador);
    centavos = s.substr(separador + 1);
    if (centavos.empty() || centavos.size() > decimais || !SoDigitos(centavos)) return std::nullopt;
  }
  const std::optional<std::string> digitos = Reais(reais);
  if (!digitos || (digitos->empty() && centavos.empty())) return std::nullopt;
  Currency valor;
  const std::string exato = (negativo ? "-" : "") + (digitos->empty() ? std::string("0") : *digitos) +
                            (centavos.empty() ? "" : "." + std::string(centavos));
  if (!Currency::TryFromString(exato, valor)) return std::nullopt;
  return valor;
}

// ============================================================ dates and times
std::string FormatDateBr(TDateTime ADateTime, std::string_view AFormat) {
  return FormatDateTimeBr(DateOf(ADateTime), AFormat.empty() ? "DD/MM/YYYY" : AFormat);
}

std::string FormatDateTimeBr(TDateTime ADate, std::string_view AFormat) {
  return FormatDateTime(AFormat.empty() ? "DD/MM/YYYY hh:nn:ss" : AFormat, ADate, ConfiguracoesBr());
}

TDateTime StringToDateTime(std::string_view DateTimeString, std::string_view Format) {
  if (SemData(Trim(DateTimeString))) return 0;
  const TLeituraData leitura = PreparaLeituraData(DateTimeString, Format);
  return StrToDateTime(leitura.texto, leitura.fs);
}

TDateTime StringToDateTimeDef(std::string_view DateTimeString, TDateTime DefaultValue, std::string_view Format) {
  const std::string texto = Trim(DateTimeString);
  if (texto.empty()) return DefaultValue;
  if (SemData(texto)) return 0;
  const TLeituraData leitura = PreparaLeituraData(DateTimeString, Format);
  TDateTime r;
  return TryStrToDateTime(leitura.texto, r, leitura.fs) ? r : DefaultValue;
}

TDateTime StoD(std::string_view YYYYMMDDhhnnss) {
  const std::string s = Trim(YYYYMMDDhhnnss);
  const auto campo = [&](size_t inicio, size_t tamanho) {
    return inicio < s.size() ? StrToIntDef(std::string_view(s).substr(inicio, tamanho), 0) : 0;
  };
  TDateTime r;
  if (!TryEncodeDateTime(campo(0, 4), campo(4, 2), campo(6, 2), campo(8, 2), campo(10, 2), campo(12, 2), 0, r))
    return 0;
  return r;
}

std::string DTtoS(TDateTime DataHora) { return FormatDateTime("yyyymmddhhnnss", DataHora, ConfiguracoesBr()); }

// ============================================================ text encoding
std::string VexoStr(const std::string& AString) { return AString; }
std::string VexoStrToAnsi(std::string_view AString) { return AnsiToUtf8(Utf8ToAnsi(AString)); }
AnsiString NativeStringToUTF8(std::string_view AString) { return AnsiString(AString); }

std::string UTF8ToNativeString(std::string_view AUTF8String) {
  return IsValidUtf8(AUTF8String) ? std::string(AUTF8String) : AnsiToNativeString(AUTF8String);
}

std::string AnsiToNativeString(std::string_view AAnsiString) { return AnsiToUtf8(AAnsiString); }

std::string DecodeToString(std::string_view ABinaryString, bool StrIsUTF8) {
  return StrIsUTF8 ? UTF8ToNativeString(ABinaryString) : AnsiToNativeString(ABinaryString);
}

AnsiString TranslateString(std::string_view S, unsigned CP_Destino, unsigned CP_Atual) {
  // As the system's conversions do, a code page it does not know gives nothing.
  if (!CodePageSupported(CP_Destino) || !CodePageSupported(CP_Atual)) return {};
  return ConvertCodePage(S, CP_Destino, CP_Atual);
}

char AnsiChr(uint8_t b) { return static_cast<char>(b); }

int LengthNativeString(std::string_view AString) { return CharCount(AString, AString.size()); }

std::string LeftStrNativeString(std::string_view AString, int ACount) {
  return std::string(AString.substr(0, CharOffset(AString, ACount)));
}

std::string RightStrNativeString(std::string_view AString, int ACount) {
  if (ACount <= 0) return {};
  const int len = LengthNativeString(AString);
  return std::string(AString.substr(CharOffset(AString, std::max(len - ACount, 0))));
}

std::string CopyNativeString(std::string_view AString, int Index, int Count) {
  if (Count <= 0) return {};
  const int64_t inicio = std::max(Index, 1) - 1;
  const size_t de = CharOffset(AString, inicio);
  const size_t ate = CharOffset(AString, inicio + Count);
  return std::string(AString.substr(de, ate - de));
}

int PosNativeString(std::string_view SubStr, std::string_view AString, int Offset) {
  if (SubStr.empty() || Offset < 1 || Offset > LengthNativeString(AString)) return 0;
  const size_t p = AString.find(SubStr, CharOffset(AString, Offset - 1));
  return p == std::string_view::npos ? 0 : CharCount(AString, p) + 1;
}

std::u32string Utf8ToUtf32(std::string_view AString) {
  std::u32string r;
  r.reserve(AString.size());
  for (size_t i = 0; i < AString.size();) r += NextChar(AString, i);
  return r;
}

std::string Utf32ToUtf8(std::u32string_view AString) {
  std::string r;
  r.reserve(AString.size());
  for (char32_t c : AString) Utf8Append(r, c);
  return r;
}

std::string ChangeLineBreak(std::string_view AText, std::string_view NewLineBreak) {
  if (std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
    return std::string(AText);
  std::string r;
  r.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
      r.append(NewLineBreak);
    } else {
      r += c;
    }
  }
  return r;
}

uint8_t TiraAcento(uint8_t AChar) {
  // Bytes 192..255 of Windows-1252.
  static constexpr char kSemAcento[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";
  static_assert(sizeof(kSemAcento) - 1 == 64);
  return AChar < 192 ? AChar : static_cast<uint8_t>(kSemAcento[AChar - 192]);
}

std::string TiraAcentos(std::string_view AString) {
  std::string r = Utf8ToAnsi(AString);
  for (char& c : r) {
    const uint8_t b = TiraAcento(static_cast<uint8_t>(c));
    const bool imprimivel = b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126);
    c = imprimivel ? static_cast<char>(b) : ' ';
  }
  return VexoStr(r);
}

AnsiString AjustaLinhas(std::string_view Texto, int Colunas, int NumMaxLinhas, bool PadLinhas) {
  // A width below one could never consume the text.
  const int colunas = std::max(Colunas, 1);
  const std::string texto = FastStringReplace(Texto, "\r\n", "\n");
  std::vector<size_t> inicio;  // byte offset of each character, then the end
  inicio.reserve(texto.size() + 1);
  for (size_t i = 0; i < texto.size(); ++i)
    if (i == 0 || !IsContinuation(texto[i])) inicio.push_back(i);
  inicio.push_back(texto.size());
  const int total = static_cast<int>(inicio.size()) - 1;
  const auto car = [&](int k) { return texto[inicio[static_cast<size_t>(k)]]; };
  const auto indiceDoByte = [&](size_t byte) {
    return static_cast<int>(std::lower_bound(inicio.begin(), inicio.end(), byte) - inicio.begin());
  };

  AnsiString r;
  int linhas = 0;
  int ini = 0;  // first character of the remaining text
  while (ini < total && (NumMaxLinhas == 0 || linhas < NumMaxLinhas)) {
    const size_t lf = texto.find('\n', inicio[static_cast<size_t>(ini)]);
    int corte = lf == std::string::npos ? ini + std::min(total - ini, colunas)
                                        : std::min(indiceDoByte(lf), ini + colunas);
    // Never cut right after an opening "<" or "</".
    if ((corte - 1 >= ini && car(corte - 1) == '<') ||
        (corte - 2 >= ini && car(corte - 2) == '<' && car(corte - 1) == '/'))
      corte = std::min(corte + 2, total);
    r.append(texto, inicio[static_cast<size_t>(ini)], inicio[static_cast<size_t>(corte)] - inicio[static_cast<size_t>(ini)]);
    if (PadLinhas && corte - ini < colunas) r.append(static_cast<size_t>(colunas - (corte - ini)), ' ');
    r += '\n';
    ++linhas;
    ini = corte < total && car(corte) == '\n' ? corte + 1 : corte;
  }
  if (linhas == 0) {
    if (PadLinhas) r.append(static_cast<size_t>(colunas), ' ');
    r += '\n';
  }
  return r;
}

// ============================================================ search, replace, split
int CountStr(std::string_view AString, std::string_view SubStr) {
  if (SubStr.empty()) return 0;
  int n = 0;
  for (size_t p = AString.find(SubStr); p != std::string_view::npos; p = AString.find(SubStr, p + 1)) ++n;
  return n;
}

int PosLast(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty()) return 0;
  const size_t p = S.rfind(SubStr);
  return p == std::string_view::npos ? 0 : CharCount(S, p) + 1;
}

int PosExA(std::string_view SubStr, std::string_view S, int Offset) {
  if (SubStr.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
  const size_t p = S.find(SubStr, static_cast<size_t>(Offset) - 1);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string RemoveString(std::string_view sSubStr, std::string_view sString) {
  return FastStringReplace(sString, sSubStr, "", rfReplaceAll);
}

char FindDelimiterInText(std::string_view AText, std::string_view Delimiters) {
  const std::string_view candidatos = Delimiters.empty() ? std::string_view(";,|") : Delimiters;
  for (char d : candidatos)
    if (AText.find(d) != std::string_view::npos) return d;
  return ' ';
}

int AddDelimitedTextToList(std::string_view AText, char ADelimiter, TStringList& AStringList, char AQuoteChar) {
  if (AText.empty()) return 0;
  TStringList partes;
  partes.StrictDelimiter = true;
  partes.Delimiter = ADelimiter;
  partes.QuoteChar = AQuoteChar;
  partes.SetDelimitedText(AText);
  AStringList.AddStrings(partes);
  return partes.Count();
}

TSplitResult Split(char ADelimiter, std::string_view AString) {
  TStringList partes;
  AddDelimitedTextToList(AString, ADelimiter, partes, '"');
  return partes.List();
}

// ============================================================ bits, hexadecimal, escapes
bool TestBit(int AValue, uint8_t AIndex) { return AIndex < 32 && ((static_cast<uint32_t>(AValue) >> AIndex) & 1) != 0; }

void SetBit(int& AValue, uint8_t AIndex) {
  if (AIndex < 32) AValue = static_cast<int>(static_cast<uint32_t>(AValue) | (1u << AIndex));
}

std::string IntToBin(int64_t Value, int Digits) {
  std::string r(static_cast<size_t>(std::max(Digits, 0)), '0');
  for (int i = 0; i < Digits && i < 64; ++i)
    if ((static_cast<uint64_t>(Value) >> i) & 1) r[static_cast<size_t>(Digits - 1 - i)] = '1';
  return r;
}

int BinToInt(std::string_view Value) {
  uint32_t r = 0;
  for (size_t i = 0; i < Value.size(); ++i) {
    const size_t distancia = Value.size() - 1 - i;
    if (Value[i] == '1' && distancia < 32) r |= 1u << distancia;
  }
  return static_cast<int>(r);
}

namespace {
// Byte `i` (0 the least significant) of the number; zero past its eight bytes.
char ByteDoInteiro(int64_t AInteger, int i) {
  return i < 8 ? static_cast<char>((static_cast<uint64_t>(AInteger) >> (8 * i)) & 0xFF) : '\0';
}
}  // namespace

AnsiString IntToLEStr(int64_t AInteger, int BytesStr) {
  AnsiString r;
  for (int i = 0; i < BytesStr; ++i) r += ByteDoInteiro(AInteger, i);
  return r;
}

AnsiString IntToBEStr(int64_t AInteger, int BytesStr) {
  AnsiString r;
  for (int i = BytesStr - 1; i >= 0; --i) r += ByteDoInteiro(AInteger, i);
  return r;
}

int BEStrToInt(std::string_view ABinaryString) {
  if (ABinaryString.size() > 4) throw InteiroInvalido("$" + AsciiToHex(ABinaryString));
  uint32_t r = 0;
  for (char c : ABinaryString) r = (r << 8) | static_cast<unsigned char>(c);
  return static_cast<int>(r);
}

AnsiString HexToAscii(std::string_view HexStr) {
  AnsiString bytes;
  std::string erro;
  if (!LerHex(HexStr, bytes, erro)) throw InteiroInvalido("$" + erro);
  return bytes;
}

bool TryHexToAscii(std::string_view HexStr, AnsiString& AsciiStr) {
  std::string erro;
  return LerHex(HexStr, AsciiStr, erro);
}

AnsiString HexToAsciiDef(std::string_view HexStr, const AnsiString& Default) {
  AnsiString bytes;
  return TryHexToAscii(HexStr, bytes) ? bytes : Default;
}

std::string AsciiToHex(std::string_view ABinaryString) {
  std::string r;
  r.reserve(ABinaryString.size() * 2);
  for (char c : ABinaryString) AppendHex(r, static_cast<unsigned char>(c));
  return r;
}

std::string BinaryStringToString(std::string_view AString) {
  std::string r;
  r.reserve(AString.size());
  for (char c : AString) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b > 127) {
      r += "\\x";
      AppendHex(r, b);
    } else {
      r += c;
    }
  }
  return r;
}

AnsiString StringToBinaryString(std::string_view AString) {
  AnsiString r;
  r.reserve(AString.size());
  for (size_t i = 0; i < AString.size();) {
    if (AString[i] == '\\' && i + 3 < AString.size() && AString[i + 1] == 'x' &&
        HexDigit(AString[i + 2]) >= 0 && HexDigit(AString[i + 3]) >= 0) {
      r += static_cast<char>(HexDigit(AString[i + 2]) << 4 | HexDigit(AString[i + 3]));
      i += 4;
    } else {
      r += AString[i++];
    }
  }
  return r;
}
