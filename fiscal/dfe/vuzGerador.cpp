#include "fiscal/dfe/vuzGerador.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

constexpr std::string_view CMsgNenhumValor = "Nenhum valor informado";
constexpr std::string_view CMsgTamanhoMenor = "Tamanho menor que o mínimo permitido";
constexpr std::string_view CMsgTamanhoMaior = "Tamanho maior que o máximo permitido";
constexpr std::string_view CMsgConteudoInvalido = "Conteúdo inválido";
constexpr std::string_view CMsgCasasDecimais = "Numero máximo de casas decimais permitidas ";
// The field separator of the TXT records: "|" + name + "¨".
constexpr std::string_view CTremaTXT = "\xC2\xA8";

[[noreturn]] void ErroConversao(const TvuzValor& Valor, std::string_view Tipo) {
  throw EConvertError("Não é possível converter o valor '" + Valor.AsString() + "' em " + std::string(Tipo));
}

// A byte that may begin a character XML forbids: a control or 0xEF.
constexpr auto Suspeito = [](char c) {
  return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0xEF;
};

// True when the text holds a character that XML 1.0 forbids: a control
// character other than TAB, LF and CR, or U+FFFE / U+FFFF. Only the bytes
// that can begin one are looked at closely.
bool TemCaracterProibidoXML(std::string_view s) {
  for (auto it = std::find_if(s.begin(), s.end(), Suspeito); it != s.end();
       it = std::find_if(it + 1, s.end(), Suspeito)) {
    const auto c = static_cast<unsigned char>(*it);
    if (c < 0x20) {
      if (c != '\t' && c != '\n' && c != '\r') return true;
    } else if (s.end() - it > 2 && static_cast<unsigned char>(it[1]) == 0xBF &&
               (static_cast<unsigned char>(it[2]) & 0xFE) == 0xBE) {
      return true;
    }
  }
  return false;
}

// The text without the characters XML forbids: the text itself when it has
// none, else its cleaned copy kept in `Copia`.
std::string_view SemProibidos(std::string_view s, std::string& Copia) {
  if (!TemCaracterProibidoXML(s)) return s;
  Copia = RemoverCaracteresInvalidosXML(s);
  return Copia;
}

