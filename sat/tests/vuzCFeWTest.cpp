// The CF-e writer: the application's request of a sale, tag by tag, and the
// rules of its fields (fillings, decimals, presence, groups by tax code,
// versions, limits, signature).
#include "sat/vuzCFeW.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "testing/CFeVenda.h"

namespace {

using namespace vendateste;

// The outcome of one writing. The text and the alerts are kept side by side because a document
// with alerts is still written in full; Ok is false in that case.
struct TEscrito {
  std::string XML;
  std::string Alertas;
  bool Ok = false;
};

// Drives the writer directly, so that the alerts can be read, which GerarXML of the document does
// not hand back here. The document is taken by a changeable reference because writing updates it:
// indRegra of an item is set on the way.
TEscrito Escrever(TCFe& CFe, bool Aplicacao) {
  TCFeW writer(CFe);
  // The writer has options of its own. This one is copied by hand, so a case that clears it on the
  // document takes effect; IdentarXML is not copied, and the indentation test therefore calls
  // GerarXML of the document.
  writer.Opcoes.AjustarTagNro = CFe.AjustarTagNro;
  TEscrito r;
  r.Ok = writer.GerarXml(Aplicacao);
  // This text has no XML declaration; the document's GerarXML puts it in front.
  r.XML = writer.Gerador.ArquivoFormatoXML;
  r.Alertas = writer.Gerador.ListaDeAlertas.Text();
  return r;
}

// A one-item sale paid in cash.
void VendaDeUmItem(TCFe& CFe) {
  PresetSAT(CFe);
  // The figures agree with each other: 2 x 7.50 is the 15.00 paid, and raw 41000 is the 4.10 of
  // both the item and the total. A case that changes one of them does not have the others
  // recalculated.
  Item(CFe, "001", "REFRIGERANTE COLA 2L", Currency(2), 7.5)->Imposto.vItem12741 = Currency::FromRaw(41000);
  CFe.Total.vCFeLei12741 = Currency::FromRaw(41000);
  // No payment code is set; the request shows that a new payment is written as 01.
  CFe.Pagto.New()->vMP = Currency(15);
}

// The whole text is compared, so the order of the elements counts as much as their values. An
// empty dest is still written when there is no customer, whereas infAdic disappears when it has
// nothing to say.
TEST(CFeW, RequestOfAOneItemSaleCarriesOnlyTheApplicationsFields) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  const TEscrito r = Escrever(cfe, true);
  EXPECT_EQ(r.XML,
            "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16716114000172</CNPJ><signAC>" + SignAC +
                "</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ><IE>111111111111</IE>"
                "<indRatISSQN>N</indRatISSQN></emit><dest></dest><det nItem=\"1\"><prod><cProd>001</cProd>"
                "<cEAN>7891000100103</cEAN><xProd>REFRIGERANTE COLA 2L</xProd><NCM>22021000</NCM><CEST>0300700</CEST>"
                "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>7.50</vUnCom><indRegra>A</indRegra>"
                "</prod><imposto><vItem12741>4.10</vItem12741><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN>"
                "</ICMSSN102></ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST>"
                "</COFINSSN></COFINS></imposto></det><total><vCFeLei12741>4.10</vCFeLei12741></total><pgto><MP>"
                "<cMP>01</cMP><vMP>15.00</vMP></MP></pgto></infCFe></CFe>");
  EXPECT_TRUE(r.Ok) << r.Alertas;
  // The document's entry point adds the UTF-8 declaration.
  EXPECT_EQ(cfe.GerarXML(true), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + r.XML);
}

