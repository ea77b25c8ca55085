/*
 * Converts between the enumerated values used in fiscal documents and the short codes or
 * descriptions that stand for them in text. Most pairs of functions share one constant table of
 * text and value rows: the writer looks up the value, the reader looks up the text and hands the
 * caller's `ok` flag to the same lookup helper. A few conversions work by position instead, so
 * their arrays must keep the order of the enumeration. Event codes are read through a registry of
 * decoders keyed by document name, which has to be filled before the first lookup. Schema names
 * are the exception in error handling: an unknown one raises an exception and no flag is involved.
 */
#include "fiscal/dfe/vuzConversao.h"

#include <algorithm>
#include <vector>

namespace {

// ------------------------------------------------------------ identification
constexpr TLinhaConversao<TvuzTipoAmbiente> CTpAmb[] = {{"1", taProducao}, {"2", taHomologacao}};
// Codes here start at "1", while several neighbouring tables start at "0". The text is therefore
// never to be computed from the position of the value; a new value needs its own row.
constexpr TLinhaConversao<TvuzTipoEmissao> CTpEmis[] = {
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},  {"4", teDPEC},   {"5", teFSDA},
    {"6", teSVCAN},  {"7", teSVCRS},        {"8", teSVCSP}, {"9", teOffLine}};
// "0" is a real choice here (no printed document generated), not a marker for a missing field.
// There is no row for an empty text, unlike in CIndPag.
constexpr TLinhaConversao<TvuzTipoImpressao> CTpImp[] = {
    {"0", tiSemGeracao},   {"1", tiRetrato}, {"2", tiPaisagem},
    {"3", tiSimplificado}, {"4", tiNFCe},    {"5", tiMsgEletronica}};
constexpr TLinhaConversao<TvuzProcessoEmissao> CProcEmi[] = {{"0", peAplicativoContribuinte},
                                                             {"1", peAvulsaFisco},
                                                             {"2", peAvulsaContribuinte},
                                                             {"3", peContribuinteAplicativoFisco}};
constexpr TLinhaConversao<TvuzTipoNFe> CTpNF[] = {{"0", tnEntrada}, {"1", tnSaida}};
// The empty text has its own value, ipNenhum, so a document without this field is kept apart from
// one that says "0" (ipVista) and can be written back without it.
constexpr TLinhaConversao<TvuzIndicadorPagamento> CIndPag[] = {
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};
constexpr TLinhaConversao<TvuzDestinoOperacao> CIdDest[] = {
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}};
constexpr TLinhaConversao<TvuzConsumidorFinal> CIndFinal[] = {{"0", cfNao}, {"1", cfConsumidorFinal}};
// The codes jump from "5" to "9". Since the rows pair text and value explicitly, the gap needs no
// filler, and a later code such as "6" could be added as one row.
constexpr TLinhaConversao<TvuzPresencaComprador> CIndPres[] = {
    {"0", pcNao},
    {"1", pcPresencial},
    {"2", pcInternet},
    {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio},
    {"5", pcPresencialForaEstabelecimento},
    {"9", pcOutros}};
// The third value is written "9", not "3", so neither the ordinal nor the row number can stand in
// for the code.
constexpr TLinhaConversao<TvuzindIEDest> CIndIEDest[] = {
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}};
constexpr TLinhaConversao<TvuzIndicadorTotal> CIndTot[] = {{"0", itNaoSomaTotalNFe},
                                                           {"1", itSomaTotalNFe}};
// The codes are alphanumeric, and the empty text stands for a reference with no model. Any caller
// that turns these codes into numbers would lose the letter that separates the three models.
constexpr TLinhaConversao<TvuzECFModRef> CECFModRef[] = {
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}};

// ------------------------------------------------------------ taxes
constexpr TLinhaConversao<TvuzOrigemMercadoria> COrig[] = {
    {"0", oeNacional},
    {"1", oeEstrangeiraImportacaoDireta},
    {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40},
    {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70},
    {"9", oeReservadoParaUsoFuturo},
    {"", oeVazio}};
// Written codes: the partition and ST-repass groups write the plain CST.
constexpr TLinhaConversao<TvuzCSTIcms> CCSTIcmsEscrita[] = {
    {"", cstVazio},     {"00", cst00},        {"10", cst10},   {"20", cst20},     {"30", cst30},
    {"40", cst40},      {"41", cst41},        {"45", cst45},   {"50", cst50},     {"51", cst51},
    {"60", cst60},      {"70", cst70},        {"80", cst80},   {"81", cst81},     {"90", cst90},
    {"90", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41},
    {"60", cstRep60}};
