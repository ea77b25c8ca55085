// Write, read back and write again: the second text is the first, byte for
// byte, for the golden files and for documents covering every group the
// writer has (every ICMS CST and CSOSN group, the product specifics, the
// other taxes, parties, transport, closing groups, nfeProc). The second
// writer computes offsets of its own that differ from the first's, so the
// date-times can only keep theirs by having read them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/tests/NFeRTeste.h"
#include "fiscal/nfe/model/tests/NFeTeste.h"
#include "fiscal/nfe/model/tests/NFeWItensComum.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "testing/EspacosNasTags.h"

namespace {

using NFeWItens::NovoItem;

// The document as the writer writes it, the signature block always present
// (with its values or as the skeleton of an unsigned document).
std::string Escrever(TNFe& NFe, const TTimeZoneConf& Fusos) {
  // The document comes in by non-const reference because the writer is built on one, so callers
  // pass a named TNFe and never a temporary.
  TNFeW w(NFe);
  // The writer receives the address of the zone settings, not a copy made here, so they must live
  // until GerarXml returns. A call such as Escrever(lida, Fuso("+05:00")) meets this: the
  // temporary bound to the const reference lasts to the end of the full expression.
  w.Gerador.TimeZoneConf = &Fusos;
  w.Opcoes.GerarTagAssinatura = taSempre;
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

// An empty text selects the mode that works out the offset by rule, and any other text becomes the
// fixed offset. So Fuso("") gives tzVUZ, while Fuso("-02:00") gives tzManual with that offset.
TTimeZoneConf Fuso(const std::string& Manual) {
  TTimeZoneConf fusos;
  if (Manual.empty()) {
    fusos.SetModoDeteccao(tzVUZ);
  } else {
    fusos.SetModoDeteccao(tzManual);
    fusos.SetTimeZoneStr(Manual);
  }
  return fusos;
}

// Read into a fresh document, then written by a writer whose own offsets
// are +05:00.
std::string ReescreverLido(const std::string& XML) {
  // Starting from an empty TNFe is what makes the comparison meaningful: a field the reader passes
  // over keeps its default here, and the second text then differs from the first at that field.
  TNFe lida;
  NFeRTeste::Ler(lida, XML);
  return Escrever(lida, Fuso("+05:00"));
}

// ------------------------------------------------------------ documents

// Every ICMS amount set, each to a value of its own, so that each subgroup
// writes all its fields.
void PreencherICMS(TICMS& ICMS) {
  // Neither CST nor CSOSN is set here, so the caller chooses the group afterwards and this one
  // fill serves both lists. Fractions start as decimal text through Currency::FromString rather
  // than as binary floating-point literals, which keeps a value such as 33.3333 exact on its way
  // into the text.
  ICMS.orig = oeEstrangeiraImportacaoDireta;
  ICMS.modBC = dbiValorOperacao;
  ICMS.pRedBC = Currency::FromString("10.5");
  ICMS.vBC = 100;
  ICMS.pICMS = Currency::FromString("17.5");
  ICMS.vICMS = Currency::FromString("15.66");
  ICMS.vICMSOp = 18;
  ICMS.pDif = Currency::FromString("33.3333");
  ICMS.vICMSDif = 6;
  ICMS.vBCFCP = 100;
  ICMS.pFCP = 2;
  ICMS.vFCP = 2;
  ICMS.pFCPDif = 50;
  ICMS.vFCPDif = 1;
  ICMS.vFCPEfet = 1;
  ICMS.modBCST = dbisMargemValorAgregado;
  ICMS.pMVAST = Currency::FromString("40.25");
  ICMS.pRedBCST = 5;
  ICMS.vBCST = 140;
  ICMS.pICMSST = 18;
  ICMS.vICMSST = Currency::FromString("9.1");
  ICMS.vBCFCPST = 140;
  ICMS.pFCPST = 2;
  ICMS.vFCPST = Currency::FromString("2.8");
  ICMS.UFST = "RJ";
  ICMS.pBCOp = 100;
  ICMS.vICMSDeson = 3;
  ICMS.motDesICMS = mdiSuframa;
  ICMS.vICMSSTDeson = Currency::FromString("1.5");
  ICMS.motDesICMSST = mdiOutros;
  ICMS.vBCSTRet = 50;
  ICMS.pST = Currency::FromString("18.1234");
  ICMS.vICMSSubstituto = 4;
  ICMS.vICMSSTRet = 5;
  ICMS.vBCFCPSTRet = 50;
  ICMS.pFCPSTRet = 2;
  ICMS.vFCPSTRet = 1;
  ICMS.vBCSTDest = 60;
  ICMS.vICMSSTDest = 6;
  ICMS.pRedBCEfet = 20;
  ICMS.vBCEfet = 80;
  ICMS.pICMSEfet = 18;
  ICMS.vICMSEfet = Currency::FromString("14.4");
  ICMS.pCredSN = Currency::FromString("1.25");
  ICMS.vCredICMSSN = Currency::FromString("1.25");
}

std::string TodosOsCST(const TTimeZoneConf& Fusos) {
  // One document carries fifteen items, one for each CST in the list, so a single round trip
  // covers these groups together. A difference in any of them fails the same comparison.
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  for (TvuzCSTIcms CST : {cst00, cst10, cst20, cst30, cst40, cst41, cst50, cst51, cst60, cst70, cst90, cstPart10,
                          cstPart90, cstRep41, cstRep60}) {
    // NovoItem adds an item to the document and returns a reference to it. The reference is used
    // only within this pass of the loop, before the next item is added.
    TICMS& icms = NovoItem(nfe).Imposto.ICMS;
    PreencherICMS(icms);
    // The code is what decides which subgroup the writer opens, and thus which of the amounts
    // filled above reach the text. cstPart10 and cst10 share a numeric code but belong to
    // different groups, hence separate values in the enumeration.
    icms.CST = CST;
  }
  return Escrever(nfe, Fusos);
}

std::string TodosOsCSOSN(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  nfe.Emit.CRT = crtSimplesNacional;
  for (TvuzCSOSNIcms CSOSN : {csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
                              csosn500, csosn900}) {
    TICMS& icms = NovoItem(nfe).Imposto.ICMS;
    PreencherICMS(icms);
    icms.CSOSN = CSOSN;
  }
  return Escrever(nfe, Fusos);
}

// An NFC-e of a Simples Nacional shop to a customer with a CPF, paid by a
// debit card, in the test environment (whose texts replace the customer's
// name and the first product's).
std::string NFCeComCPFEmHomologacao(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  fake::PreencherNFCe(nfe);
  // With this environment the names given below are not the ones that end up in the text. The
  // second document therefore holds the replaced texts already when it is written, and replacing
  // them again must change nothing.
  nfe.Ide.tpAmb = taHomologacao;
  nfe.Emit.CRT = crtSimplesNacional;
  nfe.Dest.CNPJCPF = "11144477735";
  nfe.Dest.xNome = "JOSE DA SILVA";
  nfe.Dest.indIEDest = inNaoContribuinte;
  NovoItem(nfe).Imposto.ICMS.CSOSN = csosn102;
  NovoItem(nfe).Imposto.ICMS.CSOSN = csosn500;
  // This card payment is not integrated, so neither an acquirer's CNPJ nor an authorisation code
  // is given. PartesEFechamento has the integrated counterpart, with both.
  TpagCollectionItem* debito = nfe.pag.Add();
  debito->tPag = fpCartaoDebito;
  debito->indPag = ipVista;
  debito->vPag = 20;
  debito->tpIntegra = tiPagNaoIntegrado;
  debito->tBand = bcElo;
  nfe.pag.vTroco = Currency::FromString("0.5");
  // The ampersand has to be escaped when written and turned back when read. If the reader kept the
  // escaped form, the second writing would escape it again and the texts would differ.
  nfe.InfAdic.infCpl = "Troco: R$ 0,50 & obrigado";
  return Escrever(nfe, Fusos);
}

// Every product group and every tax group but the ICMS ones.
std::string ProdutosEImpostos(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);

  // The imported product fills the optional parts of the product group, then the taxes that go
  // with an import and a sale to another state. It is the densest item of the document; the items
  // after it each add one product specific.
  TDetCollectionItem& importado = NovoItem(nfe);
  TProd& p = importado.Prod;
  // The CFOP goes in through a setter here and in the other documents, unlike the neighbouring
  // plain fields.
  p.setCFOP("3102");
  // Two entries in the list, with different codes, let the comparison notice a lost entry or a
  // changed order, which a single entry could not show for the order.
  p.NVE.New()->NVE = "AA0001";
  p.NVE.New()->NVE = "AB0002";
  p.CEST = "0302100";
  p.indEscala = ieNaoRelevante;
  p.CNPJFab = "11444777000161";
  p.cBenef = "SP123456";
  p.EXTIPI = "01";
  // The unit prices carry ten decimals and are assigned as floating-point literals, while the
  // money amounts below are Currency values. The round trip needs the decimals the writer prints
  // to survive being parsed and printed again.
  p.vUnCom = 10.1234567891;
  p.vUnTrib = 10.1234567891;
  p.vFrete = 1;
  p.vSeg = 2;
  p.vDesc = 3;
  p.vOutro = 4;
  p.xPed = "PED-1";
  p.nItemPed = "1";
  p.nFCI = "12345678-1234-1234-1234-123456789012";
  // Import declaration d holds d additions: the first has one and the second has two, three in
  // total. Each addition's nSeqAdi restarts at 1 inside its declaration, so an addition attached
  // to the wrong declaration shows up in the text.
  for (int d = 1; d <= 2; ++d) {
    TDICollectionItem* di = p.DI.New();
    di->nDi = "24123456" + std::to_string(d);
    di->dDi = EncodeDate(2024, 2, 20);
    di->xLocDesemb = "PORTO DE SANTOS";
    di->UFDesemb = "SP";
    di->dDesemb = EncodeDate(2024, 2, 22);
    di->tpViaTransp = d == 1 ? tvMaritima : tvAerea;
    di->vAFRMM = Currency::FromString("120.5");
    di->tpIntermedio = d == 1 ? tiContaPropria : tiContaOrdem;
    // The second declaration is on behalf of a third party, so it alone names that party's CNPJ
    // and state. The first covers the form without those two fields.
    if (d == 2) {
      di->CNPJ = "11444777000161";
      di->UFTerceiro = "RJ";
    }
    di->cExportador = "EXP00" + std::to_string(d);
    for (int a = 1; a <= d; ++a) {
      TAdiCollectionItem* adi = di->adi.New();
      adi->nAdicao = d;
      adi->nSeqAdi = a;
      adi->cFabricante = "FAB" + std::to_string(a);
      adi->vDescDI = Currency::FromString("0.5");
    }
  }
  TdetExportCollectionItem* exp = p.detExport.New();
  exp->nRE = "000000000000";
  // The key is built from its parts instead of being typed in, so its check digit agrees with the
  // other digits. The last argument is the document model, 55 for an NF-e.
  exp->chNFe = GerarChaveAcesso(35, EncodeDate(2024, 3, 1), "11222333000181", 1, 9, 1, 10000009, 55);
  exp->qExport = 1;
  // A second export entry is added with nothing set, so the list also holds an entry made of
  // defaults next to a full one.
  p.detExport.New();
  TRastroCollectionItem* lote = p.rastro.New();
  lote->nLote = "L1";
  // The batch quantity has a fraction, and its manufacture and expiry dates are five years apart,
  // so exchanging the two dates would alter the text.
  lote->qLote = Currency::FromString("2.5");
  lote->dFab = EncodeDate(2024, 1, 10);
  lote->dVal = EncodeDate(2029, 1, 10);
  lote->cAgreg = "AGREG1";
  importado.Imposto.IPI.CST = ipi50;
  importado.Imposto.IPI.cEnq = "999";
  importado.Imposto.IPI.CNPJProd = "11444777000161";
  importado.Imposto.IPI.vBC = 100;
  importado.Imposto.IPI.pIPI = 10;
  importado.Imposto.IPI.vIPI = 10;
  importado.Imposto.II.vBc = 100;
  importado.Imposto.II.vDespAdu = 5;
  importado.Imposto.II.vII = 12;
  importado.Imposto.II.vIOF = Currency::FromString("0.38");
  // The two bases are equal, but the percentages and amounts that follow differ from each other: 2
  // percent of 100 gives the 2 for the fund, and 18 less 12 percent of 100 gives the 6 for the
  // destination state.
  importado.Imposto.ICMSUFDest.vBCUFDest = 100;
  importado.Imposto.ICMSUFDest.vBCFCPUFDest = 100;
  importado.Imposto.ICMSUFDest.pFCPUFDest = 2;
  importado.Imposto.ICMSUFDest.pICMSUFDest = 18;
  importado.Imposto.ICMSUFDest.pICMSInter = 12;
  importado.Imposto.ICMSUFDest.pICMSInterPart = 100;
  importado.Imposto.ICMSUFDest.vFCPUFDest = 2;
  importado.Imposto.ICMSUFDest.vICMSUFDest = 6;
  importado.Imposto.vTotTrib = Currency::FromString("3.21");
  importado.infAdProd = "Lote importado; ver DI";

  // The vehicle item also carries the forms of PIS and COFINS that the imported item leaves out:
  // PIS and its substitution by quantity, COFINS and its substitution by percentage.
  TDetCollectionItem& carro = NovoItem(nfe);
  TveicProd& v = carro.Prod.veicProd;
  v.tpOP = toFaturamentoDireto;
  v.chassi = "9BWZZZ377VT004251";
  v.cCor = "1";
  v.xCor = "PRATA";
  v.pot = "150";
  v.Cilin = "1998";
  v.pesoL = "1300";
  v.pesoB = "1350";
  v.nSerie = "123456789";
  v.tpComb = "16";
  v.nMotor = "MTR123456";
  v.CMT = "1800";
  v.dist = "2650";
  v.anoMod = 2025;
  v.anoFab = 2024;
  v.tpPint = "M";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = cvSemiAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "10";
  v.lota = 5;
  v.tpRest = 9;
  carro.Imposto.IPI.CST = ipi52;
  carro.Imposto.PIS.CST = pis03;
  // Ten units at 0.1234 each come to 1.234, kept as 1.23. No percentage or base is set, because
  // this code asks for the quantity form.
  carro.Imposto.PIS.qBCProd = 10;
  carro.Imposto.PIS.vAliqProd = Currency::FromString("0.1234");
  carro.Imposto.PIS.vPIS = Currency::FromString("1.23");
  // Two units at 0.5 give 1. The substitution group has no CST to tell the forms apart, so the
  // fields that are filled have to do it: quantity and unit rate here, base and percentage in
  // COFINSST below.
  carro.Imposto.PISST.qBCProd = 2;
  carro.Imposto.PISST.vAliqProd = Currency::FromString("0.5");
  carro.Imposto.PISST.vPIS = 1;
  carro.Imposto.PISST.indSomaPISST = ispPISSTCompoe;
  // Code 99 admits either form, and here the base and percentage are filled: 7.6 percent of 10 is
  // 0.76. For the substitution, 3 percent of 5 is 0.15.
  carro.Imposto.COFINS.CST = cof99;
  carro.Imposto.COFINS.vBC = 10;
  carro.Imposto.COFINS.pCOFINS = Currency::FromString("7.6");
  carro.Imposto.COFINS.vCOFINS = Currency::FromString("0.76");
  carro.Imposto.COFINSST.vBC = 5;
  carro.Imposto.COFINSST.pCOFINS = 3;
  carro.Imposto.COFINSST.vCOFINS = Currency::FromString("0.15");
  carro.Imposto.COFINSST.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
  carro.pDevol = 50;
  carro.vIPIDevol = 5;

  TDetCollectionItem& remedio = NovoItem(nfe);
  TmedCollectionItem* med = remedio.Prod.med.New();
  // A medicine declared exempt from registration gives the reason in the next field instead of a
  // registration number.
  med->cProdANVISA = "ISENTO";
  med->xMotivoIsencao = "RDC 238/2018";
  med->vPMC = Currency::FromString("6.9");
  // Codes 07 are exempt ones, so no base, rate or amount is set for either tax. This covers the
  // groups that carry a code alone.
  remedio.Imposto.PIS.CST = pis07;
  remedio.Imposto.COFINS.CST = cof07;

  TDetCollectionItem& arma = NovoItem(nfe);
  TarmaCollectionItem* a = arma.Prod.arma.New();
  a->tpArma = taUsoRestrito;
  a->nSerie = "SN1";
  a->nCano = "CN1";
  a->descr = "PISTOLA .380";

  // Fuel brings two nested groups, and their numbers agree: 13 units at 0.05 make the 0.65 of
  // CIDE, and the pump's closing reading of 1013.5 less its opening 1000.5 is the same 13.
  TDetCollectionItem& gas = NovoItem(nfe);
  TComb& comb = gas.Prod.comb;
  comb.cProdANP = 210203001;
  comb.descANP = "GLP";
  comb.pGLP = Currency::FromString("60.5");
  comb.pGNn = Currency::FromString("39.5");
  comb.pGNi = 100;
  comb.vPart = Currency::FromString("3.5");
  comb.CODIF = "123456789";
  comb.qTemp = Currency::FromString("13.0123");
  comb.UFcons = "SP";
  comb.CIDE.qBCProd = 13;
  comb.CIDE.vAliqProd = Currency::FromString("0.05");
  comb.CIDE.vCIDE = Currency::FromString("0.65");
  comb.encerrante.nBico = 1;
  comb.encerrante.nBomba = 2;
  comb.encerrante.nTanque = 3;
  comb.encerrante.vEncIni = Currency::FromString("1000.5");
  comb.encerrante.vEncFin = Currency::FromString("1013.5");
  return Escrever(nfe, Fusos);
}

// A service item with its ISSQN group and totals, and withheld taxes.
std::string Servico(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  TDetCollectionItem& item = NovoItem(nfe);
  // A service has no goods classification, and the NF-e layout writes it as 00. Kept as text, the
  // two zeros are not reduced to one.
  item.Prod.NCM = "00";
  item.Prod.setCFOP("5933");
  // The item fills ISSQN and leaves its ICMS alone, since a service is taxed by the municipality.
  // The tax is 5 percent of the base of 10, which is 0.5.
  TISSQN& iss = item.Imposto.ISSQN;
  iss.vBC = 10;
  iss.vAliq = 5;
  iss.vISSQN = Currency::FromString("0.5");
  iss.cMunFG = 3550308;
  iss.cListServ = "14.01";
  iss.vDeducao = 1;
  iss.vOutro = 2;
  iss.vDescIncond = 3;
  iss.vDescCond = 4;
  iss.vISSRet = Currency::FromString("0.25");
  iss.indISS = iiExportacao;
  iss.cServico = "1401";
  iss.cMun = 3550308;
  iss.cPais = 1058;
  iss.nProcesso = "PROC-9";
  iss.indIncentivo = iiNao;
  // The totals repeat the single item's figures: base 10, tax 0.5, withheld 0.25. They are set by
  // hand because the document is written straight from its fields.
  TISSQNtot& tot = nfe.Total.ISSQNtot;
  tot.vServ = 10;
  tot.vBC = 10;
  tot.vISS = Currency::FromString("0.5");
  tot.dCompet = EncodeDate(2024, 3, 15);
  tot.vISSRet = Currency::FromString("0.25");
  tot.cRegTrib = RTISSMEEPP;
  // The seven amounts run from 1 to 7 so that no two are alike. A reader that put one into
  // another's field would change the text, which equal amounts would hide.
  TretTrib& ret = nfe.Total.retTrib;
  ret.vRetPIS = 1;
  ret.vRetCOFINS = 2;
  ret.vRetCSLL = 3;
  ret.vBCIRRF = 4;
  ret.vIRRF = 5;
  ret.vBCRetPrev = 6;
  ret.vRetPrev = 7;
  return Escrever(nfe, Fusos);
}

// Referenced documents, places, downloaders, transport, billing, payments,
// intermediary, additional information and the closing groups.
std::string PartesEFechamento(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  // The sale is declared as made through an intermediary, which goes together with the
  // intermediary's CNPJ and registration filled in near the end.
  nfe.Ide.indIntermed = iiOperacaoComIntermediador;
  // Each of the five references fills a different alternative: an NF-e key, a paper invoice, a
  // rural producer's invoice, a CT-e key and a fiscal printer coupon. The same pointer is moved to
  // each new entry, so the fields after a New belong to that entry.
  TNFrefCollectionItem* ref = nfe.Ide.NFref.New();
  ref->refNFe = GerarChaveAcesso(35, EncodeDate(2024, 3, 1), "11222333000181", 1, 9, 1, 10000009, 55);
  ref = nfe.Ide.NFref.New();
  ref->RefNF.cUF = 33;
  ref->RefNF.AAMM = "2403";
  ref->RefNF.CNPJ = "11444777000161";
  ref->RefNF.modelo = 1;
  ref->RefNF.serie = 2;
  ref->RefNF.nNF = 77;
  ref = nfe.Ide.NFref.New();
  ref->RefNFP.cUF = 35;
  ref->RefNFP.AAMM = "2402";
  ref->RefNFP.CNPJCPF = "11144477735";
  ref->RefNFP.IE = "ISENTO";
  ref->RefNFP.modelo = "04";
  ref->RefNFP.nNF = 12;
  ref = nfe.Ide.NFref.New();
  // Model 57 makes this the key of a CT-e. Number and code also differ from the NF-e key above, so
  // the two references cannot be confused.
  ref->refCTe = GerarChaveAcesso(35, EncodeDate(2024, 3, 1), "11222333000181", 1, 10, 1, 10000010, 57);
  ref = nfe.Ide.NFref.New();
  ref->RefECF.modelo = ECFModRef2D;
  ref->RefECF.nECF = "1";
  ref->RefECF.nCOO = "123";

  // The pickup place is given in full and by CNPJ. The delivery place below uses a CPF and leaves
  // out the name, complement, postal code, country and contacts, so both the long and the short
  // form of an address are covered.
  TRetirada& retirada = nfe.Retirada;
  retirada.CNPJCPF = "11444777000161";
  retirada.xNome = "DEPOSITO CENTRAL";
  retirada.xLgr = "RUA DO DEPOSITO";
  retirada.nro = "10";
  retirada.xCpl = "GALPAO 2";
  retirada.xBairro = "INDUSTRIAL";
  retirada.cMun = 3550308;
  retirada.xMun = "SAO PAULO";
  retirada.UF = "SP";
  // The postal code is a number, so 01001000 is held as 1001000. The eight digits have to be
  // restored on writing, and the value read from them must again be 1001000.
  retirada.CEP = 1001000;
  retirada.cPais = 1058;
  retirada.xPais = "BRASIL";
  retirada.fone = "1133334444";
  retirada.Email = "deposito@exemplo.com.br";
  retirada.IE = "110042490114";
  TEntrega& entrega = nfe.Entrega;
  entrega.CNPJCPF = "11144477735";
  entrega.xLgr = "RUA DA ENTREGA";
  entrega.nro = "S/N";
  entrega.xBairro = "CENTRO";
  entrega.cMun = 3304557;
  entrega.xMun = "RIO DE JANEIRO";
  entrega.UF = "RJ";
  entrega.IE = "ISENTO";
  // One field holds either kind of document. The first entry has fourteen digits and the second
  // eleven, so the length is what tells a CNPJ from a CPF.
  nfe.autXML.New()->CNPJCPF = "11444777000161";
  nfe.autXML.New()->CNPJCPF = "11144477735";
  NovoItem(nfe);

  TTransp& transp = nfe.Transp;
  transp.modFrete = mfContaTerceiros;
  transp.Transporta.CNPJCPF = "11144477735";
  transp.Transporta.xNome = "JOAO TRANSPORTES";
  transp.Transporta.IE = "ISENTO";
  transp.Transporta.xEnder = "RODOVIA KM 20";
  transp.Transporta.xMun = "JUNDIAI";
  transp.Transporta.UF = "SP";
  // The withheld freight tax is consistent with its base: 12 percent of 100 is 12.
  transp.retTransp.vServ = 100;
  transp.retTransp.vBCRet = 100;
  transp.retTransp.pICMSRet = 12;
  transp.retTransp.vICMSRet = 12;
  transp.retTransp.CFOP = "5353";
  transp.retTransp.cMunFG = 3550308;
  transp.veicTransp.placa = "ABC1D23";
  transp.veicTransp.UF = "SP";
  transp.veicTransp.RNTC = "RNTC1";
  for (const char* placa : {"REB1A11", "REB2B22"}) {
    TreboqueCollectionItem* reboque = transp.Reboque.New();
    reboque->placa = placa;
    reboque->UF = "SP";
  }
  // Each of the two volumes has two seals of its own, numbered by volume and position: L11 and
  // L12, then L21 and L22. A seal moved to the other volume would therefore show.
  for (int i = 1; i <= 2; ++i) {
    TVolCollectionItem* vol = transp.Vol.New();
    vol->qVol = i;
    vol->esp = "CAIXA";
    vol->marca = "MARCA";
    vol->nVol = std::to_string(i);
    vol->pesoL = Currency::FromString("1.125");
    vol->pesoB = Currency::FromString("1.5");
    for (int l = 1; l <= 2; ++l) vol->Lacres.New()->nLacre = "L" + std::to_string(i) + std::to_string(l);
  }
  nfe.Cobr.Fat.nFat = "FAT-1";
  nfe.Cobr.Fat.vOrig = 10;
  // The discount is an explicit zero, and the net of 10 equals the 10 charged less 0. The single
  // instalment below bears the whole net amount.
  nfe.Cobr.Fat.vDesc = 0;
  nfe.Cobr.Fat.vLiq = 10;
  TDupCollectionItem* dup = nfe.Cobr.Dup.New();
  dup->nDup = "001";
  dup->dVenc = EncodeDate(2024, 4, 15);
  dup->vDup = 10;
  TpagCollectionItem* cartao = nfe.pag.Add();
  cartao->tPag = fpCartaoCredito;
  cartao->vPag = 5;
  cartao->tpIntegra = tiPagIntegrado;
  cartao->CNPJ = "11444777000161";
  cartao->tBand = bcVisa;
  cartao->cAut = "AUT-1";
  // A payment of the "other" kind carries its own description, which the card payment above does
  // not have.
  TpagCollectionItem* outro = nfe.pag.Add();
  outro->tPag = fpOutro;
  outro->xPag = "CARTEIRA DIGITAL";
  outro->vPag = 1;
  nfe.infIntermed.CNPJ = "11444777000161";
  nfe.infIntermed.idCadIntTran = "VENDEDOR-1";

  TInfAdic& inf = nfe.InfAdic;
  // The texts hold angle brackets, quotation marks and an ampersand. Written raw they would break
  // the document, and unescaped only in part they would not come back as the same text.
  inf.infAdFisco = "ICMS <diferido> conforme regulamento";
  inf.infCpl = "Entrega \"agendada\" & conferida";
  TobsContCollectionItem* obs = inf.obsCont.New();
  // In the NF-e layout this name is an attribute of the observation, not an element, so its
  // ampersand tests the escaping of attribute values apart from that of element text.
  obs->xCampo = "Pedido & Cia";
  obs->xTexto = "PED-1";
  TobsFiscoCollectionItem* fisco = inf.obsFisco.New();
  fisco->xCampo = "Regime";
  fisco->xTexto = "ESPECIAL";
  TprocRefCollectionItem* proc = inf.procRef.New();
  proc->nProc = "PROC-1";
  proc->indProc = ipJusticaFederal;
  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "PORTO DE SANTOS";
  nfe.exporta.xLocDespacho = "CAMPINAS";
  nfe.compra.xNEmp = "EMP-1";
  nfe.compra.xPed = "PED-1";
  nfe.compra.xCont = "CONT-1";
  // The sugar-cane figures add up: two days at 10.1234 give 20.2468 for the month, with 100.5
  // before it 120.7468 overall, and a supply of 100 less the deduction of 1 leaves 99.
  TCana& cana = nfe.cana;
  cana.safra = "2023/2024";
  cana.ref = "03/2024";
  for (int dia = 1; dia <= 2; ++dia) {
    TForDiaCollectionItem* f = cana.fordia.New();
    f->dia = dia;
    f->qtde = Currency::FromString("10.1234");
  }
  cana.qTotMes = 20.2468;
  cana.qTotAnt = 100.5;
  cana.qTotGer = 120.7468;
  TDeducCollectionItem* deduc = cana.deduc.New();
  deduc->xDed = "TAXA";
  deduc->vDed = 1;
  cana.vFor = 100;
  cana.vTotDed = 1;
  cana.vLiqFor = 99;
  return Escrever(nfe, Fusos);
}

// A recipient abroad: the writer's fixed municipality and state, and the
// foreigner's document.
std::string DestinatarioNoExterior(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  nfe.Ide.idDest = doExterior;
  TDest& dest = nfe.Dest;
  // The common fill gives a recipient within the country, so its tax number and state registration
  // are emptied before the foreign document is set. Leaving them would describe two kinds of
  // recipient at once.
  dest.CNPJCPF.clear();
  dest.IE.clear();
  dest.idEstrangeiro = "P123456";
  dest.indIEDest = inNaoContribuinte;
  dest.EnderDest.cPais = 1600;
  dest.EnderDest.xPais = "CHINA";
  // The state remains a domestic one beside a foreign country on purpose of the case: what the
  // writer puts in its place must still be what it writes after reading its own text.
  dest.EnderDest.UF = "SP";
  NovoItem(nfe).Prod.setCFOP("7102");
  return Escrever(nfe, Fusos);
}

// Issued in contingency, with a time of entry and an exit at their own
// offsets.
std::string Contingencia(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  nfe.Ide.tpEmis = teContingencia;
  // The contingency starts at 13:00, before the issue time of 14:25:36 that the common fill gives.
  // The table pairs this document with a fixed offset of -02:00, unlike the second writer's.
  nfe.Ide.dhCont = EncodeDateTime(2024, 3, 15, 13, 0, 0, 0);
  nfe.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ DO ESTADO";
  NovoItem(nfe);
  return Escrever(nfe, Fusos);
}

// Signed, with a QR code in its CDATA form and the authorisation protocol:
// written in nfeProc.
std::string DistribuicaoComQRCodeEmCDATA(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe, 65);
  NovoItem(nfe);
  // The signature values are plain base64 text. Nothing in this round trip verifies them, so it is
  // enough that they are read and written unchanged.
  nfe.signature.DigestValue = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  nfe.signature.SignatureValue = "c2lnbmF0dXJlIHZhbHVl";
  nfe.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
  // The address has bare ampersands between its parameters. Inside CDATA they stand as they are,
  // so the reader must take them literally and the writer must choose the CDATA form again from
  // the address alone.
  nfe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=3524&nVersao=100&tpAmb=1&cHashQRCode=AB";
  nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  TProcNFe& proc = nfe.procNFe;
  proc.tpAmb = taProducao;
  proc.verAplic = "SP_NFE_PL009_V4";
  proc.chNFe = "35240311222333000181650010000001231102030407";
  proc.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
  proc.nProt = "135240000012345";
  // The protocol repeats the digest of the signature above, as an authorisation refers to the
  // digest of the document it covers.
  proc.digVal = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  proc.cStat = 100;
  proc.xMotivo = "Autorizado o uso da NF-e";
  proc.cMsg = 200;
  proc.xMsg = "Mensagem da SEFAZ";
  return Escrever(nfe, Fusos);
}

