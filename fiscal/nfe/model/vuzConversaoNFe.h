// vuzConversaoNFe: the enumerations only the NF-e and NFC-e use, with their
// layout codes (under the rule of vuzConversao), web-service names, schema
// stems, versions and the printed texts of the DANFE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/dfe/vuzConversao.h"

enum TLayOut : uint8_t {
  LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
  LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN, LayNFeConsNFeDest,
  LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt,
  LayNFCeEPEC
};
enum TSchemaNFe : uint8_t {
  schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
  schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
  schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
  schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
  schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
  schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe
};
enum TvuzFinalidadeNFe : uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum TvuzVersaoQrCode : uint8_t { veqr000, veqr100, veqr200 };
enum TvuzModeloDF : uint8_t { moNFe, moNFCe };
enum TvuzVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
enum TvuzTipoOperacao : uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TvuzCondicaoVeiculo : uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
enum TvuzTipoArma : uint8_t { taUsoPermitido, taUsoRestrito };
enum TvuzIndEscala : uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
enum TvuzModalidadeFrete : uint8_t {
  mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario,
  mfSemFrete
};
enum TAutorizacao : uint8_t { taNaoPermite, taPermite };
enum TindIntermed : uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };

// ============================================================ layout codes
std::string FinNFeToStr(TvuzFinalidadeNFe t);
TvuzFinalidadeNFe StrToFinNFe(bool& ok, std::string_view s);
std::string ModeloDFToStr(TvuzModeloDF t);
TvuzModeloDF StrToModeloDF(bool& ok, std::string_view s);
std::string tpOPToStr(TvuzTipoOperacao t);
TvuzTipoOperacao StrTotpOP(bool& ok, std::string_view s);
std::string condVeicToStr(TvuzCondicaoVeiculo t);
TvuzCondicaoVeiculo StrTocondVeic(bool& ok, std::string_view s);
std::string tpArmaToStr(TvuzTipoArma t);
TvuzTipoArma StrTotpArma(bool& ok, std::string_view s);
std::string IndEscalaToStr(TvuzIndEscala t);
TvuzIndEscala StrToIndEscala(bool& ok, std::string_view s);
std::string modFreteToStr(TvuzModalidadeFrete t);
TvuzModalidadeFrete StrTomodFrete(bool& ok, std::string_view s);
std::string AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s);
std::string IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool& ok, std::string_view s);
std::string VersaoQrCodeToStr(TvuzVersaoQrCode t);
std::string VersaoDFToStr(TvuzVersaoDF t);

// ============================================================ services and schemas
std::string LayOutToServico(TLayOut t);
// "RecepcaoEvento" names three layouts and reads as the last, LayNFeEventoAN.
TLayOut ServicoToLayOut(bool& ok, std::string_view s);
TSchemaNFe LayOutToSchema(TLayOut t);
// The schema's name without "sch" (schconsReciNFe gives "consReciNFe").
std::string SchemaNFeToStr(TSchemaNFe t);
// The schema stem of an event ("e110110"); "" for a schema of no event.
std::string SchemaEventoToStr(TSchemaNFe t);

// ============================================================ versions and models
double VersaoQrCodeToDbl(TvuzVersaoQrCode t);
double VersaoDFToDbl(TvuzVersaoDF t);
TvuzVersaoDF DblToVersaoDF(bool& ok, double d);
std::string ModeloDFToPrefixo(TvuzModeloDF t);  // "NFCe" or "NFe"

// ============================================================ events
// The NF-e family's decoder of event codes (registered as "NFE").
TvuzTpEvento StrToTpEventoNFe(bool& ok, std::string_view s);
// Start-up of the NF-e codes: registers the NF-e event decoder. Called once
// by the program (and by tests) before any event code is decoded; calling it
// again changes nothing.
void InicializarConversaoNFe();

// ============================================================ DANFE texts
std::string VeiculosRestricaoStr(int iRestricao);
std::string VeiculosCorDENATRANStr(const std::string& sCorDENATRAN);
std::string VeiculosCondicaoStr(TvuzCondicaoVeiculo condVeic);
std::string VeiculosVinStr(std::string_view sVin);
std::string VeiculosEspecieStr(int iEspecie);
std::string VeiculosTipoStr(int iTipoVeic);
std::string VeiculosCombustivelStr(const std::string& sTpComb);
std::string VeiculosTipoOperStr(TvuzTipoOperacao TtpOP);
std::string ArmaTipoStr(TvuzTipoArma TtpArma);
std::string modFreteToDesStr(TvuzModalidadeFrete t, TvuzVersaoDF versao);