// Read codes: the same rows, with the internal codes that tell those groups apart.
constexpr TLinhaConversao<TvuzCSTIcms> CCSTIcmsLeitura[] = {
    {"", cstVazio},     {"00", cst00},     {"10", cst10},           {"20", cst20},
    {"30", cst30},      {"40", cst40},     {"41", cst41},           {"45", cst45},
    {"50", cst50},      {"51", cst51},     {"60", cst60},           {"70", cst70},
    {"80", cst80},      {"81", cst81},     {"90", cst90},           {"91", cstICMSOutraUF},
    {"SN", cstICMSSN},  {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
    {"60rep", cstRep60}};
// Writing only: several values share one text, so the table cannot be reversed. For example cst40,
// cst41 and cst50 all give "06", and cstPart10 and cstPart90 both give "10a". There are no rows
// for cstVazio, cst45, cstICMSOutraUF and cstICMSSN, so a caller must not count on a position for
// them.
constexpr TLinhaConversao<TvuzCSTIcms> CCSTIcmsTagPos[] = {
    {"02", cst00}, {"03", cst10}, {"04", cst20}, {"05", cst30}, {"06", cst40},
    {"06", cst41}, {"06", cst50}, {"07", cst51}, {"08", cst60}, {"09", cst70},
    {"10", cst80}, {"11", cst81}, {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90},
    {"10b", cstRep41}, {"10b", cstRep60}};
// These are the three-digit codes stored in the document, one per value. The grouped forms, where
// 102, 103, 300 and 400 fall together, come from CSOSNToStrTagPos and CSOSNToStrID, so a new code
// has to be added here and in both of those switches.
constexpr TLinhaConversao<TvuzCSOSNIcms> CCSOSN[] = {
    {"", csosnVazio},   {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201},  {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400},  {"500", csosn500}, {"900", csosn900}};
// "0" is a valid method (dbiMargemValorAgregado), so absence needs the separate empty row for
// dbiNenhum. The substitution table that follows has different meanings for the same digits: "0"
// is dbisPrecoTabelado there, and the added-value margin is "4". The two are not interchangeable.
constexpr TLinhaConversao<TvuzDeterminacaoBaseIcms> CModBC[] = {{"0", dbiMargemValorAgregado},
                                                                {"1", dbiPauta},
                                                                {"2", dbiPrecoTabelado},
                                                                {"3", dbiValorOperacao},
                                                                {"", dbiNenhum}};
// Unlike CModBC, this table has no row for an empty text, so the caller has to decide whether the
// field is present before converting it.
constexpr TLinhaConversao<TvuzDeterminacaoBaseIcmsST> CModBCST[] = {
    {"0", dbisPrecoTabelado},       {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
    {"3", dbisListaNeutra},         {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao}};
// The list is sparse: after "12" come only "16" and "90". One-digit codes carry no leading zero,
// so "1" is the stored form and "01" has no row.
constexpr TLinhaConversao<TvuzMotivoDesoneracaoICMS> CMotDesICMS[] = {
    {"1", mdiTaxi},
    {"2", mdiDeficienteFisico},
    {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora},
    {"5", mdiDiplomaticoConsular},
    {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa},
    {"8", mdiVendaOrgaosPublicos},
    {"9", mdiOutros},
    {"10", mdiDeficienteCondutor},
    {"11", mdiDeficienteNaoCondutor},
    {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016},
    {"90", mdiSolicitadoFisco}};
// The rows are not in numeric order: "00", "49", "50" and "99" come first. Texts and values are
// both unique in the table, so the order has no effect on which pair is found, and sorting it
// would change no result.
constexpr TLinhaConversao<TvuzCstIpi> CCSTIPI[] = {
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
    {"02", ipi02}, {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51},
    {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55}};
// The leading zero belongs to the code: "01" has a row and "1" does not. Codes run in blocks with
// gaps between them (09 to 49, 56 to 60, 67 to 70, 75 to 98), so checking that a number lies
// between 1 and 99 is no substitute for this lookup.
constexpr TLinhaConversao<TvuzCstPis> CCSTPIS[] = {
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06},
    {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51},
    {"52", pis52}, {"53", pis53}, {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60},
    {"61", pis61}, {"62", pis62}, {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66},
    {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
    {"75", pis75}, {"98", pis98}, {"99", pis99}};
// Holds the same 33 codes as CCSTPIS but yields a different enumeration. A code added to one table
// usually has to be considered for the other as well, because nothing ties them together.
constexpr TLinhaConversao<TvuzCstCofins> CCSTCOFINS[] = {
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06},
    {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51},
    {"52", cof52}, {"53", cof53}, {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60},
    {"61", cof61}, {"62", cof62}, {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66},
    {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
    {"75", cof75}, {"98", cof98}, {"99", cof99}};
// Two texts lead to crtRegimeNormal: "3" and the empty text, so a document without the field is
// read as the normal regime. In the other direction the value has two candidate rows, and the text
// written depends on which one EnumeradoToStr picks; check that helper before reordering the rows.
constexpr TLinhaConversao<TvuzCRT> CCRT[] = {{"", crtRegimeNormal},
                                            {"1", crtSimplesNacional},
                                            {"2", crtSimplesExcessoReceita},
                                            {"3", crtRegimeNormal}};
// The codes are letters, and an empty text has its own value. An absent situation therefore stays
// distinct from "N", which is the normal one.
constexpr TLinhaConversao<TvuzISSQNcSitTrib> CISSQNcSitTrib[] = {
    {"", ISSQNcSitTribVazio},        {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
    {"S", ISSQNcSitTribSUBSTITUTA},  {"I", ISSQNcSitTribISENTA}};
constexpr TLinhaConversao<TvuzindISS> CIndISS[] = {
    {"1", iiExigivel},  {"2", iiNaoIncidencia}, {"3", iiIsencao},
    {"4", iiExportacao}, {"5", iiImunidade},    {"6", iiExigSuspDecisaoJudicial},
    {"7", iiExigSuspProcessoAdm}};
// The negative answer is "2", not "0" as in CIndFinal. Treating this code as a boolean number
// would read both answers as true.
constexpr TLinhaConversao<TvuzindIncentivo> CIndIncentivo[] = {{"1", iiSim}, {"2", iiNao}};
constexpr TLinhaConversao<TvuzRegTribISSQN> CRegTribISSQN[] = {
    {"0", RTISSNenhum},      {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP}};
// "0" and "3" are both read as RTRegimeNormal, so reading and writing back may change the text:
// only one of the two can come out for that value. There is no row for "2".
constexpr TLinhaConversao<TvuzRegTrib> CRegTrib[] = {
    {"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal}};
// A yes/no answer written as "S" and "N", where CIndIncentivo uses "1" and "2". The same kind of
// answer has several spellings across the groups, hence a table for each.
constexpr TLinhaConversao<TvuzindRatISSQN> CIndRatISSQN[] = {{"S", irSim}, {"N", irNao}};
constexpr TLinhaConversao<TvuzindRegra> CIndRegra[] = {{"A", irArredondamento}, {"T", irTruncamento}};
// Three states, not two: the empty text means nothing was stated, while "0" states that the amount
// is not part of the total. Merging them would make a writer emit a field that the source document
// did not have. CIndSomaCOFINSST follows the same scheme.
constexpr TLinhaConversao<TIndSomaPISST> CIndSomaPISST[] = {
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}};
constexpr TLinhaConversao<TIndSomaCOFINSST> CIndSomaCOFINSST[] = {
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}};

// ------------------------------------------------------------ payment
constexpr TLinhaConversao<TvuzFormaPagamento> CFormaPagamento[] = {
    {"01", fpDinheiro},          {"02", fpCheque},           {"03", fpCartaoCredito},
    {"04", fpCartaoDebito},      {"05", fpCreditoLoja},      {"10", fpValeAlimentacao},
    {"11", fpValeRefeicao},      {"12", fpValePresente},     {"13", fpValeCombustivel},
    {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario},  {"16", fpDepositoBancario},
    {"17", fpPagamentoInstantaneo}, {"18", fpTransfBancario}, {"19", fpProgramaFidelidade},
    {"90", fpSemPagamento},      {"98", fpRegimeEspecial},   {"99", fpOutro}};
// Printed names for the same 18 values as CFormaPagamento. A payment form added there needs a row
// here too, or it can be written to the document but has no name to print.
constexpr TLinhaConversao<TvuzFormaPagamento> CFormaPagamentoDescricao[] = {
    {"Dinheiro", fpDinheiro},
    {"Cheque", fpCheque},
    {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito},
    {"Crédito Loja", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao},
    {"Vale Refeição", fpValeRefeicao},
    {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel},
    {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario},
    {"Deposito Bancário", fpDepositoBancario},
    {"Pagamento Instantâneo (PIX)", fpPagamentoInstantaneo},
    {"Transferência Bancária", fpTransfBancario},
    {"Programa Fidelidade", fpProgramaFidelidade},
    {"Sem Pagamento", fpSemPagamento},
    {"Regime Especial NFF", fpRegimeEspecial},
    {"Outro", fpOutro}};
// bcNaoInformada has an empty code here but no printed name in the array that follows. "99" is
// bcOutros, which means a brand was given that is not in the list, and that differs from no brand
// being given.
constexpr TLinhaConversao<TvuzBandeiraCartao> CBandeiraCartao[] = {
    {"01", bcVisa},       {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
    {"05", bcDinersClub}, {"06", bcElo},        {"07", bcHipercard},       {"08", bcAura},
    {"09", bcCabal},      {"10", bcAlelo},      {"11", bcBanesCard},       {"12", bcCalCard},
    {"13", bcCredz},      {"14", bcDiscover},   {"15", bcGoodCard},        {"16", bcGreenCard},
    {"17", bcHiper},      {"18", bcJcB},        {"19", bcMais},            {"20", bcMaxVan},
    {"21", bcPolicard},   {"22", bcRedeCompras}, {"23", bcSodexo},         {"24", bcValeCard},
    {"25", bcVerocheque}, {"26", bcVR},         {"27", bcTicket},          {"99", bcOutros},
    {"", bcNaoInformada}};
// Printed brand names, one per declared value.
constexpr std::string_view CBandeiraCartaoDescricao[] = {
    "Visa",     "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo",
    "Hipercard", "Aura",      "Cabal",           "Alelo",    "BanesCard",   "CalCard",
    "Credz",    "Discover",   "GoodCard",        "GreenCard", "Hiper",      "JcB",
    "Mais",     "MaxVan",     "Policard",        "RedeCompras", "Sodexo",   "ValeCard",
    "Verocheque", "VR",       "Ticket",          "Outros"};
// Close to CFormaPagamento but not equal: there are no rows for "14" and "98", and the values
// belong to another enumeration. Codes cannot be passed from one set to the other without checking
// that both have them.
constexpr TLinhaConversao<TvuzCodigoMP> CCodigoMP[] = {
    {"01", mpDinheiro},        {"02", mpCheque},           {"03", mpCartaodeCredito},
    {"04", mpCartaodeDebito},  {"05", mpCreditoLoja},      {"10", mpValeAlimentacao},
    {"11", mpValeRefeicao},    {"12", mpValePresente},     {"13", mpValeCombustivel},
    {"15", mpBoletoBancario},  {"16", mpDepositoBancario}, {"17", mpPagamentoInstantaneo},
    {"18", mpTransfBancario},  {"19", mpProgramaFidelidade}, {"90", mpSemPagamento},
    {"99", mpOutros}};
// The wording differs in places from CFormaPagamentoDescricao, for instance "Outros" against
// "Outro" and "Pagamento Instantâneo" without the suffix. Sharing one table would change the text
// that one of the two groups of callers gets.
constexpr TLinhaConversao<TvuzCodigoMP> CCodigoMPDescricao[] = {
    {"Dinheiro", mpDinheiro},
    {"Cheque", mpCheque},
    {"Cartão de Crédito", mpCartaodeCredito},
    {"Cartão de Débito", mpCartaodeDebito},
    {"Crédito Loja", mpCreditoLoja},
    {"Vale Alimentação", mpValeAlimentacao},
    {"Vale Refeição", mpValeRefeicao},
    {"Vale Presente", mpValePresente},
    {"Vale Combustível", mpValeCombustivel},
    {"Boleto Bancário", mpBoletoBancario},
    {"Depósito Bancário", mpDepositoBancario},
    {"Pagamento Instantâneo", mpPagamentoInstantaneo},
    {"Transferência Bancária", mpTransfBancario},
    {"Programa de Fidelidade", mpProgramaFidelidade},
    {"Sem Pagamento", mpSemPagamento},
    {"Outros", mpOutros}};
// The empty text keeps "not informed" apart from "2", which states that the payment was not
// integrated.
constexpr TLinhaConversao<TtpIntegra> CTpIntegra[] = {
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}};

// ------------------------------------------------------------ events
// Descriptions; the values 55 to 61 have none.
constexpr TLinhaConversao<TvuzTpEvento> CTpEventoDescricao[] = {
    {"NaoMapeado", teNaoMapeado},
    {"CCe", teCCe},
    {"Cancelamento", teCancelamento},
    {"ManifDestConfirmacao", teManifDestConfirmacao},
    {"ManifDestCiencia", teManifDestCiencia},
    {"ManifDestDesconhecimento", teManifDestDesconhecimento},
    {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
    {"Encerramento", teEncerramento},
    {"EPEC", teEPEC},
    {"InclusaoCondutor", teInclusaoCondutor},
    {"MultiModal", teMultiModal},
    {"RegistroPassagem", teRegistroPassagem},
    {"RegistroPassagemBRId", teRegistroPassagemBRId},
    {"EPECNFe", teEPECNFe},
    {"RegistroCTe", teRegistroCTe},
    {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
    {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
    {"CTeCancelado", teCTeCancelado},
    {"MDFeCancelado", teMDFeCancelado},
    {"VistoriaSuframa", teVistoriaSuframa},
    {"PedProrrog1", tePedProrrog1},
    {"PedProrrog2", tePedProrrog2},
    {"CanPedProrrog1", teCanPedProrrog1},
    {"CanPedProrrog2", teCanPedProrrog2},
    {"EventoFiscoPP1", teEventoFiscoPP1},
    {"EventoFiscoPP2", teEventoFiscoPP2},
    {"EventoFiscoCPP1", teEventoFiscoCPP1},
    {"EventoFiscoCPP2", teEventoFiscoCPP2},
    {"RegistroPassagemNFe", teRegistroPassagemNFe},
    {"ConfInternalizacao", teConfInternalizacao},
    {"CTeAutorizado", teCTeAutorizado},
    {"MDFeAutorizado", teMDFeAutorizado},
    {"PrestDesacordo", tePrestDesacordo},
    {"GTV", teGTV},
    {"MDFeAutorizado2", teMDFeAutorizado2},
    {"NaoEmbarque", teNaoEmbarque},
    {"MDFeCancelado2", teMDFeCancelado2},
    {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
    {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
    {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
    {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
    {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
    {"AverbacaoExportacao", teAverbacaoExportacao},
    {"AutCteComplementar", teAutCteComplementar},
    {"CancCteComplementar", teCancCteComplementar},
    {"CTeSubstituicao", teCTeSubstituicao},
    {"CTeAnulacao", teCTeAnulacao},
    {"LiberacaoEPEC", teLiberacaoEPEC},
    {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
    {"AutorizadoRedespacho", teAutorizadoRedespacho},
    {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
    {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
    {"AutorizadoServMultimodal", teautorizadoServMultimodal},
    {"CancelamentoPorSubstituicao", teCancSubst},
    {"AlteracaoPoltrona", teAlteracaoPoltrona},
    {"ExcessoBagagem", teExcessoBagagem},
    {"EncerramentoFisco", teEncerramentoFisco},
    {"teComprEntregaNFe", teComprEntregaNFe},
    {"CancComprEntregaNFe", teCancComprEntregaNFe},
    {"AtorInteressadoNFe", teAtorInteressadoNFe},
    {"teComprEntregaCTe", teComprEntregaCTe},
    {"CancComprEntregaCTe", teCancComprEntregaCTe}};

// ------------------------------------------------------------ distribution and others
constexpr std::string_view CSchemaDFeNomes[] = {
    "schresNFe",   "schresEvento",     "schprocNFe",   "schprocEventoNFe", "schresCTe",
    "schprocCTe",  "schprocCTeOS",     "schprocEventoCTe", "schresMDFe",  "schprocMDFe",
    "schprocEventoMDFe", "schresBPe",  "schprocBPe",   "schprocEventoBPe", "schprocGTVe"};
// Used for reading only: the unit has StrToSituacaoDFe but no function that writes this value
// back. The same holds for CTpModal, whose codes have two digits, so "01" has a row and "1" has
// none.
constexpr TLinhaConversao<TSituacaoDFe> CSituacaoDFe[] = {
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};
constexpr TLinhaConversao<TpcteModal> CTpModal[] = {
    {"01", mdRodoviario},  {"02", mdAereo},      {"03", mdAquaviario},
    {"04", mdFerroviario}, {"05", mdDutoviario}, {"06", mdMultimodal}};
// There is no row for "4", and the code then jumps from "6" to "9". A code cannot be turned into a
// value by subtracting one: "5" is the fourth row, taFisco.
constexpr TLinhaConversao<TvuzTipoAutor> CTipoAutor[] = {
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa},
    {"5", taFisco},           {"6", taRFB},                 {"9", taOutros}};
constexpr TLinhaConversao<TvuzIndOperacao> CIndOperacao[] = {
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}};
// ipOutros is the fifth row but is written "9". The description array that follows is indexed by
// ordinal, not by this code, so its fifth text belongs to "9".
constexpr TLinhaConversao<TvuzIndicadorProcesso> CIndProc[] = {
    {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB},
    {"9", ipOutros}};
constexpr std::string_view CIndProcDescricao[] = {"SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL",
                                                  "SECEX / RFB", "OUTROS"};
constexpr TLinhaConversao<TvuzTipoViaTransp> CTipoViaTransp[] = {
    {"1", tvMaritima},       {"2", tvFluvial},   {"3", tvLacustre},  {"4", tvAerea},
    {"5", tvPostal},         {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto},
    {"9", tvMeiosProprios},  {"10", tvEntradaSaidaFicta}, {"11", tvCourier}, {"12", tvEmMaos},
    {"13", tvPorReboque}};
constexpr TLinhaConversao<TvuzTipoIntermedio> CTipoIntermedio[] = {
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}};

// The registry of event decoders, filled at start-up.
std::vector<TStrToTpEventoDFe>& StrToTpEventoDFeList() {
  // Being local to the function, the vector is built on the first call. Decoders can thus register
  // from static initialisers of other units without depending on the order in which those run. No
  // lock guards the contents: registration has to be finished before several threads start looking
  // up events.
  static std::vector<TStrToTpEventoDFe> lista;
  // Returned by reference because RegisterStrToTpEventoDFe appends through it; a copy would lose
  // the new entry.
  return lista;
}

}  // namespace

// ============================================================ state codes
const std::string_view DFeUF[27] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                    "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                    "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
// Runs parallel to DFeUF: position i of both arrays describes the same state, for example "SP" and
// 35 at position 24. Inserting, removing or sorting in one array alone would silently assign wrong
// codes to the states after that point. The number 27 is also repeated in both loops below.
const int DFeUFCodigo[27] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
                             25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

// Finds the position of the abbreviation in DFeUF and returns the code at the same position of
// DFeUFCodigo. The comparison is exact, so "sp" is not found.
int UFtoCUF(std::string_view UF) {
  for (int i = 0; i < 27; ++i)
    if (DFeUF[i] == UF) return DFeUFCodigo[i];
  // Unknown input gives -1, including "EX" and the empty text. UFparaCodigo in vuzAuxiliar reports
  // those cases as 0, so a caller that changes from one function to the other has to change its
  // test too.
  return -1;
}

// The reverse of UFtoCUF over the same two arrays: 35 stops at position 24 and gives "SP". Only
// the 27 state codes are known, so 90 and 91 give an empty text here, whereas CodigoParaUF maps
// them to "DF".
std::string CUFtoUF(int CUF) {
  for (int i = 0; i < 27; ++i)
    if (DFeUFCodigo[i] == CUF) return std::string(DFeUF[i]);
  // An empty text is the only sign of an unknown code; nothing is raised, so the caller has to
  // test the result before using it in a document.
  return "";
}

// ============================================================ identification
std::string TpAmbToStr(TvuzTipoAmbiente t) { return EnumeradoToStr(t, CTpAmb); }
TvuzTipoAmbiente StrToTpAmb(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpAmb); }
std::string TpEmisToStr(TvuzTipoEmissao t) { return EnumeradoToStr(t, CTpEmis); }
TvuzTipoEmissao StrToTpEmis(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpEmis); }
std::string TpImpToStr(TvuzTipoImpressao t) { return EnumeradoToStr(t, CTpImp); }
TvuzTipoImpressao StrToTpImp(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpImp); }
std::string procEmiToStr(TvuzProcessoEmissao t) { return EnumeradoToStr(t, CProcEmi); }
TvuzProcessoEmissao StrToprocEmi(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CProcEmi); }
std::string tpNFToStr(TvuzTipoNFe t) { return EnumeradoToStr(t, CTpNF); }
TvuzTipoNFe StrToTpNF(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpNF); }
std::string IndpagToStr(TvuzIndicadorPagamento t) { return EnumeradoToStr(t, CIndPag); }
TvuzIndicadorPagamento StrToIndpag(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndPag); }
std::string DestinoOperacaoToStr(TvuzDestinoOperacao t) { return EnumeradoToStr(t, CIdDest); }
TvuzDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIdDest);
}
std::string ConsumidorFinalToStr(TvuzConsumidorFinal t) { return EnumeradoToStr(t, CIndFinal); }
TvuzConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIndFinal);
}
std::string PresencaCompradorToStr(TvuzPresencaComprador t) { return EnumeradoToStr(t, CIndPres); }
TvuzPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIndPres);
}
std::string indIEDestToStr(TvuzindIEDest t) { return EnumeradoToStr(t, CIndIEDest); }
TvuzindIEDest StrToindIEDest(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndIEDest); }
std::string indTotToStr(TvuzIndicadorTotal t) { return EnumeradoToStr(t, CIndTot); }
TvuzIndicadorTotal StrToindTot(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndTot); }
std::string ECFModRefToStr(TvuzECFModRef t) { return EnumeradoToStr(t, CECFModRef); }
TvuzECFModRef StrToECFModRef(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CECFModRef); }

