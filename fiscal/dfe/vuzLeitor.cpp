#include "fiscal/dfe/vuzLeitor.h"

#include <algorithm>
#include <iterator>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

constexpr int CNiveis = 11;

// The integer of `Tamanho` characters from the 1-based `Inicio`; a part that
// is not a number raises EConvertError.
int Parte(const std::string& Texto, int Inicio, int Tamanho) {
  return StrToInt(CopyNativeString(Texto, Inicio, Tamanho));
}

TDateTime LerData(const std::string& c, int Ano, int Mes, int Dia) {
  return EncodeDate(Parte(c, Ano, 4), Parte(c, Mes, 2), Parte(c, Dia, 2));
}

TDateTime LerHora(const std::string& c, int Hora, int Minuto, int Segundo) {
  return EncodeTime(Parte(c, Hora, 2), Parte(c, Minuto, 2), Parte(c, Segundo, 2), 0);
}

// "yyyy-mm-ddThh:nn:ss", "dd/mm/yyyyThh:nn:ss", "dd/mm/yyyy hh:nn:ss" or
// "dd/mm/yyyyhh:nn:ss"; missing seconds count 0 and whatever follows them
// (a UTC offset) is ignored.
TDateTime LerDataHora(const std::string& c) {
  int hora = 12, minuto = 15, segundo = 18;
  TDateTime data;
  if (c.find('/') == std::string::npos) {
    data = LerData(c, 1, 6, 9);
  } else {
    data = LerData(c, 7, 4, 1);
    const std::string separador = CopyNativeString(c, 11, 1);
    if (separador != "T" && separador != " ") hora = 11, minuto = 14, segundo = 17;
  }
  const int segundos = StrToIntDef(CopyNativeString(c, segundo, 2), 0);
  return data + EncodeTime(Parte(c, hora, 2), Parte(c, minuto, 2), segundos, 0);
}

// The UTC offset at the end of a date-time text: "Z" or sign, hh, ":", mm.
std::string OffsetUTC(std::string_view c) {
  constexpr size_t CMinimo = 16;  // "yyyy-mm-ddThh:nn"
  if (c.size() > CMinimo && c.back() == 'Z') return "Z";
  if (c.size() < CMinimo + 6) return "";
  const std::string_view offset = c.substr(c.size() - 6);
  const auto digito = [&](size_t i) { return offset[i] >= '0' && offset[i] <= '9'; };
  if ((offset[0] == '+' || offset[0] == '-') && digito(1) && digito(2) && offset[3] == ':' && digito(4) && digito(5))
    return std::string(offset);
  return "";
}

int CasasDecimais(TvuzTipoCampo Tipo) {
  switch (Tipo) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return 0;
  }
}

// 0-based position of the closing tag "</Tag>" (or "</Tag:"), npos when none.
size_t PosFechamento(const std::string& Texto, const std::string& Tag) {
  const size_t pos = Texto.find("</" + Tag + ">");
  return pos != std::string::npos ? pos : Texto.find("</" + Tag + ":");
}

}  // namespace

TLeitor::TLeitor() : FNivel(CNiveis) {}

std::string& TLeitor::Nivel(int Indice) {
  if (Indice < 0 || Indice >= CNiveis) throw EListError("List index out of bounds (" + IntToStr(Indice) + ")");
  return FNivel[static_cast<size_t>(Indice)];
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  TStringList linhas;
  linhas.LoadFromFile(CaminhoArquivo);
  Arquivo = linhas.Text();
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  Arquivo.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  return true;
}

std::string TLeitor::rExtrai(int nivel, const std::string& TagInicio_, const std::string& TagFim_, int item) {
  const std::string TagInicio = Trim(TagInicio_);
  std::string TagFim = Trim(TagFim_);
  FNivel[0] = Arquivo;
  if (TagFim.empty()) TagFim = TagInicio;

  std::string Texto = Nivel(nivel - 1);
  Grupo.clear();

  // Tamanho of the text up to the end of the closing tag found at `pos`.
  const auto AteFechamento = [&](size_t pos) {
    return pos == std::string::npos ? TagFim.size() + 2 : pos + TagFim.size() + 3;
  };

  const std::string fechamento = "</" + TagFim + ">";
  for (int i = 1; i < item; ++i) {
    const size_t pos = Texto.find(fechamento);
    Texto.erase(0, std::min(Texto.size(), pos != std::string::npos ? pos + fechamento.size() : TagFim.size() + 2));
  }
  Texto.resize(std::min(Texto.size(), AteFechamento(PosFechamento(Texto, TagFim))));

  size_t ini = Texto.find("<" + TagInicio + ">");
  if (ini == std::string::npos) ini = Texto.find("<" + TagInicio + " ");
  if (ini == std::string::npos) ini = Texto.find("<" + TagInicio + ":");
  if (ini == std::string::npos) return "";

  Texto.erase(0, ini);
  Texto.resize(std::min(Texto.size(), AteFechamento(PosFechamento(Texto, TagFim))));
  const std::string Resultado = TrimRight(Texto);
  Nivel(nivel) = Resultado;
  Grupo = Resultado;
  return Resultado;
}

