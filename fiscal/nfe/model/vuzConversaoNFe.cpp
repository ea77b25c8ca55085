/*
 * Translates the NF-e and NFC-e enumerations to and from the codes of the layout, and into service
 * names, schema names, version numbers and printed texts. Constant tables hold the pairs; where
 * both directions exist they share one table, handed to EnumeradoToStr and StrToEnumerado, so a
 * new row serves both. The printed texts come from TextoPorCodigo or from a switch, with a
 * fallback for values that have no entry. The functions keep no state of their own, but
 * InicializarConversaoNFe has to register the event decoder before event codes are decoded through
 * the shared registry.
 */
#include "fiscal/nfe/model/vuzConversaoNFe.h"

#include "platform/SysUtils.h"

namespace {

// A printed text chosen by a code; `Outro` when the code has none.
template <size_t N>
std::string TextoPorCodigo(int Codigo, const std::pair<int, std::string_view> (&tabela)[N], const std::string& Outro) {
  // A linear search that stops at the first match. The view is copied into a new string, so the
  // caller owns the result.
  for (const auto& [codigo, texto] : tabela)
    if (codigo == Codigo) return std::string(texto);
  return Outro;
}

// The codes start at 1 and the enumerators at 0, so fnNormal has the value 0 but the code "1". Go
// through the table and never cast.
constexpr TLinhaConversao<TvuzFinalidadeNFe> CFinNFe[] = {
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}};
constexpr TLinhaConversao<TvuzModeloDF> CModeloDF[] = {{"55", moNFe}, {"65", moNFCe}};
// toOutros is the last enumerator but has the code "0", so order and code differ here too.
constexpr TLinhaConversao<TvuzTipoOperacao> CTpOP[] = {
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros}};
constexpr TLinhaConversao<TvuzCondicaoVeiculo> CCondVeic[] = {
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}};
constexpr TLinhaConversao<TvuzTipoArma> CTpArma[] = {{"0", taUsoPermitido}, {"1", taUsoRestrito}};
constexpr TLinhaConversao<TvuzIndEscala> CIndEscala[] = {
    {"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}};
// The codes jump from 4 to 9: mfSemFrete has the value 5 and the code "9".
constexpr TLinhaConversao<TvuzModalidadeFrete> CModFrete[] = {
    {"0", mfContaEmitente},    {"1", mfContaDestinatario},   {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete}};
constexpr TLinhaConversao<TAutorizacao> CAutorizacao[] = {{"0", taNaoPermite}, {"1", taPermite}};
// The codes run one behind the values: iiOperacaoSemIntermediador has the value 1 and the code
// "0".
constexpr TLinhaConversao<TindIntermed> CIndIntermed[] = {
    {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}};
// Code and enumerator value agree here, and VersaoQrCodeToDbl depends on that: it casts the value
// instead of using this table.
constexpr TLinhaConversao<TvuzVersaoQrCode> CVersaoQrCode[] = {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}};
constexpr TLinhaConversao<TvuzVersaoDF> CVersaoDF[] = {
    {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}};

// Keep LayNFeEventoAN as the last of the three "RecepcaoEvento" rows, since reading that name must
// yield it. Writing is not affected, as each layout has one row.
constexpr TLinhaConversao<TLayOut> CServicos[] = {
    {"NfeRecepcao", LayNfeRecepcao},
    {"NfeRetRecepcao", LayNfeRetRecepcao},
    {"NfeCancelamento", LayNfeCancelamento},
    {"NfeInutilizacao", LayNfeInutilizacao},
    {"NfeConsultaProtocolo", LayNfeConsulta},
    {"NfeStatusServico", LayNfeStatusServico},
    {"NfeConsultaCadastro", LayNfeCadastro},
    {"RecepcaoEvento", LayNFeCCe},
    {"RecepcaoEvento", LayNFeEvento},
    {"RecepcaoEvento", LayNFeEventoAN},
    {"NfeConsultaDest", LayNFeConsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe},
    {"NfeAutorizacao", LayNfeAutorizacao},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao},
    {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt},
    {"EventoEPEC", LayNFCeEPEC}};