// The text without the blanks and control characters around it (Trim),
// as a view.
std::string_view Aparar(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// True when FiltrarTextoXML would hand the text back unchanged: printable
// ASCII with nothing to escape, no run of blanks to collapse and nothing to
// trim. Numbers, codes and most names are such texts; they skip the filter's
// code-page round trip.
bool DispensaFiltro(std::string_view s, bool RetirarEspacos) {
  // The bytes the filter keeps as they are, in a table: a field's text is
  // read byte by byte.
  static constexpr auto Simples = [] {
    std::array<bool, 256> tabela{};
    for (int c = ' '; c <= '~'; ++c) tabela[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    return tabela;
  }();
  if (s.empty() || s.front() == ' ' || s.back() == ' ') return s.empty();
  for (size_t i = 0; i < s.size(); ++i) {
    if (!Simples[static_cast<unsigned char>(s[i])]) return false;
    if (RetirarEspacos && s[i] == ' ' && s[i + 1] == ' ') return false;
  }
  return true;
}

// The value as text: a view of a text value, else its conversion, kept in
// `Copia`.
std::string_view ComoTexto(const TvuzValor& Valor, std::string& Copia) {
  if (Valor.Tipo() == TvuzValor::vtTexto) return Valor.Texto();
  Copia = Valor.AsString();
  return Copia;
}

// The mask of N decimals without thousands separator ("0.00").
const std::string& MascaraDecimal(int Decimais) {
  static const auto mascaras = [] {
    std::array<std::string, 11> m;
    for (int n = 0; n < static_cast<int>(m.size()); ++n) m[static_cast<size_t>(n)] = FloatMask(n, false);
    return m;
  }();
  return mascaras.at(static_cast<size_t>(Decimais));
}

// Money is exact: its text with N decimals, rounded half away from zero, is
// what the float mask gives for the same number, at a fraction of the cost.
std::string TextoDecimal(Currency Valor, int Decimais, char DecimalChar) {
  std::string texto = Valor.ToString(Decimais);
  if (DecimalChar != '.') std::replace(texto.begin(), texto.end(), '.', DecimalChar);
  return texto;
}

// A real number that is the nearest double of a value with at most four
// decimals (unit prices, quantities) is that money exactly. Below 1e11 the
// scaled number rounds to that value, whose own nearest double is then the
// number; larger numbers, and negative zero with its sign, are left to the
// float mask.
bool ComoMoeda(double Numero, Currency& Valor) {
  if (!(std::fabs(Numero) < 1e11) || (Numero == 0 && std::signbit(Numero))) return false;
  const double escalado = std::round(Numero * 10000);
  if (escalado / 10000 != Numero) return false;
  Valor = Currency::FromRaw(static_cast<int64_t>(escalado));
  return true;
}

// Takes the first "<" + Nome + ">" out of the path of open groups.
void RetirarGrupoAberto(std::string& Caminho, std::string_view Nome) {
  for (size_t pos = Caminho.find(Nome, 1); pos != std::string::npos; pos = Caminho.find(Nome, pos + 1)) {
    const size_t fim = pos + Nome.size();
    if (Caminho[pos - 1] == '<' && fim < Caminho.size() && Caminho[fim] == '>') {
      Caminho.erase(pos - 1, Nome.size() + 2);
      return;
    }
  }
}

// Zeros in front up to `Tamanho` characters; a longer text stays whole.
void PreencherZeros(std::string& Texto, int Tamanho) {
  const int tamanho = LengthNativeString(Texto);
  if (tamanho < Tamanho) Texto.insert(0, static_cast<size_t>(Tamanho - tamanho), '0');
}

}  // namespace

// ============================================================ TvuzValor

std::string TvuzValor::AsString() const {
  switch (FTipo) {
    case vtVazio: return "";
    case vtTexto: return FTexto;
    case vtInteiro:
    case vtInt64: return IntToStr(FInteiro);
    case vtReal: return FloatToStr(FReal);
    case vtMoeda: {
      std::string s = Currency::FromRaw(FInteiro).ToString();
      for (char& c : s)
        if (c == '.') c = FormatSettings.DecimalSeparator;
      return s;
    }
    case vtDataHora: return DateTimeToStr(FReal);
    case vtBooleano: return FInteiro ? "True" : "False";
  }
  return "";
}

bool TvuzValor::TryAsInt64(int64_t& AValue) const {
  AValue = 0;
  switch (FTipo) {
    case vtVazio: return true;
    case vtTexto: {
      const std::string texto = Trim(FTexto);
      return texto.empty() || TryStrToInt64(texto, AValue);
    }
    case vtInteiro:
    case vtInt64: AValue = FInteiro; return true;
    case vtMoeda:
      if (FInteiro % Currency::Scale != 0) return false;
      AValue = FInteiro / Currency::Scale;
      return true;
    case vtReal:
    case vtDataHora:
      // Whole values within the range a double holds exactly.
      if (!std::isfinite(FReal) || std::trunc(FReal) != FReal || std::fabs(FReal) > 9.0e15) return false;
      AValue = static_cast<int64_t>(FReal);
      return true;
    case vtBooleano: return false;
  }
  return false;
}

bool TvuzValor::TryAsFloat(double& AValue) const {
  AValue = 0;
  switch (FTipo) {
    case vtVazio: return true;
    case vtTexto: {
      // Either decimal separator, whatever the process settings say.
      const std::string texto = Trim(FTexto);
      if (texto.empty()) return true;
      return (TryStrToFloat(texto, AValue, TFormatSettings::Invariant()) ||
              TryStrToFloat(texto, AValue, TFormatSettings::Brazilian())) &&
             std::isfinite(AValue);
    }
    case vtInteiro:
    case vtInt64: AValue = static_cast<double>(FInteiro); return true;
    case vtMoeda: AValue = Currency::FromRaw(FInteiro).ToDouble(); return true;
    case vtReal:
    case vtDataHora: AValue = FReal; return std::isfinite(FReal);
    case vtBooleano: return false;
  }
  return false;
}

int TvuzValor::AsInteger() const {
  int64_t valor;
  if (!TryAsInt64(valor) || valor < INT32_MIN || valor > INT32_MAX) ErroConversao(*this, "inteiro");
  return static_cast<int>(valor);
}

int64_t TvuzValor::AsInt64() const {
  int64_t valor;
  if (!TryAsInt64(valor)) ErroConversao(*this, "inteiro");
  return valor;
}

double TvuzValor::AsFloat() const {
  double valor;
  if (!TryAsFloat(valor)) ErroConversao(*this, "número");
  return valor;
}

Currency TvuzValor::AsCurrency() const {
  if (FTipo == vtMoeda) return Currency::FromRaw(FInteiro);
  Currency valor;
  if (FTipo == vtTexto && Currency::TryFromString(FTexto, valor)) return valor;
  return Currency(AsFloat());
}

TDateTime TvuzValor::AsDateTime() const {
  switch (FTipo) {
    case vtVazio: return 0;
    case vtTexto: return StrToDateTime(FTexto);
    case vtInteiro:
    case vtInt64: return static_cast<double>(FInteiro);
    case vtMoeda: return Currency::FromRaw(FInteiro).ToDouble();
    case vtReal:
    case vtDataHora: return FReal;
    case vtBooleano: break;
  }
  ErroConversao(*this, "data e hora");
}

bool TvuzValor::TryAsBoolean(bool& AValue) const {
  AValue = false;
  switch (FTipo) {
    case vtBooleano:
    case vtInteiro:
    case vtInt64: AValue = FInteiro != 0; return true;
    case vtTexto:
      if (SameText(Trim(FTexto), "true")) AValue = true;
      else if (!SameText(Trim(FTexto), "false")) return false;
      return true;
    default: return false;
  }
}

bool TvuzValor::AsBoolean() const {
  bool valor;
  if (!TryAsBoolean(valor)) ErroConversao(*this, "booleano");
  return valor;
}

// ============================================================ TGerador

void TGerador::addStringArquivoXML(std::string_view AText) {
  std::string copia;
  ArquivoFormatoXML += SemProibidos(AText, copia);
}

void TGerador::wTexto(std::string_view Texto) { addStringArquivoXML(Texto); }

int TGerador::NivelEmBrancos() const { return std::max(0, Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao); }

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  const bool fechamento = !TAG.empty() && TAG[0] == '/';
  std::string_view Texto = TAG;
  std::string comPrefixo;
  if (!Prefixo.empty()) {
    comPrefixo = fechamento ? "/" + Prefixo + std::string(TAG.substr(1)) : Prefixo + std::string(TAG);
    Texto = comPrefixo;
  }

  gtNivel(ID);

  // The first attribute of the group goes to the TXT form.
  if (LayoutArquivoTXT.Count() > 0 && (Texto.find("=\"") != std::string::npos || Texto.find("= \"") != std::string::npos)) {
    const size_t branco = Texto.find(' ');
    const size_t igual = Texto.find('=', branco == std::string::npos ? 0 : branco);
    const size_t inicio = branco == std::string::npos ? 0 : branco + 1;
    gtCampo(Texto.substr(inicio, igual - inicio), RetornarConteudoEntre(Texto, "\"", "\""));
  }

  if (!SubStrEmSubStr(Texto, FIgnorarTagNivel)) {
    if (!fechamento) {
      FTagNivel += "<";
      FTagNivel += Texto;
      FTagNivel += ">";
    } else if (Texto.compare(1, 3, "det") == 0) {
      const size_t det = FTagNivel.find("<det");
      if (det != std::string::npos) FTagNivel.erase(det);
    } else {
      RetirarGrupoAberto(FTagNivel, Texto.substr(1));
    }
  }

  if (Identar && fechamento) --Opcoes.FNivelIdentacao;
  if (SubStrEmSubStr(Texto, FIgnorarTagIdentacao)) --Opcoes.FNivelIdentacao;

  if (Opcoes.IdentarXML) ArquivoFormatoXML.append(static_cast<size_t>(NivelEmBrancos()), ' ');
  ArquivoFormatoXML += "<";
  addStringArquivoXML(Texto);
  ArquivoFormatoXML += ">";
  if (Opcoes.IdentarXML) ArquivoFormatoXML += sLineBreak;

  if (Identar && !fechamento) ++Opcoes.FNivelIdentacao;
}

