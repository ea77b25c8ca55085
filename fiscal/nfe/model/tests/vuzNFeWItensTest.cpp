// The items of a document: det and prod, the groups only some products have
// (checked byte for byte and against the official schema inside a complete
// document), the layout-version switches, and the alert rules of the items
// as a table of broken items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "NFeWItensComum.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "platform/DateUtils.h"

using namespace NFeWItens;

namespace {

// Each test fills a complete document, adds or alters items, generates the XML and compares a
// slice of it, or the exact list of alerts, with literal text. Two tables drive most of the work:
// one pairs a setter with the slice it must produce, the other pairs a breaking change with its
// alerts in order. The single tests cover older layout versions, values that generation writes
// back into the item, and copying. CNivelProd is the path prefix of the alerts raised inside prod;
// the alert table reads it during static initialization, so it has to be defined above that table.
const std::string CNivelProd = "<det nItem=\"1\"><prod>";

// ---------------------------------------------------------------- product specifics

class GruposDoProduto : public ::testing::TestWithParam<TCasoGrupoDoItem> {};

TEST_P(GruposDoProduto, EscritosEValidadosNoDocumento) { VerificarGrupoDoItem(GetParam()); }

// Appends an import declaration with one adi and returns it, so a caller can override just the
// fields its case is about. It has to raise no alert by itself: the rows of broken declarations
// list just the alerts of what they change.
TDICollectionItem& NovaDI(TProd& Prod) {
  TDICollectionItem& DI = *Prod.DI.New();
  DI.nDi = "2412345678";
  DI.dDi = EncodeDate(2024, 4, 1);
  DI.xLocDesemb = "SANTOS";
  DI.UFDesemb = "SP";
  DI.dDesemb = EncodeDate(2024, 4, 3);
  DI.tpViaTransp = tvMaritima;
  DI.vAFRMM = Currency::FromString("12.5");
  DI.tpIntermedio = tiContaPropria;
  DI.cExportador = "EXP01";
  TAdiCollectionItem& Adi = *DI.adi.New();
  Adi.nAdicao = 1;
  Adi.nSeqAdi = 1;
  Adi.cFabricante = "FAB01";
  return DI;
}

// A valid access key for the referenced NF-e of an export.
std::string ChaveReferenciada() {
  // The arguments are constants, so the setter and the expected text of Exportacao can both call
  // this and get the same key. ExportacaoInvalida spoils the last digit of the same key.
  return GerarChaveAcesso(35, EncodeDate(2024, 2, 1), "11222333000181", 1, 77, 1, 12345678, 55);
}

// Each row holds a test name, a setter for a new item, a start and an end marker, and the slice
// expected between them, both markers included. A slice that runs from one fixed neighbour to
// another, such as NCM to CFOP, also proves that nothing else was written between the two.
const TCasoGrupoDoItem CEspecificos[] = {
    {"CodigosNVE",
     [](TDetCollectionItem& d) {
       // The codes come out as repeated NVE tags, in the order they were added.
       d.Prod.NVE.New()->NVE = "AB1234";
       d.Prod.NVE.New()->NVE = "CD5678";
     },
     "<NCM>", "</CFOP>", "<NCM>22030000</NCM><NVE>AB1234</NVE><NVE>CD5678</NVE><CFOP>5102</CFOP>"},
    {"CESTComEscalaEFabricante",
     [](TDetCollectionItem& d) {
       // The dots are punctuation for input and the tag carries digits alone: 28.038.00 becomes
       // 2803800.
       d.Prod.CEST = "28.038.00";
       d.Prod.indEscala = ieNaoRelevante;
       d.Prod.CNPJFab = "11444777000161";
       d.Prod.cBenef = "SP123456";
       d.Prod.EXTIPI = "01";
     },
     "<NCM>", "</CFOP>",
     "<NCM>22030000</NCM><CEST>2803800</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>"
     "<cBenef>SP123456</cBenef><EXTIPI>01</EXTIPI><CFOP>5102</CFOP>"},
    {"SemCESTSoOBeneficio",
     [](TDetCollectionItem& d) {
       // These two fields depend on CEST. With CEST empty neither tag is written although both
       // have values, while cBenef still goes out.
       d.Prod.indEscala = ieRelevante;
       d.Prod.CNPJFab = "11444777000161";
       d.Prod.cBenef = "SP123456";
     },
     "<NCM>", "</CFOP>", "<NCM>22030000</NCM><cBenef>SP123456</cBenef><CFOP>5102</CFOP>"},
    {"ValoresDoProduto",
     [](TDetCollectionItem& d) {
       TProd& p = d.Prod;
       p.cBarra = "ABC123";
       p.cBarraTrib = "ABC124";
       p.qCom = Currency::FromString("2.5");
       // Unit prices keep ten decimals, so this one needs them all and 4.12 is padded to
       // 4.1200000000. Quantities get four decimals and money two.
       p.vUnCom = 1.2345678901;
       // Both pairs of quantity and price lead to this total: 2.5 x 1.2345678901 is 3.0864,
       // rounded to 3.09, and 0.75 x 4.12 is exactly 3.09.
       p.vProd = Currency::FromString("3.09");
       p.uTrib = "KG";
       p.qTrib = Currency::FromString("0.75");
       p.vUnTrib = 4.12;
       p.vFrete = 1;
       p.vSeg = Currency::FromString("0.5");
       p.vDesc = Currency::FromString("0.25");
       p.vOutro = Currency::FromString("0.1");
       // This choice is written as indTot 0; an item left as NovoItem made it gives 1, as the
       // PapelImune row shows.
       p.IndTot = itNaoSomaTotalNFe;
       p.xPed = "PED-2024-1";
       // The letters and the dash are dropped on writing, so IT-12 gives 12. The order number in
       // xPed keeps its text as it is.
       p.nItemPed = "IT-12";
       p.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
     },
     "<prod>", "</prod>",
     "<prod><cProd>001</cProd><cEAN>7891000053508</cEAN><cBarra>ABC123</cBarra><xProd>CERVEJA LATA 350ML</xProd>"
     "<NCM>22030000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.5000</qCom><vUnCom>1.2345678901</vUnCom>"
     "<vProd>3.09</vProd><cEANTrib>7891000053508</cEANTrib><cBarraTrib>ABC124</cBarraTrib><uTrib>KG</uTrib>"
     "<qTrib>0.7500</qTrib><vUnTrib>4.1200000000</vUnTrib><vFrete>1.00</vFrete><vSeg>0.50</vSeg><vDesc>0.25</vDesc>"
     "<vOutro>0.10</vOutro><indTot>0</indTot><xPed>PED-2024-1</xPed><nItemPed>12</nItemPed>"
     "<nFCI>B01F70AF-10BF-4B1F-848C-65FF57F616FE</nFCI></prod>"},
    {"Importacao",
     [](TDetCollectionItem& d) {
       d.Prod.CFOP = "3102";
       // The first declaration stays as the helper made it, by sea and on own account. The second
       // starts out equal and is then changed, so the two slices differ just by the fields set
       // below.
       NovaDI(d.Prod);
       TDICollectionItem& aerea = NovaDI(d.Prod);
       aerea.nDi = "2498765432";
       aerea.tpViaTransp = tvAerea;
       // A zero here leaves the vAFRMM tag out of the second declaration, where the first has
       // 12.50.
       aerea.vAFRMM = 0;
       aerea.tpIntermedio = tiContaOrdem;
       // The third party's CNPJ and state go between tpIntermedio and cExportador, not at the end
       // of the group where their late assignment might suggest.
       aerea.CNPJ = "11444777000161";
       aerea.UFTerceiro = "RJ";
       aerea.adi.Items(0)->vDescDI = 2;
       // nAdicao is not set on this one, so its group starts at nSeqAdic. The first adi shows both
       // tags.
       TAdiCollectionItem& segunda = *aerea.adi.New();
       segunda.nSeqAdi = 2;
       segunda.cFabricante = "FAB02";
     },
     "<DI>", "</prod>",
     "<DI><nDI>2412345678</nDI><dDI>2024-04-01</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
     "<dDesemb>2024-04-03</dDesemb><tpViaTransp>1</tpViaTransp><vAFRMM>12.50</vAFRMM><tpIntermedio>1</tpIntermedio>"
     "<cExportador>EXP01</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB01</cFabricante>"
     "</adi></DI>"
     "<DI><nDI>2498765432</nDI><dDI>2024-04-01</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
     "<dDesemb>2024-04-03</dDesemb><tpViaTransp>4</tpViaTransp><tpIntermedio>2</tpIntermedio>"
     "<CNPJ>11444777000161</CNPJ><UFTerceiro>RJ</UFTerceiro><cExportador>EXP01</cExportador>"
     "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB01</cFabricante><vDescDI>2.00</vDescDI></adi>"
     "<adi><nSeqAdic>2</nSeqAdic><cFabricante>FAB02</cFabricante></adi></DI></prod>"},
    {"Exportacao",
     [](TDetCollectionItem& d) {
       d.Prod.CFOP = "7101";
       TdetExportCollectionItem& indireta = *d.Prod.detExport.New();
       // A number made of zeros still counts as a value and is written with its twelve digits.
       indireta.nRE = "000000000000";
       indireta.chNFe = ChaveReferenciada();
       indireta.qExport = Currency::FromString("1.5");
       // An export group with nothing in it is still written, as an open and close pair, and
       // without an exportInd inside.
       d.Prod.detExport.New();
     },
     "<detExport>", "</prod>",
     "<detExport><exportInd><nRE>000000000000</nRE><chNFe>" + ChaveReferenciada() +
         "</chNFe><qExport>1.5000</qExport></exportInd></detExport><detExport></detExport></prod>"},
    {"LoteDeMedicamento",
     [](TDetCollectionItem& d) {
       TRastroCollectionItem& lote = *d.Prod.rastro.New();
       lote.nLote = "L123";
       // Lot quantities have three decimals, so 10 is written as 10.000, unlike the four of the
       // item's own quantities.
       lote.qLote = 10;
       lote.dFab = EncodeDate(2024, 1, 10);
       lote.dVal = EncodeDate(2026, 1, 10);
       lote.cAgreg = "AG1";
       TmedCollectionItem& med = *d.Prod.med.New();
       med.cProdANVISA = "1234567890123";
       med.vPMC = Currency::FromString("25.9");
     },
     "<rastro>", "</med>",
     "<rastro><nLote>L123</nLote><qLote>10.000</qLote><dFab>2024-01-10</dFab><dVal>2026-01-10</dVal>"
     "<cAgreg>AG1</cAgreg></rastro><med><cProdANVISA>1234567890123</cProdANVISA><vPMC>25.90</vPMC></med>"},
    {"MedicamentoIsento",
     [](TDetCollectionItem& d) {
       TmedCollectionItem& med = *d.Prod.med.New();
       med.cProdANVISA = "ISENTO";
       // The reason for the exemption goes between the code and the price. The row above leaves it
       // empty and gets no such tag.
       med.xMotivoIsencao = "RESOLUCAO 123";
       med.vPMC = 10;
     },
     "<med>", "</med>",
     "<med><cProdANVISA>ISENTO</cProdANVISA><xMotivoIsencao>RESOLUCAO 123</xMotivoIsencao><vPMC>10.00</vPMC></med>"},
    {"Veiculo",
     [](TDetCollectionItem& d) {
       TveicProd& v = d.Prod.veicProd;
       v.tpOP = toVendaConcessionaria;
       v.chassi = "9BWZZZ377VT004251";
       v.cCor = "0001";
       v.xCor = "PRATA";
       v.pot = "110";
       v.Cilin = "1600";
       // The texts of this group go out as given, with CMT keeping its 1.5 and the leading zeros
       // of cCor kept too.
       v.pesoL = "1100";
       v.pesoB = "1200";
       v.nSerie = "123456789";
       v.tpComb = "16";
       v.nMotor = "MOTOR123";
       v.CMT = "1.5";
       v.dist = "2500";
       v.anoMod = 2024;
       v.anoFab = 2023;
       v.tpPint = "M";
       v.tpVeic = 6;
       v.espVeic = 1;
       v.VIN = "N";
       v.condVeic = cvAcabado;
       v.cMod = "123456";
       v.cCorDENATRAN = "01";
       v.lota = 5;
       // Zero is a real value for tpRest and the tag is written all the same.
       v.tpRest = 0;
     },
     "<veicProd>", "</veicProd>",
     "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>0001</cCor><xCor>PRATA</xCor><pot>110</pot>"
     "<cilin>1600</cilin><pesoL>1100</pesoL><pesoB>1200</pesoB><nSerie>123456789</nSerie><tpComb>16</tpComb>"
     "<nMotor>MOTOR123</nMotor><CMT>1.5</CMT><dist>2500</dist><anoMod>2024</anoMod><anoFab>2023</anoFab>"
     "<tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic><cMod>123456</cMod>"
     "<cCorDENATRAN>01</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd>"},
    {"Armas",
     [](TDetCollectionItem& d) {
       TarmaCollectionItem& pistola = *d.Prod.arma.New();
       // The permitted kind is written as 0 and the restricted one as 1, so a zero must not
       // suppress tpArma.
       pistola.tpArma = taUsoPermitido;
       pistola.nSerie = "SN1";
       pistola.nCano = "CN1";
       pistola.descr = "PISTOLA CALIBRE .380";
       TarmaCollectionItem& fuzil = *d.Prod.arma.New();
       fuzil.tpArma = taUsoRestrito;
       fuzil.nSerie = "SN2";
       fuzil.nCano = "CN2";
       fuzil.descr = "FUZIL";
     },
     "<arma>", "</prod>",
     "<arma><tpArma>0</tpArma><nSerie>SN1</nSerie><nCano>CN1</nCano><descr>PISTOLA CALIBRE .380</descr></arma>"
     "<arma><tpArma>1</tpArma><nSerie>SN2</nSerie><nCano>CN2</nCano><descr>FUZIL</descr></arma></prod>"},
    {"CombustivelComEncerrante",
     [](TDetCollectionItem& d) {
       TComb& c = d.Prod.comb;
       c.cProdANP = 320102001;
       c.descANP = "GASOLINA C COMUM";
       c.CODIF = "123456789";
       // The amounts agree with each other: the pump readings below differ by 1041 - 1000.5 =
       // 40.5, the same as qTemp. In CIDE, 40 x 0.1 gives the 4.00.
       c.qTemp = Currency::FromString("40.5");
       c.UFcons = "SP";
       c.CIDE.qBCProd = 40;
       c.CIDE.vAliqProd = Currency::FromString("0.1");
       c.CIDE.vCIDE = 4;
       c.encerrante.nBico = 1;
       c.encerrante.nBomba = 2;
       c.encerrante.nTanque = 3;
       // The readings are written with three decimals, while qTemp and the CIDE base have four.
       c.encerrante.vEncIni = Currency::FromString("1000.5");
       c.encerrante.vEncFin = 1041;
     },
     "<comb>", "</comb>",
     "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP><CODIF>123456789</CODIF>"
     "<qTemp>40.5000</qTemp><UFCons>SP</UFCons><CIDE><qBCProd>40.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
     "<vCIDE>4.00</vCIDE></CIDE><encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque>"
     "<vEncIni>1000.500</vEncIni><vEncFin>1041.000</vEncFin></encerrante></comb>"},
    {"CombustivelSemCIDENemEncerrante",
     [](TDetCollectionItem& d) {
       TComb& c = d.Prod.comb;
       c.cProdANP = 820101001;
       c.descANP = "OLEO DIESEL B S10";
       c.UFcons = "SP";
       // A tank number alone does not open the encerrante group, and a CIDE left at zero is not
       // written either. The fuel shrinks to its code, description and state.
       c.encerrante.nTanque = 3;
     },
     "<comb>", "</comb>",
     "<comb><cProdANP>820101001</cProdANP><descANP>OLEO DIESEL B S10</descANP><UFCons>SP</UFCons></comb>"},
    {"GLPComPercentuais",
     [](TDetCollectionItem& d) {
       TComb& c = d.Prod.comb;
       c.cProdANP = 210203001;
       c.descANP = "GLP";
       // The shares add up to 100 with pGNi left at zero. That zero is still written, as 0.0000,
       // because the three shares appear together here.
       c.pGLP = Currency::FromString("60.5");
       c.pGNn = Currency::FromString("39.5");
       c.vPart = 80;
       c.UFcons = "SP";
     },
     "<comb>", "</comb>",
     "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.5000</pGLP><pGNn>39.5000</pGNn>"
     "<pGNi>0.0000</pGNi><vPart>80.00</vPart><UFCons>SP</UFCons></comb>"},
    {"GLPTodoDerivadoDePetroleo",
     [](TDetCollectionItem& d) {
       TComb& c = d.Prod.comb;
       c.cProdANP = 210203001;
       c.descANP = "GLP";
       // A share of exactly 100 is written with two decimals, 100.00, while 60.5 in the row above
       // gets four. The zero shares keep their four decimals.
       c.pGLP = 100;
       c.vPart = 80;
       c.UFcons = "SP";
     },
     "<descANP>", "</vPart>",
     "<descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><vPart>80.00</vPart>"},
    {"PapelImune", [](TDetCollectionItem& d) { d.Prod.nRECOPI = "20150101000000000120"; }, "<indTot>", "</prod>",
     "<indTot>1</indTot><nRECOPI>20150101000000000120</nRECOPI></prod>"},
    {"InformacaoAdicionalDoItem", [](TDetCollectionItem& d) { d.infAdProd = "LOTE A & B <promocao>"; }, "</imposto>",
     "</det>", "</imposto><infAdProd>LOTE A &amp; B &lt;promocao&gt;</infAdProd></det>"},
};

// Nome becomes part of the test name, so it must be unique within the table and made of letters
// and digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Tabela, GruposDoProduto, ::testing::ValuesIn(CEspecificos),
                         [](const auto& info) { return info.param.Nome; });