// ============================================================ taxes
std::string OrigToStr(TvuzOrigemMercadoria t) { return EnumeradoToStr(t, COrig); }
TvuzOrigemMercadoria StrToOrig(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, COrig); }
std::string CSTICMSToStr(TvuzCSTIcms t) { return EnumeradoToStr(t, CCSTIcmsEscrita); }
// Uses a different table from CSTICMSToStr, so writing and reading are not exact inverses.
// cstPart10 is written "10", and "10" is read back as cst10; cstICMSOutraUF is written "90" but
// read from "91". A reader that knows it is inside one of the special groups has to pass the
// internal code, such as "10part".
TvuzCSTIcms StrToCSTICMS(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCSTIcmsLeitura); }
// Writes the internal codes that StrToCSTICMS accepts, so each value survives a round trip:
// cstRep60 gives "60rep" and comes back as cstRep60. These texts are not meant for the document
// itself, where CSTICMSToStr supplies the plain code.
std::string CSTICMSToStrLeitura(TvuzCSTIcms t) { return EnumeradoToStr(t, CCSTIcmsLeitura); }
std::string CSTICMSToStrTagPos(TvuzCSTIcms t) { return EnumeradoToStr(t, CCSTIcmsTagPos); }
std::string CSOSNIcmsToStr(TvuzCSOSNIcms t) { return EnumeradoToStr(t, CCSOSN); }
TvuzCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCSOSN); }

