// The CF-e reader: an authorised CF-e as a SAT returns it, an application
// request read over a preset document, and documents written and read back.
#include "sat/vuzCFeR.h"

#include <gtest/gtest.h>

#include <string>

#include "sat/vuzCFeW.h"
#include "testing/CFeVenda.h"
#include "testing/EspacosNasTags.h"

namespace {

using namespace vendateste;

// Checks how TCFeR turns CF-e XML into a TCFe and whether GerarXML gives the same text back.
// Autorizado builds a full authorised document by hand, so its values can be compared one by one,
// and Ler runs the reader over it. The other tests start from PresetSAT and PreencherVenda, write
// a document and read it into a second object. Reading is not a plain overwrite: lists are
// replaced and ide falls back to defaults, while issuer data already in the object can survive.
// Where a read object is written again, XMLOriginal is emptied first so that the text comes from
// the fields.
const std::string Chave = "35240511222333000181599000040190000421234567";

// An authorised CF-e of layout 0.08 (versao given) with one item and a
// service item, totals, change, observations and a signature.
std::string Autorizado(const std::string& Versao = "0.08", char Aspas = '"') {
  // The chosen quote goes around the attributes of infCFe and the nItem numbers; the remaining
  // attributes keep double quotes.
  const std::string q(1, Aspas);
  // The amounts agree with each other: 57.49 less 0.49 gives 57.00, plus the 20.00 service makes
  // 77.00, and payments of 50.00 and 30.00 leave 3.00 of change. Change one and the related values
  // and the checks in the tests must follow. The place of obsFisco depends on Versao being exactly
  // 0.07; other values get the 0.08 arrangement.
  return "<CFe><infCFe Id=" + q + "CFe" + Chave + q + " versao=" + q + Versao + q + " versaoDadosEnt=" + q + "0.08" + q +
         " versaoSB=" + q + "010000" + q +
         "><ide><cUF>35</cUF><cNF>123456</cNF><mod>59</mod><nserieSAT>900004019</nserieSAT><nCFe>000042</nCFe>"
         "<dEmi>20240523</dEmi><hEmi>143015</hEmi><cDV>7</cDV><tpAmb>1</tpAmb><CNPJ>16716114000172</CNPJ>"
         "<signAC>" + SignAC + "</signAC><assinaturaQRCODE>QRQR</assinaturaQRCODE><numeroCaixa>001</numeroCaixa>"
         "</ide><emit><CNPJ>11222333000181</CNPJ><xNome>LOJA &amp; CIA</xNome><xFant>LOJA</xFant><enderEmit>"
         "<xLgr>RUA A</xLgr><nro>10</nro><xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><CEP>01001000</CEP>"
         "</enderEmit><IE>111111111111</IE><cRegTrib>3</cRegTrib><indRatISSQN>N</indRatISSQN></emit>"
         "<dest><CPF>11144477735</CPF><xNome>MARIA</xNome></dest>"
         "<det nItem=" + q + "1" + q + "><prod><cProd>001</cProd><xProd>GASOLINA</xProd><NCM>27101259</NCM>"
         "<CEST>0600200</CEST><CFOP>5656</CFOP><uCom>L</uCom><qCom>10.1234</qCom><vUnCom>5.679</vUnCom>"
         "<vProd>57.49</vProd><indRegra>T</indRegra><vDesc>0.49</vDesc><vItem>57.00</vItem>"
         "<obsFiscoDet xCampoDet=\"Cod. ANP\"><xTextoDet>320102001</xTextoDet></obsFiscoDet></prod>"
         "<imposto><vItem12741>12.30</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS>"
         "<vICMS>10.26</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>57.00</vBC><pPIS>0.0165</pPIS>"
         "<vPIS>0.94</vPIS></PISAliq></PIS><PISST><vBC>1.00</vBC><pPIS>0.0100</pPIS><vPIS>0.01</vPIS></PISST>"
         "<COFINS><COFINSAliq><CST>01</CST><vBC>57.00</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>4.33</vCOFINS>"
         "</COFINSAliq></COFINS></imposto><infAdProd>BICO 3</infAdProd></det>"
         "<det nItem=" + q + "2" + q + "><prod><cProd>S01</cProd><xProd>LAVAGEM</xProd><CFOP>5933</CFOP>"
         "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>20.00</vUnCom><vProd>20.00</vProd><indRegra>A</indRegra>"
         "<vItem>20.00</vItem></prod><imposto><ISSQN><vDeducISSQN>0.00</vDeducISSQN><vBC>20.00</vBC>"
         "<vAliq>005.00</vAliq><vISSQN>1.00</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ>"
         "<cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN><PIS><PISNT><CST>04</CST></PISNT></PIS>"
         "<COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>"
         "<total><ICMSTot><vICMS>10.26</vICMS><vProd>77.49</vProd><vDesc>0.49</vDesc><vPIS>0.94</vPIS>"
         "<vCOFINS>4.33</vCOFINS><vPISST>0.01</vPISST><vCOFINSST>0.00</vCOFINSST><vOutro>0.00</vOutro></ICMSTot>"
         "<vCFe>77.00</vCFe><ISSQNtot><vBC>20.00</vBC><vISS>1.00</vISS><vPIS>1.00</vPIS><vCOFINS>0.00</vCOFINS>"
         "<vPISST>0.50</vPISST><vCOFINSST>0.00</vCOFINSST></ISSQNtot><vCFeLei12741>12.30</vCFeLei12741></total>"
         "<pgto><MP><cMP>03</cMP><vMP>50.00</vMP><cAdmC>005</cAdmC></MP><MP><cMP>01</cMP><vMP>30.00</vMP></MP>"
         "<vTroco>3.00</vTroco></pgto><infAdic><infCpl>Volte sempre</infCpl>" +
         // Up to 0.07 the tax authority's observations sit inside infAdic.
         (Versao == "0.07" ? "<obsFisco xCampo=\"c07a\"><xTexto>t07a</xTexto></obsFisco>"
                             "<obsFisco xCampo=\"c07b\"><xTexto>t07b</xTexto></obsFisco></infAdic>"
                           : "</infAdic><obsFisco xCampo=\"c08\"><xTexto>t08</xTexto></obsFisco>") +
         "</infCFe>"
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#CFe" + Chave +
         "\"><DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>Y2Vy</X509Certificate></X509Data></KeyInfo></Signature></CFe>";
}

// Drives TCFeR directly on the caller's object, keeping whatever was preset in it. ASSERT_TRUE
// needs a function returning void, and its failure leaves this helper but not the calling test,
// whose later checks still run.
void Ler(TCFe& CFe, const std::string& XML) {
  TCFeR reader(CFe);
  reader.Leitor.Arquivo = XML;
  ASSERT_TRUE(reader.LerXml());
}

TEST(CFeR, AuthorisedCFeGivesWhatTheSATFilled) {
  TCFe cfe;
  cfe.Det.New();  // a leftover of another sale is dropped
  Ler(cfe, Autorizado());
  EXPECT_EQ(cfe.infCFe.ID, Chave);
  // FromRaw takes ten-thousandths, so 800 is 0.08; the same scale makes 102600 mean 10.26 further
  // down.
  EXPECT_EQ(cfe.infCFe.versao, Currency::FromRaw(800));
  // Read as a number, so the leading zero of 010000 is lost.
  EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
  EXPECT_EQ(cfe.ide.cUF, 35);
  EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
  EXPECT_EQ(cfe.ide.nCFe, 42);
  EXPECT_EQ(cfe.ide.cDV, 7);
  EXPECT_EQ(cfe.ide.tpAmb, taProducao);
  // One date and time put together from the separate dEmi and hEmi tags; nn stands for the
  // minutes, mm being the month.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", cfe.ide.dhEmi), "2024-05-23 14:30:15");
  EXPECT_EQ(cfe.ide.assinaturaQRCODE, "QRQR");
  EXPECT_EQ(cfe.ide.signAC, SignAC);
  EXPECT_EQ(cfe.Emit.xNome, "LOJA & CIA");
  EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(cfe.Emit.cRegTrib, RTRegimeNormal);
  EXPECT_EQ(cfe.Emit.indRatISSQN, irNao);
  EXPECT_EQ(cfe.Dest.CNPJCPF, CPFConsumidor);
  EXPECT_EQ(cfe.Dest.xNome, "MARIA");

  ASSERT_EQ(cfe.Det.Count(), 2);
  const vuzCFe::TDetCollectionItem& gasolina = *cfe.Det[0];
  EXPECT_EQ(gasolina.nItem, 1);
  EXPECT_EQ(gasolina.infAdProd, "BICO 3");
  // The text has no tag of this name: the reader works the flag out from the rest of the item,
  // giving true for the petrol and false for the washing below.
  EXPECT_TRUE(gasolina.Prod.EhCombustivel);
  EXPECT_EQ(gasolina.Prod.CEST, "0600200");
  EXPECT_EQ(gasolina.Prod.qCom, Currency::FromRaw(101234));
  // A floating-point value, unlike the Currency amounts around it, hence the tolerant comparison;
  // its three decimals must survive.
  EXPECT_DOUBLE_EQ(gasolina.Prod.vUnCom, 5.679);
  EXPECT_EQ(gasolina.Prod.vItem, Currency(57));
  ASSERT_EQ(gasolina.Prod.obsFiscoDet.Count(), 1);
  EXPECT_EQ(gasolina.Prod.obsFiscoDet[0]->xCampoDet, "Cod. ANP");
  EXPECT_EQ(gasolina.Imposto.ICMS.CST, cst00);
  // An item has either a CST or a CSOSN, and the one missing from the text must end up as its
  // empty value, not as the first valid code.
  EXPECT_EQ(gasolina.Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(gasolina.Imposto.ICMS.vICMS, Currency::FromRaw(102600));
  EXPECT_EQ(gasolina.Imposto.PIS.pPIS, Currency::FromRaw(165));
  // The tags vBC, pPIS and vPIS occur in both PIS and PISST. The base is 57.00 in the first and
  // 1.00 in the second, so the value shows which group was read.
  EXPECT_EQ(gasolina.Imposto.PISST.vBc, Currency(1));
  EXPECT_EQ(gasolina.Imposto.COFINS.vCOFINS, Currency::FromRaw(43300));
  const vuzCFe::TDetCollectionItem& lavagem = *cfe.Det[1];
  EXPECT_FALSE(lavagem.Prod.EhCombustivel);
  EXPECT_EQ(lavagem.Imposto.ISSQN.cNatOp, 1);
  // The rate is padded in the text, 005.00, and must come out as plain 5.
  EXPECT_EQ(lavagem.Imposto.ISSQN.vAliq, Currency(5));
  EXPECT_EQ(lavagem.Imposto.ISSQN.indIncFisc, iiNao);
  EXPECT_EQ(lavagem.Imposto.PIS.CST, pis04);
  // An item without ICMS keeps the read defaults of the groups it lacks.
  EXPECT_EQ(lavagem.Imposto.ICMS.orig, oeNacional);

  EXPECT_EQ(cfe.Total.vCFe, Currency(77));
  EXPECT_EQ(cfe.Total.ICMSTot.vProd, Currency::FromRaw(774900));
  // ICMSTot has a vPIS of 0.94 and a vPISST of 0.01 under the same tag names, so 1.00 and 0.50
  // prove that the reader stayed inside ISSQNtot.
  EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Currency(1));
  EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Currency::FromRaw(5000));
  ASSERT_EQ(cfe.Pagto.Count(), 2);
  EXPECT_EQ(cfe.Pagto[0]->cMP, mpCartaodeCredito);
  EXPECT_EQ(cfe.Pagto[0]->cAdmC, 5);
  // The change belongs to the payment list itself, not to one of its items.
  EXPECT_EQ(cfe.Pagto.vTroco, Currency(3));
  EXPECT_EQ(cfe.InfAdic.infCpl, "Volte sempre");
  // The reference keeps its # and CFe, whereas infCFe.ID holds the bare digits.
  EXPECT_EQ(cfe.signature.URI, "#CFe" + Chave);
  EXPECT_EQ(cfe.signature.DigestValue, "ZGln");
  EXPECT_EQ(cfe.signature.SignatureValue, "c2ln");
  EXPECT_EQ(cfe.signature.X509Certificate, "Y2Vy");
}

