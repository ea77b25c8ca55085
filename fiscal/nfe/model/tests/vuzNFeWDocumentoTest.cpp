// Whole documents built in memory, written and validated against the official
// NF-e 4.00 schemas: NFC-e without and with a customer, NF-e with transport,
// billing and product specifics, every ICMS group of both regimes, nfeProc;
// one NFC-e and one NF-e are kept as golden files, in XML and in the TXT form
// the writer fills in the same pass.
#include "fiscal/nfe/model/vuzNFeW.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/tests/NFeTeste.h"
#include "fiscal/nfe/model/vuzLayoutTXT.h"
#include "fiscal/nfe/model/vuzProcNFe.h"
#include "platform/SysUtils.h"

namespace {

// A sold product with its commercial and taxable units alike.
TDetCollectionItem* NovoItem(TNFe& NFe, const std::string& cProd, const std::string& xProd, double qCom,
                             double vUnCom, const std::string& CFOP = "5102") {
  // New() has already put the item into Det, so Count() below includes it: nItem runs 1, 2, 3 in
  // the order of the calls, and Det[0] is the item with nItem 1.
  TDetCollectionItem* item = NFe.Det.New();
  TProd& prod = item->Prod;
  prod.nItem = NFe.Det.Count();
  prod.cProd = cProd;
  prod.xProd = xProd;
  // One NCM serves as the default for every item; MontarNFe replaces it after the call for each of
  // its products.
  prod.NCM = "22021000";
  prod.setCFOP(CFOP);
  prod.uCom = "UN";
  prod.qCom = Currency(qCom);
  prod.vUnCom = vUnCom;
  // The product is rounded to cents here, once per item, and the totals add up the rounded values.
  // The bread of MontarNFCe gives 0.452 x 14.90 = 6.7348, stored as 6.73.
  prod.vProd = Currency(RoundABNT(qCom * vUnCom, 2));
  prod.uTrib = "UN";
  // The taxable side is copied at this moment. A caller that changes the commercial unit, quantity
  // or price afterwards has to change the taxable one too, as the items sold by KG and L do.
  prod.qTrib = prod.qCom;
  prod.vUnTrib = vUnCom;
  item->Imposto.ICMS.orig = oeNacional;
  return item;
}

// The totals of the goods as the sale fills them.
void Totalizar(TNFe& NFe) {
  // The sums are added to whatever ICMSTot already holds, so a second call on the same note would
  // double them. It has to run after the last change to an item's value, discount or tax and
  // before the payments and billing, which read vNF.
  TICMSTot& tot = NFe.Total.ICMSTot;
  for (const TDetCollectionItem* item : NFe.Det) {
    tot.vProd += item->Prod.vProd;
    tot.vDesc += item->Prod.vDesc;
    tot.vBC += item->Imposto.ICMS.vBC;
    tot.vICMS += item->Imposto.ICMS.vICMS;
    tot.vTotTrib += item->Imposto.vTotTrib;
  }
  // Only goods less discount: withheld ST, freight and other charges are not part of the sum. In
  // MontarNFCe that is 70.55 - 0.90 = 69.65.
  tot.vNF = tot.vProd - tot.vDesc;
}

// Fills the group for tax on the full value of the goods. The base is vProd as it stands, so it
// needs an item whose price is already set; neither vDesc nor pRedBC enters it. The rice at 7%
// gives 24.90 x 7 / 100 = 1.743, stored as 1.74.
void TributarICMS(TDetCollectionItem* Item, TvuzCSTIcms CST, double pICMS) {
  TICMS& icms = Item->Imposto.ICMS;
  icms.CST = CST;
  icms.modBC = dbiValorOperacao;
  icms.vBC = Item->Prod.vProd;
  icms.pICMS = Currency(pICMS);
  icms.vICMS = Currency(RoundABNT(Item->Prod.vProd.ToDouble() * pICMS / 100, 2));
}

// NFC-e of a customer not identified, normal regime: several CSTs, cash with
// change and a credit card.
void MontarNFCe(TNFe& NFe) {
  fake::PreencherNFCe(NFe);
  TributarICMS(NovoItem(NFe, "7891000100103", "REFRIGERANTE COLA 2L", 2, 8.99), cst00, 18);
  // Both barcode fields get the same value, as the item is sold and taxed by the same unit.
  NFe.Det[0]->Prod.cEAN = "7891000100103";
  NFe.Det[0]->Prod.cEANTrib = "7891000100103";
  NFe.Det[0]->Imposto.vTotTrib = Currency(5.12);
  TDetCollectionItem* arroz = NovoItem(NFe, "1002", "ARROZ TIPO 1 5KG", 1, 24.9);
  TributarICMS(arroz, cst20, 7);
  arroz->Imposto.ICMS.pRedBC = Currency(61.11);
  arroz->Prod.vDesc = Currency(0.9);
  TDetCollectionItem* pao = NovoItem(NFe, "1003", "PAO FRANCES KG", 0.452, 14.9);
  // No TributarICMS for this item or the next one: their base and tax stay at zero, so they count
  // in vProd but add nothing to the vBC and vICMS of the totals.
  pao->Imposto.ICMS.CST = cst40;
  // Both units change together, because NovoItem has set them both to UN.
  pao->Prod.uCom = pao->Prod.uTrib = "KG";
  TDetCollectionItem* cerveja = NovoItem(NFe, "1004", "CERVEJA LATA 350ML", 6, 3.49, "5405");
  cerveja->Imposto.ICMS.CST = cst60;
  // Under CST 60 the tax was withheld earlier in the chain, so the amounts go to the fields of the
  // withheld ST and Totalizar, which reads vBC and vICMS, does not see them.
  cerveja->Imposto.ICMS.vBCSTRet = Currency(25.1);
  cerveja->Imposto.ICMS.pST = Currency(18);
  cerveja->Imposto.ICMS.vICMSSubstituto = Currency(1.2);
  cerveja->Imposto.ICMS.vICMSSTRet = Currency(3.3);
  // Has to stay above the payments: the card amount is worked out from vNF. The four items give
  // 17.98 + 24.90 + 6.73 + 20.94 = 70.55 before the discount.
  Totalizar(NFe);
  // The accented letter and the line break make the golden file hold how the writer renders text
  // outside ASCII and control characters.
  NFe.InfAdic.infCpl = "Obrigado pela preferência!\r\nVolte sempre";

  TpagCollectionItem* dinheiro = NFe.pag.Add();
  dinheiro->tPag = fpDinheiro;
  dinheiro->vPag = Currency(50);
  TpagCollectionItem* cartao = NFe.pag.Add();
  cartao->tPag = fpCartaoCredito;
  // Of the 50.00 in cash 10.00 goes back as change, so cash covers 40.00 and the card the rest:
  // 69.65 - 40.00 = 29.65. Payments less change then equal vNF, 50.00 + 29.65 - 10.00 = 69.65.
  cartao->vPag = NFe.Total.ICMSTot.vNF - Currency(40);
  cartao->tpIntegra = tiPagIntegrado;
  cartao->CNPJ = "11444777000161";
  cartao->tBand = bcMasterCard;
  cartao->cAut = "123456";
  NFe.pag.vTroco = Currency(10);
}

// The same sale by a Simples Nacional shop to a customer with a CPF.
void MontarNFCeComCPF(TNFe& NFe) {
  fake::PreencherNFCe(NFe);
  NFe.Ide.nNF = 124;
  // The regime decides which code of an item is written: with this value the writer takes CSOSN
  // and leaves CST aside, so the items below set CSOSN only.
  NFe.Emit.CRT = crtSimplesNacional;
  // Given with its punctuation on purpose of the check in NFCeComCPFValidaNoSchema, which expects
  // the bare eleven digits inside a CPF element.
  NFe.Dest.CNPJCPF = "111.444.777-35";
  NFe.Dest.xNome = "JOSE DA SILVA";
  NFe.Dest.indIEDest = inNaoContribuinte;
  NovoItem(NFe, "2001", "CADERNO 96 FOLHAS", 3, 12.5)->Imposto.ICMS.CSOSN = csosn102;
  TDetCollectionItem* pilha = NovoItem(NFe, "2002", "PILHA AA C/2", 1, 9.9, "5405");
  pilha->Imposto.ICMS.CSOSN = csosn500;
  Totalizar(NFe);
  TpagCollectionItem* debito = NFe.pag.Add();
  debito->tPag = fpCartaoDebito;
  debito->vPag = NFe.Total.ICMSTot.vNF;
  // A terminal not integrated with the sales system: no acquirer, brand or authorisation code is
  // filled, unlike the credit card of MontarNFCe.
  debito->tpIntegra = tiPagNaoIntegrado;
  debito->indPag = ipVista;
}

// NF-e with transport, billing and the product-specific groups.
void MontarNFe(TNFe& NFe) {
  NFeTeste::PreencherNFe(NFe);

  // Each special product has an item to itself, because the schema lets one product carry only one
  // of the vehicle, medicine, weapon and fuel groups. The import declaration and the batch are
  // outside that choice.
  TDetCollectionItem* importado = NovoItem(NFe, "3001", "MOTOR ELETRICO IMPORTADO", 2, 1500, "6102");
  TributarICMS(importado, cst00, 12);
  importado->Prod.NCM = "85015210";
  importado->Prod.NVE.New()->NVE = "AA0001";
  TDICollectionItem* di = importado->Prod.DI.New();
  di->nDi = "2412345678";
  di->dDi = EncodeDate(2024, 2, 20);
  di->xLocDesemb = "PORTO DE SANTOS";
  di->UFDesemb = "SP";
  di->dDesemb = EncodeDate(2024, 2, 22);
  di->tpViaTransp = tvMaritima;
  di->vAFRMM = Currency(120.5);
  di->tpIntermedio = tiContaPropria;
  di->cExportador = "EXP001";
  // The addition hangs from the declaration, not from the product, and the schema wants at least
  // one in every declaration.
  TAdiCollectionItem* adi = di->adi.New();
  adi->nAdicao = 1;
  adi->nSeqAdi = 1;
  adi->cFabricante = "FAB01";
  // New() appends the batch and the next lines reach the same entry as rastro[0]. Its quantity, 2,
  // is the whole quantity of the item.
  importado->Prod.rastro.New()->nLote = "L2024-02";
  importado->Prod.rastro[0]->qLote = Currency(2);
  importado->Prod.rastro[0]->dFab = EncodeDate(2024, 1, 10);
  importado->Prod.rastro[0]->dVal = EncodeDate(2029, 1, 10);
  importado->Prod.xPed = "PED-778";
  importado->Prod.nItemPed = "1";

  // This has to remain the second item: TXTDaVersao310 reaches the medicine as Det[1]->Prod.med[0]
  // and would fail on an item without that group.
  TDetCollectionItem* remedio = NovoItem(NFe, "3002", "DIPIRONA 500MG CX 10", 10, 4.5, "6102");
  TributarICMS(remedio, cst00, 12);
  remedio->Prod.NCM = "30049069";
  TmedCollectionItem* med = remedio->Prod.med.New();
  med->cProdANVISA = "1234567890123";
  med->vPMC = Currency(6.9);

  TDetCollectionItem* combustivel = NovoItem(NFe, "3003", "OLEO DIESEL S10", 500, 5.89, "6655");
  combustivel->Imposto.ICMS.CST = cst60;
  combustivel->Prod.NCM = "27101921";
  combustivel->Prod.uCom = combustivel->Prod.uTrib = "L";
  TComb& comb = combustivel->Prod.comb;
  comb.cProdANP = 820101034;
  comb.descANP = "OLEO DIESEL B S10 - COMUM";
  comb.UFcons = "RJ";
  // The three values agree with each other and with the item: 500 litres x 0.05 = 25.00.
  comb.CIDE.qBCProd = Currency(500);
  comb.CIDE.vAliqProd = Currency(0.05);
  comb.CIDE.vCIDE = Currency(25);

  TDetCollectionItem* arma = NovoItem(NFe, "3004", "PISTOLA CAL .380", 1, 4200, "6102");
  TributarICMS(arma, cst00, 12);
  arma->Prod.NCM = "93020000";
  TarmaCollectionItem* a = arma->Prod.arma.New();
  a->tpArma = taUsoPermitido;
  a->nSerie = "SN12345";
  a->nCano = "CN12345";
  a->descr = "PISTOLA SEMIAUTOMATICA CALIBRE .380 ACP";

  TDetCollectionItem* carro = NovoItem(NFe, "3005", "AUTOMOVEL SEDAN 2.0", 1, 98000, "6102");
  TributarICMS(carro, cst00, 12);
  carro->Prod.NCM = "87032310";
  // The vehicle is a single group inside the product, filled in place, while medicines, weapons
  // and batches are lists that need New() first.
  TveicProd& v = carro->Prod.veicProd;
  v.tpOP = toVendaConcessionaria;
  // A chassis number has exactly 17 characters; the schema refuses any other length.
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
  v.condVeic = cvAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "10";
  v.lota = 5;
  v.tpRest = 0;

  TDetCollectionItem* exportado = NovoItem(NFe, "3006", "CAFE EM GRAOS SACA 60KG", 10, 1200, "6102");
  TributarICMS(exportado, cst00, 12);
  exportado->Prod.NCM = "09011110";
  TdetExportCollectionItem* exp = exportado->Prod.detExport.New();
  exp->nRE = "000000000000";  // no register (a real one holds the current year)
  // The key is computed rather than typed, so that its last digit, the check digit, agrees with
  // the parts before it.
  exp->chNFe = GerarChaveAcesso(35, EncodeDate(2024, 3, 1), "11222333000181", 1, 9, 1, 10000009, 55);
  exp->qExport = Currency(10);
  // The six items add up to 120190.00 with no discount. The fuel, under CST 60, stays out of the
  // base, which leaves 117245.00 and a tax of 14069.40. Billing and payment below take their value
  // from this vNF.
  Totalizar(NFe);

  TTransp& transp = NFe.Transp;
  transp.modFrete = mfContaEmitente;
  transp.Transporta.CNPJCPF = "11444777000161";
  transp.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
  transp.Transporta.IE = "ISENTO";
  transp.Transporta.xEnder = "RODOVIA DOS BANDEIRANTES KM 20";
  transp.Transporta.xMun = "JUNDIAI";
  transp.Transporta.UF = "SP";
  transp.veicTransp.placa = "ABC1D23";
  transp.veicTransp.UF = "SP";
  transp.veicTransp.RNTC = "12345678";
  TVolCollectionItem* vol = transp.Vol.New();
  vol->qVol = 12;
  vol->esp = "CAIXA";
  vol->marca = "EXEMPLO";
  vol->nVol = "1-12";
  vol->pesoL = Currency(450.25);
  vol->pesoB = Currency(480.5);
  // Seals belong to a volume, not to the transport group, so they are added through the volume
  // just created.
  vol->Lacres.New()->nLacre = "LAC-0001";

  NFe.Cobr.Fat.nFat = "4567";
  NFe.Cobr.Fat.vOrig = NFe.Total.ICMSTot.vNF;
  NFe.Cobr.Fat.vLiq = NFe.Total.ICMSTot.vNF;
  // The second instalment is computed as vNF less the first, so the two add up to the invoice
  // whatever the division leaves over. Here both are 60095.00.
  const Currency parcela = NFe.Total.ICMSTot.vNF / int64_t{2};
  for (int i = 1; i <= 2; ++i) {
    TDupCollectionItem* dup = NFe.Cobr.Dup.New();
    // Gives 001 and 002. The prefix keeps three digits only while i is below 10, and the month
    // below, 3 + i, yields April and May.
    dup->nDup = "00" + std::to_string(i);
    dup->dVenc = EncodeDate(2024, 3 + i, 15);
    dup->vDup = i == 1 ? parcela : NFe.Total.ICMSTot.vNF - parcela;
  }
  TpagCollectionItem* boleto = NFe.pag.Add();
  boleto->tPag = fpBoletoBancario;
  boleto->indPag = ipPrazo;
  boleto->vPag = NFe.Total.ICMSTot.vNF;

  NFe.InfAdic.infAdFisco = "DOCUMENTO EMITIDO POR ME OU EPP";
  TobsContCollectionItem* obs = NFe.InfAdic.obsCont.New();
  obs->xCampo = "Pedido";
  obs->xTexto = "PED-778";
  NFe.compra.xPed = "PED-778";
}

// A document whose goods are not paid (a transfer, a shipment).
void SemPagamento(TNFe& NFe) {
  // The 4.00 layout requires a payment group in every note, so a note without payment still needs
  // one entry that says so, with a value of zero.
  TpagCollectionItem* pag = NFe.pag.Add();
  pag->tPag = fpSemPagamento;
  pag->vPag = Currency(0);
}

// A signature block syntactically complete, with base64 values.
void Assinar(TNFe& NFe) {
  // The schema checks the form of these values, not the cryptography, so constant text is enough
  // and keeps the golden file stable. The protocol in NfeProcValidaNoSchema repeats this digest as
  // its digVal.
  NFe.signature.DigestValue = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  NFe.signature.SignatureValue = "c2lnbmF0dXJlIHZhbHVlIG9mIHRoZSB0ZXN0IGRvY3VtZW50";
  NFe.signature.X509Certificate = "Y2VydGlmaWNhdGUgb2YgdGhlIHRlc3Qgc2hvcA==";
}

// The writer of a document, offsets by the Brazilian rule by state, the
// signature skeleton written while unsigned.
class Documento : public ::testing::Test {
protected:
  // Fixes the rule before any writer borrows Fusos, so the offsets in the written dates do not
  // follow the time zone of the machine that runs the tests.
  void SetUp() override { Fusos.SetModoDeteccao(tzVUZ); }

