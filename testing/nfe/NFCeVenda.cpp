/*
 * Builds one fixed retail sale in memory and can turn it into XML. MontarNFCe starts from the head
 * that PreencherNFCe sets, then adds items, sums their totals and derives the payments from those
 * sums. NFCeDoEscritor runs that sale through the writer, while IncluirQRCode is a separate step
 * that neither of them calls. The amounts are literals that agree with each other, so a change to
 * a price or rate has to be carried through by hand.
 */
#include "testing/nfe/NFCeVenda.h"

#include <stdexcept>

#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/DateUtils.h"

namespace fake {

void PreencherNFCe(TNFe& NFe) {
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
  ide.idDest = doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = tiNFCe;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfConsumidorFinal;
  ide.indPres = pcPresencial;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "Quorsys 1.0";

  TEmit& emit = NFe.Emit;
  emit.CNPJCPF = "11.222.333/0001-81";
  emit.xNome = "MERCADO EXEMPLO LTDA";
  emit.xFant = "MERCADO EXEMPLO";
  emit.EnderEmit.xLgr = "RUA DAS FLORES";
  emit.EnderEmit.nro = "100";
  emit.EnderEmit.xBairro = "CENTRO";
  emit.EnderEmit.cMun = 3550308;
  emit.EnderEmit.xMun = "SAO PAULO";
  emit.EnderEmit.UF = "SP";
  emit.EnderEmit.CEP = 1001000;
  emit.EnderEmit.fone = "(11) 3333-4444";
  emit.IE = "110.042.490.114";
  emit.CRT = crtRegimeNormal;

  NFe.Transp.modFrete = mfSemFrete;
  NFe.infRespTec.CNPJ = "11222333000181";
  NFe.infRespTec.xContato = "SUPORTE QUORSYS";
  NFe.infRespTec.email = "suporte@quorsys.com.br";
  NFe.infRespTec.fone = "1133334444";
}

// Expects a fresh document: items and payments are appended and the totals are added to, so a
// second call on the same one would double them.
void MontarNFCe(TNFe& NFe, int Itens) {
  PreencherNFCe(NFe);
  // A consumer who is no ICMS taxpayer, as a reader of the document (which
  // has no recipient group) sees it.
  NFe.Dest.indIEDest = inNaoContribuinte;
  TICMSTot& total = NFe.Total.ICMSTot;
  for (int i = 1; i <= Itens; ++i) {
    TDetCollectionItem* item = NFe.Det.New();
    TProd& prod = item->Prod;
    prod.nItem = i;
    prod.cProd = std::to_string(1000 + i);
    prod.cEAN = prod.cEANTrib = "7891000100103";
    prod.xProd = "REFRIGERANTE COLA LATA 350ML";
    prod.NCM = "22021000";
    prod.CEST = "0300700";
    // Odd items take 5102 and CST 00, even ones 5405 and CST 60; both choices test `i % 2` and
    // must stay in step.
    prod.setCFOP(i % 2 ? "5102" : "5405");
    prod.uCom = prod.uTrib = "UN";
    prod.qCom = prod.qTrib = Currency(2);
    prod.vUnCom = prod.vUnTrib = 4.99;
    prod.vProd = Currency(9.98);
    TICMS& icms = item->Imposto.ICMS;
    if (i % 2) {
      icms.CST = cst00;
      icms.modBC = dbiValorOperacao;
      icms.vBC = prod.vProd;
      icms.pICMS = Currency(18);
      // 18% of 9.98 is 1.7964, rounded to 1.80. Only this branch feeds vBC and vICMS, so three
      // items give 19.96 and 3.60.
      icms.vICMS = Currency(1.8);
      total.vBC += icms.vBC;
      total.vICMS += icms.vICMS;
    } else {
      icms.CST = cst60;
      icms.vBCSTRet = prod.vProd;
      icms.pST = Currency(18);
      // The two parts, 1.20 and 0.60, add up to the same 1.80.
      icms.vICMSSubstituto = Currency(1.2);
      icms.vICMSSTRet = Currency(0.6);
    }
    TPIS& pis = item->Imposto.PIS;
    pis.CST = pis01;
    pis.vBC = prod.vProd;
    pis.pPIS = Currency(1.65);
    // 1.65% of 9.98 is 0.1647, hence 0.16; COFINS below is 7.6%, 0.7585, hence 0.76.
    pis.vPIS = Currency(0.16);
    TCOFINS& cofins = item->Imposto.COFINS;
    cofins.CST = cof01;
    cofins.vBC = prod.vProd;
    cofins.pCOFINS = Currency(7.6);
    cofins.vCOFINS = Currency(0.76);
    item->Imposto.vTotTrib = Currency(3.1);
    total.vProd += prod.vProd;
    total.vPIS += pis.vPIS;
    total.vCOFINS += cofins.vCOFINS;
    total.vTotTrib += item->Imposto.vTotTrib;
  }
  total.vNF = total.vProd;

  const Currency troco(10);
  // With no items there is no Det[0] to read, so the card pays zero.
  const Currency noCartao = Itens > 0 ? NFe.Det[0]->Prod.vProd : Currency();
  TpagCollectionItem* dinheiro = NFe.pag.Add();
  dinheiro->tPag = fpDinheiro;
  // Cash covers the rest plus the change. For three items: 29.94 - 9.98 + 10.00 = 29.96, and with
  // the card's 9.98, less the change, it is 29.94 again.
  dinheiro->vPag = total.vNF - noCartao + troco;
  TpagCollectionItem* cartao = NFe.pag.Add();
  cartao->tPag = fpCartaoCredito;
  cartao->vPag = noCartao;
  cartao->tpIntegra = tiPagIntegrado;
  cartao->CNPJ = "11444777000161";
  cartao->tBand = bcVisa;
  cartao->cAut = "123456";
  NFe.pag.vTroco = troco;
}

void IncluirQRCode(TNFe& NFe) {
  // The key in this text is fixed and repeats values of PreencherNFCe, such as the CNPJ, model 65
  // and number 123; it does not follow a document whose head was changed.
  NFe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?p="
                          "35240311222333000181650010000001231102030407|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567";
  NFe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
}

std::string NFCeDoEscritor(int Itens) {
  TNFe nfe;
  MontarNFCe(nfe, Itens);
  TNFeW escritor(nfe);
  if (!escritor.GerarXml()) {
    // Gathers the alerts one to a line, so the exception's message shows them all.
    std::string alertas;
    for (int i = 0; i < escritor.Gerador.ListaDeAlertas.Count(); ++i)
      alertas += escritor.Gerador.ListaDeAlertas[i] + "\n";
    throw std::runtime_error("NFC-e com alertas:\n" + alertas);
  }
  return escritor.Gerador.ArquivoFormatoXML;
}

}  // namespace fake