// An NFC-e of layout 3.10: payments as pag elements, percentages as the
// layout writes them.
std::string NFCe310(const TTimeZoneConf& Fusos) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe, 65);
  nfe.infNFe.Versao = 3.10;
  // Layout 3.10 keeps the form of payment in the identification group. In 4.00 it belongs to each
  // payment, as in the debit payment of NFCeComCPFEmHomologacao.
  nfe.Ide.indPag = ipVista;
  NovoItem(nfe);
  TpagCollectionItem* cartao = nfe.pag.Add();
  cartao->tPag = fpCartaoDebito;
  cartao->vPag = 5;
  cartao->CNPJ = "11444777000161";
  cartao->tBand = bcMasterCard;
  return Escrever(nfe, Fusos);
}

// The file is read as bytes, so its line ends and encoding enter the comparison untouched. No
// writer takes part in the first text then, and the file itself is what the second writing has to
// reproduce.
std::string Golden(const std::string& Nome) { return ReadFileBytes(std::string(QUORSYS_TEST_DATA_DIR) + "/" + Nome); }

// ------------------------------------------------------------ the table

struct TCaso {
  // The name becomes part of the test's name, so it must be unique within the table and made of
  // letters, digits and underscores.
  std::string Nome;
  // A function rather than a finished text, so the document is built while its test runs. The
  // golden cases accept the zone settings and ignore them.
  std::function<std::string(const TTimeZoneConf&)> Escrito;  // the first text
  std::string Fuso;  // the first writer's manual offset; empty: the rule by state
};