  // Writes the document; the alert list must come out empty.
  std::string Escrever(TNFe& NFe, TvuzTagAssinatura Assinatura = taSomenteParaNaoAssinada) {
    // The writer works on the caller's note, not on a copy, so what it fills in there is visible
    // after the call. The schema requires a signature element, which is why an unsigned note is
    // written with the skeleton by default. The check is an EXPECT: after an alert the text is
    // still returned and the caller's own checks run too.
    TNFeW w(NFe);
    w.Gerador.TimeZoneConf = &Fusos;
    w.Opcoes.GerarTagAssinatura = Assinatura;
    EXPECT_TRUE(w.GerarXml()) << w.Gerador.ListaDeAlertas.Text();
    return w.Gerador.ArquivoFormatoXML;
  }

  void ValidarNFe(const std::string& XML) {
    // ValidarNoSchema answers with the error text, so an empty string means that the document is
    // valid.
    EXPECT_EQ(NFeTeste::ValidarNoSchema(XML, "nfe_v4.00.xsd"), "") << XML;
  }

  // The golden file, byte for byte; QUORSYS_GRAVAR_GOLDEN=1 rewrites it.
  void CompararComGolden(const std::string& XML, const std::string& Nome) {
    const std::string arquivo = std::string(QUORSYS_TEST_DATA_DIR) + "/" + Nome;
    // Only the presence of the variable counts, so a value of 0 also rewrites. The file is read
    // back right after, so a rewriting run compares the text with itself and passes; the change
    // then shows only as a difference in the stored file.
    if (std::getenv("QUORSYS_GRAVAR_GOLDEN")) WriteFileBytes(arquivo, XML);
    EXPECT_EQ(XML, ReadFileBytes(arquivo)) << Nome;
  }