TEST(CFeW, FullDocumentCarriesWhatTheSATFills) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  cfe.infCFe.versao = Currency::FromRaw(800);
  // These numbers are shorter than their fields and show the filling with zeros: 10000 becomes
  // 010000, 42 becomes 000042, and the time 9:05:07 becomes 090507.
  cfe.infCFe.versaoSB = 10000;
  cfe.infCFe.ID = "35240511222333000181599000040190000421234567";
  cfe.ide.cUF = 35;
  cfe.ide.nserieSAT = 900004019;
  cfe.ide.nCFe = 42;
  cfe.ide.dhEmi = EncodeDateTime(2024, 5, 23, 9, 5, 7, 0);
  cfe.Emit.xNome = "LOJA DE TESTE LTDA";
  cfe.Emit.EnderEmit.CEP = 1001000;
  cfe.Total.vCFe = Currency(15);
  // A zero change is written as 0.00 in the full document, unlike a zero vDesc, which is left out.
  cfe.Pagto.vTroco = Currency();
  const std::string xml = Escrever(cfe, false).XML;
  // The parts are looked up one by one, so the test says nothing about the fields that stand
  // between them.
  for (const char* parte :
       {"<infCFe versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010000\" "
        "Id=\"35240511222333000181599000040190000421234567\">",
        "<ide><cUF>35</cUF>", "<mod>59</mod><nserieSAT>900004019</nserieSAT><nCFe>000042</nCFe>",
        "<dEmi>20240523</dEmi><hEmi>090507</hEmi><cDV>0</cDV><tpAmb>2</tpAmb>", "<xNome>LOJA DE TESTE LTDA</xNome>",
        "<CEP>01001000</CEP>", "<cRegTrib>1</cRegTrib>", "<vTroco>0.00</vTroco>", "<vCFe>15.00</vCFe>"})
    EXPECT_NE(xml.find(parte), std::string::npos) << parte << "\n" << xml;
}

// Field rules: each case changes a one-item sale and looks for a text in the
// request (or the full document) or checks that it is gone.
struct TCasoCampo {
  // Becomes the name of the test, with everything but letters and digits turned into underscores.
  // Two names must still differ after that, since GoogleTest rejects duplicates.
  const char* Nome;
  // A plain function pointer, so a case can use a lambda without captures and nothing else from
  // its surroundings.
  void (*Mudar)(TCFe&);
  // True writes the application's request, false the full document. Values the SAT calculates,
  // such as vICMS, can be looked for with false.
  bool Aplicacao;
  // Text that must appear somewhere in the document; nullptr skips the check.
  const char* Presente;
  // Text that must appear nowhere, which covers other groups of the document too; nullptr skips
  // the check.
  const char* Ausente;
};

