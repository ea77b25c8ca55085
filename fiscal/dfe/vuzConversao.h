// vuzConversao: the enumerations of the fiscal layouts (NF-e, NFC-e, CF-e,
// events, DF-e distribution) and their codes.
//
// Every coded field has an encoding function ("...ToStr": the code to write)
// and a decoding function ("StrTo...": the value of a code read, with `ok`)
// over one table of rows (code, value):
// - decoding ignores ASCII letter case, visits every row and lets the last
//   matching row decide; a code that no row holds gives the value of the
//   table's FIRST row with ok false;
// - encoding gives the code of the value's last row; a value that no row
//   holds gives "".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SysUtils.h"

// ============================================================ the rule
template <class E>
struct TLinhaConversao {
  std::string_view Codigo;
  E Valor;
};

// The generic operations over a table (a constant array of rows).
template <class E, size_t N>
E StrToEnumerado(bool& ok, std::string_view s, const TLinhaConversao<E> (&Tabela)[N]) {
  const TLinhaConversao<E>* achada = nullptr;
  for (const auto& linha : Tabela)
    if (SameText(s, linha.Codigo)) achada = &linha;
  ok = achada != nullptr;
  return ok ? achada->Valor : Tabela[0].Valor;
}

template <class E, size_t N>
std::string EnumeradoToStr(E t, const TLinhaConversao<E> (&Tabela)[N]) {
  std::string_view codigo;
  for (const auto& linha : Tabela)
    if (linha.Valor == t) codigo = linha.Codigo;
  return std::string(codigo);
}

// The code at the ordinal of `t` in a list of one code per declared value;
// "" for an ordinal past the list (a value cast from a stray number).
template <class E, size_t N>
std::string EnumeradoToStr2(E t, const std::string_view (&AString)[N]) {
  const auto ordinal = static_cast<size_t>(t);
  return ordinal < N ? std::string(AString[ordinal]) : std::string();
}

// ============================================================ state codes
// The 27 states and their IBGE codes, in the same order (90 and 91 are not
// here).
extern const std::string_view DFeUF[27];
extern const int DFeUFCodigo[27];
int UFtoCUF(std::string_view UF);     // exact letters; -1 when unknown
std::string CUFtoUF(int CUF);         // "" when unknown

// ============================================================ identification
enum TvuzTipoAmbiente : uint8_t { taProducao, taHomologacao };
enum TvuzTipoEmissao : uint8_t {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
enum TvuzTipoImpressao : uint8_t {
  tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
enum TvuzProcessoEmissao : uint8_t {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
enum TvuzTipoNFe : uint8_t { tnEntrada, tnSaida };
enum TvuzIndicadorPagamento : uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
enum TvuzDestinoOperacao : uint8_t { doInterna, doInterestadual, doExterior };
enum TvuzConsumidorFinal : uint8_t { cfNao, cfConsumidorFinal };
enum TvuzPresencaComprador : uint8_t {
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
  pcPresencialForaEstabelecimento, pcOutros
};
enum TvuzindIEDest : uint8_t { inContribuinte, inIsento, inNaoContribuinte };
enum TvuzIndicadorTotal : uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
enum TvuzECFModRef : uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

std::string TpAmbToStr(TvuzTipoAmbiente t);
TvuzTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);
std::string TpEmisToStr(TvuzTipoEmissao t);
TvuzTipoEmissao StrToTpEmis(bool& ok, std::string_view s);
std::string TpImpToStr(TvuzTipoImpressao t);
TvuzTipoImpressao StrToTpImp(bool& ok, std::string_view s);
std::string procEmiToStr(TvuzProcessoEmissao t);
TvuzProcessoEmissao StrToprocEmi(bool& ok, std::string_view s);
std::string tpNFToStr(TvuzTipoNFe t);
TvuzTipoNFe StrToTpNF(bool& ok, std::string_view s);
std::string IndpagToStr(TvuzIndicadorPagamento t);
TvuzIndicadorPagamento StrToIndpag(bool& ok, std::string_view s);
std::string DestinoOperacaoToStr(TvuzDestinoOperacao t);
TvuzDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s);
std::string ConsumidorFinalToStr(TvuzConsumidorFinal t);
TvuzConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s);
std::string PresencaCompradorToStr(TvuzPresencaComprador t);
TvuzPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s);
std::string indIEDestToStr(TvuzindIEDest t);
TvuzindIEDest StrToindIEDest(bool& ok, std::string_view s);
std::string indTotToStr(TvuzIndicadorTotal t);
TvuzIndicadorTotal StrToindTot(bool& ok, std::string_view s);
std::string ECFModRefToStr(TvuzECFModRef t);
TvuzECFModRef StrToECFModRef(bool& ok, std::string_view s);