  // The writers and the processed document keep a pointer to this member; as part of the fixture
  // it outlives them all.
  TTimeZoneConf Fusos;
};

TEST_F(Documento, NFCeSemConsumidorValidaNoSchema) {
  TNFe nfe;
  MontarNFCe(nfe);
  const std::string xml = Escrever(nfe);
  ValidarNFe(xml);
  // An unidentified customer has to leave no trace: an empty group in its place would be found
  // here.
  EXPECT_EQ(xml.find("<dest>"), std::string::npos);
  EXPECT_NE(xml.find("<card><tpIntegra>1</tpIntegra>"), std::string::npos);
  EXPECT_NE(xml.find("<vTroco>10.00</vTroco>"), std::string::npos);
}

TEST_F(Documento, NFCeComCPFValidaNoSchema) {
  TNFe nfe;
  MontarNFCeComCPF(nfe);
  const std::string xml = Escrever(nfe);
  ValidarNFe(xml);
  EXPECT_NE(xml.find("<dest><CPF>11144477735</CPF>"), std::string::npos);
  EXPECT_NE(xml.find("<ICMSSN102>"), std::string::npos);
  EXPECT_NE(xml.find("<ICMSSN500>"), std::string::npos);
}

TEST_F(Documento, NFeValidaNoSchema) {
  TNFe nfe;
  MontarNFe(nfe);
  const std::string xml = Escrever(nfe);
  ValidarNFe(xml);
  // The search is for the bare opening tag, so a group that carried attributes would not match and
  // could not be added to this list as it is.
  for (const char* grupo : {"<transporta>", "<veicTransp>", "<lacres>", "<fat>", "<dup>", "<DI>", "<adi>",
                            "<detExport>", "<rastro>", "<med>", "<comb>", "<CIDE>", "<arma>", "<veicProd>", "<NVE>"})
    EXPECT_NE(xml.find(grupo), std::string::npos) << grupo;
}

// Every ICMS group of the normal regime, one item each.
TEST_F(Documento, TodosOsGruposDeICMSValidam) {
  struct Caso {
    TvuzCSTIcms CST;
    const char* grupo;
  };
  // CSTs 40, 41 and 50 share a group, as do the two shared and the two transferred situations. The
  // search at the end is satisfied by one occurrence, so it cannot tell which of those items wrote
  // it.
  const Caso casos[] = {
      {cst00, "ICMS00"},      {cst10, "ICMS10"},      {cst20, "ICMS20"},     {cst30, "ICMS30"},
      {cst40, "ICMS40"},      {cst41, "ICMS40"},      {cst50, "ICMS40"},     {cst51, "ICMS51"},
      {cst60, "ICMS60"},      {cst70, "ICMS70"},      {cst90, "ICMS90"},     {cstPart10, "ICMSPart"},
      {cstPart90, "ICMSPart"}, {cstRep41, "ICMSST"},  {cstRep60, "ICMSST"},
  };
  TNFe nfe;
  NFeTeste::PreencherNFe(nfe);
  for (const Caso& caso : casos) {
    // Count() is read before NovoItem adds the item, hence the + 1: the first code is C1, on the
    // item with nItem 1.
    TDetCollectionItem* item = NovoItem(nfe, "C" + std::to_string(nfe.Det.Count() + 1), caso.grupo, 1, 100);
    TributarICMS(item, caso.CST, 18);
    TICMS& icms = item->Imposto.ICMS;
    // Every item gets the fields of all the groups and the writer picks those its CST admits. The
    // ST figures are consistent: 100 + 40% = 140, and 140 x 18% = 25.20 less the 18.00 of the
    // operation leaves 7.20.
    icms.modBCST = dbisMargemValorAgregado;
    icms.pMVAST = Currency(40);
    icms.vBCST = Currency(140);
    icms.pICMSST = Currency(18);
    icms.vICMSST = Currency(7.2);
    icms.pBCOp = Currency(100);
    icms.UFST = "RJ";
    icms.vBCSTRet = Currency(100);
    icms.vICMSSTRet = Currency(18);
    icms.vBCSTDest = Currency(100);
    icms.vICMSSTDest = Currency(12);
    // 33.33% of the 18.00 of the operation is 5.9994, which makes the 6.00 deferred.
    icms.pDif = Currency(33.33);
    icms.vICMSOp = Currency(18);
    icms.vICMSDif = Currency(6);
  }
  // Totalizar is not called: the schema checks the form of the totals, not whether they match the
  // items.
  SemPagamento(nfe);
  const std::string xml = Escrever(nfe);
  ValidarNFe(xml);
  for (const Caso& caso : casos)
    EXPECT_NE(xml.find("<" + std::string(caso.grupo) + ">"), std::string::npos) << caso.grupo;
}

// Every ICMS group of the Simples Nacional, one item each.
TEST_F(Documento, TodosOsGruposDoSimplesNacionalValidam) {
  struct Caso {
    TvuzCSOSNIcms CSOSN;
    const char* grupo;
  };
  // Ten codes fall into six groups: 102, 103, 300 and 400 share one, 202 and 203 another.
  const Caso casos[] = {
      {csosn101, "ICMSSN101"}, {csosn102, "ICMSSN102"}, {csosn103, "ICMSSN102"}, {csosn201, "ICMSSN201"},
      {csosn202, "ICMSSN202"}, {csosn203, "ICMSSN202"}, {csosn300, "ICMSSN102"}, {csosn400, "ICMSSN102"},
      {csosn500, "ICMSSN500"}, {csosn900, "ICMSSN900"},
  };
  TNFe nfe;
  NFeTeste::PreencherNFe(nfe);
  // Without this the writer would go by CST, and no group of the Simples Nacional would appear.
  nfe.Emit.CRT = crtSimplesNacional;
  for (const Caso& caso : casos) {
    TDetCollectionItem* item = NovoItem(nfe, "S" + std::to_string(nfe.Det.Count() + 1), caso.grupo, 1, 100);
    TICMS& icms = item->Imposto.ICMS;
    icms.CSOSN = caso.CSOSN;
    icms.pCredSN = Currency(2.56);
    icms.vCredICMSSN = Currency(2.56);
    icms.modBCST = dbisMargemValorAgregado;
    icms.pMVAST = Currency(40);
    icms.vBCST = Currency(140);
    icms.pICMSST = Currency(18);
    icms.vICMSST = Currency(7.2);
    // The operation's own tax is needed by CSOSN 900; the other groups leave these four fields
    // out.
    icms.modBC = dbiValorOperacao;
    icms.vBC = Currency(100);
    icms.pICMS = Currency(18);
    icms.vICMS = Currency(18);
  }
  SemPagamento(nfe);
  const std::string xml = Escrever(nfe);
  ValidarNFe(xml);
  for (const Caso& caso : casos)
    EXPECT_NE(xml.find("<" + std::string(caso.grupo) + ">"), std::string::npos) << caso.grupo;
}

TEST_F(Documento, GoldenNFCe) {
  TNFe nfe;
  MontarNFCe(nfe);
  // The text of this first pass is dropped. It runs before the signature and the QR code are
  // filled, and the key is then read from infNFe.ID.
  Escrever(nfe);
  // Signed, with the QR code of its key: the text the tax authority receives.
  Assinar(nfe);
  // The ID is the access key behind a prefix of letters; OnlyNumber leaves the digits, which is
  // how the key enters the address.
  nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
                          "ConsultaQRCode.aspx?p=" + OnlyNumber(nfe.infNFe.ID) + "|2|1|1|" +
                          "0123456789ABCDEF0123456789ABCDEF01234567";
  nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  // The default option writes a signature block for unsigned notes only, so a signed one needs
  // this option to have its signature in the text.
  const std::string xml = Escrever(nfe, taSomenteSeAssinada);
  ValidarNFe(xml);
  CompararComGolden(xml, "nfce.xml");
}

TEST_F(Documento, GoldenNFe) {
  TNFe nfe;
  MontarNFe(nfe);
  const std::string xml = Escrever(nfe);
  // A schema failure is recorded but does not stop the test, so in a rewriting run the golden file
  // is replaced even when this check has failed.
  ValidarNFe(xml);
  CompararComGolden(xml, "nfe.xml");
}

// The TXT form of a layout filled beside the XML, which stays as it is
// without it.
std::string EscreverTXT(TNFe& NFe, const std::string& XMLSemTXT, const TTimeZoneConf& Fusos) {
  TNFeW w(NFe);
  w.Gerador.TimeZoneConf = &Fusos;
  // Has to match the default of Escrever, which produced XMLSemTXT; with another option the two
  // XML texts would differ for a reason unrelated to the TXT.
  w.Opcoes.GerarTagAssinatura = taSomenteParaNaoAssinada;
  w.Opcoes.GerarTXTSimultaneamente = true;
  // Takes four characters from the ninth, counting from one: in versao="4.00" that is 4.00, the
  // form in which the layout is asked for.
  w.Opcoes.LayoutTXT = CarregarLayoutTXT(CopyNativeString(NFe.infNFe.VersaoStr(), 9, 4));
  EXPECT_TRUE(w.GerarXml()) << w.Gerador.ListaDeAlertas.Text();
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML, XMLSemTXT);
  return w.Gerador.ArquivoFormatoTXT;
}

