/*
 * Checks the options and text builders that the printers share, with no template, component or PDF
 * involved. A test sets options on the printer class and fields on a one-item document, then
 * compares the returned string exactly, so blanks, separators and order all count. Item details
 * are parted by line breaks, or by " - " once QuebraLinhaEmDetalhamentos is off. Settings last
 * through a test, so later expectations build on earlier steps. The closing tests use the receipt
 * class for its line modes and payment texts.
 */
#include <gtest/gtest.h>

#include "fiscal/nfe/danfe/VexoNFeDANFEOpcoes.h"
#include "platform/DateUtils.h"

namespace {

const std::string CRLF = "\r\n";

class DANFE : public ::testing::Test {
protected:
  // det points to the item owned by nfe, which is item 0 in the calls below; any other index has
  // no item.
  DANFE() { det = nfe.Det.New(); }
  TVexoNFeDANFEClass danfe;
  TNFe nfe;
  TDetCollectionItem* det;
};

}  // namespace

TEST_F(DANFE, TheCustomTaxPercentageExistsOnlyWithItsBase) {
  danfe.SetTributosPercentual(ptPersonalizado);
  danfe.SetTributosPercentualPersonalizado(5);
  // The arguments are tax, product value and note value. With the custom base the set percentage
  // is returned whatever they are.
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(1, 10, 20), 5);
  danfe.SetTributosPercentual(ptValorNF);
  // Leaving the custom base resets the percentage to 0, and setting it under another base has no
  // effect.
  EXPECT_DOUBLE_EQ(danfe.TributosPercentualPersonalizado(), 0);
  danfe.SetTributosPercentualPersonalizado(7);
  EXPECT_DOUBLE_EQ(danfe.TributosPercentualPersonalizado(), 0);
  // 1 of the note's 20 is 5 %, equal to the earlier custom value by coincidence; the checks for 0
  // above tell the two apart.
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(1, 10, 20), 5);
  // A base of zero gives 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(1, 10, 0), 0);
  danfe.SetTributosPercentual(ptValorProdutos);
  EXPECT_DOUBLE_EQ(danfe.ManterVTribPerc(1, 10, 20), 10);
}

TEST_F(DANFE, DiscountPercentageAndDiscountColumn) {
  // The arguments are discount, unit price and quantity, so the percentage base is 50 * 2 = 100.
  EXPECT_DOUBLE_EQ(danfe.ManterVDesc(10, 50, 2), 10);  // the value itself
  danfe.ImprimeDescPorPercentual = true;
  EXPECT_DOUBLE_EQ(danfe.ManterVDesc(10, 50, 2), 10);  // 10 of 100
  EXPECT_DOUBLE_EQ(danfe.ManterVDesc(10, 0, 2), 0);
  // By default the column shows even without a discount; idaiComValor asks for a value above zero
  // and idaiNunca hides it always.
  EXPECT_TRUE(danfe.ManterColunaDesconto(0));
  danfe.ImprimeDescAcrescItem = idaiComValor;
  EXPECT_FALSE(danfe.ManterColunaDesconto(0));
  EXPECT_TRUE(danfe.ManterColunaDesconto(0.01));
  danfe.ImprimeDescAcrescItem = idaiNunca;
  EXPECT_FALSE(danfe.ManterColunaDesconto(5));
}

TEST_F(DANFE, VehicleLinesFollowTheSelectionAndNeedAChassis) {
  TveicProd& v = det->Prod.veicProd;
  v.xCor = "PRATA";
  v.tpComb = "02";
  // Colour and fuel are filled in, but without a chassis nothing of the vehicle prints.
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 0), "");
  v.chassi = "9BWZZZ377VT004251";
  v.nSerie = "123";
  v.nMotor = "M1";
  v.anoMod = 2024;
  v.anoFab = 2023;
  v.cCor = "05";
  // The colour code is set too but is not part of the default selection, so it is missing here.
  // The text starts and ends with a line break.
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 0), CRLF + "CHASSI: 9BWZZZ377VT004251" + CRLF + "NOME DA COR: PRATA" + CRLF +
                                              "NÚMERO DE SÉRIE: 123" + CRLF + "COMBUSTÍVEL: " +
                                              VeiculosCombustivelStr("02") + CRLF + "NÚMERO DO MOTOR: M1" + CRLF +
                                              "ANO DO MODELO: 2024" + CRLF + "ANO DE FABRICAÇÃO: 2023" + CRLF);
  danfe.QuebraLinhaEmDetalhamentos = false;
  danfe.DetVeiculos = {dv_cCor, dv_chassi};  // the declared order prints
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 0), " - CHASSI: 9BWZZZ377VT004251 - CÓDIGO DA COR: 05 - ");
  // The document has one item, so index 1 is out of range and gives an empty text.
  EXPECT_EQ(danfe.ManterVeiculos(nfe, 1), "");
}