const TCasoCampo CasosCampo[] = {
    {"cAdmC 5 has three digits", [](TCFe& c) { c.Pagto[0]->cAdmC = 5; }, true, "<cAdmC>005</cAdmC>", nullptr},
    {"cAdmC 0 is left out", [](TCFe&) {}, true, "<vMP>15.00</vMP></MP>", "<cAdmC>"},
    {"a seven-digit CEP gets a leading zero", [](TCFe& c) { c.Emit.EnderEmit.CEP = 1310100; }, false,
     "<CEP>01310100</CEP>", nullptr},
    {"fuel: three decimals and truncation",
     [](TCFe& c) {
       // 5.6789 comes out as 5.679, so the price itself is rounded to three decimals even though
       // the item's rule becomes T; cutting would give 5.678. Without the fuel flag the same price
       // is written as 5.68.
       c.Det[0]->Prod.EhCombustivel = true;
       c.Det[0]->Prod.vUnCom = 5.6789;
     },
     true, "<vUnCom>5.679</vUnCom><indRegra>T</indRegra>", nullptr},
    {"not fuel: two decimals and rounding", [](TCFe& c) { c.Det[0]->Prod.vUnCom = 5.6789; }, true,
     "<vUnCom>5.68</vUnCom><indRegra>A</indRegra>", nullptr},
    {"pPIS with four decimals",
     [](TCFe& c) {
       // Raw 16500 is 1.65 and is written with four decimals as 1.6500. vPIS is expected to be
       // absent because this is the request.
       c.Det[0]->Imposto.PIS.CST = pis01;
       c.Det[0]->Imposto.PIS.vBC = Currency(15);
       c.Det[0]->Imposto.PIS.pPIS = Currency::FromRaw(16500);
     },
     true, "<PISAliq><CST>01</CST><vBC>15.00</vBC><pPIS>1.6500</pPIS></PISAliq>", "<vPIS>"},
    {"vDesc 0 is left out", [](TCFe&) {}, true, "<indRegra>A</indRegra></prod>", "<vDesc>"},
    {"vMP 0 is written", [](TCFe& c) { c.Pagto[0]->vMP = Currency(); }, true, "<vMP>0.00</vMP>", nullptr},
    {"regime normal CST 10: empty ICMS",
     [](TCFe& c) {
       // Under RTRegimeNormal the writer goes by CST and ignores the CSOSN. Code 10 has no group
       // of its own here, so an empty ICMS element remains.
       c.Emit.cRegTrib = RTRegimeNormal;
       c.Det[0]->Imposto.ICMS.CST = cst10;
     },
     true, "<ICMS></ICMS>", nullptr},
    {"Simples CSOSN 101: empty ICMS", [](TCFe& c) { c.Det[0]->Imposto.ICMS.CSOSN = csosn101; }, true,
     "<ICMS></ICMS>", nullptr},
    {"regime normal CST 00 with its rate",
     [](TCFe& c) {
       // The item still carries CSOSN 102 from the base sale; changing cRegTrib is what moves the
       // writer to the CST and its ICMS00 group.
       c.Emit.cRegTrib = RTRegimeNormal;
       c.Det[0]->Imposto.ICMS.CST = cst00;
       c.Det[0]->Imposto.ICMS.pICMS = Currency(18);
     },
     true, "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>", "<vICMS>"},
    {"regime normal CST 60", [](TCFe& c) {
       // The group is not named after the code: CST 60 is written inside ICMS40, and without a
       // rate.
       c.Emit.cRegTrib = RTRegimeNormal;
       c.Det[0]->Imposto.ICMS.CST = cst60;
     },
     true, "<ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>", nullptr},
    {"Simples CSOSN 900 in the full document",
     [](TCFe& c) {
       // 7% of the 15.00 sale is 1.05, raw 10500. The full document is needed to see vICMS next to
       // the rate.
       c.Det[0]->Imposto.ICMS.CSOSN = csosn900;
       c.Det[0]->Imposto.ICMS.pICMS = Currency(7);
       c.Det[0]->Imposto.ICMS.vICMS = Currency::FromRaw(10500);
     },
     false, "<ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>7.00</pICMS><vICMS>1.05</vICMS></ICMSSN900>",
     nullptr},
    {"a service item: ISSQN in the ICMS place",
     [](TCFe& c) {
       // A cNatOp other than 0 is what turns the item into a service, as the next case shows by
       // setting nothing else. The rate is filled to three whole digits, so 2 becomes 002.00, and
       // a cMunFG of 0 is left out.
       c.Det[0]->Imposto.ISSQN.cNatOp = 1;
       c.Det[0]->Imposto.ISSQN.vAliq = Currency(2);
       c.Det[0]->Imposto.ISSQN.cMunFG = 3550308;
     },
     true,
     "<vItem12741>4.10</vItem12741><ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>002.00</vAliq>"
     "<cMunFG>3550308</cMunFG><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN><PIS>",
     "<ICMS>"},
    {"a service item without values still has its ISSQN group",
     [](TCFe& c) { c.Det[0]->Imposto.ISSQN.cNatOp = 1; }, true,
     "<vItem12741>4.10</vItem12741><ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>000.00</vAliq>"
     "<cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN><PIS>",
     "<ICMS>"},
    {"PIS 03 by quantity",
     [](TCFe& c) {
       // PIS 03 uses the quantity and a value per unit instead of a base and a rate. Both have
       // four decimals: 2 becomes 2.0000 and raw 1234 becomes 0.1234.
       c.Det[0]->Imposto.PIS.CST = pis03;
       c.Det[0]->Imposto.PIS.qBCProd = Currency(2);
       c.Det[0]->Imposto.PIS.vAliqProd = Currency::FromRaw(1234);
     },
     true, "<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1234</vAliqProd></PISQtde>", nullptr},
    {"PIS 04 not taxed", [](TCFe& c) { c.Det[0]->Imposto.PIS.CST = pis04; }, true, "<PISNT><CST>04</CST></PISNT>",
     nullptr},
    {"COFINS 99 by rate",
     [](TCFe& c) {
       // Code 99 accepts either form. With no quantity given, the base and the rate are written,
       // raw 760 as 0.0760.
       c.Det[0]->Imposto.COFINS.CST = cof99;
       c.Det[0]->Imposto.COFINS.vBC = Currency(15);
       c.Det[0]->Imposto.COFINS.pCOFINS = Currency::FromRaw(760);
     },
     true, "<COFINSOutr><CST>99</CST><vBC>15.00</vBC><pCOFINS>0.0760</pCOFINS></COFINSOutr>", nullptr},
    {"PISST by rate, its value in the full document",
     [](TCFe& c) {
       // The value follows base and rate here because this is the full document; raw 2500 is 0.25.
       c.Det[0]->Imposto.PISST.vBc = Currency(15);
       c.Det[0]->Imposto.PISST.pPis = Currency::FromRaw(165);
       c.Det[0]->Imposto.PISST.vPIS = Currency::FromRaw(2500);
     },
     false, "<PISST><vBC>15.00</vBC><pPIS>0.0165</pPIS><vPIS>0.25</vPIS></PISST>", nullptr},
    {"COFINSST by quantity, a zero value left out",
     [](TCFe& c) {
       // No base is set, so the quantity form is chosen. The check for vCOFINS runs over the whole
       // document and so also covers the item's ordinary COFINS group, which has just its CST.
       c.Det[0]->Imposto.COFINSST.qBCProd = Currency(2);
       c.Det[0]->Imposto.COFINSST.vAliqProd = Currency::FromRaw(500);
     },
     false, "<COFINSST><qBCProd>2.0000</qBCProd><vAliqProd>0.0500</vAliqProd></COFINSST>", "<vCOFINS>"},
    {"a formatted CPF as a CPF element", [](TCFe& c) { c.Dest.CNPJCPF = "111.444.777-35"; }, true,
     "<dest><CPF>11144477735</CPF></dest>", nullptr},
    {"street number 7 adjusted", [](TCFe& c) { c.Emit.EnderEmit.nro = "7"; }, false, "<nro>007</nro>", nullptr},
    {"street number 7 as given",
     [](TCFe& c) {
       // The option is set on the document and reaches the writer through Escrever. With it on,
       // the case above turns 7 into 007.
       c.Emit.EnderEmit.nro = "7";
       c.AjustarTagNro = false;
     },
     false, "<nro>7</nro>", nullptr},
    {"a street number with letters unchanged", [](TCFe& c) { c.Emit.EnderEmit.nro = "7A"; }, false, "<nro>7A</nro>",
     nullptr},
    {"an IE without digits is an empty element", [](TCFe& c) { c.Emit.IE = "ISENTO"; }, true, "<IE/>", nullptr},
    {"an IM brings its ISSQN regime",
     [](TCFe& c) {
       // The regime is written right after the IM, here as 6. The next case leaves the regime at
       // its default and gets no element.
       c.Emit.IM = "12345";
       c.Emit.cRegTribISSQN = RTISSMEEPP;
     },
     true, "<IE>111111111111</IE><IM>12345</IM><cRegTribISSQN>6</cRegTribISSQN><indRatISSQN>", nullptr},
    {"a new document writes no ISSQN regime", [](TCFe& c) { c.Emit.IM = "12345"; }, false, "<IM>12345</IM>",
     "cRegTribISSQN"},
    {"a subtotal discount", [](TCFe& c) { c.Total.DescAcrEntr.vDescSubtot = Currency(1); }, true,
     "<total><DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr><vCFeLei12741>", nullptr},
    {"infCpl keeps its runs of blanks",
     [](TCFe& c) { c.InfAdic.infCpl = "Mesa  12"; }, true, "<infAdic><infCpl>Mesa  12</infCpl></infAdic>", nullptr},
    {"an infCpl of non-breaking blanks (the filter leaves nothing) writes no infAdic", [](TCFe& c) { c.InfAdic.infCpl = "\xC2\xA0\xC2\xA0"; },
     true, "</pgto></infCFe>", "infAdic"},
    {"observations a 0.08 document keeps elsewhere write no infAdic",
     [](TCFe& c) { c.InfAdic.obsFisco.New()->xCampo = "campo07"; }, true, "</pgto></infCFe>", "infAdic"},
    {"layout 0.07 has no CEST", [](TCFe& c) { c.infCFe.versaoDadosEnt = Currency::FromRaw(700); }, true,
     "<NCM>22021000</NCM><CFOP>", "<CEST>"},
    {"a delivery address",
     [](TCFe& c) {
       // The street number is adjusted here as it is in the emitter's address: 12 becomes 012.
       c.Entrega.xLgr = "RUA B";
       c.Entrega.nro = "12";
       c.Entrega.xBairro = "CENTRO";
       c.Entrega.xMun = "SANTOS";
       c.Entrega.UF = "SP";
     },
     true, "<entrega><xLgr>RUA B</xLgr><nro>012</nro><xBairro>CENTRO</xBairro><xMun>SANTOS</xMun><UF>SP</UF></entrega>",
     nullptr},
    {"texts escaped and accents removed", [](TCFe& c) { c.Det[0]->Prod.xProd = "PÃO & <LEITE>"; }, true,
     "<xProd>PAO &amp; &lt;LEITE&gt;</xProd>", nullptr},
    {"observation attributes escaped",
     [](TCFe& c) {
       // xCampoDet is written as an attribute, so a double quote inside it has to become &quot; or
       // it would end the value early.
       vuzCFe::TobsFiscoDetCollectionItem* obs = c.Det[0]->Prod.obsFiscoDet.New();
       obs->xCampoDet = "a\"b<c";
       obs->xTextoDet = "texto";
     },
     true, "<obsFiscoDet xCampoDet=\"a&quot;b&lt;c\"><xTextoDet>texto</xTextoDet></obsFiscoDet></prod>", nullptr},
};