// ---------------------------------------------------------------- versions and write-backs

TEST(Produto, SemGTINDesde400NoXMLENoDocumento) {
  TNFe NFe;
  PreencherDocumento(NFe);
  TDetCollectionItem& d = NovoItem(NFe);
  d.Prod.cEAN = "";
  // A field of blanks counts as empty, just like the zero-length one above.
  d.Prod.cEANTrib = "   ";
  const TResultado r = Gerar(NFe);
  EXPECT_TRUE(r.Ok) << ::testing::PrintToString(r.Alertas);
  EXPECT_NE(r.XML.find("<cEAN>SEM GTIN</cEAN>"), std::string::npos);
  EXPECT_NE(r.XML.find("<cEANTrib>SEM GTIN</cEANTrib>"), std::string::npos);
  // Generating changes the document itself: the replacement text is stored back in both fields,
  // not just put in the XML.
  EXPECT_EQ(d.Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(d.Prod.cEANTrib, "SEM GTIN");
  // The second run starts from fields that already hold SEM GTIN. It must treat that text as a
  // valid value and give the same bytes again.
  EXPECT_EQ(Gerar(NFe).XML, r.XML);
}

TEST(Produto, GTINVazioAntesDe400) {
  TNFe NFe;
  PreencherDocumento(NFe);
  NFe.infNFe.Versao = 3.10;
  TDetCollectionItem& d = NovoItem(NFe);
  d.Prod.cEAN = "";
  d.Prod.cEANTrib = "  ";
  const TResultado r = Gerar(NFe);
  EXPECT_NE(r.XML.find("<cEAN/>"), std::string::npos);
  EXPECT_NE(r.XML.find("<cEANTrib/>"), std::string::npos);
  // Before 4.00 there is no replacement text, so nothing is written back and the field stays
  // empty.
  EXPECT_EQ(d.Prod.cEAN, "");
  // Only the blank one goes to the validator, which refuses an empty GTIN.
  const std::string alerta =
      Alerta(CNivelProd, "I12", "cEANTrib", "Código de Barra do Item Tributação", "GTIN não pode ser vazio.");
  // The test counts this alert and does not compare the whole list, so other alerts of the old
  // layout do not disturb it.
  EXPECT_EQ(std::count(r.Alertas.begin(), r.Alertas.end(), alerta), 1);
  for (const std::string& a : r.Alertas) EXPECT_EQ(a.find("ID:I03/"), std::string::npos) << a;
}

// A document that goes to no authority (TextosHomologacao off) keeps its
// first item in the test environment too.
TEST(Produto, TextoDeHomologacaoSoNoPrimeiroItemDaNFCe) {
  struct TCaso {
    int Modelo;
    TvuzTipoAmbiente tpAmb;
    bool TextosHomologacao;
    // Index 0 is the name expected in the first item and index 1 the one in the second.
    std::vector<std::string> Esperados;
  };
  const std::string homologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  // The first row meets the three conditions for the replacement: model 65, test environment and
  // the option on. Each row after it changes one of them, and that is enough to keep the item's
  // own name.
  const TCaso casos[] = {
      {65, taHomologacao, true, {homologacao, "SEGUNDO ITEM"}},
      {65, taProducao, true, {"PRIMEIRO ITEM", "SEGUNDO ITEM"}},
      {55, taHomologacao, true, {"PRIMEIRO ITEM", "SEGUNDO ITEM"}},
      {65, taHomologacao, false, {"PRIMEIRO ITEM", "SEGUNDO ITEM"}},
  };
  for (const TCaso& c : casos) {
    TNFe NFe;
    PreencherDocumento(NFe, c.Modelo);
    NFe.Ide.tpAmb = c.tpAmb;
    NovoItem(NFe).Prod.xProd = "PRIMEIRO ITEM";
    NovoItem(NFe).Prod.xProd = "SEGUNDO ITEM";
    // The option belongs to the writer, so the test builds the writer itself and does not let
    // Gerar make one from the document.
    TNFeW Writer(NFe);
    Writer.Opcoes.TextosHomologacao = c.TextosHomologacao;
    const TResultado r = Gerar(Writer);
    // The search is limited to the slice of one item. Over the whole XML, a text that landed in
    // the wrong item would still be found.
    EXPECT_EQ(
        Entre(r.XML, "<det nItem=\"1\">", "</NCM>").find("<xProd>" + c.Esperados[0] + "</xProd>") != std::string::npos,
        true)
        << c.Modelo;
    EXPECT_NE(Entre(r.XML, "<det nItem=\"2\">", "</NCM>").find("<xProd>" + c.Esperados[1] + "</xProd>"),
              std::string::npos);
    // Unlike SEM GTIN, the replacement name goes to the XML alone and the item keeps its own.
    EXPECT_EQ(NFe.Det.Items(0)->Prod.xProd, "PRIMEIRO ITEM");
    // The schema check depends on the machine having the schema. Without it the test still passes
    // on the comparisons above.
    if (SchemaDisponivel()) {
      EXPECT_EQ(ValidarNoSchema(r.XML), "") << c.Modelo;
    }
  }
}

// The item number goes out as held: no renumbering and no check.
TEST(Produto, NumeroDoItemComoEsta) {
  TNFe NFe;
  PreencherDocumento(NFe);
  NovoItem(NFe).Prod.nItem = 7;
  NovoItem(NFe).Prod.nItem = 7;
  const TResultado r = Gerar(NFe);
  EXPECT_EQ(r.XML.find("<det nItem=\"1\">"), std::string::npos);
  const size_t primeiro = r.XML.find("<det nItem=\"7\">");
  ASSERT_NE(primeiro, std::string::npos);
  // The search restarts one character after the first hit, so a single item numbered 7 cannot
  // satisfy both checks.
  EXPECT_NE(r.XML.find("<det nItem=\"7\">", primeiro + 1), std::string::npos);
}

// Layouts before 4.00 have other fields and tags in prod and its groups.
TEST(Produto, CamposDasVersoesAnteriores) {
  TNFe NFe;
  PreencherDocumento(NFe);
  NFe.infNFe.Versao = 3.10;
  TDetCollectionItem& d = NovoItem(NFe);
  d.Prod.CEST = "2803800";
  d.Prod.cBenef = "SP123456";
  d.Prod.indEscala = ieRelevante;
  // Before 4.00 the lot has no group of its own and this entry is not written. The lot data goes
  // inside med, from the fields filled below.
  d.Prod.rastro.New()->nLote = "L1";
  TmedCollectionItem& med = *d.Prod.med.New();
  med.cProdANVISA = "123456";
  med.nLote = "L1";
  med.qLote = 5;
  med.dFab = EncodeDate(2024, 1, 2);
  med.dVal = EncodeDate(2025, 1, 2);
  med.vPMC = 9;
  // The second medicine is there for the count: it would exceed the limit of one that 4.00
  // applies.
  d.Prod.med.New()->nLote = "L2";
  d.Prod.comb.cProdANP = 210203001;
  d.Prod.comb.descANP = "GLP";
  // In this version pMixGN takes the place after the product code, and descANP is left out
  // although it is filled.
  d.Prod.comb.pMixGN = Currency::FromString("2.5");
  d.Prod.comb.UFcons = "SP";
  const TResultado r = Gerar(NFe);

  // CEST must be followed directly by CFOP, which proves that indEscala and cBenef were skipped
  // although both have values.
  EXPECT_NE(r.XML.find("<NCM>22030000</NCM><CEST>2803800</CEST><CFOP>"), std::string::npos);
  EXPECT_EQ(r.XML.find("<rastro>"), std::string::npos);
  EXPECT_EQ(Trecho(r.XML, "<med>", "</med>"),
            "<med><nLote>L1</nLote><qLote>5.000</qLote><dFab>2024-01-02</dFab><dVal>2025-01-02</dVal>"
            "<vPMC>9.00</vPMC></med>");
  EXPECT_EQ(Trecho(r.XML, "<comb>", "</comb>"),
            "<comb><cProdANP>210203001</cProdANP><pMixGN>2.5000</pMixGN><UFCons>SP</UFCons></comb>");
  // Two medicines are allowed before 4.00, and the code of the agency is not written.
  for (const std::string& a : r.Alertas) {
    // The prefix covers both K01, the count of medicines, and K01a, the code of the agency. The
    // six-digit code above would raise the latter in 4.00.
    EXPECT_EQ(a.find("ID:K01"), std::string::npos) << a;
  }
}

TEST(Produto, VeiculoEImportacaoEm200) {
  TNFe NFe;
  PreencherDocumento(NFe);
  NFe.infNFe.Versao = 2.00;
  TDetCollectionItem& d = NovoItem(NFe);
  NovaDI(d.Prod);
  TveicProd& v = d.Prod.veicProd;
  v.chassi = "9BWZZZ377VT004251";
  v.Cilin = "1600";
  v.CMT = "1.5";
  v.lota = 5;
  const TResultado r = Gerar(NFe);
  // Entre keeps its start marker but leaves out the end one, unlike Trecho. In 2.00 cExportador
  // follows dDesemb directly, so the transport, AFRMM and intermediary fields set by NovaDI are
  // not written.
  EXPECT_EQ(Entre(r.XML, "<dDesemb>", "</DI>"),
            "<dDesemb>2024-04-03</dDesemb><cExportador>EXP01</cExportador><adi><nAdicao>1</nAdicao>"
            "<nSeqAdic>1</nSeqAdic><cFabricante>FAB01</cFabricante></adi>");
  EXPECT_NE(r.XML.find("<cilin>1600</cilin>"), std::string::npos);
  // Texts that were not set still produce empty tags in this group, and tpRest still goes out as
  // 0.
  EXPECT_NE(r.XML.find("<cMod/><cCorDENATRAN/><lota>5</lota><tpRest>0</tpRest></veicProd>"), std::string::npos);
}

TEST(Produto, VeiculoEGruposDoCombustivelAntesDe200) {
  TNFe NFe;
  PreencherDocumento(NFe);
  NFe.infNFe.Versao = 1.10;
  TDetCollectionItem& d = NovoItem(NFe);
  TveicProd& v = d.Prod.veicProd;
  v.chassi = "9BWZZZ377VT004251";
  v.Cilin = "1600";
  // This version writes CMT under the tag CMKG and Cilin under CM3. The leading zeros stay, since
  // the value is a text.
  v.CMT = "000001500";
  v.cCorDENATRAN = "01";
  TComb& c = d.Prod.comb;
  c.cProdANP = 320102001;
  // This state is not written in 1.10; the UFCons in the expected slice is the RJ of the ICMSCons
  // group.
  c.UFcons = "SP";
  // One value above zero is enough to open the ICMS group, and its other three tags then follow as
  // 0.00. ICMSInter has no value and is left out whole.
  c.ICMS.vBCICMS = 100;
  // The state alone opens this group, with both amounts at zero.
  c.ICMSCons.UFcons = "RJ";
  // A pump nozzle number is enough to make the group worth writing in 4.00, but this version has
  // no encerrante.
  c.encerrante.nBico = 1;
  const TResultado r = Gerar(NFe);

  EXPECT_NE(r.XML.find("<CM3>1600</CM3>"), std::string::npos);
  EXPECT_NE(r.XML.find("<CMKG>000001500</CMKG>"), std::string::npos);
  EXPECT_EQ(r.XML.find("cCorDENATRAN"), std::string::npos);
  EXPECT_EQ(Trecho(r.XML, "<comb>", "</comb>"),
            "<comb><cProdANP>320102001</cProdANP><ICMSComb><vBCICMS>100.00</vBCICMS><vICMS>0.00</vICMS>"
            "<vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb><ICMSCons><vBCICMSSTCons>0.00</vBCICMSSTCons>"
            "<vICMSSTCons>0.00</vICMSSTCons><UFCons>RJ</UFCons></ICMSCons></comb>");
}

// From 2.00 the fuel's own ICMS groups are never written, whatever their values.
TEST(Produto, CombustivelSemGruposProprioDesde200) {
  TNFe NFe;
  PreencherDocumento(NFe);
  NFe.infNFe.Versao = 2.00;
  TComb& c = NovoItem(NFe).Prod.comb;
  c.cProdANP = 320102001;
  c.UFcons = "SP";
  // Each of the three groups gets a nonzero amount, so their absence comes from the version and
  // not from empty values.
  c.ICMS.vBCICMS = 100;
  c.ICMSInter.vICMSSTDest = 5;
  c.ICMSCons.vICMSSTCons = 5;
  const TResultado r = Gerar(NFe);
  EXPECT_EQ(Trecho(r.XML, "<comb>", "</comb>"), "<comb><cProdANP>320102001</cProdANP><UFCons>SP</UFCons></comb>");
}

// A service item has ISSQN in place of ICMS and II; below 3.00 the service
// list alone does not make it one.
TEST(Produto, ItemDeServico) {
  struct TCaso {
    double Versao;
    std::string Esperado;
  };
  // Both rows use the same item with its service list filled, and the version alone decides which
  // tax group follows imposto.
  const TCaso casos[] = {
      {4.00, "<imposto><ISSQN>"},
      {2.00, "<imposto><ICMS>"},
  };
  for (const TCaso& c : casos) {
    TNFe NFe;
    PreencherDocumento(NFe);
    NFe.infNFe.Versao = c.Versao;
    TDetCollectionItem& d = NovoItem(NFe);
    // With an import CFOP a product gets the II group, so the check on II below can tell a service
    // from a product.
    d.Prod.CFOP = "3102";
    d.Imposto.ISSQN.cListServ = "14.01";
    d.Imposto.ISSQN.cMunFG = 3550308;
    const TResultado r = Gerar(NFe);
    EXPECT_NE(r.XML.find(c.Esperado), std::string::npos) << c.Versao;
    // II must be absent in 4.00 and present in 2.00. Comparing doubles with == works here because
    // the value comes from the same literal.
    EXPECT_EQ(r.XML.find("<II>") == std::string::npos, c.Versao == 4.00) << c.Versao;
  }
}

// ---------------------------------------------------------------- alerts

struct TCasoAlerta {
  std::string Nome;
  // It receives the document as well as the item, because the limit on items can be broken only by
  // adding more of them.
  std::function<void(TNFe&, TDetCollectionItem&)> Quebrar;
  // The complete list, in the order of generation: an extra alert or a different order fails the
  // test too.
  std::vector<std::string> Esperados;
};

// GoogleTest finds this by the type's namespace and prints the name of the case on failure, in
// place of the raw bytes of the struct.
void PrintTo(const TCasoAlerta& c, std::ostream* os) { *os << c.Nome; }

class AlertasDoItem : public ::testing::TestWithParam<TCasoAlerta> {};

TEST_P(AlertasDoItem, ListaEsperada) {
  const TCasoAlerta& c = GetParam();
  TNFe NFe;
  PreencherDocumento(NFe);
  // The new item is valid until Quebrar touches it, so whatever alerts appear come from that
  // change.
  c.Quebrar(NFe, NovoItem(NFe));
  const TResultado r = Gerar(NFe);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Alertas, c.Esperados);
}

