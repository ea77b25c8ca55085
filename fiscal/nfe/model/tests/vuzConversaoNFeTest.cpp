/*
 * Pins the codes, captions and version numbers of the NF-e conversion functions, so that a changed
 * text fails a test. Whole code tables go through VerificarTabela, each pairing texts with
 * enumerators and naming the converters for either direction. What a table does not show, such as
 * fallbacks, letter case and names shared by several values, is asserted one by one. Converters
 * that read text return a value and report through a bool passed by reference, so many assertions
 * come in pairs. The decoder test also depends on process-wide registration and must see the state
 * before start-up.
 */
#include "fiscal/nfe/model/vuzConversaoNFe.h"

#include <gtest/gtest.h>

#include "fiscal/dfe/tests/ConversaoTeste.h"

namespace {

// E has to be named by the caller, since it cannot be deduced from braced rows, function names or
// nullptr. The parameter types then turn each function name into a std::function of the right
// signature. A nullptr becomes an empty function and marks a direction that the table gives no
// converter for.
template <class E>
TabelaEsperada<E> Tabela(std::string nome, std::vector<std::pair<std::string, E>> linhas,
                         std::function<std::string(E)> toStr, std::function<E(bool&, std::string_view)> strTo) {
  return {std::move(nome), std::move(linhas), std::move(toStr), std::move(strTo)};
}

}  // namespace

// Each row ties a text to an enumerator by name, so the codes need not follow the order of the
// enumeration, nor be numbers at all.
TEST(vuzConversaoNFe, TabelasDeCodigos) {
  VerificarTabela(Tabela<TvuzFinalidadeNFe>("finNFe",
                                            {{"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}},
                                            FinNFeToStr, StrToFinNFe));
  VerificarTabela(Tabela<TvuzModeloDF>("mod", {{"55", moNFe}, {"65", moNFCe}}, ModeloDFToStr, StrToModeloDF));
  // Code 0 stands last, after 3: the code is a text of its own and must not be computed from the
  // row's position.
  VerificarTabela(Tabela<TvuzTipoOperacao>("tpOp",
                                           {{"1", toVendaConcessionaria}, {"2", toFaturamentoDireto},
                                            {"3", toVendaDireta}, {"0", toOutros}},
                                           tpOPToStr, StrTotpOP));
  VerificarTabela(Tabela<TvuzCondicaoVeiculo>("condVeic", {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}},
                                              condVeicToStr, StrTocondVeic));
  VerificarTabela(Tabela<TvuzTipoArma>("tpArma", {{"0", taUsoPermitido}, {"1", taUsoRestrito}}, tpArmaToStr, StrTotpArma));
  // The empty text is a code like the others here and belongs to ieNenhum; CasosDasTabelas checks
  // that reading it leaves ok true.
  VerificarTabela(Tabela<TvuzIndEscala>("indEscala", {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}},
                                        IndEscalaToStr, StrToIndEscala));
  // The codes jump from 4 to 9. A text in the gap, such as "5", is unknown and is tried in
  // CasosDasTabelas.
  VerificarTabela(Tabela<TvuzModalidadeFrete>("modFrete",
                                              {{"0", mfContaEmitente}, {"1", mfContaDestinatario},
                                               {"2", mfContaTerceiros}, {"3", mfProprioRemetente},
                                               {"4", mfProprioDestinatario}, {"9", mfSemFrete}},
                                              modFreteToStr, StrTomodFrete));
  VerificarTabela(Tabela<TAutorizacao>("autorizacao", {{"0", taNaoPermite}, {"1", taPermite}}, AutorizacaoToStr,
                                       StrToAutorizacao));
  // Empty and "0" are different answers: the first gives iiSemOperacao, the second
  // iiOperacaoSemIntermediador. Treating an empty text as zero would merge them.
  VerificarTabela(Tabela<TindIntermed>("indIntermed",
                                       {{"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador},
                                        {"1", iiOperacaoComIntermediador}},
                                       IndIntermedToStr, StrToIndIntermed));
  VerificarTabela(Tabela<TvuzVersaoQrCode>("versão do QR Code", {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}},
                                           VersaoQrCodeToStr, nullptr));
  // Only the way to text is covered here; the way back goes through numbers and is tested in
  // Versoes.
  VerificarTabela(Tabela<TvuzVersaoDF>("versão do leiaute",
                                       {{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}},
                                       VersaoDFToStr, nullptr));
  // Three layouts carry the name RecepcaoEvento, so the name alone cannot lead back to each of
  // them. CasosDasTabelas pins the one that reading returns, and a new layout sharing a name needs
  // the same care.
  VerificarTabela(Tabela<TLayOut>("serviços",
                                  {{"NfeRecepcao", LayNfeRecepcao},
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
                                   {"EventoEPEC", LayNFCeEPEC}},
                                  nullptr, ServicoToLayOut));
  // The texts are the event codes with an "e" in front: 110111 becomes "e110111". Schemas that
  // belong to no event give an empty text, as CasosDasTabelas shows with schNfe.
  VerificarTabela(Tabela<TSchemaNFe>("schemas de eventos",
                                     {{"e110110", schEnvCCe},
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
                                      {"e110150", schAtorInteressadoNFe}},
                                     SchemaEventoToStr, nullptr));
  // teNaoMapeado has a row of its own, -99999, and is also what an unlisted code returns. A caller
  // that must tell an unknown event apart should therefore read ok as well as the value.
  VerificarTabela(Tabela<TvuzTpEvento>("eventos da NF-e",
                                       {{"-99999", teNaoMapeado},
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
                                        {"610601", teCTeCancelado}},
                                       nullptr, StrToTpEventoNFe));
}