TEST(CFeR, ObservationsOfTheTaxAuthorityFollowTheAuthorisedLayout) {
  TCFe cfe08;
  Ler(cfe08, Autorizado("0.08"));
  // At 0.08 the observation stands beside infAdic, so it must not leak into the list that infAdic
  // owns.
  EXPECT_EQ(cfe08.InfAdic.obsFisco.Count(), 0);
  ASSERT_EQ(cfe08.obsFisco.Count(), 1);
  EXPECT_EQ(cfe08.obsFisco[0]->xCampo, "c08");

  TCFe cfe07;
  Ler(cfe07, Autorizado("0.07"));
  // At 0.07 the two observations sit inside infAdic and are put in both lists, so code that looks
  // at cfe.obsFisco finds them whatever the layout.
  ASSERT_EQ(cfe07.InfAdic.obsFisco.Count(), 2);
  ASSERT_EQ(cfe07.obsFisco.Count(), 2);
  EXPECT_EQ(cfe07.obsFisco[1]->xCampo, "c07b");
  EXPECT_EQ(cfe07.obsFisco[1]->xTexto, "t07b");
  EXPECT_EQ(cfe07.Det[0]->Prod.CEST, "");  // CEST comes from 0.08 on
}

TEST(CFeR, ItemNumbersBetweenApostrophes) {
  TCFe cfe;
  // The items are found by their nItem attribute, so a search for double quotes alone would come
  // back with no items here.
  Ler(cfe, Autorizado("0.08", '\''));
  ASSERT_EQ(cfe.Det.Count(), 2);
  EXPECT_EQ(cfe.Det[1]->nItem, 2);
  EXPECT_EQ(cfe.infCFe.ID, Chave);
}