// Returns the code that names the group a value is written in, not the value's own code. Values
// with the same layout share a group: csosn103, csosn300 and csosn400 all give "102", and csosn203
// gives "202". The exact code still has to be written with CSOSNIcmsToStr, since it cannot be
// recovered from this result.
std::string CSOSNToStrTagPos(TvuzCSOSNIcms t) {
  switch (t) {
    case csosn101: return "101";
    case csosn102: case csosn103: case csosn300: case csosn400: return "102";
    case csosn201: return "201";
    case csosn202: case csosn203: return "202";
    case csosn500: return "500";
    case csosn900: return "900";
    // Listed explicitly instead of using a default branch, so that a compiler can warn when a
    // value added to the enumeration is not handled. It leaves the switch and gives an empty text,
    // meaning there is no group to write.
    case csosnVazio: break;
  }
  return "";
}

// Gives the position identifier of the same six groups that CSOSNToStrTagPos names: where that one
// returns "102" this one returns "10d". The case labels of both switches must stay aligned,
// otherwise the group written and the position reported for it would disagree.
std::string CSOSNToStrID(TvuzCSOSNIcms t) {
  switch (t) {
    case csosn101: return "10c";
    case csosn102: case csosn103: case csosn300: case csosn400: return "10d";
    case csosn201: return "10e";
    case csosn202: case csosn203: return "10f";
    case csosn500: return "10g";
    case csosn900: return "10h";
    case csosnVazio: break;
  }
  return "";
}