// GoogleTest finds this overload through the namespace of TCaso and prints the name in its
// messages, instead of the bytes of the structure.
void PrintTo(const TCaso& c, std::ostream* os) { *os << c.Nome; }

class IdaEVolta : public ::testing::TestWithParam<TCaso> {};

TEST_P(IdaEVolta, ReescreveOMesmoTexto) {
  const TCaso& c = GetParam();
  const std::string primeiro = c.Escrito(Fuso(c.Fuso));
  // This guards the comparison that follows: a text without a document in it could come back equal
  // to itself and let the test pass with nothing checked.
  ASSERT_NE(primeiro.find("<infNFe "), std::string::npos);
  EXPECT_EQ(ReescreverLido(primeiro), primeiro);
}

// Written by another program with line breaks and tabs inside its start
// tags (det, ide, infNFe, every group and field), the document reads whole:
// every item, the identification, the key.
TEST_P(IdaEVolta, EspacosDentroDasTagsNaoEscondemNada) {
  const TCaso& c = GetParam();
  const std::string primeiro = c.Escrito(Fuso(c.Fuso));
  const std::string espacado = fake::ComEspacosNasTags(primeiro);
  // These two checks show that the helper really changed the start tags. If it left them alone,
  // the last line would compare a document with itself.
  ASSERT_EQ(espacado.find("<det nItem="), std::string::npos);
  ASSERT_EQ(espacado.find("<ide>"), std::string::npos);
  // Both sides pass through the reader and the second writer, so the blanks inside the tags are
  // the sole difference between them. Whether the round trip itself is exact is left to the test
  // above.
  EXPECT_EQ(ReescreverLido(espacado), ReescreverLido(primeiro));
}