std::string_view TGerador::FormatarDecimal(int Decimais, std::string_view ID, std::string_view TAG, int& min,
                                           int& max, int ocorrencias, const TvuzValor& valor,
                                           std::string_view Descricao, std::string& Conteudo, bool& Vazio) {
  // The sizes count digits: room for the separator.
  if (!Opcoes.SuprimirDecimais) {
    ++min;
    ++max;
  }

  double numero;
  Currency moeda;
  if (valor.Tipo() == TvuzValor::vtMoeda) {
    moeda = valor.AsCurrency();
    numero = moeda.ToDouble();
    Conteudo = TextoDecimal(moeda, Decimais, Opcoes.DecimalChar);
  } else if (valor.TryAsFloat(numero)) {
    Conteudo = ComoMoeda(numero, moeda) ? TextoDecimal(moeda, Decimais, Opcoes.DecimalChar)
                                        : FloatToString(numero, Opcoes.DecimalChar, MascaraDecimal(Decimais));
  } else {
    numero = 0;
    Conteudo = "0.00";
    AlertarValorInvalido(ID, TAG, Descricao, valor);
  }

  const size_t separador = Conteudo.find(Opcoes.DecimalChar);
  const size_t inicioExcesso =
      separador == std::string::npos ? static_cast<size_t>(Decimais) : separador + 1 + Decimais;
  if (inicioExcesso < Conteudo.size() && StrToIntDef(Conteudo.substr(inicioExcesso, 10), 0) > 0)
    wAlerta(ID, TAG, Descricao, std::string(CMsgCasasDecimais) + IntToStr(Decimais));

  if (Opcoes.SuprimirDecimais && std::trunc(numero) == numero && std::fabs(numero) < 9.0e18)
    Conteudo = IntToStr(std::llround(numero));

  // An optional value is left out when what would be written of it is zero
  // (0.004 written as "0.00" reads back as none).
  Vazio = ocorrencias == 0 && Conteudo.find_first_of("123456789") == std::string::npos;
  PreencherZeros(Conteudo, min);
  return Conteudo;
}

