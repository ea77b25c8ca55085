/*
 * Pins the text codes of a set of fiscal document enums: what a value is written as, what a code
 * reads as, and what unlisted input gives. Regular codes are laid out as rows of code and value,
 * which Tabela joins with a writer and a reader and VerificarTabela receives. The other tests
 * spell out what such rows do not express, such as values that share a code, separate writing and
 * reading tables, printed names, stray ordinals and thrown errors. The table readers report
 * success through a bool reference and still return a value when they fail, so both have to be
 * asserted. Loops that cast an ordinal to an enum tie the expected arrays to the declaration order
 * of that enum. The event decoders live in a registry kept between calls, so registration has to
 * come before lookup.
 */
#include "fiscal/dfe/vuzConversao.h"

#include <gtest/gtest.h>

#include "fiscal/dfe/tests/ConversaoTeste.h"

namespace {

// Callers must name E explicitly. A braced row list and a plain function pointer cannot be used to
// deduce E through these parameters, but once E is fixed they convert to the vector and the
// std::function types.
template <class E>
TabelaEsperada<E> Tabela(std::string nome, std::vector<std::pair<std::string, E>> linhas,
                         std::function<std::string(E)> toStr, std::function<E(bool&, std::string_view)> strTo) {
  // The braces fill TabelaEsperada by position, so this order of name, rows, writer and reader has
  // to match what that type expects.
  return {std::move(nome), std::move(linhas), std::move(toStr), std::move(strTo)};
}

// Rows "NN" for values declared in the order of their two-digit codes.
template <class E>
std::vector<std::pair<std::string, E>> LinhasDeDoisDigitos(std::initializer_list<const char*> codigos) {
  // A row's value comes from its position alone: in the list "00", "49", "50", "99", "01" the
  // fifth code gets ordinal 4. A code inserted or moved in the list therefore shifts the value of
  // the rows after it, and the list has to change together with the enum declaration.
  std::vector<std::pair<std::string, E>> linhas;
  int ordinal = 0;
  for (const char* c : codigos) linhas.emplace_back(c, static_cast<E>(ordinal++));
  return linhas;
}

}  // namespace