std::string modBCToStr(TvuzDeterminacaoBaseIcms t) { return EnumeradoToStr(t, CModBC); }
TvuzDeterminacaoBaseIcms StrTomodBC(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CModBC); }
std::string modBCSTToStr(TvuzDeterminacaoBaseIcmsST t) { return EnumeradoToStr(t, CModBCST); }
TvuzDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CModBCST);
}
// Covers just the reasons listed in the table, so a number such as 13 has no text even though it
// lies between valid codes.
std::string motDesICMSToStr(TvuzMotivoDesoneracaoICMS t) { return EnumeradoToStr(t, CMotDesICMS); }
TvuzMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CMotDesICMS);
}
std::string CSTIPIToStr(TvuzCstIpi t) { return EnumeradoToStr(t, CCSTIPI); }
TvuzCstIpi StrToCSTIPI(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCSTIPI); }
std::string CSTPISToStr(TvuzCstPis t) { return EnumeradoToStr(t, CCSTPIS); }
TvuzCstPis StrToCSTPIS(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCSTPIS); }
std::string CSTCOFINSToStr(TvuzCstCofins t) { return EnumeradoToStr(t, CCSTCOFINS); }
TvuzCstCofins StrToCSTCOFINS(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCSTCOFINS); }
// crtRegimeNormal has two rows in CCRT, "" and "3", so which text comes out rests on the helper's
// choice of row, as described at the table.
std::string CRTToStr(TvuzCRT t) { return EnumeradoToStr(t, CCRT); }
TvuzCRT StrToCRT(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCRT); }
std::string ISSQNcSitTribToStr(TvuzISSQNcSitTrib t) { return EnumeradoToStr(t, CISSQNcSitTrib); }
TvuzISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CISSQNcSitTrib);
}
std::string indISSToStr(TvuzindISS t) { return EnumeradoToStr(t, CIndISS); }
TvuzindISS StrToindISS(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndISS); }
std::string indIncentivoToStr(TvuzindIncentivo t) { return EnumeradoToStr(t, CIndIncentivo); }
TvuzindIncentivo StrToindIncentivo(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIndIncentivo);
}
std::string RegTribISSQNToStr(TvuzRegTribISSQN t) { return EnumeradoToStr(t, CRegTribISSQN); }
TvuzRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CRegTribISSQN);
}
std::string RegTribToStr(TvuzRegTrib t) { return EnumeradoToStr(t, CRegTrib); }
TvuzRegTrib StrToRegTrib(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CRegTrib); }
std::string indRatISSQNToStr(TvuzindRatISSQN t) { return EnumeradoToStr(t, CIndRatISSQN); }
TvuzindRatISSQN StrToindRatISSQN(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIndRatISSQN);
}
std::string indRegraToStr(TvuzindRegra t) { return EnumeradoToStr(t, CIndRegra); }
TvuzindRegra StrToindRegra(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndRegra); }
std::string indSomaPISSTToStr(TIndSomaPISST t) { return EnumeradoToStr(t, CIndSomaPISST); }
TIndSomaPISST StrToindSomaPISST(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIndSomaPISST);
}
std::string indSomaCOFINSSTToStr(TIndSomaCOFINSST t) { return EnumeradoToStr(t, CIndSomaCOFINSST); }
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CIndSomaCOFINSST);
}