std::string TLeitor::ConteudoCampo(const std::string& TAG, const std::string& TAGparada,
                                   std::string& TAGMaiusculo) const {
  TAGMaiusculo = UpperCase(Trim(TAG));
  const std::string G = UpperCase(Grupo);  // ASCII only: positions hold in Grupo
  // 1-based positions, 0 when absent.
  const auto Pos = [&](const std::string& s) {
    const size_t p = G.find(s);
    return p == std::string::npos ? size_t{0} : p + 1;
  };

  size_t ini = Pos("<" + TAGMaiusculo + ">");
  const std::string parada = UpperCase(Trim(TAGparada));
  size_t fim;
  if (!parada.empty()) {
    fim = Pos("<" + parada + ">");
    if (fim == 0) fim = ini;
  } else {
    fim = Pos("</" + TAGMaiusculo + ">");
  }
  if (fim < ini) return "";

  // 0-based start of the content.
  size_t inicio;
  if (ini == 0) {
    // A start tag with attributes: the content starts after the last ">"
    // before the end.
    const size_t maior = fim > 0 ? Grupo.rfind('>', fim - 1) : std::string::npos;
    inicio = maior == std::string::npos ? 0 : maior + 1;
  } else {
    inicio = ini - 1 + TAGMaiusculo.size() + 2;
  }
  const size_t fechamento = G.find("</" + TAGMaiusculo + ">");
  if (fechamento == std::string::npos || fechamento < inicio) return "";
  return Trim(std::string_view(Grupo).substr(inicio, fechamento - inicio));
}

TvuzValor TLeitor::rCampo(TvuzTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada) {
  std::string TAGMaiusculo;
  const std::string c = ConteudoCampo(TAG, TAGparada, TAGMaiusculo);

  switch (Tipo) {
    case tcStr: return ReverterFiltroTextoXML(c);
    case tcEsp: return c;
    case tcInt: return c.empty() ? 0 : StrToIntDef(OnlyNumber(c), 0);
    case tcInt64: return c.empty() ? int64_t{0} : StrToInt64Def(OnlyNumber(c), 0);
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr: throw Exception("Tag <" + TAGMaiusculo + "> com conteúdo inválido. " + c);
    default: break;
  }

  if (const int decimais = CasasDecimais(Tipo)) {
    if (c.empty()) return 0.0;
    return FloatIsIntString ? StringDecimalToFloat(c, decimais) : StringToFloatDef(c, 0);
  }

  // Dates and times.
  if (c.empty()) return 0;
  switch (Tipo) {
    case tcDat: return TvuzValor::DataHora(LerData(c, 1, 6, 9));
    case tcDatHor: return TvuzValor::DataHora(LerDataHora(c));
    case tcHor: return TvuzValor::DataHora(LerHora(c, 1, 4, 7));
    case tcDatCFe: return TvuzValor::DataHora(LerData(c, 1, 5, 7));
    case tcHorCFe: return TvuzValor::DataHora(LerHora(c, 1, 3, 5));
    case tcDatVcto: return TvuzValor::DataHora(LerData(c, 7, 4, 1));
    case tcDatHorCFe: return TvuzValor::DataHora(LerData(c, 1, 5, 7) + LerHora(c, 9, 11, 13));
    default: return 0;
  }
}

TDateTime TLeitor::rCampoDataHoraUTC(const std::string& TAG, std::string& UTC, const std::string& TAGparada) {
  std::string TAGMaiusculo;
  const std::string c = ConteudoCampo(TAG, TAGparada, TAGMaiusculo);
  UTC = OffsetUTC(c);
  return c.empty() ? 0 : LerDataHora(c);
}

std::string TLeitor::rCampoCNPJCPF(const std::string& TAGparada) {
  std::string documento = rCampo(tcStr, "CNPJ", TAGparada).AsString();
  if (Trim(documento).empty()) documento = rCampo(tcStr, "CPF", TAGparada).AsString();
  return documento;
}

TvuzValor TLeitor::rAtributo(const std::string& Atributo_, const std::string& Tag_) {
  const std::string Atributo = Trim(Atributo_);
  if (Atributo.empty()) return std::string();
  const std::string Tag = Trim(Tag_);

  // The name as searched, and its 0-based position from `inicio`.
  std::string procurado;
  const auto Procurar = [&](size_t inicio) {
    if (!Atributo.empty() && Atributo.back() == '=') {
      procurado = Atributo;
      return Grupo.find(procurado, inicio);
    }
    procurado = Atributo + "=";
    size_t pos = Grupo.find(procurado, inicio);
    if (pos == std::string::npos) {
      procurado = Atributo + " ";
      pos = Grupo.find(procurado, inicio);
    }
    return pos;
  };

  size_t pos = Procurar(0);
  if (!Tag.empty()) {
    const size_t tagPos = Grupo.find(Tag);
    if (tagPos != std::string::npos && (pos == std::string::npos || tagPos > pos)) pos = Procurar(tagPos);
  }
  if (pos == std::string::npos) return std::string();

  const std::string resto = Trim(std::string_view(Grupo).substr(pos + procurado.size()));
  const size_t aspas = resto.find('"');
  const size_t apostrofo = resto.find('\'');
  const char delimitador = (apostrofo != std::string::npos && apostrofo < aspas) ? '\'' : '"';
  const size_t abre = delimitador == '"' ? aspas : apostrofo;
  if (abre == std::string::npos) return std::string();

  const std::string valor = TrimLeft(std::string_view(resto).substr(abre + 1));
  const size_t fecha = valor.find(delimitador);
  if (fecha == std::string::npos || fecha == 0) return std::string();
  return ReverterFiltroTextoXML(valor.substr(0, fecha));
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) const { return ::PosLast(SubStr, S); }

void TLeitor::GroupStore() { FGroup.push_back(Grupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
  if (FGroup.empty()) {
    Grupo = Arquivo;
    return;
  }
  Grupo = FGroup.back();
  if (ARemoveLast) FGroup.pop_back();
}
