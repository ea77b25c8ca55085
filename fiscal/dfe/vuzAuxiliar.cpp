#include "fiscal/dfe/vuzAuxiliar.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"

namespace {

// Dotted lists, searched as "." + item + ".". The codes list and the letters
// list of CodigoParaUF run in parallel (90 and 91 are the national
// environment, "DF" for the state).
constexpr std::string_view CCodigosUF = ".12.27.16.13.29.23.53.32.52.21.51.50.31.15.25.41.26.22.33.24.43.11.14.42.35.28.17.90.91.";
constexpr std::string_view CLetrasUF = ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.DF.DF.";
constexpr std::string_view UFS = ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.";

// Real municipalities whose codes do not satisfy the check digit.
constexpr std::string_view CMunicipiosExcecao =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";
constexpr int TAMANHO = 7;

constexpr std::string_view CPaises =
    "|"
    "0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|"
    "0779|0809|0817|0833|0850|0876|0884|2291|0906|0973|0981|1015|1058|1082|1112|0310|1155|"
    "1198|1279|1457|1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|"
    "1732|1775|8885|1830|1872|1902|1937|1961|1988|1953|1996|2321|7838|2356|2402|6874|2445|"
    "2399|2437|2470|2461|2453|2496|2518|2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|"
    "2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|3417|3450|"
    "3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|"
    "4200|4235|4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|"
    "4642|4677|3595|4723|4740|4766|4774|4855|4880|4936|0930|4995|4901|5053|4944|4952|4979|"
    "4985|5010|5070|5088|5177|5215|5258|5282|5312|5355|5380|5428|5487|5568|5665|5738|5754|"
    "5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|6238|6254|6289|6408|6475|6602|6700|"
    "6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|7005|7056|7285|7358|7370|7315|"
    "7447|7480|7501|7544|7595|7641|7676|7706|7722|7765|7803|7919|7820|7951|8001|8109|8052|"
    "8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|"
    "8907|6653|";

// Items of the municipal service list (ISSQN).
constexpr std::string_view CListServ =
    "|"
    "101|102|103|104|105|106|107|108|201|302|303|304|305|401|402|403|404|405|406|407|"
    "408|409|410|411|412|413|414|415|416|417|418|419|420|421|422|423|501|502|503|504|"
    "505|506|507|508|509|601|602|603|604|605|701|702|703|704|705|706|707|708|709|710|"
    "711|712|713|716|717|718|719|720|721|722|801|802|901|902|903|1001|1002|1003|1004|"
    "1005|1006|1007|1008|1009|1010|1101|1102|1103|1104|1201|1202|1203|1204|1205|1206|"
    "1207|1208|1209|1210|1211|1212|1213|1214|1215|1216|1217|1302|1303|1304|1305|1401|"
    "1402|1403|1404|1405|1406|1407|1408|1409|1410|1411|1412|1413|1501|1502|1503|1504|"
    "1505|1506|1507|1508|1509|1510|1511|1512|1513|1514|1515|1516|1517|1518|1601|1701|"
    "1702|1703|1704|1705|1706|1708|1709|1710|1711|1712|1713|1714|1715|1716|1717|1718|"
    "1719|1720|1721|1722|1723|1724|1801|1901|2001|2002|2003|2101|2201|2301|2401|2501|"
    "2502|2503|2504|2601|2701|2801|2901|3001|3101|3201|3301|3401|3501|3601|3701|3801|"
    "3901|4001|";

// The access key before its check digit.
constexpr size_t CTamanhoChaveSemDigito = 43;

// Time zones by state; the daylight-saving states kept it until February 2019.
constexpr std::string_view CUFsUTC4 = ".AM.RR.RO.MT.MS.";
constexpr std::string_view CUFsUTC3 = ".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.";
constexpr std::string_view CUFsHorarioVerao = ".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.";

bool NaListaPontuada(std::string_view Lista, std::string_view Item) {
  return Lista.find("." + std::string(Item) + ".") != std::string_view::npos;
}

bool NaListaBarras(std::string_view Lista, std::string_view Item) {
  return Lista.find("|" + std::string(Item) + "|") != std::string_view::npos;
}

// Integer value of a run of ASCII digits; -1 when the text is empty or holds
// anything else.
int DigitosParaInt(std::string_view s) {
  if (s.empty() || s.size() > 9 || !StrIsNumber(s)) return -1;
  return std::atoi(std::string(s).c_str());
}

// Substring of the digits-only key: `Tamanho` digits from 1-based `Inicio`,
// as a number (0 when missing or not a number).
int CampoNumerico(std::string_view Digitos, size_t Inicio, size_t Tamanho) {
  if (Inicio < 1 || Inicio > Digitos.size()) return 0;
  int valor = DigitosParaInt(Digitos.substr(Inicio - 1, Tamanho));
  return valor < 0 ? 0 : valor;
}

bool ChaveModeloCFe(std::string_view Digitos) {
  return Digitos.size() >= 22 && Digitos.substr(20, 2) == "59";
}

// Offset text ("-03:00") from minutes east of UTC.
std::string FormatarUTC(int MinutosLeste) {
  std::string sinal = MinutosLeste < 0 ? "-" : "+";
  int minutos = std::abs(MinutosLeste);
  return sinal + vuzAuxiliar::IntToStrZero(minutos / 60, 2) + ":" + vuzAuxiliar::IntToStrZero(minutos % 60, 2);
}

// Two digits of a manual offset as a number; -99 when they are not digits.
int LerDoisDigitos(std::string_view s) {
  int valor = DigitosParaInt(s);
  return (s.size() == 2 && valor >= 0) ? valor : -99;
}

}  // namespace