std::string_view TGerador::FormatarConteudo(TvuzTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                            int& min, int& max, int ocorrencias, const TvuzValor& valor,
                                            std::string_view Descricao, std::string& Copia, bool& Vazio) {
  Vazio = false;
  std::string_view texto;
  switch (Tipo) {
    case tcStr:
      texto = Aparar(ComoTexto(valor, Copia));
      Vazio = texto.empty();
      return texto;
    case tcStrOrig:
      texto = ComoTexto(valor, Copia);
      Vazio = texto.empty();
      return texto;
    case tcNumStr:
      Copia = std::string(Aparar(ComoTexto(valor, Copia)));
      Vazio = Copia.empty();
      if (!Vazio) PreencherZeros(Copia, min);
      return Copia;
    case tcEsp:
      texto = Aparar(ComoTexto(valor, Copia));
      if (!ValidarNumeros(texto)) wAlerta(ID, TAG, Descricao, CMsgConteudoInvalido);
      Vazio = texto.empty();
      return texto;
    case tcInt:
    case tcInt64: {
      int64_t numero;
      if (!valor.TryAsInt64(numero) || (Tipo == tcInt && (numero < INT32_MIN || numero > INT32_MAX))) {
        numero = 0;
        AlertarValorInvalido(ID, TAG, Descricao, valor);
      }
      Copia = IntToStr(numero);
      Vazio = numero == 0 && ocorrencias == 0;
      PreencherZeros(Copia, min);
      return Copia;
    }
    case tcDe2: return FormatarDecimal(2, ID, TAG, min, max, ocorrencias, valor, Descricao, Copia, Vazio);
    case tcDe3: return FormatarDecimal(3, ID, TAG, min, max, ocorrencias, valor, Descricao, Copia, Vazio);
    case tcDe4: return FormatarDecimal(4, ID, TAG, min, max, ocorrencias, valor, Descricao, Copia, Vazio);
    case tcDe6: return FormatarDecimal(6, ID, TAG, min, max, ocorrencias, valor, Descricao, Copia, Vazio);
    case tcDe8: return FormatarDecimal(8, ID, TAG, min, max, ocorrencias, valor, Descricao, Copia, Vazio);
    case tcDe10: return FormatarDecimal(10, ID, TAG, min, max, ocorrencias, valor, Descricao, Copia, Vazio);
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatHor:
    case tcHor:
    case tcHorCFe: {
      const TDateTime DataHora = valor.AsDateTime();
      // "yyyy-mm-ddThh:nn:ss", cut and rearranged for each kind.
      const std::string dh = DateTimeTodh(DataHora);
      switch (Tipo) {
        case tcDat: Copia = dh.substr(0, 10); break;
        case tcDatCFe: Copia = dh.substr(0, 4) + dh.substr(5, 2) + dh.substr(8, 2); break;
        case tcDatVcto: Copia = dh.substr(8, 2) + "/" + dh.substr(5, 2) + "/" + dh.substr(0, 4); break;
        case tcDatHor: Copia = dh; break;
        case tcHor: Copia = dh.substr(11, 8); break;
        default: Copia = dh.substr(11, 2) + dh.substr(14, 2) + dh.substr(17, 2); break;
      }
      Vazio = (Tipo == tcHor || Tipo == tcHorCFe) ? dh.compare(11, 8, "00:00:00") == 0 : std::trunc(DataHora) == 0;
      return Copia;
    }
    case tcBoolStr: {
      bool b;
      if (!valor.TryAsBoolean(b))
        AlertarValorInvalido(ID, TAG, Descricao, valor);
      return b ? "true" : "false";
    }
    case tcDe5:
    case tcDe7:
    case tcDatHorCFe:
      // No format of their own: written with an empty body.
      break;
  }
  return texto;
}