// ============================================================ payment
std::string FormaPagamentoToStr(TvuzFormaPagamento t) { return EnumeradoToStr(t, CFormaPagamento); }
TvuzFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CFormaPagamento);
}

// Free text replaces the fixed name for fpOutro alone. With fpOutro and "Permuta" the result is
// "Permuta"; with fpOutro and an empty text it is "Outro". For the other payment forms `xPag` is
// ignored, so a stray description cannot rename a cash payment.
std::string FormaPagamentoToDescricao(TvuzFormaPagamento t, const std::string& xPag) {
  if (t == fpOutro && !xPag.empty()) return xPag;
  return EnumeradoToStr(t, CFormaPagamentoDescricao);
}

std::string BandeiraCartaoToStr(TvuzBandeiraCartao t) { return EnumeradoToStr(t, CBandeiraCartao); }
TvuzBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CBandeiraCartao);
}

// Takes the name by ordinal from an array of 28 entries that ends with "Outros". This requires
// bcVisa to be ordinal 0 and the enumeration to follow the order of the names up to bcOutros; a
// brand inserted in the enumeration has to be inserted at the same place in the array.
std::string BandeiraCartaoToDescStr(TvuzBandeiraCartao t) {
  // The array stops at bcOutros, so a greater ordinal would read past its end. Such values give an
  // empty text.
  if (t > bcOutros) return "";
  return std::string(CBandeiraCartaoDescricao[t]);
}