// Indexed by the value of TSchemaNFe, so the order must be exactly that of the enumeration. A name
// inserted in only one of the two shifts all later names without any error.
constexpr std::string_view CSchemaNFeNomes[] = {
    "schErro",          "schNfe",           "schcancNFe",          "schInutNFe",
    "schEnvCCe",        "schEnvEventoCancNFe", "schEnvConfRecebto", "schEnvEPEC",
    "schconsReciNFe",   "schconsSitNFe",    "schconsStatServ",     "schconsCad",
    "schenvEvento",     "schconsNFeDest",   "schdownloadNFe",      "schretEnviNFe",
    "schadmCscNFCe",    "schdistDFeInt",    "scheventoEPEC",       "schCancSubst",
    "schPedProrrog1",   "schPedProrrog2",   "schCanPedProrrog1",   "schCanPedProrrog2",
    "schManifDestConfirmacao", "schManifDestCiencia", "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada", "schCompEntrega", "schCancCompEntrega", "schAtorInteressadoNFe"};

// The stem is "e" plus the event's code in CTpEventoNFe: "e110111" here goes with "110111" there.
// Schemas that belong to no event have no row.
constexpr TLinhaConversao<TSchemaNFe> CSchemaEvento[] = {
    {"e110110", schEnvCCe},
    {"e110111", schcancNFe},
    {"e110112", schCancSubst},
    {"e110140", schEnvEPEC},
    {"e111500", schPedProrrog1},
    {"e111501", schPedProrrog2},
    {"e111502", schCanPedProrrog1},
    {"e111503", schCanPedProrrog2},
    {"e210200", schManifDestConfirmacao},
    {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento},
    {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega},
    {"e110131", schCancCompEntrega},
    {"e110150", schAtorInteressadoNFe}};

// Each code and each enumerator occurs once, so the order of the rows does not matter and new
// events can go at the end.
constexpr TLinhaConversao<TvuzTpEvento> CTpEventoNFe[] = {
    {"-99999", teNaoMapeado},
    {"110110", teCCe},
    {"110111", teCancelamento},
    {"110112", teCancSubst},
    {"110140", teEPECNFe},
    {"111500", tePedProrrog1},
    {"111501", tePedProrrog2},
    {"111502", teCanPedProrrog1},
    {"111503", teCanPedProrrog2},
    {"210200", teManifDestConfirmacao},
    {"210210", teManifDestCiencia},
    {"210220", teManifDestDesconhecimento},
    {"210240", teManifDestOperNaoRealizada},
    {"610600", teRegistroCTe},
    {"610614", teMDFeAutorizadoComCTe},
    {"790700", teAverbacaoExportacao},
    {"990900", teVistoriaSuframa},
    {"990910", teConfInternalizacao},
    {"110180", teComprEntrega},
    {"610554", teRegPasAutMDFeComCte},
    {"610510", teRegPasNfeProMDFe},
    {"610615", teCancelamentoMDFeAutComCTe},
    {"610610", teMDFeAutorizado},
    {"110130", teComprEntregaNFe},
    {"110131", teCancComprEntregaNFe},
    {"110150", teAtorInteressadoNFe},
    {"610130", teComprEntregaCTe},
    {"610131", teCancComprEntregaCTe},
    {"610601", teCTeCancelado}};

// The codes jump from 4 to 9, so the table is searched by code and not indexed by position.
constexpr std::pair<int, std::string_view> CRestricao[] = {
    {0, "0-NÃO HÁ"}, {1, "1-ALIENAÇÃO FIDUCIÁRIA"}, {2, "2-RESERVA DE DOMICÍLIO"},
    {3, "3-RESERVA DE DOMÍNIO"}, {4, "4-PENHOR DE VEÍCULOS"}, {9, "9-OUTRAS"}};
// The printed text has two digits but the key is a plain number, so a code received as "4" prints
// as "04-BRANCA".
constexpr std::pair<int, std::string_view> CCorDENATRAN[] = {
    {1, "01-AMARELO"}, {2, "02-AZUL"},     {3, "03-BEGE"},     {4, "04-BRANCA"},
    {5, "05-CINZA"},   {6, "06-DOURADA"},  {7, "07-GRENÁ"},    {8, "08-LARANJA"},
    {9, "09-MARROM"},  {10, "10-PRATA"},   {11, "11-PRETA"},   {12, "12-ROSA"},
    {13, "13-ROXA"},   {14, "14-VERDE"},   {15, "15-VERMELHA"}, {16, "16-FANTASIA"}};