std::string MsgMaximo(int Maximo) {
  return "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(Maximo);
}

// Written without the accent, unlike the other descriptions. The comparison is by bytes, so the
// spelling has to stay equal to what the writer emits.
const std::string CDescNumeroItem = "Numero do item";

// Each row spoils an otherwise valid item. For the first one, the digits of 789100005350 weighted
// 1 and 3 in turn add up to 62, so the check digit is 8 and a final 9 is refused.
const TCasoAlerta CAlertas[] = {
    {"GTINComDigitoErrado",
     [](TNFe&, TDetCollectionItem& d) { d.Prod.cEAN = "7891000053509"; },
     {Alerta(CNivelProd, "I03", "cEAN", "Código de Barra do Item", "Código GTIN inválido.")}},
    {"GTINTributavelComLetras",
     [](TNFe&, TDetCollectionItem& d) { d.Prod.cEANTrib = "78910000535AB"; },
     {Alerta(CNivelProd, "I12", "cEANTrib", "Código de Barra do Item Tributação",
             "Código GTIN inválido, o código GTIN deve conter somente números.")}},
    {"NCMDeSeteDigitos",
     [](TNFe&, TDetCollectionItem& d) { d.Prod.NCM = "2203000"; },
     {Alerta(CNivelProd, "I05", "NCM", "Código NCM", "Conteúdo inválido")}},
    {"NCMComPontuacao",
     [](TNFe&, TDetCollectionItem& d) { d.Prod.NCM = "22.03.00"; },
     {Alerta(CNivelProd, "I05", "NCM", "Código NCM", "Conteúdo inválido")}},
    {"ProdutoSemCodigo",
     [](TNFe&, TDetCollectionItem& d) { d.Prod.cProd = ""; },
     {Alerta(CNivelProd, "I02", "cProd", "Código do produto ou serviço", "Nenhum valor informado")}},
    {"NVEInvalidoEExcesso",
     [](TNFe&, TDetCollectionItem& d) {
       // One bad code and eight good ones make nine, one over the limit. The bad one is reported
       // by itself first, and the count comes after the list.
       d.Prod.NVE.New()->NVE = "A12345";
       for (int i = 0; i < 8; ++i) d.Prod.NVE.New()->NVE = "AB1234";
     },
     {Alerta(CNivelProd, "I05a", "NVE", "Nomenclatura de Valor Aduaneiro e Estatística", "Conteúdo inválido"),
      Alerta(CNivelProd, "I05a", "NVE", CDescNumeroItem, MsgMaximo(8))}},
    {"RECOPIComDigitoErrado",
     [](TNFe&, TDetCollectionItem& d) { d.Prod.nRECOPI = "20150101000000000121"; },
     {Alerta(CNivelProd, "L109", "nRECOPI", "Número do RECOPI", "Conteúdo inválido")}},
    {"DIComUFsInvalidas",
     [](TNFe&, TDetCollectionItem& d) {
       TDICollectionItem& DI = NovaDI(d.Prod);
       DI.UFDesemb = "XX";
       // A state in lower case is not accepted, and the field is checked even though this
       // declaration is on own account.
       DI.UFTerceiro = "sp";
       DI.adi.Items(0)->nDraw = "123";
     },
     {Alerta(CNivelProd + "<DI>", "I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro",
             "Conteúdo inválido"),
      Alerta(CNivelProd + "<DI>", "I23e", "UFTerceiro", "Sigla da UF", "Conteúdo inválido"),
      Alerta(CNivelProd + "<DI><adi>", "I29a", "nDraw", "Número do Drawback", "Conteúdo inválido")}},
    {"DIsDemais",
     [](TNFe&, TDetCollectionItem& d) {
       // One more than the limit gives one alert for the list, not one for each extra declaration.
       for (int i = 0; i < 101; ++i) NovaDI(d.Prod);
     },
     {Alerta(CNivelProd, "I18", "DI", CDescNumeroItem, MsgMaximo(100))}},
    {"AdicoesDemais",
     [](TNFe&, TDetCollectionItem& d) {
       TDICollectionItem& DI = NovaDI(d.Prod);
       // NovaDI already brought one adi, so 999 more make 1000. The sequence continues at 2 for
       // the same reason and ends at 1000, which raises no alert of its own.
       for (int i = 0; i < 999; ++i) {
         TAdiCollectionItem& adi = *DI.adi.New();
         adi.nSeqAdi = i + 2;
         adi.cFabricante = "FAB";
       }
     },
     {Alerta(CNivelProd + "<DI>", "I25", "adi", CDescNumeroItem, MsgMaximo(999))}},
    {"ExportacaoInvalida",
     [](TNFe&, TDetCollectionItem& d) {
       TdetExportCollectionItem& e = *d.Prod.detExport.New();
       e.nDraw = "12";
       e.nRE = "123";
       e.chNFe = ChaveReferenciada();
       // The last digit of an access key is its check digit. Swapping it for another digit keeps
       // the length right and makes just the check fail.
       e.chNFe.back() = e.chNFe.back() == '0' ? '1' : '0';
     },
     {Alerta(CNivelProd + "<detExport>", "I51", "nDraw", "Número do Drawback", "Conteúdo inválido"),
      Alerta(CNivelProd + "<detExport><exportInd>", "I53", "nRE", "Número do Registro de Exportação",
             "Conteúdo inválido"),
      Alerta(CNivelProd + "<detExport><exportInd>", "I54", "chNFe", "Chave de acesso das NF-e referenciadas",
             "Conteúdo inválido")}},
    // Closing a detExport cuts the alert path at "<det", as closing det does.
    {"ExportacoesDemais",
     [](TNFe&, TDetCollectionItem& d) {
       for (int i = 0; i < 501; ++i) d.Prod.detExport.New();
     },
     {Alerta("", "I50", "detExport", CDescNumeroItem, MsgMaximo(500))}},
    {"LotesDemais",
     [](TNFe&, TDetCollectionItem& d) {
       // The lot number and both dates are filled so that the count is the only thing to report.
       for (int i = 0; i < 501; ++i) {
         TRastroCollectionItem& l = *d.Prod.rastro.New();
         l.nLote = "L";
         l.dFab = EncodeDate(2024, 1, 1);
         l.dVal = EncodeDate(2025, 1, 1);
       }
     },
     {Alerta(CNivelProd, "I80", "rastro", CDescNumeroItem, MsgMaximo(500))}},
    {"MedicamentoDeSeisDigitosEDoisGrupos",
     [](TNFe&, TDetCollectionItem& d) {
       // The six-digit code is refused in 4.00, while the word ISENTO passes even without a
       // reason. Together they also exceed the limit of one, which is reported last and at the
       // level of prod.
       d.Prod.med.New()->cProdANVISA = "123456";
       d.Prod.med.New()->cProdANVISA = "ISENTO";
     },
     {Alerta(CNivelProd + "<med>", "K01a", "cProdANVISA", "Código de Produto da ANVISA", "Valor inválido."),
      Alerta(CNivelProd, "K01", "med", CDescNumeroItem, MsgMaximo(1))}},
    {"ArmasDemais",
     [](TNFe&, TDetCollectionItem& d) {
       for (int i = 0; i < 501; ++i) {
         TarmaCollectionItem& a = *d.Prod.arma.New();
         a.nSerie = "S";
         a.nCano = "C";
         a.descr = "D";
       }
     },
     {Alerta(CNivelProd, "L01", "arma", CDescNumeroItem, MsgMaximo(500))}},
    {"CombustivelSemUFDeConsumo",
     [](TNFe&, TDetCollectionItem& d) {
       // With no state, two checks complain about the same field: the first as a required value
       // and the second as an unknown state. Their texts spell the field UFCons and UFcons, and
       // the difference in case is part of the expectation.
       d.Prod.comb.cProdANP = 320102001;
       d.Prod.comb.descANP = "GASOLINA C COMUM";
     },
     {Alerta(CNivelProd + "<comb>", "L120", "UFCons", "Sigla da UF de consumo", "Nenhum valor informado"),
      Alerta(CNivelProd + "<comb>", "L120", "UFcons", "Sigla da UF de consumo", "Conteúdo inválido")}},
    {"ItensDemais",
     [](TNFe& NFe, TDetCollectionItem&) {
       // The fixture has already added one item before this runs, so 990 more make 991.
       for (int i = 0; i < 990; ++i) NovoItem(NFe);
     },
     {Alerta("", "H02", "nItem", CDescNumeroItem, MsgMaximo(990))}},
};