// Both tests run once for each entry, under names such as
// Documentos/IdaEVolta.ReescreveOMesmoTexto/Servico. An entry's offset must differ from the +05:00
// of ReescreverLido, or an offset that was not read would go unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Documentos, IdaEVolta,
    ::testing::Values(TCaso{"GoldenNFCe", [](const TTimeZoneConf&) { return Golden("nfce.xml"); }, ""},
                      TCaso{"GoldenNFe", [](const TTimeZoneConf&) { return Golden("nfe.xml"); }, ""},
                      TCaso{"TodosOsCST", TodosOsCST, ""},
                      TCaso{"TodosOsCSOSN", TodosOsCSOSN, ""},
                      TCaso{"NFCeComCPFEmHomologacao", NFCeComCPFEmHomologacao, ""},
                      TCaso{"ProdutosEImpostos", ProdutosEImpostos, ""},
                      TCaso{"Servico", Servico, ""},
                      TCaso{"PartesEFechamento", PartesEFechamento, ""},
                      TCaso{"DestinatarioNoExterior", DestinatarioNoExterior, ""},
                      TCaso{"Contingencia", Contingencia, "-02:00"},
                      TCaso{"DistribuicaoComQRCodeEmCDATA", DistribuicaoComQRCodeEmCDATA, "-04:00"},
                      TCaso{"NFCe310", NFCe310, ""}),
    [](const ::testing::TestParamInfo<TCaso>& info) { return info.param.Nome; });