// Adds nothing to the base class; it exists to carry the case and to give the suite its name.
class CFeWCampos : public ::testing::TestWithParam<TCasoCampo> {};

// Each case gets a document of its own, so a change made by one cannot reach the next.
TEST_P(CFeWCampos, Escreve) {
  const TCasoCampo& caso = GetParam();
  TCFe cfe;
  VendaDeUmItem(cfe);
  // The change comes after the base sale is filled in, otherwise the sale would overwrite it.
  caso.Mudar(cfe);
  const std::string xml = Escrever(cfe, caso.Aplicacao).XML;
  // The test for null is needed: passing a null pointer to std::string::find is undefined.
  if (caso.Presente) {
    EXPECT_NE(xml.find(caso.Presente), std::string::npos) << xml;
  }
  if (caso.Ausente) {
    EXPECT_EQ(xml.find(caso.Ausente), std::string::npos) << xml;
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, CFeWCampos, ::testing::ValuesIn(CasosCampo),
                         [](const auto& info) {
                           std::string nome;
                           // GoogleTest takes letters, digits and underscores in such names, so
                           // "cAdmC 5 has three digits" becomes cAdmC_5_has_three_digits. The cast
                           // keeps std::isalnum defined for bytes above 127, which may be negative
                           // as char.
                           for (const char* p = info.param.Nome; *p; ++p)
                             nome += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return nome;
                         });

// Writing is not free of side effects. The rule is derived from EhCombustivel on each writing, in
// both directions: the second pass turns T back into A, so the value left by an earlier writing
// does not persist.
TEST(CFeW, FuelSetsTheItemsRuleInTheModel) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  cfe.Det[0]->Prod.EhCombustivel = true;
  Escrever(cfe, true);
  EXPECT_EQ(cfe.Det[0]->Prod.indRegra, irTruncamento);
  cfe.Det[0]->Prod.EhCombustivel = false;
  Escrever(cfe, true);
  EXPECT_EQ(cfe.Det[0]->Prod.indRegra, irArredondamento);
}