// The same naming rule applies to this table: Nome has to be unique, and letters and digits alone.
INSTANTIATE_TEST_SUITE_P(Tabela, AlertasDoItem, ::testing::ValuesIn(CAlertas),
                         [](const auto& info) { return info.param.Nome; });

// Past the limit every item is still written.
TEST(Produto, ItensAlemDoLimiteSaoEscritos) {
  TNFe NFe;
  PreencherDocumento(NFe);
  for (int i = 0; i < 991; ++i) NovoItem(NFe);
  const TResultado r = Gerar(NFe);
  EXPECT_NE(r.XML.find("<det nItem=\"991\">"), std::string::npos);
}

// ---------------------------------------------------------------- copying a fuel

void PreencherCombustivel(TComb& c, int Base) {
  // Each numeric field gets its own offset from Base. Base 1 gives 2 to 24 and Base 50 gives 51 to
  // 73, so the ranges do not meet and a skipped or crossed field shows up as a wrong number.
  c.cProdANP = 210203000 + Base;
  c.pMixGN = Base + 1;
  c.descANP = "GLP " + std::to_string(Base);
  c.pGLP = Base + 2;
  c.pGNn = Base + 3;
  c.pGNi = Base + 4;
  c.vPart = Base + 5;
  c.CODIF = std::to_string(Base + 6);
  c.qTemp = Base + 7;
  // States cannot be made by adding, so Base 1 gets one pair and any other value gets another. Two
  // bases that are both different from 1 would share their states.
  c.UFcons = Base == 1 ? "SP" : "RJ";
  c.CIDE.qBCProd = Base + 8;
  c.CIDE.vAliqProd = Base + 9;
  c.CIDE.vCIDE = Base + 10;
  c.ICMS.vBCICMS = Base + 11;
  c.ICMS.vICMS = Base + 12;
  c.ICMS.vBCICMSST = Base + 13;
  c.ICMS.vICMSST = Base + 14;
  c.ICMSInter.vBCICMSSTDest = Base + 15;
  c.ICMSInter.vICMSSTDest = Base + 16;
  c.ICMSCons.vBCICMSSTCons = Base + 17;
  c.ICMSCons.vICMSSTCons = Base + 18;
  c.ICMSCons.UFcons = Base == 1 ? "MG" : "PR";
  c.encerrante.nBico = Base + 19;
  c.encerrante.nBomba = Base + 20;
  c.encerrante.nTanque = Base + 21;
  c.encerrante.vEncIni = Base + 22;
  c.encerrante.vEncFin = Base + 23;
}