// ============================================================ access key
bool ValidarCodigoDFe(int AcDF, int AnDF) {
  if (AcDF == AnDF) return false;
  return std::find(CCodigosDFeInvalidos.begin(), CCodigosDFeInvalidos.end(), AcDF) ==
         CCodigosDFeInvalidos.end();
}

bool GerarDigito(int& Digito, std::string_view chave) {
  std::string digitos = OnlyNumber(chave);
  Digito = 0;
  if (digitos.size() < CTamanhoChaveSemDigito) return false;
  Digito = Modulo11(std::string_view(digitos).substr(0, CTamanhoChaveSemDigito))[0] - '0';
  return digitos.size() == CTamanhoChaveSemDigito;
}

bool ValidarChave(std::string_view chave) {
  std::string digitos = OnlyNumber(chave);
  if (digitos.size() != 44) return false;
  int digito;
  if (!GerarDigito(digito, digitos.substr(0, 43)) || digito != digitos[43] - '0') return false;
  if (!ValidarCodigoUF(CampoNumerico(digitos, 1, 2)) || !ValidarAAMM(digitos.substr(2, 4))) return false;
  std::string emitente = ExtrairCNPJCPFChaveAcesso(digitos);
  return emitente.size() == 11 ? vuzAuxiliar::ValidarCPF(emitente) : vuzAuxiliar::ValidarCNPJ(emitente);
}

std::string ExtrairModeloChaveAcesso(std::string_view AChaveNFE) { return CopyNativeString(AChaveNFE, 21, 2); }

int ExtrairUFChaveAcesso(std::string_view AChaveNFE) { return CampoNumerico(OnlyNumber(AChaveNFE), 1, 2); }

std::string ExtrairCNPJCPFChaveAcesso(std::string_view AChaveNFE) {
  std::string modelo = ExtrairModeloChaveAcesso(AChaveNFE);
  int serie = ExtrairSerieChaveAcesso(AChaveNFE);
  bool emitenteCPF;
  if (modelo == "55" || modelo == "65")
    emitenteCPF = serie >= 910 && serie <= 969;
  else if (modelo == "58")
    emitenteCPF = serie >= 920 && serie <= 969;
  else
    return CopyNativeString(OnlyNumber(AChaveNFE), 7, 14);
  return emitenteCPF ? CopyNativeString(AChaveNFE, 10, 11) : CopyNativeString(AChaveNFE, 7, 14);
}

std::string ExtrairCNPJChaveAcesso(std::string_view AChaveNFE) { return ExtrairCNPJCPFChaveAcesso(AChaveNFE); }

int ExtrairSerieChaveAcesso(std::string_view AChaveNFE) {
  std::string digitos = OnlyNumber(AChaveNFE);
  return ChaveModeloCFe(digitos) ? CampoNumerico(digitos, 23, 9) : CampoNumerico(digitos, 23, 3);
}

int ExtrairCodigoChaveAcesso(std::string_view AChaveNFE) {
  std::string digitos = OnlyNumber(AChaveNFE);
  return ChaveModeloCFe(digitos) ? CampoNumerico(digitos, 38, 6) : CampoNumerico(digitos, 36, 8);
}