TEST(CFeR, RequestReadOverThePresetsKeepsTheIssuer) {
  TCFe escrito;
  PresetSAT(escrito);
  PreencherVenda(escrito);
  TCFeW writer(escrito);
  // An application request, which does not carry the data the SAT fills in, such as the state and
  // the serial number.
  writer.GerarXml(true);

  TCFe cfe;
  PresetSAT(cfe);
  // Values set on purpose after the preset, so that each one can be seen to survive the reading or
  // to be replaced.
  cfe.Emit.xNome = "LOJA DE TESTE LTDA";
  cfe.Emit.EnderEmit.xLgr = "RUA A";
  cfe.Emit.cRegTrib = RTRegimeNormal;
  cfe.ide.cUF = 35;
  cfe.ide.nserieSAT = 900004019;
  cfe.ide.tpAmb = taHomologacao;
  Ler(cfe, writer.Gerador.ArquivoFormatoXML);
  EXPECT_EQ(cfe.Emit.xNome, "LOJA DE TESTE LTDA");
  EXPECT_EQ(cfe.Emit.EnderEmit.xLgr, "RUA A");
  EXPECT_EQ(cfe.Emit.cRegTrib, RTRegimeNormal);
  // Unlike the issuer, ide does not keep its presets: what the request lacks becomes zero, and the
  // environment goes from taHomologacao to taProducao. Callers needing the old values must set
  // them again after reading.
  EXPECT_EQ(cfe.ide.cUF, 0);
  EXPECT_EQ(cfe.ide.nserieSAT, 0);
  EXPECT_EQ(cfe.ide.tpAmb, taProducao);
  EXPECT_EQ(cfe.Det.Count(), 2);
  EXPECT_EQ(cfe.Det[1]->Prod.vDesc, Currency::FromRaw(9000));
}