// Compares field by field so a failure names the field. A field added to TComb has to be added
// here and in PreencherCombustivel, or the copy test will not notice it.
void EsperarIguais(const TComb& a, const TComb& b) {
  EXPECT_EQ(a.cProdANP, b.cProdANP);
  EXPECT_EQ(a.pMixGN, b.pMixGN);
  EXPECT_EQ(a.descANP, b.descANP);
  EXPECT_EQ(a.pGLP, b.pGLP);
  EXPECT_EQ(a.pGNn, b.pGNn);
  EXPECT_EQ(a.pGNi, b.pGNi);
  EXPECT_EQ(a.vPart, b.vPart);
  EXPECT_EQ(a.CODIF, b.CODIF);
  EXPECT_EQ(a.qTemp, b.qTemp);
  EXPECT_EQ(a.UFcons, b.UFcons);
  EXPECT_EQ(a.CIDE.qBCProd, b.CIDE.qBCProd);
  EXPECT_EQ(a.CIDE.vAliqProd, b.CIDE.vAliqProd);
  EXPECT_EQ(a.CIDE.vCIDE, b.CIDE.vCIDE);
  EXPECT_EQ(a.ICMS.vBCICMS, b.ICMS.vBCICMS);
  EXPECT_EQ(a.ICMS.vICMS, b.ICMS.vICMS);
  EXPECT_EQ(a.ICMS.vBCICMSST, b.ICMS.vBCICMSST);
  EXPECT_EQ(a.ICMS.vICMSST, b.ICMS.vICMSST);
  EXPECT_EQ(a.ICMSInter.vBCICMSSTDest, b.ICMSInter.vBCICMSSTDest);
  EXPECT_EQ(a.ICMSInter.vICMSSTDest, b.ICMSInter.vICMSSTDest);
  EXPECT_EQ(a.ICMSCons.vBCICMSSTCons, b.ICMSCons.vBCICMSSTCons);
  EXPECT_EQ(a.ICMSCons.vICMSSTCons, b.ICMSCons.vICMSSTCons);
  EXPECT_EQ(a.ICMSCons.UFcons, b.ICMSCons.UFcons);
  EXPECT_EQ(a.encerrante.nBico, b.encerrante.nBico);
  EXPECT_EQ(a.encerrante.nBomba, b.encerrante.nBomba);
  EXPECT_EQ(a.encerrante.nTanque, b.encerrante.nTanque);
  EXPECT_EQ(a.encerrante.vEncIni, b.encerrante.vEncIni);
  EXPECT_EQ(a.encerrante.vEncFin, b.encerrante.vEncFin);
}