bool TGerador::Filtrar(std::string_view Conteudo, std::string& Filtrado) const {
  if (DispensaFiltro(Conteudo, Opcoes.RetirarEspacos)) return false;
  Filtrado = FiltrarTextoXML(Opcoes.RetirarEspacos, Conteudo, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha);
  return true;
}

bool TGerador::TextoTemCorpo(std::string_view Texto) const {
  const std::string_view texto = Aparar(Texto);
  std::string filtrado;
  return !texto.empty() && (!Filtrar(texto, filtrado) || !filtrado.empty());
}

void TGerador::wCampo(TvuzTipoCampo Tipo, std::string_view ID_, std::string_view TAG_, int16_t min_,
                      int16_t max_, int16_t ocorrencias, const TvuzValor& valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo_) {
  if (ocorrencias < 0) return;

  const std::string_view ID = Aparar(ID_);
  std::string_view TAG = Aparar(TAG_);
  std::string tagComPrefixo;
  if (!Prefixo.empty()) {
    tagComPrefixo = Prefixo + std::string(TAG);
    TAG = tagComPrefixo;
  }
  const std::string_view Atributo = Aparar(Atributo_);
  int min = min_, max = max_;

  bool Vazio;
  std::string copia;
  const std::string_view Conteudo =
      FormatarConteudo(Tipo, ID, TAG, min, max, ocorrencias, valor, Descricao, copia, Vazio);
  // The body the element will hold. Sizes and alerts count the value as
  // given; how the element is written follows what the text filter leaves of
  // it: a value it leaves nothing of is written as an empty one is, or the
  // document read back and written again would differ.
  std::string filtrado;
  const bool filtrar = ParseTextoXML && !Vazio && Filtrar(Conteudo, filtrado);
  const bool semCorpo = Vazio || (filtrar && filtrado.empty());

  const int tamanho = LengthNativeString(Conteudo);
  std::string Alerta;
  if (ocorrencias == 1 && Vazio && min > 0)
    Alerta = CMsgNenhumValor;
  else if (tamanho > 0 && tamanho < min)
    Alerta = CMsgTamanhoMenor;
  if (tamanho > max) Alerta = CMsgTamanhoMaior;
  if (!Alerta.empty()) {
    if (Alerta.find(CMsgNenhumValor) == std::string::npos && !Vazio) Alerta += " [" + valor.AsString() + "]";
    wAlerta(ID, TAG, Descricao, Alerta);
  }

  if (Opcoes.SomenteValidar) return;

  gtCampo(TAG, Vazio ? std::string_view() : std::string_view(Conteudo));
  // An optional element without a value is left out.
  if (semCorpo && ocorrencias != 1) return;

  // Caller texts lose the characters XML forbids; the writer's own marks
  // are appended directly.
  std::string& xml = ArquivoFormatoXML;
  std::string copiaTag;
  const std::string_view tag = SemProibidos(TAG, copiaTag);
  if (semCorpo) {
    if (Opcoes.IdentarXML) xml.append(static_cast<size_t>(NivelEmBrancos()), ' ');
    xml += "<";
    xml += tag;
    // Indented, the empty element goes without its attribute.
    if (!Opcoes.IdentarXML && !Atributo.empty()) {
      xml += " ";
      addStringArquivoXML(Atributo);
    }
    if (Opcoes.TagVaziaNoFormatoResumido) {
      xml += "/>";
    } else {
      xml += "></";
      xml += tag;
      xml += ">";
    }
    if (Opcoes.IdentarXML) xml += sLineBreak;
  } else {
    if (Opcoes.IdentarXML) xml.append(static_cast<size_t>(NivelEmBrancos()), ' ');
    xml += "<";
    xml += tag;
    if (!Atributo.empty()) {
      xml += " ";
      addStringArquivoXML(Atributo);
    }
    xml += ">";
    if (filtrar)
      addStringArquivoXML(filtrado);
    else if (!ParseTextoXML)
      addStringArquivoXML(Conteudo);
    else
      xml += Conteudo;  // printable ASCII: nothing XML forbids
    xml += "</";
    xml += tag;
    xml += ">";
    if (Opcoes.IdentarXML) xml += sLineBreak;
  }
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
  std::string Numero = OnlyNumber(Trim(CNPJCPF));
  int L = static_cast<int>(Numero.size());
  const int16_t ocorrencias = obrigatorio ? 1 : 0;

  if (L >= 1 && L <= 11) {
    if (PreencheZeros && L != 11) {
      PreencherZeros(Numero, 11);
      L = 11;
    }
    wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencias, Numero);
    if (!vuzAuxiliar::ValidarCPF(Numero)) wAlerta(ID2, "CPF", "CPF", CMsgConteudoInvalido);
  } else {
    if (PreencheZeros && L != 14 && (obrigatorio || L > 0)) {
      PreencherZeros(Numero, 14);
      L = 14;
    }
    wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, Numero);
    if (L > 0 && !vuzAuxiliar::ValidarCNPJ(Numero)) wAlerta(ID1, "CNPJ", "CNPJ", CMsgConteudoInvalido);
  }

  if (L != 0 && L != 11 && L != 14)
    wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", CMsgConteudoInvalido);
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio) {
  if (cPais != 1058) {
    wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
    return;
  }
  const std::string Numero = OnlyNumber(Trim(CNPJ));
  wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, Numero, "CNPJ(MF)");
  if (!vuzAuxiliar::ValidarCNPJ(Numero)) wAlerta(ID, "CNPJ", "CNPJ(MF)", CMsgConteudoInvalido);
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
  if (cPais != 1058) {
    wCampo(tcStr, ID, "CPF", 0, 0, 1, "");
    return;
  }
  const std::string Numero = OnlyNumber(Trim(CPF));
  wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, Numero, "CPF");
  if (!vuzAuxiliar::ValidarCPF(Numero)) wAlerta(ID, "CPF", "CPF", CMsgConteudoInvalido);
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  if (Aparar(Alerta).empty()) return;
  std::string linha = Opcoes.FormatoAlerta;
  linha = FastStringReplace(linha, "%TAGNIVEL%", FTagNivel);
  linha = FastStringReplace(linha, "%TAG%", TAG);
  linha = FastStringReplace(linha, "%ID%", ID);
  linha = FastStringReplace(linha, "%MSG%", Alerta);
  linha = FastStringReplace(linha, "%DESCRICAO%", Trim(Descricao));
  ListaDeAlertas.Add(linha);
}