constexpr std::pair<int, std::string_view> CEspecie[] = {
    {1, "01-PASSAGEIRO"}, {2, "02-CARGA"},    {3, "03-MISTO"},   {4, "04-CORRIDA"},
    {5, "05-TRAÇÃO"},     {6, "06-ESPECIAL"}, {7, "07-COLEÇÃO"}};
// Covers 1 to 26 without a gap; 0 has no row and takes the caller's fallback.
constexpr std::pair<int, std::string_view> CTipoVeiculo[] = {
    {1, "01-BICICLETA"},         {2, "02-CICLOMOTOR"},        {3, "03-MOTONETA"},
    {4, "04-MOTOCICLETA"},       {5, "05-TRICICLO"},          {6, "06-AUTOMÓVEL"},
    {7, "07-MICROONIBUS"},       {8, "08-ONIBUS"},            {9, "09-BONDE"},
    {10, "10-REBOQUE"},          {11, "11-SEMI-REBOQUE"},     {12, "12-CHARRETE"},
    {13, "13-CAMIONETA"},        {14, "14-CAMINHÃO"},         {15, "15-CARROÇA"},
    {16, "16-CARRO DE MÃO"},     {17, "17-CAMINHÃO TRATOR"},  {18, "18-TRATOR DE RODAS"},
    {19, "19-TRATOR DE ESTEIRAS"}, {20, "20-TRATOR MISTO"},   {21, "21-QUADRICICLO"},
    {22, "22-CHASSI/PLATAFORMA"}, {23, "23-CAMINHONETE"},     {24, "24-SIDE-CAR"},
    {25, "25-UTILITÁRIO"},       {26, "26-MOTOR-CASA"}};
constexpr std::pair<int, std::string_view> CCombustivel[] = {
    {1, "01-ÁLCOOL"},              {2, "02-GASOLINA"},             {3, "03-DIESEL"},
    {4, "04-GASOGÊNIO"},           {5, "05-GÁS METANO"},           {6, "06-ELETRICO/F INTERNA"},
    {7, "07-ELETRICO/F EXTERNA"},  {8, "08-GASOLINA/GNC"},         {9, "09-ÁLCOOL/GNC"},
    {10, "10-DIESEL / GNC"},       {11, "11-VIDE CAMPO OBSERVAÇÃO"}, {12, "12-ÁLCOOL/GNV"},
    {13, "13-GASOLINA/GNV"},       {14, "14-DIESEL/GNV"},          {15, "15-GÁS NATURAL VEICULAR"},
    {16, "16-ÁLCOOL/GASOLINA"},    {17, "17-GASOLINA/ÁLCOOL/GNV"}, {18, "18-GASOLINA/ELÉTRICO"}};

}  // namespace

// ============================================================ layout codes
std::string FinNFeToStr(TvuzFinalidadeNFe t) { return EnumeradoToStr(t, CFinNFe); }
// Here, as in the other readers, ok and the result come straight from StrToEnumerado, so what an
// unknown code gives is settled there.
TvuzFinalidadeNFe StrToFinNFe(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CFinNFe); }
std::string ModeloDFToStr(TvuzModeloDF t) { return EnumeradoToStr(t, CModeloDF); }
TvuzModeloDF StrToModeloDF(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CModeloDF); }
std::string tpOPToStr(TvuzTipoOperacao t) { return EnumeradoToStr(t, CTpOP); }
TvuzTipoOperacao StrTotpOP(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpOP); }
std::string condVeicToStr(TvuzCondicaoVeiculo t) { return EnumeradoToStr(t, CCondVeic); }
TvuzCondicaoVeiculo StrTocondVeic(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCondVeic); }
std::string tpArmaToStr(TvuzTipoArma t) { return EnumeradoToStr(t, CTpArma); }
TvuzTipoArma StrTotpArma(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpArma); }
std::string IndEscalaToStr(TvuzIndEscala t) { return EnumeradoToStr(t, CIndEscala); }
TvuzIndEscala StrToIndEscala(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndEscala); }
std::string modFreteToStr(TvuzModalidadeFrete t) { return EnumeradoToStr(t, CModFrete); }
TvuzModalidadeFrete StrTomodFrete(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CModFrete); }
std::string AutorizacaoToStr(TAutorizacao t) { return EnumeradoToStr(t, CAutorizacao); }
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CAutorizacao); }
std::string IndIntermedToStr(TindIntermed t) { return EnumeradoToStr(t, CIndIntermed); }
TindIntermed StrToIndIntermed(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndIntermed); }
std::string VersaoQrCodeToStr(TvuzVersaoQrCode t) { return EnumeradoToStr(t, CVersaoQrCode); }
// Has no reader beside it; the way back to the enumeration is by number, in DblToVersaoDF.
std::string VersaoDFToStr(TvuzVersaoDF t) { return EnumeradoToStr(t, CVersaoDF); }