// Every field, the LPG shares and the starting value included, whether the
// fuel is copied alone or with its item.
TEST(CopiaDoCombustivel, CopiaCadaCampo) {
  TComb origem;
  PreencherCombustivel(origem, 1);
  TComb destino;
  // The target starts with different values in all the fields. With an empty one, a field that
  // Assign skipped would be harder to tell from one it copied.
  PreencherCombustivel(destino, 50);
  destino.Assign(origem);
  EsperarIguais(destino, origem);

  TDetCollectionItem itemOrigem;
  PreencherCombustivel(itemOrigem.Prod.comb, 1);
  TDetCollectionItem itemDestino;
  PreencherCombustivel(itemDestino.Prod.comb, 50);
  itemDestino.Assign(itemOrigem);
  // The comparison can use origem because it was filled from the same Base 1 as the source item.
  // It must come before origem is changed below.
  EsperarIguais(itemDestino.Prod.comb, origem);

  // The copy stands alone.
  origem.pGLP = 99;
  origem.encerrante.nBico = 99;
  // These are the values from Base 1, 1 + 2 and 1 + 19; a copy that shared data with its source
  // would show 99.
  EXPECT_EQ(destino.pGLP, Currency(3));
  EXPECT_EQ(destino.encerrante.nBico, 20);
}