// A damaged document, or one whose values have more decimals than the
// layout's, is read as it can be; what is written of it reads back to the
// same text, nothing dropped on the second writing.
struct TCasoDanificado {
  std::string Nome;
  // The text is built when the test runs, not when the table is registered, so reading the golden
  // file and the checks in the helpers below are reported under the case that uses them.
  std::function<std::string()> Texto;
};

void PrintTo(const TCasoDanificado& c, std::ostream* os) { *os << c.Nome; }

class IdaEVoltaDanificado : public ::testing::TestWithParam<TCasoDanificado> {};

TEST_P(IdaEVoltaDanificado, ReescritoNaoMudaMais) {
  // The damaged text is never compared with anything: the first pass turns it into whatever the
  // writer makes of it, and the second pass must leave that unchanged.
  const std::string primeiro = ReescreverLido(GetParam().Texto());
  EXPECT_EQ(ReescreverLido(primeiro), primeiro);
}

// The golden NFC-e with a PIS group after the first item's ICMS.
std::string NFCeComPIS(const std::string& PIS) {
  std::string texto = Golden("nfce.xml");
  const size_t icms = texto.find("</ICMS>");
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns a string.
  EXPECT_NE(icms, std::string::npos);
  // The 7 is the length of the end tag, so the new group starts right after it and remains inside
  // the same item's taxes.
  return texto.insert(icms + 7, PIS);
}