// One ok serves all the calls, so a converter has to set it on success as well as on failure: it
// goes from true after the empty text to false after "X", and to true again after the service
// name.
TEST(vuzConversaoNFe, CasosDasTabelas) {
  bool ok = false;
  EXPECT_EQ(StrToIndEscala(ok, ""), ieNenhum);
  EXPECT_TRUE(ok);
  // An unknown text still returns a usable enumerator, the one of "S". Only ok tells it from a
  // real "S", so callers must not drop the flag.
  EXPECT_EQ(StrToIndEscala(ok, "X"), ieRelevante);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LayOutToServico(LayNFeCCe), "RecepcaoEvento");
  // Two rules in one call: letter case does not matter, and of the three layouts named
  // RecepcaoEvento the answer is LayNFeEventoAN. Writing LayNFeCCe as text and reading it back
  // therefore gives another layout.
  EXPECT_EQ(ServicoToLayOut(ok, "recepcaoevento"), LayNFeEventoAN);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ServicoToLayOut(ok, "Nada"), LayNfeRecepcao);
  EXPECT_FALSE(ok);
  // The fallback equals the value of code "0", so here too the result alone does not show the
  // failure.
  EXPECT_EQ(StrTomodFrete(ok, "5"), mfContaEmitente);
  EXPECT_FALSE(ok);
  EXPECT_EQ(SchemaEventoToStr(schNfe), "");
  EXPECT_EQ(StrToTpEventoNFe(ok, "999999"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

// The relation is many to one: the three event layouts share schenvEvento, and LayNfeRecepcao and
// LayNfeAutorizacao share schNfe. A schema therefore does not identify its layout.
TEST(vuzConversaoNFe, SchemasDosServicos) {
  const std::vector<std::pair<TLayOut, TSchemaNFe>> schemas = {
      {LayNfeRecepcao, schNfe},           {LayNfeRetRecepcao, schconsReciNFe}, {LayNfeCancelamento, schcancNFe},
      {LayNfeInutilizacao, schInutNFe},   {LayNfeConsulta, schconsSitNFe},   {LayNfeStatusServico, schconsStatServ},
      {LayNfeCadastro, schconsCad},       {LayNFeCCe, schenvEvento},         {LayNFeEvento, schenvEvento},
      {LayNFeEventoAN, schenvEvento},     {LayNFeConsNFeDest, schconsNFeDest}, {LayNFeDownloadNFe, schdownloadNFe},
      {LayNfeAutorizacao, schNfe},        {LayNfeRetAutorizacao, schretEnviNFe},
      {LayAdministrarCSCNFCe, schadmCscNFCe}, {LayDistDFeInt, schdistDFeInt}, {LayNFCeEPEC, scheventoEPEC}};
  // The layout is printed as a number because a failure inside the loop would otherwise not say
  // which pair broke.
  for (const auto& [layout, schema] : schemas) EXPECT_EQ(LayOutToSchema(layout), schema) << static_cast<int>(layout);
  // 17 is none of the 17 layouts listed above, and a value outside them must give schErro instead
  // of some service's schema.
  EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(17)), schErro);

  // The position in this array is the ordinal of the enumerator, from Erro at 0 to
  // AtorInteressadoNFe at 30. Inserting or moving an enumerator shifts the names after it, so the
  // array must change in the same place.
  const char* nomes[] = {"Erro", "Nfe", "cancNFe", "InutNFe", "EnvCCe", "EnvEventoCancNFe", "EnvConfRecebto",
                         "EnvEPEC", "consReciNFe", "consSitNFe", "consStatServ", "consCad", "envEvento",
                         "consNFeDest", "downloadNFe", "retEnviNFe", "admCscNFCe", "distDFeInt", "eventoEPEC",
                         "CancSubst", "PedProrrog1", "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2",
                         "ManifDestConfirmacao", "ManifDestCiencia", "ManifDestDesconhecimento",
                         "ManifDestOperNaoRealizada", "CompEntrega", "CancCompEntrega", "AtorInteressadoNFe"};
  // The bound is the length of the array; it has to grow with it, or the added names go unchecked.
  for (int ordinal = 0; ordinal < 31; ++ordinal)
    EXPECT_EQ(SchemaNFeToStr(static_cast<TSchemaNFe>(ordinal)), nomes[ordinal]);
}