TEST(CFeR, AbsentCodesAndTheirDefaults) {
  TCFe cfe;
  // A bare document leaving out indRegra, indIncFisc and cMP, with one item taxed by CSOSN and one
  // by CST, to show what the reader puts in place of absent codes.
  Ler(cfe,
      "<CFe><infCFe versao=\"0.08\"><nserieSAT>1</nserieSAT><det nItem=\"1\"><prod><cProd>1</cProd></prod>"
      "<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>"
      "<det nItem=\"2\"><prod><cProd>2</cProd></prod><imposto><ICMS><ICMS40><Orig>0</Orig><CST>41</CST></ICMS40>"
      "</ICMS><ISSQN><cNatOp>1</cNatOp></ISSQN></imposto></det><total/><pgto><MP><vMP>1.00</vMP></MP></pgto>"
      "</infCFe></CFe>");
  ASSERT_EQ(cfe.Det.Count(), 2);
  EXPECT_EQ(cfe.Det[0]->Imposto.ICMS.CSOSN, csosn102);
  EXPECT_EQ(cfe.Det[0]->Imposto.ICMS.CST, cstVazio);
  // Absent codes become a usable value: rounding here, iiSim for the tax incentive and cash for
  // the means of payment. The unused half of CST and CSOSN becomes empty instead.
  EXPECT_EQ(cfe.Det[0]->Prod.indRegra, irArredondamento);
  EXPECT_FALSE(cfe.Det[0]->Prod.EhCombustivel);
  EXPECT_EQ(cfe.Det[1]->Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(cfe.Det[1]->Imposto.ISSQN.indIncFisc, iiSim);
  EXPECT_EQ(cfe.Pagto[0]->cMP, mpDinheiro);
}

TEST(CFeR, MalformedDatesAndItemNumbersRaise) {
  TCFe cfe;
  TCFeR datas(cfe);
  // The month AB is not a number, so the conversion must raise instead of leaving a wrong or empty
  // date behind.
  datas.Leitor.Arquivo = "<CFe><infCFe><ide><nserieSAT>1</nserieSAT><dEmi>2024AB23</dEmi></ide></infCFe></CFe>";
  EXPECT_THROW(datas.LerXml(), EConvertError);
  TCFeR itens(cfe);
  // An item number that is not numeric raises too; the item is neither skipped nor numbered 0.
  itens.Leitor.Arquivo = "<CFe><infCFe><det nItem=\"x\"><prod/></det><total/></infCFe></CFe>";
  EXPECT_THROW(itens.LerXml(), EConvertError);
}

// The whole document written and read back gives the same document written.
TEST(CFeR, WrittenAndReadBack) {
  TCFe original;
  PresetSAT(original);
  PreencherVenda(original);
  original.infCFe.versao = Currency::FromRaw(800);
  original.infCFe.ID = Chave;
  original.ide.cUF = 35;
  original.ide.nserieSAT = 900004019;
  original.ide.assinaturaQRCODE = std::string(344, 'Q');
  original.Emit.xNome = "LOJA";
  original.Emit.EnderEmit.xLgr = "RUA A";
  // Set by hand because the flag has no tag of its own; the last check of this test shows that it
  // can still be recovered from the written text.
  original.Det[1]->Prod.EhCombustivel = true;
  original.Total.vCFe = Currency::FromRaw(269000);
  original.Total.DescAcrEntr.vAcresSubtot = Currency(1);
  original.obsFisco.New()->xCampo = "xCampo1";
  // Index 0 is the item added on the line above, which holds as long as the list was empty before.
  original.obsFisco[0]->xTexto = "texto";
  const AnsiString xml = original.GerarXML(false);

  TCFe lido;
  lido.SetXMLString(xml);
  // SetXMLString keeps the text it was given, character for character. It is emptied next so that
  // the comparison tests the fields and not this copy.
  EXPECT_EQ(lido.XMLOriginal, xml);
  lido.XMLOriginal.clear();
  EXPECT_EQ(lido.GerarXML(false), xml);
  EXPECT_TRUE(lido.Det[1]->Prod.EhCombustivel);
}

// A service item whose ISSQN values are all 0 reads back as the same
// service item: no ICMS group appears between two round trips.
TEST(CFeR, ServiceItemWithoutValuesReadsBackAsAService) {
  TCFe original;
  PresetSAT(original);
  PreencherVenda(original);
  original.infCFe.versao = original.infCFe.versaoDadosEnt;
  // Resets the whole group, then sets cNatOp alone: with the amounts at zero, that code is what
  // still marks the item as a service.
  original.Det[0]->Imposto.ISSQN = {};
  original.Det[0]->Imposto.ISSQN.cNatOp = 1;
  const AnsiString xml = original.GerarXML(false);

  TCFe lido;
  lido.SetXMLString(xml);
  EXPECT_EQ(lido.Det[0]->Imposto.ISSQN.cNatOp, 1);
  lido.XMLOriginal.clear();
  const AnsiString segunda = lido.GerarXML(false);
  EXPECT_EQ(segunda, xml);
  // Checked apart from the equality, which would also hold if both texts had the unwanted group.
  EXPECT_EQ(segunda.find("<ICMS00>"), std::string::npos);
}

// Written by another program with line breaks and tabs inside its start
// tags: every item and group is read.
TEST(CFeR, LineBreaksAndTabsInsideStartTagsHideNothing) {
  TCFe original;
  PresetSAT(original);
  PreencherVenda(original);
  original.infCFe.versao = Currency::FromRaw(800);
  original.infCFe.ID = Chave;
  original.ide.cUF = 35;
  original.ide.nserieSAT = 900004019;
  original.Emit.xNome = "LOJA";
  original.Total.vCFe = Currency::FromRaw(269000);
  const AnsiString xml = original.GerarXML(false);
  const std::string espacado = fake::ComEspacosNasTags(xml);
  // Makes sure the helper did change the item tags; otherwise the test would pass without trying
  // the case.
  ASSERT_EQ(espacado.find("<det nItem"), std::string::npos);

  TCFe lido;
  lido.SetXMLString(espacado);
  // Stops here when items were missed, before the much longer text comparison.
  ASSERT_EQ(lido.Det.Count(), original.Det.Count());
  lido.XMLOriginal.clear();
  EXPECT_EQ(lido.GerarXML(false), xml);
}

// A date before 1899-12-30 with its time of day comes back as it was read.
TEST(CFeR, DatesBefore1900KeepTheirDayAndTime) {
  // The days lie on both sides of Delphi's day zero, 1899-12-30. Below it the day is negative but
  // the time still counts as a positive fraction: 1899-12-29 14:30:15 is about -1.604. Simply
  // adding 0.604 to -1 would give -0.396, which reads as 09:29:45 on 1899-12-30.
  for (const char* dia : {"18991228", "18991229", "00010101", "20240523"}) {
    const std::string xml = Autorizado();
    std::string antigo = xml;
    // 21 is the length of the replaced element: 6 for the start tag, 8 digits and 7 for the end
    // tag.
    antigo.replace(antigo.find("<dEmi>20240523</dEmi>"), 21, std::string("<dEmi>") + dia + "</dEmi>");
    TCFe lido;
    lido.SetXMLString(antigo);
    EXPECT_EQ(FormatDateTime("yyyymmdd hhnnss", lido.ide.dhEmi), std::string(dia) + " 143015") << dia;
    lido.XMLOriginal.clear();
    const std::string escrito = lido.GerarXML(false);
    // The writer has to split the negative value correctly as well, so day and time are looked for
    // side by side in the new text.
    EXPECT_NE(escrito.find(std::string("<dEmi>") + dia + "</dEmi><hEmi>143015</hEmi>"), std::string::npos) << dia;
  }
}

}  // namespace
