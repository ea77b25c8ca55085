// The NFC-e of the writer and reader benchmarks: a sale of `Itens` items at
// a normal-regime shop in São Paulo (ICMS 00 and 60 alternating, PIS and
// COFINS), paid in cash and by card with change, with its QR code.
#pragma once

#include <string>

#include "fiscal/nfe/model/vuzNFe.h"
#include "platform/DateUtils.h"

// Fills the caller's NFe in one pass with constants, so a given Itens yields the same document on
// each run: header and issuer first, then the item loop, which sums `total`, then the totals and
// payments that depend on that sum. Nothing is cleared beforehand, so it expects a freshly made
// NFe. Itens sets the document's size and must be at least 10 for the card payment to be positive.
inline void MontarNFCe(TNFe& NFe, int Itens) {
  NFe.infNFe.Versao = 4.00;
  TIde& ide = NFe.Ide;
  ide.cUF = 35;
  ide.cNF = 10203040;
  ide.natOp = "VENDA AO CONSUMIDOR";
  ide.modelo = 65;
  ide.serie = 1;
  ide.nNF = 123;
  ide.dEmi = EncodeDateTime(2024, 3, 15, 14, 25, 36, 0);
  ide.tpNF = tnSaida;
  ide.cMunFG = 3550308;
  ide.tpImp = tiNFCe;
  ide.indFinal = cfConsumidorFinal;
  ide.indPres = pcPresencial;
  ide.verProc = "Quorsys 1.0";
  NFe.Emit.CNPJCPF = "11222333000181";
  NFe.Emit.xNome = "MERCADO EXEMPLO LTDA";
  NFe.Emit.xFant = "MERCADO EXEMPLO";
  NFe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
  NFe.Emit.EnderEmit.nro = "100";
  NFe.Emit.EnderEmit.xBairro = "CENTRO";
  NFe.Emit.EnderEmit.cMun = 3550308;
  NFe.Emit.EnderEmit.xMun = "SAO PAULO";
  NFe.Emit.EnderEmit.UF = "SP";
  NFe.Emit.EnderEmit.CEP = 1001000;
  NFe.Emit.IE = "110042490114";

  Currency total;
  for (int i = 1; i <= Itens; ++i) {
    TDetCollectionItem* item = NFe.Det.New();
    TProd& prod = item->Prod;
    prod.nItem = i;
    prod.cProd = std::to_string(1000 + i);
    prod.cEAN = "7891000100103";
    prod.xProd = "REFRIGERANTE COLA LATA 350ML";
    prod.NCM = "22021000";
    prod.CEST = "0300700";
    prod.setCFOP(i % 2 ? "5102" : "5405");
    prod.uCom = prod.uTrib = "UN";
    prod.qCom = prod.qTrib = Currency(2);
    prod.vUnCom = prod.vUnTrib = 4.99;
    // Kept equal to quantity times unit price by hand: 2 x 4.99 = 9.98.
    prod.vProd = Currency(9.98);
    prod.cEANTrib = prod.cEAN;
    TICMS& icms = item->Imposto.ICMS;
    // Odd items carry their own ICMS, 18% of 9.98 = 1.7964, written as 1.80; even ones carry tax
    // withheld earlier, where 1.20 + 0.60 gives the same 1.80.
    if (i % 2) {
      icms.CST = cst00;
      icms.modBC = dbiValorOperacao;
      icms.vBC = prod.vProd;
      icms.pICMS = Currency(18);
      icms.vICMS = Currency(1.8);
    } else {
      icms.CST = cst60;
      icms.vBCSTRet = prod.vProd;
      icms.pST = Currency(18);
      icms.vICMSSubstituto = Currency(1.2);
      icms.vICMSSTRet = Currency(0.6);
    }
    item->Imposto.PIS.CST = pis01;
    item->Imposto.PIS.vBC = prod.vProd;
    item->Imposto.PIS.pPIS = Currency(1.65);
    // 1.65% of 9.98 is 0.1647, hence 0.16; COFINS below, 7.6%, is 0.7585, hence 0.76.
    item->Imposto.PIS.vPIS = Currency(0.16);
    item->Imposto.COFINS.CST = cof01;
    item->Imposto.COFINS.vBC = prod.vProd;
    item->Imposto.COFINS.pCOFINS = Currency(7.6);
    item->Imposto.COFINS.vCOFINS = Currency(0.76);
    item->Imposto.vTotTrib = Currency(3.1);
    total += prod.vProd;
  }
  NFe.Total.ICMSTot.vProd = NFe.Total.ICMSTot.vNF = total;
  NFe.Transp.modFrete = mfSemFrete;
  TpagCollectionItem* dinheiro = NFe.pag.Add();
  dinheiro->tPag = fpDinheiro;
  dinheiro->vPag = Currency(100);
  TpagCollectionItem* cartao = NFe.pag.Add();
  cartao->tPag = fpCartaoCredito;
  // Cash 100 less change 10 covers 90 and the card the rest: 50 items total 499.00, so the card
  // pays 409.00.
  cartao->vPag = total - Currency(90);
  cartao->tpIntegra = tiPagIntegrado;
  cartao->CNPJ = "11444777000161";
  cartao->tBand = bcVisa;
  cartao->cAut = "123456";
  NFe.pag.vTroco = Currency(10);
  NFe.infRespTec.CNPJ = "11222333000181";
  NFe.infRespTec.xContato = "SUPORTE";
  NFe.infRespTec.email = "suporte@quorsys.com.br";
  NFe.infRespTec.fone = "1133334444";
  // The 44-digit key is a literal repeating cUF, the year and month of dEmi, the issuer's CNPJ,
  // modelo, serie, nNF and cNF; changing one of those above means changing it here too.
  NFe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?p="
                          "35240311222333000181650010000001231102030407|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567";
  NFe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
}