// ============================================================ services and schemas
std::string LayOutToServico(TLayOut t) { return EnumeradoToStr(t, CServicos); }
// Not a true inverse of LayOutToServico: LayNFeCCe is written as "RecepcaoEvento", which reads
// back as LayNFeEventoAN.
TLayOut ServicoToLayOut(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CServicos); }

// Several layouts can share a schema, so a layout cannot be recovered from the result. The switch
// has no default, which lets a compiler warn when a new layout is left out.
TSchemaNFe LayOutToSchema(TLayOut t) {
  switch (t) {
    case LayNfeRecepcao: case LayNfeAutorizacao: return schNfe;
    case LayNfeRetRecepcao: return schconsReciNFe;
    case LayNfeCancelamento: return schcancNFe;
    case LayNfeInutilizacao: return schInutNFe;
    case LayNfeConsulta: return schconsSitNFe;
    case LayNfeStatusServico: return schconsStatServ;
    case LayNfeCadastro: return schconsCad;
    // The three event layouts share the schema of the envelope; the schema of the particular event
    // is named by SchemaEventoToStr.
    case LayNFeCCe: case LayNFeEvento: case LayNFeEventoAN: return schenvEvento;
    case LayNFeConsNFeDest: return schconsNFeDest;
    case LayNFeDownloadNFe: return schdownloadNFe;
    case LayNfeRetAutorizacao: return schretEnviNFe;
    case LayAdministrarCSCNFCe: return schadmCscNFCe;
    case LayDistDFeInt: return schdistDFeInt;
    case LayNFCeEPEC: return scheventoEPEC;
  }
  // All enumerators return above, so this is reached only by a value cast from outside the
  // enumeration.
  return schErro;
}

std::string SchemaNFeToStr(TSchemaNFe t) {
  // Keeps a value beyond the last name from reading past the end of the array.
  if (t >= std::size(CSchemaNFeNomes)) return "";
  // Drops "sch" and keeps the letter case of the rest: "schNfe" gives "Nfe". Every name in the
  // array must therefore start with those three letters.
  return std::string(CSchemaNFeNomes[t].substr(3));
}

// The same schema has two names: schcancNFe gives "e110111" here and "cancNFe" in SchemaNFeToStr.
std::string SchemaEventoToStr(TSchemaNFe t) { return EnumeradoToStr(t, CSchemaEvento); }

// ============================================================ versions and models
double VersaoQrCodeToDbl(TvuzVersaoQrCode t) { return static_cast<double>(t); }

// A switch and not a cast, because the values 0 to 3 are positions and not versions.
double VersaoDFToDbl(TvuzVersaoDF t) {
  switch (t) {
    case ve200: return 2.00;
    case ve300: return 3.00;
    case ve310: return 3.10;
    case ve400: return 4.00;
  }
  return 0;
}

// Works by ranges, not equality: 3.05 gives ve300, and 4 or more gives ve400. The limit 3.10 is
// the same literal that VersaoDFToDbl returns, so the four versions survive a round trip.
TvuzVersaoDF DblToVersaoDF(bool& ok, double d) {
  // No number is refused: anything below 3, zero included, becomes ve200, so ok does not tell
  // whether the version exists.
  ok = true;
  if (d < 3) return ve200;
  if (d < 3.10) return ve300;
  if (d < 4) return ve310;
  return ve400;
}

// Every value other than moNFCe gives "NFe".
std::string ModeloDFToPrefixo(TvuzModeloDF t) { return t == moNFCe ? "NFCe" : "NFe"; }