TEST_F(DANFE, MedicinesOfLayout400PrintTheirAnvisaCodeAndMaximumPrice) {
  nfe.infNFe.Versao = 4.00;
  danfe.QuebraLinhaEmDetalhamentos = false;
  TmedCollectionItem* med = det->Prod.med.New();
  med->cProdANVISA = "1234567890123";
  med->nLote = "L1";
  med->vPMC = Currency(12.5);
  // The batch number is filled in but does not print in this layout.
  EXPECT_EQ(danfe.ManterMedicamentos(nfe, 0), " - C.P. ANVISA 1234567890123 - PMC: R$12,50 - ");
  nfe.infNFe.Versao = 3.10;
  med->qLote = Currency(2);
  med->dFab = EncodeDate(2024, 1, 2);
  med->dVal = EncodeDate(2025, 1, 2);
  med->vPMC = Currency(0);
  // Layout 3.10 prints batch, quantity and dates and ignores the ANVISA code that is still set. A
  // maximum price of zero is left out.
  EXPECT_EQ(danfe.ManterMedicamentos(nfe, 0), " - LOTE: L1 - QTD: 2,000 - FAB: 02/01/2024 - VAL: 02/01/2025 - ");
}

TEST_F(DANFE, FuelWeaponAndBatchDetails) {
  danfe.QuebraLinhaEmDetalhamentos = false;
  TComb& comb = det->Prod.comb;
  comb.cProdANP = 320102001;
  comb.UFcons = "SP";
  comb.encerrante.nBico = 3;
  comb.encerrante.nTanque = 1;
  comb.encerrante.vEncIni = Currency(1000.5);
  comb.encerrante.vEncFin = Currency(1040.75);
  // Pump readings print with three decimals and a dot for thousands: 1000.5 becomes 1.000,500.
  EXPECT_EQ(danfe.ManterCombustivel(nfe, 0),
            " - CÓD. PRODUTO ANP: 320102001 - UF DE CONSUMO: SP - ENCERRANTE - BICO: 3 - TANQUE: 1 - "
            "NO INÍCIO: 1.000,500 - NO FINAL: 1.040,750 - ");
  danfe.DetCombustiveis.clear();  // the totaliser prints whatever is selected
  EXPECT_EQ(danfe.ManterCombustivel(nfe, 0),
            " - ENCERRANTE - BICO: 3 - TANQUE: 1 - NO INÍCIO: 1.000,500 - NO FINAL: 1.040,750 - ");

  TarmaCollectionItem* arma = det->Prod.arma.New();
  arma->nSerie = "S1";
  arma->nCano = "C1";
  arma->descr = "PISTOLA";
  danfe.DetArmamentos = {da_nSerie, da_descr};
  // The barrel number is set but not selected, so it stays out.
  EXPECT_EQ(danfe.ManterArma(nfe, 0), " - No. SÉRIE ARMA: S1 - DESCRIÇÃO ARMA: PISTOLA - ");

  TRastroCollectionItem* lote = det->Prod.rastro.New();
  lote->nLote = "A1";
  lote->qLote = Currency(3);
  lote->dFab = EncodeDate(2024, 2, 1);
  lote->dVal = EncodeDate(2024, 8, 1);
  // Quantities have two decimals here, against three in ManterMedicamentos.
  EXPECT_EQ(danfe.ManterRastro(nfe, 0), " - LOTE: A1 - QTD: 3,00 - FAB: 01/02/2024 - VAL: 01/08/2024 - ");
  danfe.DetRastros.clear();
  EXPECT_EQ(danfe.ManterRastro(nfe, 0), "");
}

TEST_F(DANFE, ApproximateTaxOfAnItem) {
  danfe.QuebraLinhaEmDetalhamentos = false;
  det->Imposto.vTotTrib = Currency(3);
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), "");  // ExibeTotalTributosItem off
  danfe.ExibeTotalTributosItem = true;
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), " - Val Aprox Tributos: 3,00");  // no product value: no percentage
  det->Prod.vProd = Currency(12);
  // The base is the product value: 3 / 12 = 25 %.
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), " - Val Aprox Tributos: 3,00 (25,00%)");
  danfe.SetTributosPercentual(ptValorNF);
  det->Prod.vFrete = Currency(3);
  // With ptValorNF the item's freight joins the base: 3 / (12 + 3) = 20 %.
  EXPECT_EQ(danfe.ManterValAprox(nfe, 0), " - Val Aprox Tributos: 3,00 (20,00%)");
  // All together in the item's information, after its own text.
  det->infAdProd = "LOTE X";
  EXPECT_EQ(danfe.ManterinfAdProd(nfe, 0), " - LOTE X - Val Aprox Tributos: 3,00 (20,00%)");
}