// The golden NFC-e with its first item's ICMS group replaced.
std::string NFCeComICMS(const std::string& Grupo) {
  std::string texto = Golden("nfce.xml");
  const size_t inicio = texto.find("<ICMS>");
  const size_t fim = texto.find("</ICMS>");
  EXPECT_NE(inicio, std::string::npos);
  EXPECT_NE(fim, std::string::npos);
  // The end tag's 7 characters are counted in the replaced stretch, since the new text brings both
  // tags. Callers pass the inner group alone, such as an ICMS40 element. The exact tag with its
  // bracket does not match the inner names, so the outer pair is found.
  return texto.replace(inicio, fim + 7 - inicio, "<ICMS>" + Grupo + "</ICMS>");
}

INSTANTIATE_TEST_SUITE_P(
    Documentos, IdaEVoltaDanificado,
    ::testing::Values(
        // A closing tag lost: the group holds a field of the quantity form
        // while its code asks for the rate form.
        TCasoDanificado{"PISSemFechamento",
                        [] { return std::string("versao=Id=<det nItem=\"2\"><imposto><PIS>5</vAliqProd></PIS>"
                                                "</imposto></det><total"); }},
        TCasoDanificado{"COFINSSemFechamento",
                        [] { return std::string("versao=Id=<det nItem=\"2\"><imposto><COFINS>5</qBCProd>"
                                                "</COFINS></imposto></det><total"); }},
        // A QR code with a character XML forbids, which the writer leaves out.
        TCasoDanificado{"QRCodeComCaractereProibido",
                        [] {
                          // The zero character is appended by itself because a string built from a
                          // literal would end at a zero inside it. The rest of the text is then
                          // joined after it.
                          return std::string("infNFeversao=Id=\"2\"<infNFeSupl>?") + '\0' +
                                 "p=</qrCode></infNFeSupl>";
                        }},
        // A vehicle of a layout before 2.00, whose fields the writer names CM3 and CMKG.
        TCasoDanificado{"VeiculoAntesDe200",
                        [] {
                          return std::string("versao=\"1\"Id=<det\tnItem=\"3\"><prod <veicProd>1</chassi>"
                                             "c</cilin>p</veicProd></prod></det><total");
                        }},
        // The CF-e's model on an NF-e: its key is still an NF-e key.
        TCasoDanificado{"ModeloDoCFe",
                        [] { return std::string("versao=Id=\"3\"<ide\t1020304</cNF>59</mod></ide>"); }},
        // A CFOP with a letter, written with its digits alone.
        TCasoDanificado{"CFOPComLetra",
                        [] { return std::string("versao=Id=<det nItem=\"4\"><prod>l3</CFOP></prod></det><total"); }},
        // A foreign country in an address the document does not carry.
        TCasoDanificado{"PaisSemEndereco",
                        [] {
                          return std::string("versao=\"4\"Id=\"<dest><enderDest\r8</cPais></enderDest></dest>\"");
                        }},
        // A retained-ICMS percentage in a layout whose group does not carry it.
        TCasoDanificado{"PercentualRetidoAntesDe400",
                        [] {
                          return std::string("eversao=Id=<det nItem=\"2\"><imposto><ICMS>60</CST>1</pST></ICMS>"
                                             "</imposto></det><total");
                        }},
        TCasoDanificado{"PISComFracoesDeCentavo",
                        [] {
                          // With two decimals, both the base of 0.004 and the tax of 0.001 are
                          // written as 0.00. A choice of form made from the unrounded values could
                          // differ from the one made after reading the zeros back.
                          return NFCeComPIS("<PIS><PISAliq><CST>01</CST><vBC>0.004</vBC><pPIS>0.0000</pPIS>"
                                            "<vPIS>0.001</vPIS></PISAliq></PIS>");
                        }},
        TCasoDanificado{"PISSTComFracoesDeCentavo",
                        [] {
                          // The base alone is above zero, and only until it is rounded: 0.003
                          // becomes 0.00. Whether the group is written must not depend on the part
                          // that rounding removes.
                          return NFCeComPIS("<PISST><vBC>0.003</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISST>");
                        }},
        // ICMS values below a cent (or a percentage below its last decimal)
        // that decide whether a block of the group is written.
        TCasoDanificado{"ICMSDesoneradoComFracaoDeCentavo",
                        [] {
                          return NFCeComICMS("<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>0.004</vICMSDeson>"
                                             "<motDesICMS>9</motDesICMS></ICMS40>");
                        }},
        TCasoDanificado{"ICMSFCPComFracaoDeCentavo",
                        [] {
                          // The fund's amount is the one value that could call for its block.
                          // Deciding by 0.004 would write the block with 0.00, and the next
                          // reading would find zero and drop it, so the two texts would differ.
                          return NFCeComICMS("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>1.00</vBC>"
                                             "<pICMS>18.00</pICMS><vICMS>0.18</vICMS><pFCP>0.0000</pFCP>"
                                             "<vFCP>0.004</vFCP></ICMS00>");
                        }},
        TCasoDanificado{"ICMSSTComFracaoDeCentavo",
                        [] {
                          // One group holds several optional blocks, each with values that round
                          // to zero: the tax itself, the substitution, its fund, and both
                          // exemptions. Their decisions are thus tested together.
                          return NFCeComICMS("<ICMS90><orig>0</orig><CST>90</CST><vBC>0.002</vBC><vICMS>0.001</vICMS>"
                                             "<modBCST>4</modBCST><vBCST>0.003</vBCST><pICMSST>0.00</pICMSST>"
                                             "<vICMSST>0.001</vICMSST><vBCFCPST>0.004</vBCFCPST>"
                                             "<vICMSDeson>0.002</vICMSDeson><motDesICMS>9</motDesICMS>"
                                             "<vICMSSTDeson>0.001</vICMSSTDeson><motDesICMSST>9</motDesICMSST>"
                                             "</ICMS90>");
                        }},
        TCasoDanificado{"ICMSRetidoComFracaoDeCentavo",
                        [] {
                          // Two separate blocks depend on tiny values here, the fund's retained
                          // base of 0.004 and the effective tax of 0.003.
                          return NFCeComICMS("<ICMS60><orig>0</orig><CST>60</CST><vBCFCPSTRet>0.004</vBCFCPSTRet>"
                                             "<vICMSEfet>0.003</vICMSEfet></ICMS60>");
                        }},
        TCasoDanificado{"ICMSSNComFracaoDeCentavo",
                        [] {
                          return NFCeComICMS("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><vBCST>0.002</vBCST>"
                                             "<pCredSN>0.001</pCredSN><vCredICMSSN>0.00</vCredICMSSN></ICMSSN900>");
                        }},
        // A foreign state in an address an NFC-e does not carry.
        TCasoDanificado{"EstadoEstrangeiroSemEndereco",
                        [] {
                          std::string texto = Golden("nfce.xml");
                          // The recipient goes in front of the first item, where the layout has
                          // it. The golden file must contain that tag, as insert throws on the
                          // position find returns when there is none.
                          return texto.insert(texto.find("<det "), "<dest><enderDest><UF>EX</UF></enderDest></dest>");
                        }},
        // A change below a cent: written as 0.00, it reads back as none.
        TCasoDanificado{"TrocoAbaixoDeUmCentavo",
                        [] {
                          std::string texto = Golden("nfce.xml");
                          const std::string troco = "<vTroco>10.00</vTroco>";
                          // The golden file has to hold this exact change amount. If it did not,
                          // find would return npos and replace would throw std::out_of_range, so
                          // the case would fail instead of testing an unaltered document.
                          return texto.replace(texto.find(troco), troco.size(), "<vTroco>0.004</vTroco>");
                        }},
        // A complementary text of non-breaking blanks only: the text filter
        // leaves nothing of it, and the group that would hold it is left out.
        TCasoDanificado{"ComplementoSoDeBrancosInseparaveis",
                        [] {
                          std::string texto = Golden("nfce.xml");
                          const std::string cpl = "<infCpl>Obrigado pela preferencia!;Volte sempre</infCpl>";
                          // C2 A0 is the UTF-8 form of the non-breaking blank, given twice. The
                          // element is present but its content comes to nothing, so the first
                          // writing already leaves it out and the second has to agree.
                          return texto.replace(texto.find(cpl), cpl.size(), "<infCpl>\xC2\xA0\xC2\xA0</infCpl>");
                        }},
        // A contributor's IE with no digit, which would be written empty.
        TCasoDanificado{"IESemDigitos",
                        [] {
                          std::string texto = Golden("nfce.xml");
                          return texto.insert(texto.find("<det "),
                                              "<dest><CPF>11144477735</CPF><indIEDest>1</indIEDest><IE>AB</IE></dest>");
                        }},
        TCasoDanificado{"DevolucaoComFracao",
                        [] {
                          std::string texto = Golden("nfce.xml");
                          // The 10 is the length of the end tag before it, which puts the
                          // returned-goods group after the item's taxes, its place in the layout.
                          // The percentage of 0.004 is written as 0.00, as the amount already is.
                          return texto.insert(texto.find("</imposto>") + 10,
                                              "<impostoDevol><pDevol>0.004</pDevol><IPI><vIPIDevol>0.00"
                                              "</vIPIDevol></IPI></impostoDevol>");
                        }},
        TCasoDanificado{"ICMSPartilhaComFracao",
                        [] {
                          // The group's name matters as well as its code: CST 90 also occurs in
                          // ICMS90, and the reader has to tell the shared-tax group from it to
                          // write the same group again.
                          return NFCeComICMS("<ICMSPart><orig>0</orig><CST>90</CST><vBC>0.004</vBC>"
                                             "<pBCOp>0.001</pBCOp></ICMSPart>");
                        }}),
    [](const ::testing::TestParamInfo<TCasoDanificado>& info) { return info.param.Nome; });