// ============================================================ events
TvuzTpEvento StrToTpEventoNFe(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpEventoNFe); }

// StrToTpEventoNFe can be called directly without this; the registration serves code that looks a
// decoder up by family.
void InicializarConversaoNFe() { RegisterStrToTpEventoDFe(StrToTpEventoNFe, "NFe"); }

// ============================================================ DANFE texts
std::string VeiculosRestricaoStr(int iRestricao) {
  // An unknown code stays visible in front of the fallback: 7 gives "7NÃO DEFINIDO".
  return TextoPorCodigo(iRestricao, CRestricao, std::to_string(iRestricao) + "NÃO DEFINIDO");
}

std::string VeiculosCorDENATRANStr(const std::string& sCorDENATRAN) {
  // A text that is no number becomes 0, which has no row, so it takes the fallback. That is built
  // from the received text and not from the 0, so "X" stays visible.
  return TextoPorCodigo(StrToIntDef(sCorDENATRAN, 0), CCorDENATRAN, sCorDENATRAN + "NÃO DEFINIDA");
}

std::string VeiculosCondicaoStr(TvuzCondicaoVeiculo condVeic) {
  switch (condVeic) {
    case cvAcabado: return "1-ACABADO";
    case cvInacabado: return "2-INACABADO";
    case cvSemiAcabado: return "3-SEMI-ACABADO";
  }
  return "";
}

std::string VeiculosVinStr(std::string_view sVin) {
  // The comparison is exact, so a small "r" counts as not defined. Unlike the numeric codes, the
  // received text is not repeated in the fallback.
  if (sVin == "R") return "R-REMARCADO";
  if (sVin == "N") return "N-NORMAL";
  return "NÃO DEFINIDA";
}

std::string VeiculosEspecieStr(int iEspecie) {
  return TextoPorCodigo(iEspecie, CEspecie, std::to_string(iEspecie) + "NÃO DEFINIDA");
}

std::string VeiculosTipoStr(int iTipoVeic) {
  // 26 is the last known type; 27 gives "27NÃO DEFINIDO".
  return TextoPorCodigo(iTipoVeic, CTipoVeiculo, std::to_string(iTipoVeic) + "NÃO DEFINIDO");
}

std::string VeiculosCombustivelStr(const std::string& sTpComb) {
  // Converted as in VeiculosCorDENATRANStr: "1" and "01" both find row 1, and the fallback shows
  // the text as received.
  return TextoPorCodigo(StrToIntDef(sTpComb, 0), CCombustivel, sTpComb + "NÃO DEFINIDO");
}

std::string VeiculosTipoOperStr(TvuzTipoOperacao TtpOP) {
  // The leading digits repeat the codes of CTpOP by hand, so a changed code has to be changed in
  // both places.
  switch (TtpOP) {
    case toVendaConcessionaria: return "1-VENDA CONCESSIONÁRIA";
    case toFaturamentoDireto: return "2-FAT. DIRETO CONS. FINAL";
    case toVendaDireta: return "3-VENDA DIRETA";
    case toOutros: return "0-OUTROS";
  }
  return "";
}

std::string ArmaTipoStr(TvuzTipoArma TtpArma) {
  switch (TtpArma) {
    case taUsoPermitido: return "0-USO PERMITIDO";
    case taUsoRestrito: return "1-USO RESTRITO";
  }
  return "";
}

std::string modFreteToDesStr(TvuzModalidadeFrete t, TvuzVersaoDF versao) {
  // Only ve400 takes the newer wording, and only codes 0 and 1 depend on it: mfContaEmitente
  // prints "0 - REMETENTE" for ve400 and "0 - EMITENTE" for ve310 and earlier.
  bool layout4 = versao == ve400;
  switch (t) {
    case mfContaEmitente: return layout4 ? "0 - REMETENTE" : "0 - EMITENTE";
    case mfContaDestinatario: return layout4 ? "1 - DESTINATARIO" : "1 - DEST/REM";
    case mfContaTerceiros: return "2 - TERCEIROS";
    case mfProprioRemetente: return "3 - PROP/REMT";
    case mfProprioDestinatario: return "4 - PROP/DEST";
    case mfSemFrete: return "9 - SEM FRETE";
  }
  return "";
}