// ============================================================ taxes
enum TvuzOrigemMercadoria : uint8_t {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo, oeVazio
};
enum TvuzCSTIcms : uint8_t {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
  cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60
};
enum TvuzCSOSNIcms : uint8_t {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
  csosn500, csosn900
};
enum TvuzDeterminacaoBaseIcms : uint8_t {
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
enum TvuzDeterminacaoBaseIcmsST : uint8_t {
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
enum TvuzMotivoDesoneracaoICMS : uint8_t {
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros,
  mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016,
  mdiSolicitadoFisco
};
enum TvuzCstIpi : uint8_t {
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
enum TvuzCstPis : uint8_t {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
  pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
  pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
enum TvuzCstCofins : uint8_t {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
  cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
  cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
enum TvuzCRT : uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum TvuzISSQNcSitTrib : uint8_t {
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum TvuzindISS : uint8_t {
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm
};
enum TvuzindIncentivo : uint8_t { iiSim, iiNao };
enum TvuzRegTribISSQN : uint8_t {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
enum TvuzRegTrib : uint8_t { RTSimplesNacional, RTRegimeNormal };
enum TvuzindRatISSQN : uint8_t { irSim, irNao };
enum TvuzindRegra : uint8_t { irArredondamento, irTruncamento };
enum TIndSomaPISST : uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum TIndSomaCOFINSST : uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
// ISS withheld flag of the ISSQN group (no code of its own).
enum TvuzindISSRet : uint8_t { iirSim, iirNao };

std::string OrigToStr(TvuzOrigemMercadoria t);
TvuzOrigemMercadoria StrToOrig(bool& ok, std::string_view s);
// Encoding and decoding tables differ: cstPart10 writes "10" and reads back
// as "10part", cstICMSOutraUF writes "90" and is read from "91", and so on.
std::string CSTICMSToStr(TvuzCSTIcms t);
TvuzCSTIcms StrToCSTICMS(bool& ok, std::string_view s);
// The code StrToCSTICMS reads back as the value ("10part" for cstPart10):
// for texts that must keep the groups apart.
std::string CSTICMSToStrLeitura(TvuzCSTIcms t);
// Suffix of the field id of the value's ICMS group ("02" for cst00).
std::string CSTICMSToStrTagPos(TvuzCSTIcms t);
std::string CSOSNIcmsToStr(TvuzCSOSNIcms t);
TvuzCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);
// Suffixes of the group name ("ICMSSN" + it) and of the field id ("N" + it).
std::string CSOSNToStrTagPos(TvuzCSOSNIcms t);
std::string CSOSNToStrID(TvuzCSOSNIcms t);
std::string modBCToStr(TvuzDeterminacaoBaseIcms t);
TvuzDeterminacaoBaseIcms StrTomodBC(bool& ok, std::string_view s);
std::string modBCSTToStr(TvuzDeterminacaoBaseIcmsST t);
TvuzDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, std::string_view s);
std::string motDesICMSToStr(TvuzMotivoDesoneracaoICMS t);
TvuzMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, std::string_view s);
std::string CSTIPIToStr(TvuzCstIpi t);
TvuzCstIpi StrToCSTIPI(bool& ok, std::string_view s);
std::string CSTPISToStr(TvuzCstPis t);
TvuzCstPis StrToCSTPIS(bool& ok, std::string_view s);
std::string CSTCOFINSToStr(TvuzCstCofins t);
TvuzCstCofins StrToCSTCOFINS(bool& ok, std::string_view s);
std::string CRTToStr(TvuzCRT t);
TvuzCRT StrToCRT(bool& ok, std::string_view s);
std::string ISSQNcSitTribToStr(TvuzISSQNcSitTrib t);
TvuzISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s);
std::string indISSToStr(TvuzindISS t);
TvuzindISS StrToindISS(bool& ok, std::string_view s);
std::string indIncentivoToStr(TvuzindIncentivo t);
TvuzindIncentivo StrToindIncentivo(bool& ok, std::string_view s);
std::string RegTribISSQNToStr(TvuzRegTribISSQN t);
TvuzRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);
std::string RegTribToStr(TvuzRegTrib t);
TvuzRegTrib StrToRegTrib(bool& ok, std::string_view s);
std::string indRatISSQNToStr(TvuzindRatISSQN t);
TvuzindRatISSQN StrToindRatISSQN(bool& ok, std::string_view s);
std::string indRegraToStr(TvuzindRegra t);
TvuzindRegra StrToindRegra(bool& ok, std::string_view s);
std::string indSomaPISSTToStr(TIndSomaPISST t);
TIndSomaPISST StrToindSomaPISST(bool& ok, std::string_view s);
std::string indSomaCOFINSSTToStr(TIndSomaCOFINSST t);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, std::string_view s);

// ============================================================ payment
enum TvuzFormaPagamento : uint8_t {
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
  fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
  fpSemPagamento, fpRegimeEspecial, fpOutro
};
enum TvuzBandeiraCartao : uint8_t {
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
  bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard,
  bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard,
  bcVerocheque, bcVR, bcTicket, bcOutros
};
// No brand given: a payment entry starts with it; its code is "", so the
// optional tBand is left out.
inline constexpr TvuzBandeiraCartao bcNaoInformada = static_cast<TvuzBandeiraCartao>(255);
enum TvuzCodigoMP : uint8_t {
  mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja, mpValeAlimentacao,
  mpValeRefeicao, mpValePresente, mpValeCombustivel, mpBoletoBancario, mpDepositoBancario,
  mpPagamentoInstantaneo, mpTransfBancario, mpProgramaFidelidade, mpSemPagamento, mpOutros
};
enum TtpIntegra : uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

std::string FormaPagamentoToStr(TvuzFormaPagamento t);
TvuzFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s);
// The printed name; for fpOutro a non-empty xPag is printed instead.
std::string FormaPagamentoToDescricao(TvuzFormaPagamento t, const std::string& xPag);
std::string BandeiraCartaoToStr(TvuzBandeiraCartao t);
TvuzBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s);
std::string BandeiraCartaoToDescStr(TvuzBandeiraCartao t);  // "" for bcNaoInformada
std::string CodigoMPToStr(TvuzCodigoMP t);
TvuzCodigoMP StrToCodigoMP(bool& ok, std::string_view s);
std::string CodigoMPToDescricao(TvuzCodigoMP t);
std::string tpIntegraToStr(TtpIntegra t);
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s);