int ExtrairTipoEmissaoChaveAcesso(std::string_view AChaveNFE) {
  std::string digitos = OnlyNumber(AChaveNFE);
  return ChaveModeloCFe(digitos) ? 0 : CampoNumerico(digitos, 35, 1);
}

int ExtrairDigitoChaveAcesso(std::string_view AChaveNFE) {
  std::string digitos = OnlyNumber(AChaveNFE);
  return CampoNumerico(digitos, digitos.size(), 1);
}

// ============================================================ states, places, codes
std::string CodigoParaUF(int codigo) {
  size_t p = CCodigosUF.find("." + std::to_string(codigo) + ".");
  if (p == std::string_view::npos) return "";
  return std::string(CLetrasUF.substr(p + 1, 2));
}

int UFparaCodigo(std::string_view UF) {
  if (!ValidarUF(UF) || UF == "EX") return 0;
  size_t p = CLetrasUF.find("." + std::string(UF) + ".");
  return CampoNumerico(CCodigosUF, p + 2, 2);
}

bool ValidarCodigoUF(int Codigo) { return NaListaPontuada(CCodigosUF, std::to_string(Codigo)); }

bool ValidarUF(std::string_view UF) { return UF.size() == 2 && NaListaPontuada(UFS, UF); }

bool ValidarMunicipio(int Municipio) {
  if (Municipio == 9999999) return true;
  std::string codigo = std::to_string(Municipio);
  if (CMunicipiosExcecao.find("|" + codigo.substr(0, 6)) != std::string_view::npos)
    return NaListaBarras(CMunicipiosExcecao, codigo);
  if (codigo.size() != TAMANHO || !StrIsNumber(codigo) || !ValidarCodigoUF(std::stoi(codigo.substr(0, 2))) ||
      codigo.substr(2, 4) == "0000")
    return false;
  // Modulus 10, weights 2 and 1 from the right, a product's digits summed.
  TVexoCalcDigito calculo;
  calculo.MultiplicadorInicial = 2;
  calculo.MultiplicadorFinal = 1;
  calculo.FormulaDigito = frModulo10;
  calculo.Documento = codigo.substr(0, TAMANHO - 1);
  calculo.Calcular();
  return calculo.DigitoFinal() == codigo[TAMANHO - 1] - '0';
}

int16_t ValidarCodigoPais(int iPais) {
  if (iPais < 0 || iPais > 9999) return -1;
  std::string codigo = vuzAuxiliar::IntToStrZero(iPais, 4);
  if (NaListaBarras(CPaises, codigo)) return 1;
  return Modulo11(std::string_view(codigo).substr(0, 3)) == codigo.substr(3, 1) ? 0 : -1;
}

bool ValidarCListServ(int cListServ) { return NaListaBarras(CListServ, std::to_string(cListServ)); }

// The validator's SUFRAMA rule: punctuation ignored, nine digits or more, the
// ninth the modulus-11 check digit of the first eight.
bool ValidarISUF(std::string_view ISUF) { return ValidarDocumento(docSuframa, ISUF).empty(); }

bool ValidarAAMM(std::string_view AAMM) {
  if (AAMM.size() != 4 || !StrIsNumber(AAMM)) return false;
  int mes = DigitosParaInt(AAMM.substr(2, 2));
  return mes >= 1 && mes <= 12;
}

bool ValidarMod(int modelo, double versao) {
  if (versao >= 4) return NaListaBarras("|1|2|", std::to_string(modelo));
  return modelo == 1;
}

bool ValidarNumeros(std::string_view s) { return StrIsNumber(s); }

bool vuzAuxiliar::ValidarCNPJ(std::string_view ACNPJ) { return ::ValidarCNPJ(ACNPJ).empty(); }
bool vuzAuxiliar::ValidarCPF(std::string_view ACPF) { return ::ValidarCPF(ACPF).empty(); }
bool vuzAuxiliar::ValidarCNPJouCPF(std::string_view ACNPJCPF) { return ::ValidarCNPJouCPF(ACNPJCPF).empty(); }
bool vuzAuxiliar::ValidarIE(std::string_view AIE, std::string_view AUF) { return ::ValidarIE(AIE, AUF).empty(); }
bool vuzAuxiliar::ValidarGTIN(std::string_view AGTIN) { return ::ValidarGTIN(AGTIN).empty(); }
bool vuzAuxiliar::ValidarPrefixoGTIN(std::string_view AGTIN) { return ::ValidarPrefixoGTIN(AGTIN).empty(); }