std::string CodigoMPToStr(TvuzCodigoMP t) { return EnumeradoToStr(t, CCodigoMP); }
TvuzCodigoMP StrToCodigoMP(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CCodigoMP); }
std::string CodigoMPToDescricao(TvuzCodigoMP t) { return EnumeradoToStr(t, CCodigoMPDescricao); }
std::string tpIntegraToStr(TtpIntegra t) { return EnumeradoToStr(t, CTpIntegra); }
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpIntegra); }

// ============================================================ events
const std::string_view TvuzTpEventoString[69] = {
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
    "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
    "310112", "110130", "110131", "110150", "610130", "610131"};

// The array holds codes only, so its order is the sole link to TvuzTpEvento: the first entry,
// "-99999", belongs to teNaoMapeado. Several codes occur twice, because different values share one
// number: "110112" stands at positions 7 and 53, counted from 0, and "240140" at 45 and 58.
// Writing is unambiguous, but reading needs the kind of document, which is why there is no plain
// reverse function here.
std::string TpEventoToStr(TvuzTpEvento t) {
  return EnumeradoToStr2(t, TvuzTpEventoString);
}

// Works through explicit pairs instead of positions, which lets the table leave out the values
// that have no description. Those values still have a code in TvuzTpEventoString, so having a code
// does not imply having a description.
std::string TpEventoToDescStr(TvuzTpEvento t) { return EnumeradoToStr(t, CTpEventoDescricao); }