TEST_F(Documento, GoldenTXTNFCe) {
  TNFe nfe;
  MontarNFCe(nfe);
  const std::string xml = Escrever(nfe);
  CompararComGolden(EscreverTXT(nfe, xml, Fusos), "nfce.txt");
}

TEST_F(Documento, GoldenTXTNFe) {
  TNFe nfe;
  MontarNFe(nfe);
  const std::string xml = Escrever(nfe);
  CompararComGolden(EscreverTXT(nfe, xml, Fusos), "nfe.txt");
}

// An earlier layout has its own records: in 3.10 the payment indicator is
// part of record B, the NFC-e's payments are records YA, and the medicine
// record K carries its batch.
TEST_F(Documento, TXTDaVersao310) {
  TNFe nfe;
  MontarNFe(nfe);
  // Changed after MontarNFe, so the contents are those of the 4.00 note and only the version and
  // the fields below differ.
  nfe.infNFe.Versao = 3.10;
  nfe.Ide.indPag = ipPrazo;
  // The second item is the medicine; the reference changes the entry in the note, whose vPMC of
  // 6.90 closes record K below.
  TmedCollectionItem& med = *nfe.Det[1]->Prod.med[0];
  med.nLote = "LT-77";
  med.qLote = Currency(10);
  med.dFab = EncodeDate(2024, 1, 2);
  med.dVal = EncodeDate(2026, 1, 2);
  TNFeW w(nfe);
  w.Gerador.TimeZoneConf = &Fusos;
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.Opcoes.LayoutTXT = CarregarLayoutTXT("3.10");
  // The result is not checked and neither is the XML: this test is about the text form alone.
  w.GerarXml();
  CompararComGolden(w.Gerador.ArquivoFormatoTXT, "nfe-310.txt");
  const std::string txt = w.Gerador.ArquivoFormatoTXT;
  // The 1 between the nature of the operation and the model 55 is the payment indicator, ipPrazo.
  EXPECT_THAT(txt, ::testing::StartsWith("A|3.10|" + nfe.infNFe.ID + "\r\nB|35|10203040|VENDA DE MERCADORIA|1|55|"));
  EXPECT_THAT(txt, ::testing::HasSubstr("\r\nK|LT-77|10.000|2024-01-02|2026-01-02|6.90\r\n"));
}