// ============================================================ XML text
namespace {

// The text without the blanks and control characters around it, as Trim
// gives it.
bool Branco(char c) { return static_cast<unsigned char>(c) <= ' '; }
std::string_view SemBrancosEmVolta(std::string_view Texto) {
  while (!Texto.empty() && Branco(Texto.front())) Texto.remove_prefix(1);
  while (!Texto.empty() && Branco(Texto.back())) Texto.remove_suffix(1);
  return Texto;
}

bool SomenteAscii(std::string_view Texto) {
  return std::all_of(Texto.begin(), Texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII text ready for an element: what ParseText gives for it, without the
// code-page round trip that leaves ASCII as it is. The control characters
// XML forbids go, & < > " ' are escaped; runs of other characters are
// copied whole.
std::string CodificarTextoAscii(std::string_view Texto) {
  std::string r;
  r.reserve(Texto.size() + Texto.size() / 8);
  size_t inicio = 0;  // of the run not yet copied
  for (size_t i = 0; i < Texto.size(); ++i) {
    const char c = Texto[i];
    std::string_view troca;  // empty: the character goes
    switch (c) {
      case '&': troca = "&amp;"; break;
      case '<': troca = "&lt;"; break;
      case '>': troca = "&gt;"; break;
      case '"': troca = "&quot;"; break;
      case '\'': troca = "&#39;"; break;
      default:
        if (static_cast<unsigned char>(c) >= ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    }
    r.append(Texto.substr(inicio, i - inicio));
    r.append(troca);
    inicio = i + 1;
  }
  r.append(Texto.substr(inicio));
  return r;
}

// Writes exactly `Tamanho` characters from Destino on: the decimal text with
// zeros in front, of which the rightmost are kept ("00-5" for -5 in four,
// "3456" for 123456). Returns the end of what was written.
char* EscreverComZeros(char* Destino, int64_t NumInteiro, size_t Tamanho) {
  char digitos[24];
  const char* fim = std::to_chars(digitos, digitos + sizeof digitos, NumInteiro).ptr;
  const auto escritos = static_cast<size_t>(fim - digitos);
  if (escritos < Tamanho) Destino = std::fill_n(Destino, Tamanho - escritos, '0');
  return std::copy(fim - std::min(escritos, Tamanho), fim, Destino);
}

}  // namespace

std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, std::string_view QuebraLinha) {
  std::string texto = RetirarAcentos ? TiraAcentos(aTexto) : std::string(aTexto);
  // ASCII text, as every text is once its accents are stripped, comes back
  // from the code page as it is: it is only escaped.
  if (SomenteAscii(texto))
    texto = CodificarTextoAscii(texto);
  else
    texto = RemoverCaracteresInvalidosXML(ParseText(VexoStrToAnsi(texto), false, true));
  if (SubstituirQuebrasLinha && std::any_of(texto.begin(), texto.end(), [](char c) { return c == '\r' || c == '\n'; }))
    texto = ChangeLineBreak(texto, QuebraLinha);
  // After the line breaks: a break between blanks would leave two of them,
  // and the text filtered again would change once more.
  if (RetirarEspacos) {
    auto fim = std::unique(texto.begin(), texto.end(), [](char a, char b) { return a == ' ' && b == ' '; });
    texto.erase(fim, texto.end());
  }
  // Trimmed in place.
  texto.erase(std::find_if_not(texto.rbegin(), texto.rend(), Branco).base(), texto.end());
  texto.erase(texto.begin(), std::find_if_not(texto.begin(), texto.end(), Branco));
  return texto;
}

std::string ReverterFiltroTextoXML(std::string_view aTexto) {
  constexpr std::string_view CInicioCDATA = "<![CDATA[";
  constexpr std::string_view CFimCDATA = "]]>";
  const size_t inicioCDATA = aTexto.find(CInicioCDATA);
  if (inicioCDATA != std::string::npos) {
    std::string texto(aTexto);
    texto.erase(inicioCDATA, CInicioCDATA.size());
    size_t fimCDATA = texto.find(CFimCDATA);
    if (fimCDATA != std::string::npos) texto.erase(fimCDATA, CFimCDATA.size());
    return Trim(texto);
  }
  // Without "&" there is nothing to decode.
  if (aTexto.find('&') == std::string::npos) return std::string(SemBrancosEmVolta(aTexto));
  return Trim(DecodificarEntidadesXML(aTexto, false));
}

std::string TextoDoConteudoXML(std::string_view Conteudo) {
  constexpr std::string_view CInicioCDATA = "<![CDATA[";
  constexpr std::string_view CFimCDATA = "]]>";
  std::string texto;
  for (;;) {
    const size_t abre = Conteudo.find(CInicioCDATA);
    texto += DecodificarEntidadesXML(Conteudo.substr(0, abre), false);
    if (abre == std::string_view::npos) return texto;
    Conteudo.remove_prefix(abre + CInicioCDATA.size());
    const size_t fecha = Conteudo.find(CFimCDATA);
    texto.append(Conteudo.substr(0, fecha));
    if (fecha == std::string_view::npos) return texto;
    Conteudo.remove_prefix(fecha + CFimCDATA.size());
  }
}

std::string EmCDATA(std::string_view Texto) {
  return "<![CDATA[" + FastStringReplace(Texto, "]]>", "]]]]><![CDATA[>") + "]]>";
}

std::string DateTimeTodh(TDateTime DataHora) {
  int ano, mes, dia, hora, minuto, segundo, milissegundo;
  DecodeDateTime(DataHora, ano, mes, dia, hora, minuto, segundo, milissegundo);
  char texto[19];
  char* p = EscreverComZeros(texto, ano, 4);
  *p++ = '-';
  p = EscreverComZeros(p, mes, 2);
  *p++ = '-';
  p = EscreverComZeros(p, dia, 2);
  *p++ = 'T';
  p = EscreverComZeros(p, hora, 2);
  *p++ = ':';
  p = EscreverComZeros(p, minuto, 2);
  *p++ = ':';
  EscreverComZeros(p, segundo, 2);
  return std::string(texto, sizeof texto);
}

std::string vuzAuxiliar::IntToStrZero(int64_t NumInteiro, int Tamanho) {
  if (Tamanho <= 0) return "";
  std::string texto(static_cast<size_t>(Tamanho), '0');
  EscreverComZeros(texto.data(), NumInteiro, texto.size());
  return texto;
}

std::string ExecutarAjusteTagNro(bool Corrigir, std::string_view Nro) {
  std::string numero = Trim(Nro);
  if (Corrigir && StrIsNumber(numero)) {
    if (numero.size() == 1) return "00" + numero;
    if (numero.size() == 2) return "0" + numero;
  }
  return numero;
}

namespace {
// True when the text begins with an entry of the list: the list after its
// first character, split at "|" (empty entries match nothing). Only the
// entries that begin with the text's first character are compared.
bool ComecaComEntrada(std::string_view Texto, std::string_view Lista) {
  if (Texto.empty() || Texto[0] == '|') return false;
  for (size_t inicio = Lista.find(Texto[0], 1); inicio != std::string_view::npos;
       inicio = Lista.find(Texto[0], inicio + 1)) {
    if (inicio > 1 && Lista[inicio - 1] != '|') continue;  // not the start of an entry
    const size_t fim = std::min(Lista.find('|', inicio), Lista.size());
    if (Texto.starts_with(Lista.substr(inicio, fim - inicio))) return true;
  }
  return false;
}
}  // namespace

// Every writer group passes through here twice: no allocation, and the
// text is scanned once for its "|".
bool SubStrEmSubStr(std::string_view SubStr1, std::string_view SubStr2) {
  if (SubStr2.size() < 2) return false;  // no entries
  // An entry may begin the text or follow any "|" of it.
  size_t inicio = 0;
  while (true) {
    if (ComecaComEntrada(SubStr1.substr(inicio), SubStr2)) return true;
    const size_t barra = SubStr1.find('|', inicio);
    if (barra == std::string_view::npos) return false;
    inicio = barra + 1;
  }
}

int RetornarPosEx(std::string_view AFind, std::string_view AText, int Inicio) {
  if (AFind.empty()) return 0;
  return PosNativeString(AFind, AText, std::max(Inicio, 1));
}

// ============================================================ time zone
void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao AValue) {
  if (AValue == FModoDeteccao) return;
  FModoDeteccao = AValue;
  if (FModoDeteccao != tzManual)
    FTimeZoneStr.clear();
  else if (FTimeZoneStr.empty())
    FTimeZoneStr = GetUTCSistema();
}

void TTimeZoneConf::SetTimeZoneStr(const std::string& AValue) {
  if (AValue == FTimeZoneStr) return;
  if (FModoDeteccao != tzManual) {
    FTimeZoneStr.clear();
    return;
  }
  if (Trim(AValue).empty()) {
    FTimeZoneStr = GetUTCSistema();
    return;
  }
  if (LengthNativeString(AValue) != 6) throw Exception("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (AValue[0] != '+' && AValue[0] != '-')
    throw Exception("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  if (AValue[3] != ':') throw Exception("Quarto caractere deve ser \":\". Ex: -03:00");
  int hora = LerDoisDigitos(std::string_view(AValue).substr(1, 2));
  if (hora != -99 && AValue[0] == '-') hora = -hora;
  if (hora < -11 || hora > 14) throw Exception("Hora deve estar entre -11 a +14. Ex: -03:00");
  int minuto = LerDoisDigitos(std::string_view(AValue).substr(4, 2));
  if (minuto < 0 || minuto > 59) throw Exception("Minuto deve estar entre 0 a 59. Ex: -03:00");
  FTimeZoneStr = AValue;
}

void TTimeZoneConf::Assign(const TTimeZoneConf& Source) {
  FModoDeteccao = Source.FModoDeteccao;
  FTimeZoneStr = Source.FTimeZoneStr;
}

TTimeZoneConf& TimeZoneConf() {
  static TTimeZoneConf instancia;
  return instancia;
}

std::string GetUTC(std::string_view UF, TDateTime DataHora, const TTimeZoneConf& AConf) {
  switch (AConf.ModoDeteccao()) {
    case tzSistema: return GetUTCSistema(DataHora);
    case tzManual: return AConf.TimeZoneStr();
    case tzVUZ: break;
  }
  std::string uf = (UF.empty() || UF == "90" || UF == "91") ? "DF" : std::string(UF);
  bool verao = IsHorarioDeVerao(uf, DataHora);
  if (NaListaPontuada(CUFsUTC4, uf)) return verao ? "-03:00" : "-04:00";
  if (NaListaPontuada(CUFsUTC3, uf)) return verao ? "-02:00" : "-03:00";
  if (uf == "AC") return "-05:00";
  return "-03:00";
}

std::string GetUTCSistema() { return GetUTCSistema(Now()); }

std::string GetUTCSistema(TDateTime DataHora) { return FormatarUTC(-LocalTimeBiasMinutes(DataHora)); }

bool IsHorarioDeVerao(std::string_view UF, TDateTime DataHora) {
  int ano = YearOf(DataHora);
  // Periods run from October to February: January-September belong to the
  // period that began the year before.
  int anoInicio = MonthOf(DataHora) < 10 ? ano - 1 : ano;
  if (GetInicioDoHorarioDeVerao(anoInicio) > DataHora) return false;
  if (GetFimDoHorarioDeVerao(anoInicio + 1) < DataHora) return false;
  return NaListaPontuada(CUFsHorarioVerao, UF);
}

TDateTime GetInicioDoHorarioDeVerao(int Ano) {
  if (Ano <= 2017) return GetTerceiroDomingoDoMes(Ano, 10);
  if (Ano == 2018) return GetPrimeiroDomingoDoMes(Ano, 11);
  return 0;
}

TDateTime GetFimDoHorarioDeVerao(int Ano) {
  if (Ano >= 2020) return 0;
  TDateTime fim = GetTerceiroDomingoDoMes(Ano, 2);
  if (fim == GetDataDoCarnaval(Ano) - 2) fim += 7;
  return fim;
}

TDateTime GetPrimeiroDomingoDoMes(int Ano, int Mes) {
  TDateTime dia = EncodeDate(Ano, Mes, 1);
  while (DayOfWeek(dia) != 1) dia += 1;
  return dia;
}

TDateTime GetTerceiroDomingoDoMes(int Ano, int Mes) { return GetPrimeiroDomingoDoMes(Ano, Mes) + 14; }

TDateTime GetDataDoCarnaval(int Ano) { return GetDataDaPascoa(Ano) - 47; }

TDateTime GetDataDaPascoa(int Ano) {
  // The Gregorian computus (Meeus/Jones/Butcher), right for every year of the
  // Gregorian calendar, the April 25/26 exceptions included.
  int a = Ano % 19, b = Ano / 100, c = Ano % 100;
  int d = b / 4, e = b % 4;
  int f = (b + 8) / 25, g = (b - f + 1) / 3;
  int h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4, k = c % 4;
  int l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int mes = (h + l - 7 * m + 114) / 31;
  int dia = (h + l - 7 * m + 114) % 31 + 1;
  return EncodeDate(Ano, mes, dia);
}