// A copied document writes the same fuel group as its source.
TEST(CopiaDoCombustivel, DocumentoCopiadoEscreveOMesmoGrupo) {
  TNFe origem;
  PreencherDocumento(origem);
  TComb& c = NovoItem(origem).Prod.comb;
  c.cProdANP = 210203001;
  c.descANP = "GLP";
  c.pGLP = Currency::FromString("60.5");
  // The three shares are all above zero and add up to 100: 60.5 + 30.25 + 9.25. A share lost in
  // the copy would therefore change the XML.
  c.pGNn = Currency::FromString("30.25");
  c.pGNi = Currency::FromString("9.25");
  c.vPart = 80;
  c.UFcons = "SP";
  c.encerrante.nBico = 2;
  c.encerrante.nTanque = 1;
  c.encerrante.vEncIni = 10;
  c.encerrante.vEncFin = 20;

  TNFe copia;
  copia.Assign(origem);
  const std::string grupoOrigem = Trecho(Gerar(origem).XML, "<comb>", "</comb>");
  // Checks the source first, because two empty slices would also be equal and the comparison below
  // would then prove nothing.
  EXPECT_NE(grupoOrigem.find("<pGNi>9.2500</pGNi><vPart>80.00</vPart>"), std::string::npos) << grupoOrigem;
  EXPECT_EQ(Trecho(Gerar(copia).XML, "<comb>", "</comb>"), grupoOrigem);
}

}  // namespace