TEST(vuzConversaoNFe, Versoes) {
  EXPECT_EQ(VersaoQrCodeToDbl(veqr000), 0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr200), 2);
  EXPECT_EQ(VersaoDFToDbl(ve310), 3.10);
  EXPECT_EQ(VersaoDFToDbl(ve400), 4.00);
  // A number takes the highest version that does not exceed it: 2.99 is still ve200, 3.05 is ve300
  // because 3.10 is not reached, and 4.01 stays at ve400. The cases sit on and just below or above
  // the limits, where a rounding comparison would give another version.
  const std::vector<std::pair<double, TvuzVersaoDF>> casos = {
      {2, ve200}, {2.99, ve200}, {3, ve300}, {3.05, ve300}, {3.10, ve310}, {3.99, ve310}, {4, ve400}, {4.01, ve400}};
  for (const auto& [numero, versao] : casos) {
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, numero), versao) << numero;
    EXPECT_TRUE(ok);
  }
  // Every version survives its number.
  for (auto versao : {ve200, ve300, ve310, ve400}) {
    // Declared false for each pass, so that a success left by the version before cannot hide a
    // failure.
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(versao)), versao);
  }
  EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
  EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
}

// StrToTpEventoDFe finds the NF-e events only once their decoder is registered. The registration
// outlives the test, so another test calling InicializarConversaoNFe earlier in the same process
// would make the first check fail.
TEST(vuzConversaoNFe, DecodificadorDeEventosRegistrado) {
  bool ok = false;
  // ASSERT ends the test here, since with the decoder already present the checks below would no
  // longer show that the call registers it.
  ASSERT_EQ(StrToTpEventoDFe(ok, "110110", "NFe"), teNaoMapeado) << "registered before start-up";
  // Called twice on purpose: a second start-up must leave the decoder working.
  InicializarConversaoNFe();
  InicializarConversaoNFe();
  // The document name is given in lower case here and as "NFe" below; both must reach the same
  // decoder.
  EXPECT_EQ(StrToTpEventoDFe(ok, "110110", "nfe"), teCCe);
  EXPECT_TRUE(ok);
  // "110112" is the NF-e cancellation by substitution, not the MDF-e closing.
  EXPECT_EQ(StrToTpEventoDFe(ok, "110112", "NFe"), teCancSubst);
  // Set to true first to show that a document name with no decoder does not clear it. For "CTe"
  // the sign is teNaoMapeado, not ok, unlike StrToTpEventoNFe, which sets ok to false for an
  // unknown code.
  ok = true;
  EXPECT_EQ(StrToTpEventoDFe(ok, "110110", "CTe"), teNaoMapeado);
  EXPECT_TRUE(ok);
}