TEST_F(DANFE, NoteLevelTexts) {
  danfe.QuebraLinhaEmDetalhamentos = false;
  nfe.Ide.tpEmis = teDPEC;
  // Start time and reason were never set, so their places hold blanks and the labels still print.
  EXPECT_EQ(danfe.ManterContingencia(nfe),
            "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;"
            "DATA/HORA INÍCIO:  ;MOTIVO CONTINGÊNCIA:  ;");
  for (TvuzTipoEmissao t : {teContingencia, teSCAN, teFSDA, teSVCAN, teOffLine}) {
    nfe.Ide.tpEmis = t;
    EXPECT_EQ(danfe.ManterContingencia(nfe), "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;");
  }
  nfe.Ide.tpEmis = teNormal;
  EXPECT_EQ(danfe.ManterContingencia(nfe), "");

  nfe.Ide.tpEmis = teFSDA;
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135";
  nfe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 15, 10, 0, 1, 0);
  // The authorisation line depends on the protocol and its status 100; the contingency type set
  // above does not suppress it.
  EXPECT_EQ(danfe.ManterProtocolo(nfe), "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135 15/03/2024 10:00:01;");
  nfe.Dest.ISUF = "123";
  EXPECT_EQ(danfe.ManterSuframa(nfe), "INSCRIÇÃO SUFRAMA: 123;");

  // The model stands in digits 21 and 22 of the key. Both keys have 55 there, so they share one
  // "NFe Ref.:" label.
  for (const char* chave : {"35240311222333000181550010000001231102030407", "35240311222333000181550010000001241102030408"})
    nfe.Ide.NFref.New()->refNFe = chave;
  EXPECT_EQ(danfe.ManterDocreferenciados(nfe),
            "NFe Ref.:(3524 0311 2223 3300 0181 5500 1000 0001 2311 0203 0407), "
            "(3524 0311 2223 3300 0181 5500 1000 0001 2411 0203 0408) - ");
  nfe.Ide.NFref.New()->refNFe = "35240311222333000181650010000001251102030409";
  // This key has model 65, which opens a new group with its own label.
  EXPECT_NE(danfe.ManterDocreferenciados(nfe).find(", NFCe Ref.:(3524"), std::string::npos);

  TpagCollectionItem* dinheiro = nfe.pag.New();
  // tPag is left alone because a new payment already starts as cash, as the expected text shows.
  dinheiro->vPag = Currency(10);
  TpagCollectionItem* cartao = nfe.pag.New();
  cartao->tPag = fpCartaoCredito;
  cartao->vPag = Currency(1234.5);
  EXPECT_EQ(danfe.ManterPagamentos(nfe), "");  // payments printed nowhere
  danfe.ExibeCampoDePagamento = eipAdicionais;
  EXPECT_EQ(danfe.ManterPagamentos(nfe), "Pagamento(s): (" + FormaPagamentoToDescricao(fpDinheiro, "") + " R$10,00, " +
                                             FormaPagamentoToDescricao(fpCartaoCredito, "") + " R$1.234,50) - ");
  // Every ";" of the whole block becomes a line break.
  EXPECT_EQ(danfe.ManterInformacoesDadosAdicionais(nfe).find(';'), std::string::npos);
}

TEST(DANFCE, OneOrTwoLinesNeverBoth) {
  TVexoNFeDANFCEClass nfce;
  // The setter called last with true wins and switches the other off. Switching one off does not
  // bring the other back, so both can be false.
  nfce.SetImprimeEmUmaLinha(true);
  nfce.SetImprimeEmDuasLinhas(true);
  EXPECT_FALSE(nfce.ImprimeEmUmaLinha());
  EXPECT_TRUE(nfce.ImprimeEmDuasLinhas());
  nfce.SetImprimeEmDuasLinhas(false);
  EXPECT_FALSE(nfce.ImprimeEmUmaLinha());
  nfce.SetImprimeEmUmaLinha(true);
  EXPECT_FALSE(nfce.ImprimeEmDuasLinhas());
}

TEST(DANFCE, PaymentLineOfACard) {
  TVexoNFeDANFCEClass nfce;
  TpagCollectionItem cartao;
  cartao.tPag = fpCartaoCredito;
  cartao.tBand = bcVisa;
  cartao.cAut = "123";
  const std::string tipo = FormaPagamentoToDescricao(fpCartaoCredito, ""), bandeira = BandeiraCartaoToDescStr(bcVisa);
  // The default selection gives type and brand without the authorisation, and leaves a blank at
  // the end.
  EXPECT_EQ(nfce.ManterDescricaoPagamentos(cartao), tipo + " " + bandeira + " ");
  nfce.DescricaoPagamentos = {icaTipo, icaBandeira, icaAutorizacao};
  EXPECT_EQ(nfce.ManterDescricaoPagamentos(cartao), tipo + " " + bandeira + " - Aut: 123");
  // Cash has no brand nor authorisation; nor has a card neither integrated nor authorised.
  TpagCollectionItem dinheiro;
  EXPECT_EQ(nfce.ManterDescricaoPagamentos(dinheiro), FormaPagamentoToDescricao(fpDinheiro, "") + "  ");
  cartao.cAut.clear();
  // tBand still says Visa, but with the authorisation gone the brand is dropped and two blanks
  // remain.
  EXPECT_EQ(nfce.ManterDescricaoPagamentos(cartao), tipo + "  ");
}