void TGerador::AlertarValorInvalido(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                                    const TvuzValor& valor) {
  wAlerta(ID, TAG, Descricao, std::string(CMsgConteudoInvalido) + " [" + valor.AsString() + "]");
}

std::string TGerador::GetUTC(std::string_view UF, TDateTime DataHora, std::string_view UTCLido) const {
  if (!UTCLido.empty()) return std::string(UTCLido);
  return TimeZoneConf ? ::GetUTC(UF, DataHora, *TimeZoneConf) : ::GetUTC(UF, DataHora);
}

// ============================================================ TXT form

void TGerador::LimparTXT() {
  ArquivoFormatoTXT.clear();
  FRegistrosTXT.clear();
  FBlocosTXT.clear();
}

void TGerador::gtNivel(std::string_view ID) {
  // Upper case in place: the text keeps its room from group to group.
  IDNivel.assign(ID);
  for (char& c : IDNivel)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (LayoutArquivoTXT.Count() == 0 || ID.empty()) return;
  const std::string chave = "<" + IDNivel + ">";
  const size_t inicio = FRegistrosTXT.size();
  for (const std::string& registro : LayoutArquivoTXT)
    if (UpperCase(registro).find(chave) != std::string::npos) FRegistrosTXT.push_back(registro);
  FBlocosTXT[IDNivel] = {inicio, FRegistrosTXT.size()};
}