// Adds the decoder of one kind of document to the registry. The first registration of a name wins:
// a second call with the same name, in whatever letter case, changes nothing, so repeating it does
// no harm but it cannot replace a decoder. The converter is stored untested and later called as it
// is, so it has to be a callable one.
void RegisterStrToTpEventoDFe(TStrToTpEvento AConvertProcedure, std::string_view ADFe) {
  // The name is stored in upper case, and StrToTpEventoDFe converts its argument in the same way.
  // Both sides have to keep this step, since the entries are compared exactly.
  std::string nome = UpperCase(ADFe);
  auto& lista = StrToTpEventoDFeList();
  bool registrado = std::any_of(lista.begin(), lista.end(),
                                [&](const TStrToTpEventoDFe& e) { return e.NomeDFe == nome; });
  if (!registrado) lista.push_back({AConvertProcedure, nome});
}

// Picks the decoder registered for the document name and lets it interpret the code. The name is
// needed because the code alone may fit two values: "110112" can be teEncerramento or teCancSubst.
// The chosen decoder alone sets `ok` and decides the result.
TvuzTpEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view aDFe) {
  std::string nome = UpperCase(aDFe);
  for (const auto& entrada : StrToTpEventoDFeList())
    if (entrada.NomeDFe == nome) return entrada.StrToTpEventoMethod(ok, s);
  // Reached when no decoder has that name, for instance because the lookup came before the
  // registration. `ok` is not written on this path and keeps the value the caller gave it, so the
  // returned value is what tells the caller that nothing was decoded.
  return teNaoMapeado;
}

// ============================================================ distribution
TSchemaDFe StrToSchemaDFe(std::string_view s) {
  // Drops the version suffix: the name ends at the first "_". "resNFe_v1.01.xsd" becomes "resNFe",
  // then "schresNFe", and matches position 0. Without an underscore `find` returns npos and the
  // whole text is kept, so a name that already has the form "schprocNFe" passes through unchanged.
  std::string nome(s.substr(0, s.find('_')));
  if (!StartsStr("sch", nome)) nome = "sch" + nome;
  // The position found is cast directly to TSchemaDFe, so the names must stand in the order of the
  // enumeration, starting at ordinal 0 and without gaps. "procEventoNFe_v1.00.xsd" ends at
  // position 3.
  for (size_t i = 0; i < std::size(CSchemaDFeNomes); ++i)
    if (SameText(nome, CSchemaDFeNomes[i])) return static_cast<TSchemaDFe>(i);
  // An empty text also ends here, as "sch" matches no name. The message shows the name after the
  // cut and the prefix, not the text received, which matters when searching logs for the original
  // input. Callers that process a batch have to catch this if one unknown schema should not stop
  // the rest.
  throw Exception("\"" + nome + "\" não é um valor TSchemaDFe válido.");
}

TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CSituacaoDFe); }
TpcteModal StrToTpModal(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTpModal); }

// ============================================================ other codes
std::string TipoAutorToStr(TvuzTipoAutor t) { return EnumeradoToStr(t, CTipoAutor); }
TvuzTipoAutor StrToTipoAutor(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CTipoAutor); }
std::string IndOperacaoToStr(TvuzIndOperacao t) { return EnumeradoToStr(t, CIndOperacao); }
TvuzIndOperacao StrToIndOperacao(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndOperacao); }
std::string indProcToStr(TvuzIndicadorProcesso t) { return EnumeradoToStr(t, CIndProc); }
TvuzIndicadorProcesso StrToindProc(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, CIndProc); }

// Indexes by ordinal, not by the written code: ipOutros is written "9", yet its text is the fifth
// entry. The first five values of the enumeration must keep the order SEFAZ, federal court, state
// court, Secex/RFB, others.
std::string indProcToDescrStr(TvuzIndicadorProcesso t) {
  // Values beyond ipOutros have no entry in the array; returning an empty text keeps the index
  // inside its five elements.
  if (t > ipOutros) return "";
  return std::string(CIndProcDescricao[t]);
}

// The codes have no leading zeros and grow to two digits from "10" on, so they sort differently as
// text than as numbers: "10" comes before "2".
std::string TipoViaTranspToStr(TvuzTipoViaTransp t) { return EnumeradoToStr(t, CTipoViaTransp); }
TvuzTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CTipoViaTransp);
}
std::string TipoIntermedioToStr(TvuzTipoIntermedio t) { return EnumeradoToStr(t, CTipoIntermedio); }
TvuzTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, CTipoIntermedio);
}