// nfeProc from a signed document and an authorisation answer: as the writer
// wraps a document that carries its protocol, and as the processed document
// assembles the note and the authority's protNFe.
TEST_F(Documento, NfeProcValidaNoSchema) {
  TNFe nfe;
  MontarNFCe(nfe);
  // Has to come before the writing, as the option used next includes the signature only when the
  // note has one.
  Assinar(nfe);
  const std::string assinada = Escrever(nfe, taSomenteSeAssinada);
  const std::string chave = OnlyNumber(nfe.infNFe.ID);
  const std::string protocolo =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000012345\"><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009_V4"
      "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>2024-03-15T14:25:40-03:00</dhRecbto>"
      "<nProt>135240000012345</nProt><digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat>"
      "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";

  // First way: note and protocol are both handed over as finished text.
  TProcNFe proc;
  proc.Versao = "4.00";
  proc.XML_NFe = assinada;
  proc.XML_prot = protocolo;
  // ASSERT, not EXPECT: without a generated text the schema check after it would say nothing.
  ASSERT_TRUE(proc.GerarXML()) << proc.Gerador.ListaDeAlertas.Text();
  EXPECT_EQ(NFeTeste::ValidarNoSchema(proc.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "")
      << proc.Gerador.ArquivoFormatoXML;

  // The protocol built from the answer's fields.
  TProcNFe campos;
  // This way the receipt time is a plain date and time, so the offset has to come from the time
  // zone rule; in the text above it was already written.
  campos.Gerador.TimeZoneConf = &Fusos;
  NFeTeste::TPastaTemporaria pasta;
  campos.PathNFe = pasta.Arquivo("nota.xml");
  // The note goes in through a file this time, which has to exist before GerarXML is called.
  WriteFileBytes(campos.PathNFe, assinada);
  campos.Versao = "4.00";
  campos.tpAmb = taProducao;
  campos.verAplic = "SP_NFE_PL009_V4";
  campos.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
  campos.nProt = "135240000012345";
  campos.digVal = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  campos.cStat = 100;
  campos.xMotivo = "Autorizado o uso da NF-e";
  ASSERT_TRUE(campos.GerarXML()) << campos.Gerador.ListaDeAlertas.Text();
  EXPECT_EQ(NFeTeste::ValidarNoSchema(campos.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "")
      << campos.Gerador.ArquivoFormatoXML;

  // The document itself wrapped by the writer.
  nfe.procNFe.tpAmb = taProducao;
  nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
  nfe.procNFe.chNFe = chave;
  nfe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
  nfe.procNFe.nProt = "135240000012345";
  nfe.procNFe.digVal = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  // The same call that produced the plain signed note now yields the envelope; only the procNFe
  // fields filled in between make the difference.
  const std::string envelope = Escrever(nfe, taSomenteSeAssinada);
  EXPECT_EQ(NFeTeste::ValidarNoSchema(envelope, "procNFe_v4.00.xsd"), "") << envelope;
}

}  // namespace