// Only the records of the group's last opening take its fields: a record an
// earlier group of the same ID left unfilled (the weapon record after a
// fuel group, the quantity form after a rate form) is not another item's.
void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.Count() == 0) return;
  const auto bloco = FBlocosTXT.find(IDNivel);
  if (bloco == FBlocosTXT.end()) return;
  const std::string marcador = "|" + UpperCase(Trim(Tag)) + std::string(CTremaTXT);
  // A line break would end the record: it goes as in the XML.
  std::string valor = ChangeLineBreak(ConteudoProcessado, Opcoes.QuebraLinha);
  if (valor.find_first_of("\r\n") != std::string::npos) valor = Trim(valor);  // nothing but blanks
  for (size_t i = bloco->second.first; i < bloco->second.second; ++i) {
    std::string& linha = FRegistrosTXT[i];
    const size_t pos = linha.find(marcador);
    if (pos != std::string::npos) linha.replace(pos, marcador.size(), "|" + valor);
  }
}

void TGerador::gtAjustarRegistros(std::string_view ID) {
  // Records of which no field was filled go.
  std::erase_if(FRegistrosTXT, [this](const std::string& linha) {
    if (linha.find(CTremaTXT) == std::string::npos) return false;
    for (const std::string& registro : LayoutArquivoTXT)
      if (registro == linha) return true;
    return false;
  });

  // Every placeholder of the templates: "|" + name + "¨".
  std::vector<std::string> marcadores;
  for (const std::string& registro : LayoutArquivoTXT)
    for (size_t pos = registro.find('|'); pos != std::string::npos; pos = registro.find('|', pos + 1)) {
      const size_t fim = registro.find(CTremaTXT, pos + 1);
      if (fim != std::string::npos && fim < registro.find('|', pos + 1))
        marcadores.push_back(registro.substr(pos, fim + CTremaTXT.size() - pos));
    }

  std::string texto;
  for (std::string linha : FRegistrosTXT) {
    const size_t id = linha.find("^ID^");
    if (id != std::string::npos && id > 0) linha.replace(id, 4, ID);

    for (const std::string& marcador : marcadores) linha = FastStringReplace(linha, marcador, "|");

    const size_t chave = linha.find('>');
    if (chave != std::string::npos) {
      linha = Trim(linha.substr(chave + 1));
      const std::string nome = linha.substr(0, linha.find('|'));
      const int tamanho = LengthNativeString(nome);
      if (tamanho > 2 && !SameText(nome, "NOTA FISCAL") && !CharIsNum(static_cast<unsigned char>(nome.back()))) {
        const std::string novo = nome.substr(0, nome.size() - 1) + LowerCase(nome.substr(nome.size() - 1));
        linha = FastStringReplace(linha, nome, novo, rfIgnoreCase);
      }
    }
    texto += linha + "\r\n";
  }
  ArquivoFormatoTXT = std::move(texto);
  FRegistrosTXT.clear();
  FBlocosTXT.clear();
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TFormatoGravacao FormatoGravacao) {
  const std::string& texto = FormatoGravacao == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML;
  WriteFileBytes(CaminhoArquivo, texto + std::string(sLineBreak));
  return true;
}