// The rows here are written out as pairs rather than numbered by position, since codes may start
// at 0 or 1, skip digits or be empty.
TEST(vuzConversao, TabelasDeIdentificacao) {
  VerificarTabela(Tabela<TvuzTipoAmbiente>("tpAmb", {{"1", taProducao}, {"2", taHomologacao}}, TpAmbToStr, StrToTpAmb));
  VerificarTabela(Tabela<TvuzTipoEmissao>("tpEmis",
                                          {{"1", teNormal}, {"2", teContingencia}, {"3", teSCAN}, {"4", teDPEC},
                                           {"5", teFSDA}, {"6", teSVCAN}, {"7", teSVCRS}, {"8", teSVCSP},
                                           {"9", teOffLine}},
                                          TpEmisToStr, StrToTpEmis));
  VerificarTabela(Tabela<TvuzTipoImpressao>("tpImp",
                                            {{"0", tiSemGeracao}, {"1", tiRetrato}, {"2", tiPaisagem},
                                             {"3", tiSimplificado}, {"4", tiNFCe}, {"5", tiMsgEletronica}},
                                            TpImpToStr, StrToTpImp));
  VerificarTabela(Tabela<TvuzProcessoEmissao>("procEmi",
                                              {{"0", peAplicativoContribuinte}, {"1", peAvulsaFisco},
                                               {"2", peAvulsaContribuinte}, {"3", peContribuinteAplicativoFisco}},
                                              procEmiToStr, StrToprocEmi));
  VerificarTabela(Tabela<TvuzTipoNFe>("tpNF", {{"0", tnEntrada}, {"1", tnSaida}}, tpNFToStr, StrToTpNF));
  // The empty code is a real row for this field, placed last so that the first row stays ipVista.
  // By the first-row rule an unlisted code then reads as ipVista and not as ipNenhum.
  VerificarTabela(Tabela<TvuzIndicadorPagamento>(
      "indPag", {{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}}, IndpagToStr, StrToIndpag));
  VerificarTabela(Tabela<TvuzDestinoOperacao>("idDest", {{"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}},
                                              DestinoOperacaoToStr, StrToDestinoOperacao));
  VerificarTabela(Tabela<TvuzConsumidorFinal>("indFinal", {{"0", cfNao}, {"1", cfConsumidorFinal}},
                                              ConsumidorFinalToStr, StrToConsumidorFinal));
  // The codes jump from 5 to 9, so pcOutros cannot be derived by counting rows. CasosDaRegra uses
  // the gap: "6" is rejected there.
  VerificarTabela(Tabela<TvuzPresencaComprador>("indPres",
                                                {{"0", pcNao}, {"1", pcPresencial}, {"2", pcInternet},
                                                 {"3", pcTeleatendimento}, {"4", pcEntregaDomicilio},
                                                 {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros}},
                                                PresencaCompradorToStr, StrToPresencaComprador));
  VerificarTabela(Tabela<TvuzindIEDest>("indIEDest", {{"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}},
                                        indIEDestToStr, StrToindIEDest));
  VerificarTabela(Tabela<TvuzIndicadorTotal>("indTot", {{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}}, indTotToStr,
                                             StrToindTot));
  // Here the empty code comes first, which makes ECFModRefVazio the fallback for unlisted input,
  // unlike indPag where the empty row is last.
  VerificarTabela(Tabela<TvuzECFModRef>("ECFModRef",
                                        {{"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C},
                                         {"2D", ECFModRef2D}},
                                        ECFModRefToStr, StrToECFModRef));
}

// Single cases that show how the readers treat odd input: exact spacing, ignored letter case, the
// empty string, and codes that are not in the table.
TEST(vuzConversao, CasosDaRegra) {
  bool ok = false;
  EXPECT_EQ(StrToTpAmb(ok, "2"), taHomologacao);
  EXPECT_TRUE(ok);
  // Input is not trimmed: " 1" with a leading space is not the code "1". The result is still
  // taProducao because that is the first row, so the value alone looks like a successful read and
  // only the flag shows the failure.
  EXPECT_EQ(StrToTpAmb(ok, " 1"), taProducao);
  EXPECT_FALSE(ok);
  // The empty code is a row of indPag but not of tpNF.
  EXPECT_EQ(StrToIndpag(ok, ""), ipNenhum);
  EXPECT_TRUE(ok);
  EXPECT_EQ(IndpagToStr(ipNenhum), "");
  // tnEntrada is also what the valid code "0" gives, so a caller that ignores ok cannot tell an
  // empty field from a real entry.
  EXPECT_EQ(StrToTpNF(ok, ""), tnEntrada);
  EXPECT_FALSE(ok);
  // The first row, not ordinal 0, is what an unlisted code reads as.
  EXPECT_EQ(StrToindTot(ok, "x"), itNaoSomaTotalNFe);
  // This makes the previous check meaningful. The first row of indTot holds ordinal 1, so a reader
  // that fell back to a zero-valued enum would return something else and fail.
  EXPECT_EQ(static_cast<int>(itNaoSomaTotalNFe), 1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(indTotToStr(itSomaTotalNFe), "1");
  // Lower case "2b" matches the listed "2B" and sets ok, so letter case is not significant when
  // reading this code.
  EXPECT_EQ(StrToECFModRef(ok, "2b"), ECFModRef2B);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToPresencaComprador(ok, "6"), pcNao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TpEmisToStr(teOffLine), "9");
}

// Checks the 27 state codes in both directions, so one row catches an error in either function.
// The unknown results differ by type: -1 for a number and an empty string for a letter code.
TEST(vuzConversao, CodigosDosEstados) {
  const std::vector<std::pair<std::string, int>> estados = {
      {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53}, {"ES", 32}, {"GO", 52},
      {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
      {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};
  for (const auto& [uf, codigo] : estados) {
    EXPECT_EQ(UFtoCUF(uf), codigo) << uf;
    EXPECT_EQ(CUFtoUF(codigo), uf) << codigo;
  }
  // Unlike the enum readers, this lookup is case sensitive: "SP" gives 35 but "sp" gives -1. There
  // is no ok flag, so callers have to test for -1.
  EXPECT_EQ(UFtoCUF("sp"), -1);
  EXPECT_EQ(UFtoCUF("EX"), -1);
  EXPECT_EQ(UFtoCUF(""), -1);
  // Numbers outside the list give an empty string. 90, 91 and 0 are pinned so that none of them
  // turns into a state.
  EXPECT_EQ(CUFtoUF(90), "");
  EXPECT_EQ(CUFtoUF(91), "");
  EXPECT_EQ(CUFtoUF(0), "");
}

// Tables for the tax fields. Row order matters as well as content, because the first row decides
// what an unlisted code reads as.
TEST(vuzConversao, TabelasDeTributos) {
  VerificarTabela(Tabela<TvuzOrigemMercadoria>(
      "orig",
      {{"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta}, {"2", oeEstrangeiraAdquiridaBrasil},
       {"3", oeNacionalConteudoImportacaoSuperior40}, {"4", oeNacionalProcessosBasicos},
       {"5", oeNacionalConteudoImportacaoInferiorIgual40}, {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
       {"7", oeEstrangeiraAdquiridaBrasilSemSimilar}, {"8", oeNacionalConteudoImportacaoSuperior70},
       {"9", oeReservadoParaUsoFuturo}, {"", oeVazio}},
      OrigToStr, StrToOrig));
  // csosnVazio leads this table, so unlisted input falls back to the empty situation. In orig and
  // modBC above and below, the empty row is last and the fallback is the value of code "0".
  VerificarTabela(Tabela<TvuzCSOSNIcms>("CSOSN",
                                        {{"", csosnVazio}, {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
                                         {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
                                         {"400", csosn400}, {"500", csosn500}, {"900", csosn900}},
                                        CSOSNIcmsToStr, StrToCSOSNIcms));
  VerificarTabela(Tabela<TvuzDeterminacaoBaseIcms>("modBC",
                                                   {{"0", dbiMargemValorAgregado}, {"1", dbiPauta},
                                                    {"2", dbiPrecoTabelado}, {"3", dbiValorOperacao}, {"", dbiNenhum}},
                                                   modBCToStr, StrTomodBC));
  VerificarTabela(Tabela<TvuzDeterminacaoBaseIcmsST>(
      "modBCST",
      {{"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva}, {"3", dbisListaNeutra},
       {"4", dbisMargemValorAgregado}, {"5", dbisPauta}, {"6", dbisValordaOperacao}},
      modBCSTToStr, StrTomodBCST));
  // The codes run from 1 to 12 and then jump to 16 and 90, so neither the ordinal nor the row
  // number can stand in for the code.
  VerificarTabela(Tabela<TvuzMotivoDesoneracaoICMS>(
      "motDesICMS",
      {{"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario}, {"4", mdiFrotistaLocadora},
       {"5", mdiDiplomaticoConsular}, {"6", mdiAmazoniaLivreComercio}, {"7", mdiSuframa},
       {"8", mdiVendaOrgaosPublicos}, {"9", mdiOutros}, {"10", mdiDeficienteCondutor},
       {"11", mdiDeficienteNaoCondutor}, {"12", mdiOrgaoFomento}, {"16", mdiOlimpiadaRio2016},
       {"90", mdiSolicitadoFisco}},
      motDesICMSToStr, StrTomotDesICMS));
  // This list follows the enum and not numeric order: "00", "49", "50" and "99" come before "01".
  // Sorting it would pair codes with the wrong values, for example "01" with ordinal 1 instead of
  // 4.
  VerificarTabela(Tabela<TvuzCstIpi>("CST IPI",
                                     LinhasDeDoisDigitos<TvuzCstIpi>({"00", "49", "50", "99", "01", "02", "03", "04",
                                                                      "05", "51", "52", "53", "54", "55"}),
                                     CSTIPIToStr, StrToCSTIPI));
  // auto deduces a std::initializer_list<const char*>, whose array lives as long as this variable,
  // so both calls below can use it. Sharing one list also states that the PIS and COFINS enums
  // declare the same 33 codes in the same order: "09" is ordinal 8, "49" is 9 and "99" is 32.
  auto codigosPisCofins = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                           "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                           "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
  VerificarTabela(Tabela<TvuzCstPis>("CST PIS", LinhasDeDoisDigitos<TvuzCstPis>(codigosPisCofins), CSTPISToStr,
                                     StrToCSTPIS));
  VerificarTabela(Tabela<TvuzCstCofins>("CST COFINS", LinhasDeDoisDigitos<TvuzCstCofins>(codigosPisCofins),
                                        CSTCOFINSToStr, StrToCSTCOFINS));
  // crtRegimeNormal stands on two rows, so "" and "3" both read as it but only one of them can be
  // written. ValoresEmDuasLinhas pins which one.
  VerificarTabela(Tabela<TvuzCRT>("CRT",
                                  {{"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
                                   {"3", crtRegimeNormal}},
                                  CRTToStr, StrToCRT));
  // The codes are letters, and each letter is the start of the value's last word, as in "R" for
  // ISSQNcSitTribRETIDA. The empty row is first and so is the fallback.
  VerificarTabela(Tabela<TvuzISSQNcSitTrib>("cSitTrib",
                                            {{"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL},
                                             {"R", ISSQNcSitTribRETIDA}, {"S", ISSQNcSitTribSUBSTITUTA},
                                             {"I", ISSQNcSitTribISENTA}},
                                            ISSQNcSitTribToStr, StrToISSQNcSitTrib));
  VerificarTabela(Tabela<TvuzindISS>("indISS",
                                     {{"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao}, {"4", iiExportacao},
                                      {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial},
                                      {"7", iiExigSuspProcessoAdm}},
                                     indISSToStr, StrToindISS));
  VerificarTabela(Tabela<TvuzindIncentivo>("indIncentivo", {{"1", iiSim}, {"2", iiNao}}, indIncentivoToStr,
                                           StrToindIncentivo));
  VerificarTabela(Tabela<TvuzRegTribISSQN>("cRegTrib ISSQN",
                                           {{"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal},
                                            {"2", RTISSEstimativa}, {"3", RTISSSociedadeProfissionais},
                                            {"4", RTISSCooperativa}, {"5", RTISSMEI}, {"6", RTISSMEEPP}},
                                           RegTribISSQNToStr, StrToRegTribISSQN));
  // Again one value on two rows, this time "0" and "3", with no row for "2". Reading "0" and
  // writing the result gives "3", so this field does not keep its text over a round trip.
  VerificarTabela(Tabela<TvuzRegTrib>("cRegTrib", {{"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal}},
                                      RegTribToStr, StrToRegTrib));
  VerificarTabela(Tabela<TvuzindRatISSQN>("indRatISSQN", {{"S", irSim}, {"N", irNao}}, indRatISSQNToStr,
                                          StrToindRatISSQN));
  VerificarTabela(Tabela<TvuzindRegra>("indRegra", {{"A", irArredondamento}, {"T", irTruncamento}}, indRegraToStr,
                                       StrToindRegra));
  // Three states and not two: an absent field is ispNenhum, which is kept apart from an explicit
  // "0". The COFINS table below has the same shape.
  VerificarTabela(Tabela<TIndSomaPISST>("indSomaPISST",
                                        {{"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}},
                                        indSomaPISSTToStr, StrToindSomaPISST));
  VerificarTabela(Tabela<TIndSomaCOFINSST>("indSomaCOFINSST",
                                           {{"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}},
                                           indSomaCOFINSSTToStr, StrToindSomaCOFINSST));
}

// When a value has more than one code, the writer picks the last row and the reader accepts them
// all. Without this rule, reordering rows would silently change the text that is written.
TEST(vuzConversao, ValoresEmDuasLinhas) {
  bool ok = false;
  // The rows for this value are "" and "3". Choosing the first match would write an empty field.
  EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");
  EXPECT_EQ(StrToCRT(ok, ""), crtRegimeNormal);
  EXPECT_TRUE(ok);
  // The fallback equals a legitimate value here: "4", "" and "3" all return crtRegimeNormal, and
  // ok alone separates the unlisted "4" from the other two.
  EXPECT_EQ(StrToCRT(ok, "4"), crtRegimeNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(RegTribToStr(RTRegimeNormal), "3");
  EXPECT_EQ(StrToRegTrib(ok, "0"), RTRegimeNormal);
  EXPECT_TRUE(ok);
  // "2" is not a row, so the result comes from the first row, "0", which happens to hold the same
  // value as "3".
  EXPECT_EQ(StrToRegTrib(ok, "2"), RTRegimeNormal);
  EXPECT_FALSE(ok);
  // RTISSNenhum is written as "0" and not as an empty string, although other enums here write
  // their empty value as "".
  EXPECT_EQ(RegTribISSQNToStr(RTISSNenhum), "0");
  EXPECT_EQ(StrToRegTribISSQN(ok, "9"), RTISSNenhum);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CSTIPIToStr(ipi01), "01");
  // Confirms the position rule behind the CST IPI table: "01" is the fifth code in the list, hence
  // ordinal 4.
  EXPECT_EQ(static_cast<int>(ipi01), 4);
  EXPECT_EQ(StrToISSQNcSitTrib(ok, "r"), ISSQNcSitTribRETIDA);
}

// The ICMS situation writes and reads through two tables.
TEST(vuzConversao, CSTIcmsEscritaELeitura) {
  // Writing loses information. cst90, cstICMSOutraUF and cstPart90 are all written "90", cst41 and
  // cstRep41 both "41", cst60 and cstRep60 both "60", so the text alone cannot lead back to the
  // value.
  const std::vector<std::pair<TvuzCSTIcms, std::string>> escrita = {
      {cstVazio, ""},          {cst00, "00"},     {cst10, "10"},     {cst20, "20"},     {cst30, "30"},
      {cst40, "40"},           {cst41, "41"},     {cst45, "45"},     {cst50, "50"},     {cst51, "51"},
      {cst60, "60"},           {cst70, "70"},     {cst80, "80"},     {cst81, "81"},     {cst90, "90"},
      {cstICMSOutraUF, "90"},  {cstICMSSN, "SN"}, {cstPart10, "10"}, {cstPart90, "90"}, {cstRep41, "41"},
      {cstRep60, "60"}};
  for (const auto& [valor, codigo] : escrita) EXPECT_EQ(CSTICMSToStr(valor), codigo) << static_cast<int>(valor);

  // In the reading table each value has a code of its own: cstICMSOutraUF is "91", and the
  // partition and repeated groups carry the suffix part or rep. The mixed case in "10PART" and
  // "41rep" is deliberate input that shows letter case is ignored, just as "sn" reads what is
  // written as "SN".
  const std::vector<std::pair<std::string, TvuzCSTIcms>> leitura = {
      {"", cstVazio},        {"00", cst00},         {"10", cst10},         {"20", cst20},
      {"30", cst30},         {"40", cst40},         {"41", cst41},         {"45", cst45},
      {"50", cst50},         {"51", cst51},         {"60", cst60},         {"70", cst70},
      {"80", cst80},         {"81", cst81},         {"90", cst90},         {"91", cstICMSOutraUF},
      {"sn", cstICMSSN},     {"10PART", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
      {"60rep", cstRep60}};
  for (const auto& [codigo, valor] : leitura) {
    // ok is declared inside the loop and starts false, so a success left over from an earlier row
    // cannot hide a reader that fails to set it.
    bool ok = false;
    EXPECT_EQ(StrToCSTICMS(ok, codigo), valor) << codigo;
    EXPECT_TRUE(ok) << codigo;
  }
  // Starts true so that the check for false below proves the reader cleared it.
  bool ok = true;
  EXPECT_EQ(StrToCSTICMS(ok, "99"), cstVazio);
  EXPECT_FALSE(ok);
  // A partition group written as "10" reads back as the plain situation;
  // its reading code reads back as itself, for every situation.
  EXPECT_EQ(StrToCSTICMS(ok, CSTICMSToStr(cstPart10)), cst10);
  // The reading code comes out in lower case, while "10PART" is accepted above, so compare such
  // codes through the reader and not as raw text.
  EXPECT_EQ(CSTICMSToStrLeitura(cstPart10), "10part");
  // Round trip over the 21 values of the reading table: CSTICMSToStrLeitura followed by
  // StrToCSTICMS has to be the identity. This is the pair to use when a value must survive being
  // stored as text, since CSTICMSToStr gives cst10 back for cstPart10.
  for (const auto& [codigo, valor] : leitura) EXPECT_EQ(StrToCSTICMS(ok, CSTICMSToStrLeitura(valor)), valor) << codigo;
}

// Maps tax situations to the position suffix of their group. Several situations can share one
// group, and an empty suffix means that the value has no position of its own.
TEST(vuzConversao, PosicoesDosGruposDeICMS) {
  // cst40, cst41 and cst50 share "06", yet cst45 gives an empty suffix, so it must not be folded
  // in with them. The partition values share "10a" and the repeated ones "10b", separate from the
  // plain situations that have the same written code.
  const std::vector<std::pair<TvuzCSTIcms, std::string>> posicoes = {
      {cst00, "02"},      {cst10, "03"},      {cst20, "04"},     {cst30, "05"},     {cst40, "06"},
      {cst41, "06"},      {cst45, ""},        {cst50, "06"},     {cst51, "07"},     {cst60, "08"},
      {cst70, "09"},      {cst80, "10"},      {cst81, "11"},     {cst90, "12"},     {cstPart10, "10a"},
      {cstPart90, "10a"}, {cstRep41, "10b"},  {cstVazio, ""},    {cstICMSOutraUF, ""}, {cstICMSSN, ""},
      {cstRep60, "10b"}};
  for (const auto& [valor, sufixo] : posicoes) EXPECT_EQ(CSTICMSToStrTagPos(valor), sufixo) << static_cast<int>(valor);

  // Keeps the group and the identifier of one situation together, because the two functions have
  // to agree on how situations are grouped.
  struct Caso {
    TvuzCSOSNIcms csosn;
    const char* grupo;
    const char* id;
  };
  // 102, 103, 300 and 400 all fall in group "102" with "10d", and 202 and 203 in group "202" with
  // "10f". The group is therefore not simply the situation's own code: csosn300 gives "102".
  const Caso casos[] = {{csosnVazio, "", ""},     {csosn101, "101", "10c"}, {csosn102, "102", "10d"},
                        {csosn103, "102", "10d"}, {csosn201, "201", "10e"}, {csosn202, "202", "10f"},
                        {csosn203, "202", "10f"}, {csosn300, "102", "10d"}, {csosn400, "102", "10d"},
                        {csosn500, "500", "10g"}, {csosn900, "900", "10h"}};
  for (const auto& c : casos) {
    EXPECT_EQ(CSOSNToStrTagPos(c.csosn), c.grupo) << static_cast<int>(c.csosn);
    EXPECT_EQ(CSOSNToStrID(c.csosn), c.id) << static_cast<int>(c.csosn);
  }
}

// Covers the payment codes. tPag and cMP look alike but belong to separate enums with different
// rows, so a code valid in one may be unlisted in the other.
TEST(vuzConversao, TabelasDePagamento) {
  VerificarTabela(Tabela<TvuzFormaPagamento>(
      "tPag",
      {{"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
       {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao}, {"12", fpValePresente},
       {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario},
       {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo}, {"18", fpTransfBancario},
       {"19", fpProgramaFidelidade}, {"90", fpSemPagamento}, {"98", fpRegimeEspecial}, {"99", fpOutro}},
      FormaPagamentoToStr, StrToFormaPagamento));
  // The first 27 rows are generated, because there the code is the ordinal plus one, padded to two
  // digits: ordinal 8 gives "09" and ordinal 9 gives "10".
  std::vector<std::pair<std::string, TvuzBandeiraCartao>> bandeiras;
  for (int ordinal = 0; ordinal < 27; ++ordinal)
    bandeiras.emplace_back((ordinal < 9 ? "0" : "") + std::to_string(ordinal + 1),
                           static_cast<TvuzBandeiraCartao>(ordinal));
  // The pattern stops here: bcOutros is "99" and not "28", and bcNaoInformada has the empty code.
  // Both are added by hand after the run, which keeps bcVisa as the first row.
  bandeiras.emplace_back("99", bcOutros);
  bandeiras.emplace_back("", bcNaoInformada);
  VerificarTabela(Tabela<TvuzBandeiraCartao>("tBand", bandeiras, BandeiraCartaoToStr, StrToBandeiraCartao));
  VerificarTabela(Tabela<TvuzCodigoMP>(
      "cMP",
      {{"01", mpDinheiro}, {"02", mpCheque}, {"03", mpCartaodeCredito}, {"04", mpCartaodeDebito},
       {"05", mpCreditoLoja}, {"10", mpValeAlimentacao}, {"11", mpValeRefeicao}, {"12", mpValePresente},
       {"13", mpValeCombustivel}, {"15", mpBoletoBancario}, {"16", mpDepositoBancario},
       {"17", mpPagamentoInstantaneo}, {"18", mpTransfBancario}, {"19", mpProgramaFidelidade},
       {"90", mpSemPagamento}, {"99", mpOutros}},
      CodigoMPToStr, StrToCodigoMP));
  VerificarTabela(Tabela<TtpIntegra>("tpIntegra", {{"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}},
                                     tpIntegraToStr, StrTotpIntegra));
  bool ok = true;
  // "14" exists in tPag as fpDuplicataMercantil but has no row in cMP. It falls back to
  // mpDinheiro, a plausible payment, so callers need the flag.
  EXPECT_EQ(StrToCodigoMP(ok, "14"), mpDinheiro);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToBandeiraCartao(ok, "28"), bcVisa);
  EXPECT_FALSE(ok);
  // bcNaoInformada sits far from the other ordinals, so code that indexes an array by card brand
  // has to handle it before the lookup.
  EXPECT_EQ(static_cast<int>(bcNaoInformada), 255);
}

// Checks the names shown to people, which are separate from the codes. The accented text is
// compared exactly, so this source and the tables it checks have to use the same character
// encoding.
TEST(vuzConversao, NomesImpressosDoPagamento) {
  const std::vector<std::pair<TvuzFormaPagamento, std::string>> formas = {
      {fpDinheiro, "Dinheiro"}, {fpCheque, "Cheque"}, {fpCartaoCredito, "Cartão de Crédito"},
      {fpCartaoDebito, "Cartão de Débito"}, {fpCreditoLoja, "Crédito Loja"}, {fpValeAlimentacao, "Vale Alimentação"},
      {fpValeRefeicao, "Vale Refeição"}, {fpValePresente, "Vale Presente"}, {fpValeCombustivel, "Vale Combustível"},
      {fpDuplicataMercantil, "Duplicata Mercantil"}, {fpBoletoBancario, "Boleto Bancário"},
      {fpDepositoBancario, "Deposito Bancário"}, {fpPagamentoInstantaneo, "Pagamento Instantâneo (PIX)"},
      {fpTransfBancario, "Transferência Bancária"}, {fpProgramaFidelidade, "Programa Fidelidade"},
      {fpSemPagamento, "Sem Pagamento"}, {fpRegimeEspecial, "Regime Especial NFF"}, {fpOutro, "Outro"}};
  for (const auto& [forma, nome] : formas) EXPECT_EQ(FormaPagamentoToDescricao(forma, ""), nome);
  // The second argument replaces the name for fpOutro, and the loop above shows that an empty one
  // leaves "Outro". Any other form keeps its own name, as fpDinheiro does on the next line.
  EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Permuta"), "Permuta");
  EXPECT_EQ(FormaPagamentoToDescricao(fpDinheiro, "Permuta"), "Dinheiro");

  const char* bandeiras[] = {"Visa",      "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo",
                             "Hipercard", "Aura",       "Cabal",           "Alelo",    "BanesCard",   "CalCard",
                             "Credz",     "Discover",   "GoodCard",        "GreenCard", "Hiper",      "JcB",
                             "Mais",      "MaxVan",     "Policard",        "RedeCompras", "Sodexo",   "ValeCard",
                             "Verocheque", "VR",        "Ticket",          "Outros"};
  // The bound is 28, one more than in the generated code rows, because bcOutros is ordinal 27 and
  // has a name too.
  for (int ordinal = 0; ordinal < 28; ++ordinal)
    EXPECT_EQ(BandeiraCartaoToDescStr(static_cast<TvuzBandeiraCartao>(ordinal)), bandeiras[ordinal]);
  EXPECT_EQ(BandeiraCartaoToDescStr(bcNaoInformada), "");
  // 28 is the first ordinal after bcOutros and lies below bcNaoInformada. It has to give an empty
  // name and not read past the list.
  EXPECT_EQ(BandeiraCartaoToDescStr(static_cast<TvuzBandeiraCartao>(28)), "");

  // These texts are not the same as the tPag names: "Outros" against "Outro", and "Pagamento
  // Instantâneo" without "(PIX)". The two lists cannot be merged without changing printed output.
  const char* meios[] = {"Dinheiro",         "Cheque",          "Cartão de Crédito",      "Cartão de Débito",
                         "Crédito Loja",     "Vale Alimentação", "Vale Refeição",         "Vale Presente",
                         "Vale Combustível", "Boleto Bancário", "Depósito Bancário",      "Pagamento Instantâneo",
                         "Transferência Bancária", "Programa de Fidelidade", "Sem Pagamento", "Outros"};
  for (int ordinal = 0; ordinal < 16; ++ordinal)
    EXPECT_EQ(CodigoMPToDescricao(static_cast<TvuzCodigoMP>(ordinal)), meios[ordinal]);
}

TEST(vuzConversao, CodigosDeEventos) {
  // Index is the ordinal of TvuzTpEvento. Codes repeat: "110112" is at 7 and 53, "110115" at 35
  // and 57, "110116" at 54 and 61. A code alone therefore does not identify an event, and
  // StrToTpEventoDFe also takes a family name.
  const char* codigos[69] = {
      "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113", "110114",
      "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601", "610611", "990900",
      "111500", "111501", "111502", "111503", "411500", "411501", "411502", "411503", "610500", "990910",
      "000000", "610610", "610110", "110170", "310610", "110115", "310611", "610614", "610510", "610514",
      "610554", "610615", "790700", "240130", "240131", "240140", "240150", "240160", "240170", "440130",
      "440140", "440150", "440160", "110112", "110116", "110180", "110181", "110115", "240140", "240150",
      "240170", "110116", "110117", "310112", "110130", "110131", "110150", "610130", "610131"};
  // Has to stay parallel to codigos, entry by entry. Ordinals 55 to 61 have a code but an empty
  // description, so an empty text does not mean that the ordinal is invalid. A few entries keep
  // the te prefix of the enum name, and the comparison is exact.
  const char* descricoes[69] = {
      "NaoMapeado", "CCe", "Cancelamento", "ManifDestConfirmacao", "ManifDestCiencia",
      "ManifDestDesconhecimento", "ManifDestOperNaoRealizada", "Encerramento", "EPEC", "InclusaoCondutor",
      "MultiModal", "RegistroPassagem", "RegistroPassagemBRId", "EPECNFe", "RegistroCTe",
      "RegistroPassagemNFeCancelado", "RegistroPassagemNFeRFID", "CTeCancelado", "MDFeCancelado",
      "VistoriaSuframa", "PedProrrog1", "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2", "EventoFiscoPP1",
      "EventoFiscoPP2", "EventoFiscoCPP1", "EventoFiscoCPP2", "RegistroPassagemNFe", "ConfInternalizacao",
      "CTeAutorizado", "MDFeAutorizado", "PrestDesacordo", "GTV", "MDFeAutorizado2", "NaoEmbarque",
      "MDFeCancelado2", "MDFeAutorizadoComCTe", "RegPasNfeProMDFe", "RegPasNfeProMDFeCte",
      "RegPasAutMDFeComCte", "CancelamentoMDFeAutComCTe", "AverbacaoExportacao", "AutCteComplementar",
      "CancCteComplementar", "CTeSubstituicao", "CTeAnulacao", "LiberacaoEPEC", "LiberacaoPrazoCanc",
      "AutorizadoRedespacho", "AutorizadoRedespIntermed", "AutorizadoSubcontratacao",
      "AutorizadoServMultimodal", "CancelamentoPorSubstituicao", "AlteracaoPoltrona", "", "", "", "", "", "",
      "", "ExcessoBagagem", "EncerramentoFisco", "teComprEntregaNFe", "CancComprEntregaNFe",
      "AtorInteressadoNFe", "teComprEntregaCTe", "CancComprEntregaCTe"};
  for (int ordinal = 0; ordinal < 69; ++ordinal) {
    auto evento = static_cast<TvuzTpEvento>(ordinal);
    EXPECT_EQ(TpEventoToStr(evento), codigos[ordinal]) << ordinal;
    EXPECT_EQ(TpEventoToDescStr(evento), descricoes[ordinal]) << ordinal;
  }
  // Two different events write the same code, so comparing events by their text would treat a
  // cancellation by substitution as a closing.
  EXPECT_EQ(TpEventoToStr(teCancSubst), TpEventoToStr(teEncerramento));
  EXPECT_EQ(TpEventoToStr(teCTeAutorizado), "000000");
  // A stray ordinal reads no code from past the list.
  EXPECT_EQ(TpEventoToStr(static_cast<TvuzTpEvento>(69)), "");
  EXPECT_EQ(TpEventoToStr(static_cast<TvuzTpEvento>(255)), "");
}

namespace {
// Accepts a single code and sets ok on both paths, so the test can tell a rejected code from a
// family that has no decoder at all.
TvuzTpEvento DecodificadorDeTeste(bool& ok, std::string_view s) {
  ok = s == "123456";
  return ok ? teGTV : teNaoMapeado;
}
// Accepts any input and returns a value the first decoder cannot produce. If the second
// registration replaced the first, the lookups below would give teCCe and expose it.
TvuzTpEvento OutroDecodificador(bool& ok, std::string_view) {
  ok = true;
  return teCCe;
}
}  // namespace

// Family names ignore letter case: "gTvTeste", "GTVTESTE", "gtvteste" and "GTVTeste" all reach the
// same decoder. The test never removes its entry, so it uses a family name of its own.
TEST(vuzConversao, RegistroDeDecodificadoresDeEventos) {
  RegisterStrToTpEventoDFe(DecodificadorDeTeste, "gTvTeste");
  RegisterStrToTpEventoDFe(OutroDecodificador, "GTVTESTE");  // the first registration stays
  bool ok = false;
  EXPECT_EQ(StrToTpEventoDFe(ok, "123456", "gtvteste"), teGTV);
  EXPECT_TRUE(ok);
  // The decoder runs and rejects the code, so ok is cleared. This differs from the unknown family
  // below, which returns the same teNaoMapeado without touching ok.
  EXPECT_EQ(StrToTpEventoDFe(ok, "654321", "GTVTeste"), teNaoMapeado);
  EXPECT_FALSE(ok);
  // A family without a decoder leaves ok as the caller set it.
  ok = true;
  EXPECT_EQ(StrToTpEventoDFe(ok, "123456", "SemFamilia"), teNaoMapeado);
  EXPECT_TRUE(ok);
  // Repeats the lookup with the opposite starting value. Checked with true alone, a function that
  // sets ok to true would pass. Callers have to initialise ok themselves before asking for a
  // family that may be missing.
  ok = false;
  StrToTpEventoDFe(ok, "123456", "SemFamilia");
  EXPECT_FALSE(ok);
}

// A schema name may arrive as a file name with a version suffix, with the sch prefix already on
// it, or in another letter case, and all three forms have to give the same value.
TEST(vuzConversao, SchemasDaDistribuicao) {
  const char* nomes[] = {"resNFe",   "resEvento",     "procNFe",   "procEventoNFe", "resCTe",
                         "procCTe",  "procCTeOS",     "procEventoCTe", "resMDFe", "procMDFe",
                         "procEventoMDFe", "resBPe",  "procBPe",   "procEventoBPe", "procGTVe"};
  // Each name is tried in all three forms: ordinal 0 as "resNFe_v1.01.xsd", "schresNFe" and
  // "RESNFE". The order of nomes has to follow the declaration order of TSchemaDFe.
  for (int ordinal = 0; ordinal < 15; ++ordinal) {
    auto esperado = static_cast<TSchemaDFe>(ordinal);
    EXPECT_EQ(StrToSchemaDFe(std::string(nomes[ordinal]) + "_v1.01.xsd"), esperado) << nomes[ordinal];
    EXPECT_EQ(StrToSchemaDFe("sch" + std::string(nomes[ordinal])), esperado) << nomes[ordinal];
    EXPECT_EQ(StrToSchemaDFe(UpperCase(nomes[ordinal])), esperado) << nomes[ordinal];
  }
  // Another version number gives the same schema, so the result does not depend on the version
  // part.
  EXPECT_EQ(StrToSchemaDFe("procGTVe_v3.00.xsd"), schprocGTVe);
  try {
    // The prefix is recognised in lower case only. "SCHresNFe" gets a second prefix, and the
    // message shows the name that was looked up, "schSCHresNFe".
    StrToSchemaDFe("SCHresNFe");
    // Reached only if nothing was thrown. FAIL also returns from the test, so the empty name check
    // below would not run in that case.
    FAIL() << "no error for SCHresNFe";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "\"schSCHresNFe\" não é um valor TSchemaDFe válido.");
  }
  EXPECT_THROW(StrToSchemaDFe(""), Exception);
}

TEST(vuzConversao, OutrosCodigos) {
  // There is no writer for this enum in the test. The null pointer becomes an empty std::function,
  // so the table carries the reading direction alone, as it does for modal below.
  VerificarTabela(Tabela<TSituacaoDFe>("cSitNFe",
                                       {{"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}},
                                       nullptr, StrToSituacaoDFe));
  VerificarTabela(Tabela<TpcteModal>("modal",
                                     {{"01", mdRodoviario}, {"02", mdAereo}, {"03", mdAquaviario},
                                      {"04", mdFerroviario}, {"05", mdDutoviario}, {"06", mdMultimodal}},
                                     nullptr, StrToTpModal));
  // Codes 4, 7 and 8 are not listed, so taFisco is "5" and taOutros is "9" although they are the
  // fourth and sixth rows.
  VerificarTabela(Tabela<TvuzTipoAutor>("tpAutor",
                                        {{"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa},
                                         {"5", taFisco}, {"6", taRFB}, {"9", taOutros}},
                                        TipoAutorToStr, StrToTipoAutor));
  VerificarTabela(Tabela<TvuzIndOperacao>("indOp", {{"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}},
                                          IndOperacaoToStr, StrToIndOperacao));
  VerificarTabela(Tabela<TvuzIndicadorProcesso>("indProc",
                                                {{"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual},
                                                 {"3", ipSecexRFB}, {"9", ipOutros}},
                                                indProcToStr, StrToindProc));
  VerificarTabela(Tabela<TvuzTipoViaTransp>(
      "tpViaTransp",
      {{"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea}, {"5", tvPostal},
       {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto}, {"9", tvMeiosProprios},
       {"10", tvEntradaSaidaFicta}, {"11", tvCourier}, {"12", tvEmMaos}, {"13", tvPorReboque}},
      TipoViaTranspToStr, StrToTipoViaTransp));
  VerificarTabela(Tabela<TvuzTipoIntermedio>("tpIntermedio",
                                             {{"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}},
                                             TipoIntermedioToStr, StrToTipoIntermedio));
  // Indexed by ordinal and not by code: ipOutros has code "9" but is the fifth entry, ordinal 4.
  const char* processos[] = {"SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL", "SECEX / RFB", "OUTROS"};
  for (int ordinal = 0; ordinal < 5; ++ordinal)
    EXPECT_EQ(indProcToDescrStr(static_cast<TvuzIndicadorProcesso>(ordinal)), processos[ordinal]);
  bool ok = true;
  // Codes are compared as text and not as numbers, so "1" is not "01". mdRodoviario comes back
  // because it is the first row, which looks like a match until ok is checked.
  EXPECT_EQ(StrToTpModal(ok, "1"), mdRodoviario);
  EXPECT_FALSE(ok);
}

// The kinds of a field are declared here with the other codes; the writer and
// the tag reader share their ordinals.
TEST(vuzConversao, TiposDeCampo) {
  // Lists the 22 kinds in their required order, so inserting one in the middle of the enum fails
  // here. The digits in a name are no guide to the ordinal: tcDe8 is 11 and tcDe10 is 12, as there
  // is no kind between them.
  const TvuzTipoCampo tipos[] = {tcStr,  tcInt,    tcDat,     tcDatHor,  tcEsp,       tcDe2,     tcDe3,    tcDe4,
                                 tcDe5,  tcDe6,    tcDe7,     tcDe8,     tcDe10,      tcHor,     tcDatCFe, tcHorCFe,
                                 tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr, tcInt64};
  for (int ordinal = 0; ordinal < 22; ++ordinal) EXPECT_EQ(static_cast<int>(tipos[ordinal]), ordinal);
}