// ============================================================ events
enum TvuzTpEvento : uint8_t {
  teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
  teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
  teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
  teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
  teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
  teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
  teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
  tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
  teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
  teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC,
  teLiberacaoPrazoCanc, teAutorizadoRedespacho, teautorizadoRedespIntermed,
  teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona,
  teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
  teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
  teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
  teComprEntregaCTe, teCancComprEntregaCTe
};
// The six-digit event code of every value, in declaration order. Codes are
// unique only within a document family.
extern const std::string_view TvuzTpEventoString[69];

std::string TpEventoToStr(TvuzTpEvento t);
std::string TpEventoToDescStr(TvuzTpEvento t);

// A document family's decoder of event codes, and the registry that lets
// code shared by the families decode a code given the family's name.
using TStrToTpEvento = TvuzTpEvento (*)(bool& ok, std::string_view s);
struct TStrToTpEventoDFe {
  TStrToTpEvento StrToTpEventoMethod;
  std::string NomeDFe;  // upper case
};
// Registers the family's decoder; the first registration of a name stays.
// Called at start-up, before any lookup; the registry takes no lock.
void RegisterStrToTpEventoDFe(TStrToTpEvento AConvertProcedure, std::string_view ADFe);
// The family's decoder applied to `s`; teNaoMapeado, with ok untouched, when
// the family has none.
TvuzTpEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view aDFe);

// ============================================================ distribution
enum TSchemaDFe : uint8_t {
  schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
  schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
  schprocEventoBPe, schprocGTVe
};
// The schema of a schema attribute ("resNFe_v1.01.xsd") or name
// ("schprocNFe"); raises Exception for a name it cannot place.
TSchemaDFe StrToSchemaDFe(std::string_view s);

enum TSituacaoDFe : uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s);
enum TpcteModal : uint8_t {
  mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
TpcteModal StrToTpModal(bool& ok, std::string_view s);

// ============================================================ other codes
enum TvuzTipoAutor : uint8_t {
  taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
enum TvuzIndOperacao : uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
enum TvuzIndicadorProcesso : uint8_t {
  ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros
};
enum TvuzTipoViaTransp : uint8_t {
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
  tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
enum TvuzTipoIntermedio : uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };

std::string TipoAutorToStr(TvuzTipoAutor t);
TvuzTipoAutor StrToTipoAutor(bool& ok, std::string_view s);
std::string IndOperacaoToStr(TvuzIndOperacao t);
TvuzIndOperacao StrToIndOperacao(bool& ok, std::string_view s);
std::string indProcToStr(TvuzIndicadorProcesso t);
TvuzIndicadorProcesso StrToindProc(bool& ok, std::string_view s);
std::string indProcToDescrStr(TvuzIndicadorProcesso t);
std::string TipoViaTranspToStr(TvuzTipoViaTransp t);
TvuzTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s);
std::string TipoIntermedioToStr(TvuzTipoIntermedio t);
TvuzTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s);

// ============================================================ types without codes
// The kind of a field, shared by the typed XML writer and the tag reader.
enum TvuzTipoCampo : uint8_t {
  tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7,
  tcDe8, tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig,
  tcNumStr, tcInt64
};
enum TvuzTagAssinatura : uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum TForcarGeracaoTag : uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum TvuzPercentualTributos : uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
enum TPosRecibo : uint8_t { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout : uint8_t { prlPadrao, prlBarra };
enum TvuzImprimeDescAcrescItem : uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum TImprimirUnidQtdeValor : uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
enum TDetFormato : uint8_t { tdetInteger, tdetMascara };