TEST(CFeW, PISOtherWithRateAndQuantityRaisesTheConflictAndWritesTheQuantityForm) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  vuzCFe::TPIS& pis = cfe.Det[0]->Imposto.PIS;
  pis.CST = pis99;
  pis.vBC = Currency(15);
  // The base alone, with pPIS still unset, is enough to clash with the quantity fields.
  pis.qBCProd = Currency(2);
  pis.vAliqProd = Currency::FromRaw(100);
  const TEscrito r = Escrever(cfe, true);
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Alertas.find("ID:Q06/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser "
                           "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."),
            std::string::npos)
      << r.Alertas;
  // The quantity form wins and the base is dropped from the text; raw 100 is written as 0.0100.
  EXPECT_NE(r.XML.find("<PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.0100</vAliqProd></PISOutr>"),
            std::string::npos);
}

TEST(CFeW, LimitsAreReportedNotEnforced) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  // The base sale already has one item and one payment, so both loops start at 2. They end at 501
  // items and 11 payments, one past the limits of 500 and 10.
  for (int i = 2; i <= 501; ++i) Item(cfe, "X", "ITEM", Currency(1), 1);
  for (int i = 2; i <= 11; ++i) cfe.Pagto.New()->vMP = Currency(1);
  const TEscrito r = Escrever(cfe, true);
  EXPECT_FALSE(r.Ok);
  // The item past the limit is still in the text; the alert and the false result are the signs
  // that the document exceeds the layout.
  EXPECT_NE(r.XML.find("<det nItem=\"501\">"), std::string::npos);
  EXPECT_NE(r.Alertas.find("ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - "
                           "Máximo 500."),
            std::string::npos);
  EXPECT_NE(r.Alertas.find("Máximo 10."), std::string::npos);
}