// The offsets come back as they were read: each date-time its own, none of
// them what the second writer would compute.
TEST(IdaEVoltaFusos, CadaDataHoraVoltaComOSeuFuso) {
  TNFe nfe;
  NFeWItens::PreencherDocumento(nfe);
  NovoItem(nfe);
  nfe.Ide.dSaiEnt = EncodeDateTime(2024, 3, 16, 8, 0, 0, 0);
  nfe.Ide.dhCont = EncodeDateTime(2024, 3, 15, 13, 0, 0, 0);
  nfe.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
  // The time of receipt belongs to the authorisation protocol, so the protocol is given a number
  // as well as that time.
  nfe.procNFe.nProt = "135240000012345";
  nfe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
  // The four offsets differ from each other, so one read into another's field is noticed. They
  // also take precedence over the writer's rule, which the texts expected below confirm.
  nfe.Ide.dEmiUTC = "-02:00";
  nfe.Ide.dSaiEntUTC = "-04:00";
  nfe.Ide.dhContUTC = "-05:00";
  nfe.procNFe.dhRecbtoUTC = "-01:00";
  const std::string primeiro = Escrever(nfe, Fuso(""));
  // The clock times are those set above, with the offset merely added behind them and no
  // conversion. Checking this first matters: if the writer ignored the document's offsets, the
  // later comparisons would say little about the reader.
  for (const char* campo : {"<dhEmi>2024-03-15T14:25:36-02:00</dhEmi>", "<dhSaiEnt>2024-03-16T08:00:00-04:00</dhSaiEnt>",
                            "<dhCont>2024-03-15T13:00:00-05:00</dhCont>", "<dhRecbto>2024-03-15T14:25:40-01:00</dhRecbto>"})
    ASSERT_NE(primeiro.find(campo), std::string::npos) << campo;

  TNFe lida;
  NFeRTeste::Ler(lida, primeiro);
  EXPECT_EQ(lida.Ide.dEmiUTC, "-02:00");
  EXPECT_EQ(lida.Ide.dSaiEntUTC, "-04:00");
  EXPECT_EQ(lida.Ide.dhContUTC, "-05:00");
  EXPECT_EQ(lida.procNFe.dhRecbtoUTC, "-01:00");
  // The model's fields were checked above one by one; this shows that the writer also prefers them
  // to its own +05:00 for a document that came from reading.
  EXPECT_EQ(Escrever(lida, Fuso("+05:00")), primeiro);
}

}  // namespace