// Known codes print as code, dash and caption. The fallbacks follow another pattern and differ
// from function to function, so the expected texts are written out in full.
TEST(vuzConversaoNFe, TextosDoDANFE) {
  EXPECT_EQ(VeiculosRestricaoStr(0), "0-NÃO HÁ");
  EXPECT_EQ(VeiculosRestricaoStr(4), "4-PENHOR DE VEÍCULOS");
  EXPECT_EQ(VeiculosRestricaoStr(9), "9-OUTRAS");
  // An unlisted code is joined to the fallback with no dash: 7 gives "7NÃO DEFINIDO". The ending
  // varies with the function, DEFINIDO or DEFINIDA.
  EXPECT_EQ(VeiculosRestricaoStr(7), "7NÃO DEFINIDO");
  EXPECT_EQ(VeiculosCorDENATRANStr("02"), "02-AZUL");
  EXPECT_EQ(VeiculosCorDENATRANStr("16"), "16-FANTASIA");
  EXPECT_EQ(VeiculosCorDENATRANStr("ZZ"), "ZZNÃO DEFINIDA");
  EXPECT_EQ(VeiculosCondicaoStr(cvSemiAcabado), "3-SEMI-ACABADO");
  EXPECT_EQ(VeiculosVinStr("R"), "R-REMARCADO");
  EXPECT_EQ(VeiculosVinStr("N"), "N-NORMAL");
  // Letter case counts here, so "r" is not "R", and this fallback leaves the code out, unlike the
  // ones around it.
  EXPECT_EQ(VeiculosVinStr("r"), "NÃO DEFINIDA");
  // Known numbers are padded to two digits, 5 to "05", while the fallback below prints 8 as it
  // came.
  EXPECT_EQ(VeiculosEspecieStr(5), "05-TRAÇÃO");
  EXPECT_EQ(VeiculosEspecieStr(8), "8NÃO DEFINIDA");
  EXPECT_EQ(VeiculosTipoStr(6), "06-AUTOMÓVEL");
  EXPECT_EQ(VeiculosTipoStr(26), "26-MOTOR-CASA");
  // 26 is the last type checked as known, so 27 tests the step just past it.
  EXPECT_EQ(VeiculosTipoStr(27), "27NÃO DEFINIDO");
  EXPECT_EQ(VeiculosCombustivelStr("18"), "18-GASOLINA/ELÉTRICO");
  EXPECT_EQ(VeiculosCombustivelStr("10"), "10-DIESEL / GNC");
  EXPECT_EQ(VeiculosCombustivelStr("X1"), "X1NÃO DEFINIDO");
  EXPECT_EQ(VeiculosTipoOperStr(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL");
  EXPECT_EQ(VeiculosTipoOperStr(toOutros), "0-OUTROS");
  EXPECT_EQ(ArmaTipoStr(taUsoRestrito), "1-USO RESTRITO");

  // Each row holds the caption before layout 4.00 and the one from 4.00 on. Only codes 0 and 1
  // differ between the two; the other four repeat the same text, so that a change meant for one
  // layout cannot slip into them unnoticed.
  const std::vector<std::tuple<TvuzModalidadeFrete, std::string, std::string>> fretes = {
      {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
      {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
      {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
      {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
      {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
      {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"}};
  for (const auto& [modalidade, antigo, atual] : fretes) {
    // The three earlier layouts must agree, so the caption changes at ve400 and not at ve310.
    for (auto versao : {ve200, ve300, ve310}) EXPECT_EQ(modFreteToDesStr(modalidade, versao), antigo);
    EXPECT_EQ(modFreteToDesStr(modalidade, ve400), atual);
  }
}