TEST(CFeW, ObservationsOfTheTaxAuthorityFollowTheLayout) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  // Both lists are filled with different names, so text written from the wrong list shows up under
  // either layout.
  cfe.InfAdic.infCpl = "Obrigado";
  cfe.InfAdic.obsFisco.New()->xCampo = "campo07";
  cfe.obsFisco.New()->xCampo = "campo08";
  cfe.obsFisco[0]->xTexto = "texto";

  // In layout 0.08 the element follows infAdic as its sibling, whereas in 0.07 it goes inside
  // infAdic, after infCpl.
  const std::string xml08 = Escrever(cfe, false).XML;
  EXPECT_NE(xml08.find("</infAdic><obsFisco xCampo=\"campo08\"><xTexto>texto</xTexto></obsFisco></infCFe>"),
            std::string::npos)
      << xml08;
  EXPECT_EQ(xml08.find("campo07"), std::string::npos);
  // The request carries none.
  EXPECT_EQ(Escrever(cfe, true).XML.find("obsFisco"), std::string::npos);

  // The same document is written again; the version alone moves the choice to the other list.
  cfe.infCFe.versaoDadosEnt = Currency::FromRaw(700);
  const TEscrito r07 = Escrever(cfe, false);
  // The text of this observation was never set. It leaves an empty xTexto element in place and
  // raises the alert checked below.
  EXPECT_NE(r07.XML.find("<infCpl>Obrigado</infCpl><obsFisco xCampo=\"campo07\"><xTexto/></obsFisco></infAdic>"),
            std::string::npos)
      << r07.XML;
  EXPECT_EQ(r07.XML.find("campo08"), std::string::npos);
  EXPECT_NE(r07.Alertas.find("ID:Z05/xTexto(Conteúdo do Campo) - Nenhum valor informado."), std::string::npos);
}

TEST(CFeW, SignatureOfASignedDocumentRefersToTheKeysDigits) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  cfe.infCFe.ID = "35240511222333000181599000040190000421234567";
  const std::string semAssinatura = Escrever(cfe, false).XML;
  // With the signature fields empty no Signature element is written at all.
  EXPECT_EQ(semAssinatura.find("<Signature"), std::string::npos);

  cfe.signature.DigestValue = "ZGlnZXN0";
  cfe.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
  cfe.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
  const std::string xml = Escrever(cfe, false).XML;
  // The signature stands beside infCFe, not inside it, and closes the document.
  const size_t fim = xml.find("</infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
  ASSERT_NE(fim, std::string::npos) << xml;
  // The URI equals the stored ID, without a leading # or a CFe prefix.
  EXPECT_NE(xml.find("<Reference URI=\"35240511222333000181599000040190000421234567\">"), std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>ZGlnZXN0</DigestValue>"), std::string::npos);
  EXPECT_TRUE(xml.ends_with("</Signature></CFe>"));
}

TEST(CFeW, IndentedDocumentHasOneElementALine) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  cfe.IdentarXML = true;
  const std::string xml = cfe.GerarXML(true);
  // Lines end in CR LF and each level is indented by three blanks: infCFe by 3, ide by 6, CNPJ by
  // 9.
  EXPECT_NE(xml.find("\r\n   <infCFe versaoDadosEnt=\"0.08\">\r\n      <ide>\r\n         <CNPJ>"), std::string::npos)
      << xml;
}

TEST(CFeW, FileNameIsTheKeysDigits) {
  TCFe cfe;
  cfe.infCFe.ID = "CFe35240511222333000181599000040190000421234567";
  // The CFe prefix of the ID is dropped before the suffix is added. The name needs the ID alone;
  // nothing has to be written first.
  EXPECT_EQ(TCFeW(cfe).ObterNomeArquivo(), "35240511222333000181599000040190000421234567-cfe.xml");
}

TEST(CFeW, SessionNumbersWiderThanTheirFieldKeepTheirFirstDigits) {
  TCFe cfe;
  VendaDeUmItem(cfe);
  cfe.ide.nCFe = 1234567;
  cfe.infCFe.versaoSB = 12345678;
  const std::string xml = Escrever(cfe, false).XML;
  // The cut is made at the right: 1234567 loses its final 7, so the number in the text is a
  // different one and not the last six digits.
  EXPECT_NE(xml.find("<nCFe>123456</nCFe>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("versaoSB=\"123456\""), std::string::npos);
}

}  // namespace
