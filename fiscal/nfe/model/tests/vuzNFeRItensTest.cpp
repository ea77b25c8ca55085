// The NF-e reader's items: cutting the det elements, the product with its
// groups, the taxes (the CST told by the subgroup, the IPI without its
// subgroups), numbers kept to their model type, and the failures.
#include "fiscal/nfe/model/vuzNFeR.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal/nfe/model/tests/NFeRTeste.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

using NFeRTeste::Documento;
using NFeRTeste::Item;
using NFeRTeste::Ler;

namespace {

// Items are read only when a totals group follows them: SemTotaisNaoHaItens reads a well-formed
// item without this text and gets an empty list. A new item test has to keep it, and one ICMSTot
// with a single field is enough.
const std::string CTotal = "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>";

// A document of the given items, with the totals after them.
std::string ComItens(const std::string& Itens, const std::string& Ide = "<ide><tpNF>1</tpNF></ide>") {
  // The order matters. The ide goes first because the direction in tpNF decides the IPI code of an
  // item without IPI subgroups, and the totals go last because the items are looked for before
  // them. The default ide makes the note an exit.
  return Documento(Ide + Itens + CTotal);
}

// Wraps product fields only. infAdProd, imposto and impostoDevol are siblings of prod inside det,
// so the tests add them outside this call.
std::string Produto(const std::string& Campos) { return "<prod>" + Campos + "</prod>"; }

// The numbers 3 and 1 are out of order on purpose: list positions follow the document, and nItem
// keeps the written number without sorting or renumbering.
TEST(LeitorNFeItens, ItensNaOrdemDoDocumentoComOsNumerosComoEscritos) {
  TNFe nfe;
  // An item left in the list before reading has to go. If the reader only appended, the count
  // would be 3 and Det[0] would be this blank item.
  nfe.Det.New();
  Ler(nfe, ComItens(Item(3, Produto("<cProd>C</cProd>")) + Item(1, Produto("<cProd>A</cProd>"))));
  // ASSERT instead of EXPECT, since the lines below index the list and must not run when the items
  // are missing.
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[0]->Prod.nItem, 3);
  EXPECT_EQ(nfe.Det[0]->Prod.cProd, "C");
  EXPECT_EQ(nfe.Det[1]->Prod.nItem, 1);
  EXPECT_EQ(nfe.Det[1]->Prod.cProd, "A");
}

// Each item is read alone: a field the second item lacks is not taken from
// the first.
TEST(LeitorNFeItens, CadaItemEhLidoSozinho) {
  TNFe nfe;
  Ler(nfe, ComItens(Item(1, Produto("<cProd>A</cProd><xPed>P1</xPed>") + "<infAdProd>UM</infAdProd>") +
                    Item(2, Produto("<cProd>B</cProd>"))));
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[0]->Prod.xPed, "P1");
  EXPECT_EQ(nfe.Det[0]->infAdProd, "UM");
  // Item 2 has no xPed and no infAdProd of its own. A search over the whole document would find P1
  // and UM in item 1 and return them here.
  EXPECT_EQ(nfe.Det[1]->Prod.xPed, "");
  EXPECT_EQ(nfe.Det[1]->infAdProd, "");
}

// Without totals the reader leaves no items and raises no error, so a caller sees an empty list,
// not an exception.
TEST(LeitorNFeItens, SemTotaisNaoHaItens) {
  TNFe nfe;
  // The preset item separates emptying the list from merely adding nothing to it: the expected
  // count is 0, not 1.
  nfe.Det.New();
  Ler(nfe, Documento(Item(1, Produto("<cProd>A</cProd>"))));
  EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(LeitorNFeItens, QuebrasDeLinhaCRLFSaemDoItem) {
  TNFe nfe;
  // The two items differ only in the line break. The CR LF pair is removed whole with no space put
  // in its place, so "1" and "LINHA" end up joined, while a lone LF stays in the text.
  Ler(nfe, ComItens(Item(1, "<infAdProd>LINHA 1\r\nLINHA 2</infAdProd>") +
                    Item(2, "<infAdProd>LINHA 1\nLINHA 2</infAdProd>")));
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[0]->infAdProd, "LINHA 1LINHA 2");
  EXPECT_EQ(nfe.Det[1]->infAdProd, "LINHA 1\nLINHA 2");
}

TEST(LeitorNFeItens, AtributosEntreApostrofos) {
  TNFe nfe;
  // The frame is written out by hand so that versao, Id and nItem all stand between apostrophes,
  // which XML allows as well as double quotes. The second item must give B: its element has to be
  // found by its own number, not by taking the first det.
  Ler(nfe, "<NFe><infNFe versao='4.00' Id='NFe" + NFeRTeste::CChave + "'><det nItem='1'>" +
               Produto("<cProd>A</cProd>") + "</det><det nItem='2'>" + Produto("<cProd>B</cProd>") + "</det>" +
               CTotal + "</infNFe></NFe>");
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[1]->Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[1]->Prod.cProd, "B");
}

// A number written with a leading zero still finds its element.
TEST(LeitorNFeItens, NumeroComZeroAEsquerda) {
  TNFe nfe;
  // The written text is "01" but the model holds the integer 1. A search for a tag rebuilt from
  // that integer would look for nItem="1" and miss this element, leaving cProd empty.
  Ler(nfe, ComItens("<det nItem=\"01\">" + Produto("<cProd>A</cProd>") + "</det>"));
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det[0]->Prod.nItem, 1);
  EXPECT_EQ(nfe.Det[0]->Prod.cProd, "A");
}

// An item whose element is not found again by its opening tag (here a line
// break ends the tag) keeps its number and takes nothing from the item
// before it, whose group the level still holds.
TEST(LeitorNFeItens, ItemNaoReencontradoNaoHerdaOAnterior) {
  TNFe nfe;
  // The line break stands between the attribute and the closing bracket. That is still valid XML,
  // so the item is counted and its number 2 is read, even though its opening tag differs from the
  // usual form.
  Ler(nfe, ComItens(Item(1, Produto("<cProd>A</cProd><xPed>P1</xPed>")) + "<det nItem=\"2\"\n>" +
                    Produto("<cProd>B</cProd>") + "</det>"));
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[1]->Prod.nItem, 2);
  // Only the leak from item 1 is ruled out; whether cProd comes out empty or as B is left open.
  // The xPed check below holds either way, because item 2 has no xPed.
  EXPECT_NE(nfe.Det[1]->Prod.cProd, "A");
  EXPECT_EQ(nfe.Det[1]->Prod.xPed, "");
}

TEST(LeitorNFeItens, NumeroInvalidoInterrompeALeitura) {
  TNFe nfe;
  // The reader is built here instead of going through Ler because the test looks at its Leitor
  // after the exception.
  TNFeR leitor(nfe);
  leitor.Leitor.Arquivo =
      ComItens(Item(1, Produto("<cProd>A</cProd>")) + "<det nItem=\"X\">" + Produto("<cProd>B</cProd>") + "</det>");
  // An item number that is not an integer raises, unlike a money field, where text such as "abc"
  // reads as 0.
  EXPECT_THROW(leitor.LerXml(), EConvertError);
  // Reading is not undone on failure: the item before the bad one stays in the model, and the bad
  // one is not added. Code that catches the exception holds a partly filled note.
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det[0]->Prod.cProd, "A");
  // After the failure Arquivo no longer holds the document but the word "Item", a space and the
  // text of the det that failed. That points to the culprit, but a caller who still needs the
  // whole XML must keep its own copy.
  EXPECT_EQ(leitor.Leitor.Arquivo, "Item <det nItem=\"X\"><prod><cProd>B</cProd></prod></det>");
}

// A det with no closing tag ends the list quietly: the items before it are kept, it is dropped,
// and no exception is raised, although the totals still follow it.
TEST(LeitorNFeItens, ItemSemFechamentoEncerraOsItens) {
  TNFe nfe;
  Ler(nfe, ComItens(Item(1, Produto("<cProd>A</cProd>")) + "<det nItem=\"2\">" + Produto("<cProd>B</cProd>")));
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det[0]->Prod.cProd, "A");
}

TEST(LeitorNFeItens, Produto) {
  TNFe nfe;
  // Most fields have distinct values so that a mix-up between neighbours shows, such as cBarra
  // with cBarraTrib or qCom with qTrib. The four charges run from 1.00 to 4.00 for the same
  // reason.
  Ler(nfe, ComItens(Item(
               1, Produto("<cProd>001</cProd><cEAN>SEM GTIN</cEAN><cBarra>ABC123</cBarra><xProd>A &amp; B</xProd>"
                          "<NCM>22030000</NCM><CEST>0302100</CEST><indEscala>N</indEscala>"
                          "<CNPJFab>11444777000161</CNPJFab><cBenef>SP123456</cBenef><EXTIPI>01</EXTIPI>"
                          "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.5000</qCom><vUnCom>1.1234567891</vUnCom>"
                          "<vProd>2.80866</vProd><cEANTrib>SEM GTIN</cEANTrib><cBarraTrib>XYZ</cBarraTrib>"
                          "<uTrib>CX</uTrib><qTrib>0.2500</qTrib><vUnTrib>11.2345678910</vUnTrib>"
                          "<vFrete>1.00</vFrete><vSeg>2.00</vSeg><vDesc>3.00</vDesc><vOutro>4.00</vOutro>"
                          "<indTot>1</indTot><xPed>PED</xPed><nItemPed>7</nItemPed><nFCI>FCI</nFCI>"
                          "<nRECOPI>20240101123456789012</nRECOPI>"))));
  ASSERT_EQ(nfe.Det.Count(), 1);
  const TProd& p = nfe.Det[0]->Prod;
  EXPECT_EQ(p.cProd, "001");
  EXPECT_EQ(p.cEAN, "SEM GTIN");
  EXPECT_EQ(p.cBarra, "ABC123");
  // The entity in the XML is decoded, so the model holds the plain character.
  EXPECT_EQ(p.xProd, "A & B");
  EXPECT_EQ(p.CEST, "0302100");
  EXPECT_EQ(p.indEscala, ieNaoRelevante);
  EXPECT_EQ(p.CNPJFab, "11444777000161");
  EXPECT_EQ(p.cBenef, "SP123456");
  EXPECT_EQ(p.EXTIPI, "01");
  EXPECT_EQ(p.CFOP, "5102");
  // Currency compares by value, so the written "2.5000" equals 2.5 and trailing zeros do not
  // matter.
  EXPECT_EQ(p.qCom, Currency::FromString("2.5"));
  EXPECT_DOUBLE_EQ(p.vUnCom, 1.1234567891);  // a double keeps its ten decimals
  // The written value is 2.80866. Its fifth decimal is 6, so the fourth goes up from 6 to 7 and
  // the result is 2.8087, not the cut 2.8086.
  EXPECT_EQ(p.vProd, Currency::FromString("2.8087"));  // money keeps four
  EXPECT_EQ(p.uTrib, "CX");
  EXPECT_EQ(p.cBarraTrib, "XYZ");
  EXPECT_DOUBLE_EQ(p.vUnTrib, 11.234567891);
  EXPECT_EQ(p.vOutro, Currency(4));
  EXPECT_EQ(p.IndTot, itSomaTotalNFe);
  // nItemPed is text in the model, unlike the item's own nItem, which is an integer.
  EXPECT_EQ(p.nItemPed, "7");
  EXPECT_EQ(p.nRECOPI, "20240101123456789012");
}

// Money read from any decimal form the lenient number reading takes.
TEST(LeitorNFeItens, FormasDosValores) {
  struct Caso {
    const char* texto;
    const char* valor;
  };
  // When both separators occur, the last one is the decimal mark, so "1.234,56" and "1,234.56"
  // both give 1234.56; a comma alone is decimal too. Outer spaces are ignored, extra decimals are
  // rounded to four, and text that is no number, or no text, gives 0 without an exception.
  const Caso casos[] = {{"17.98", "17.98"},   {"10,5", "10.5"},        {"1.234,56", "1234.56"}, {"1,234.56", "1234.56"},
                        {"2.80866", "2.8087"}, {"-1.50", "-1.5"},      {"abc", "0"},            {"", "0"},
                        {" 3.25 ", "3.25"},   {"12.3456000", "12.3456"}};
  for (const Caso& caso : casos) {
    // A new note for each case, so that an expected 0 comes from this text and no value is carried
    // over from the case before.
    TNFe nfe;
    Ler(nfe, ComItens(Item(1, Produto(std::string("<vProd>") + caso.texto + "</vProd>"))));
    EXPECT_EQ(nfe.Det[0]->Prod.vProd, Currency::FromString(caso.valor)) << caso.texto;
  }
}

TEST(LeitorNFeItens, IndicadorDeTotalAusenteNaoSoma) {
  TNFe nfe;
  // One item leaves indTot out and the other writes 0. Both give the same value, so the model does
  // not tell an absent indicator from a written 0.
  Ler(nfe, ComItens(Item(1, Produto("<cProd>A</cProd>")) + Item(2, Produto("<indTot>0</indTot>"))));
  EXPECT_EQ(nfe.Det[0]->Prod.IndTot, itNaoSomaTotalNFe);
  EXPECT_EQ(nfe.Det[1]->Prod.IndTot, itNaoSomaTotalNFe);
  // The absent scale indicator has a value of its own, distinct from the ieNaoRelevante that a
  // written "N" gives.
  EXPECT_EQ(nfe.Det[0]->Prod.indEscala, ieNenhum);
}

TEST(LeitorNFeItens, DeclaracoesDeImportacaoComSuasAdicoes) {
  TNFe nfe;
  // Both declarations carry adi elements, two in the first and one in the second. Each adi must be
  // cut inside its own DI; a search over the whole product would give the first declaration three.
  Ler(nfe, ComItens(Item(
               1, Produto("<cProd>A</cProd><NVE>AA0001</NVE><NVE>AB0002</NVE>"
                          "<DI><nDI>1</nDI><dDI>2024-02-20</dDI><xLocDesemb>SANTOS</xLocDesemb>"
                          "<UFDesemb>SP</UFDesemb><dDesemb>2024-02-22</dDesemb><tpViaTransp>04</tpViaTransp>"
                          "<vAFRMM>120.50</vAFRMM><tpIntermedio>2</tpIntermedio><CNPJ>11444777000161</CNPJ>"
                          "<UFTerceiro>RJ</UFTerceiro><cExportador>EXP</cExportador>"
                          "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>F1</cFabricante></adi>"
                          "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>F2</cFabricante>"
                          "<vDescDI>1.50</vDescDI><nDraw>20240000001</nDraw></adi></DI>"
                          "<DI><nDI>2</nDI><adi><nAdicao>5</nAdicao><nSeqAdic>1</nSeqAdic></adi></DI>"))));
  const TProd& p = nfe.Det[0]->Prod;
  // A repeated plain element becomes one list entry for each occurrence, in document order.
  ASSERT_EQ(p.NVE.Count(), 2);
  EXPECT_EQ(p.NVE[1]->NVE, "AB0002");
  ASSERT_EQ(p.DI.Count(), 2);
  const TDICollectionItem& di = *p.DI[0];
  EXPECT_EQ(di.nDi, "1");
  EXPECT_EQ(di.dDi, EncodeDate(2024, 2, 20));
  EXPECT_EQ(di.dDesemb, EncodeDate(2024, 2, 22));
  EXPECT_EQ(di.tpViaTransp, tvAerea);  // "04" read as the integer 4
  EXPECT_EQ(di.vAFRMM, Currency::FromString("120.5"));
  EXPECT_EQ(di.tpIntermedio, tiContaOrdem);
  EXPECT_EQ(di.CNPJ, "11444777000161");
  EXPECT_EQ(di.UFTerceiro, "RJ");
  ASSERT_EQ(di.adi.Count(), 2);
  // The tag is nSeqAdic but the model field is nSeqAdi. The two adi of this declaration share
  // nAdicao 1 and differ in this number.
  EXPECT_EQ(di.adi[1]->nSeqAdi, 2);
  EXPECT_EQ(di.adi[1]->cFabricante, "F2");
  EXPECT_EQ(di.adi[1]->vDescDI, Currency::FromString("1.5"));
  EXPECT_EQ(di.adi[1]->nDraw, "20240000001");
  // The third adi belongs here, with its nAdicao of 5, and does not trail after the two of the
  // first declaration.
  ASSERT_EQ(p.DI[1]->adi.Count(), 1);
  EXPECT_EQ(p.DI[1]->adi[0]->nAdicao, 5);
}

TEST(LeitorNFeItens, ExportacaoRastroMedicamentoEArma) {
  TNFe nfe;
  // nLote, qLote, dFab and dVal occur both in rastro and in med with different values, so each
  // group has to be read from its own element.
  Ler(nfe, ComItens(Item(
               1, Produto("<cProd>A</cProd><detExport><nDraw>20240000001</nDraw><exportInd><nRE>123</nRE>"
                          "<chNFe>35240311222333000181550010000000091100000090</chNFe><qExport>10.0000</qExport>"
                          "</exportInd></detExport><detExport><nDraw>20240000002</nDraw></detExport>"
                          "<rastro><nLote>L1</nLote><qLote>2.500</qLote><dFab>2024-01-10</dFab>"
                          "<dVal>2029-01-10</dVal><cAgreg>AG</cAgreg></rastro>"
                          "<med><cProdANVISA>1234567890123</cProdANVISA><xMotivoIsencao>M</xMotivoIsencao>"
                          "<nLote>L2</nLote><qLote>1.000</qLote><dFab>2023-01-01</dFab><dVal>2025-01-01</dVal>"
                          "<vPMC>6.90</vPMC></med>"
                          "<arma><tpArma>1</tpArma><nSerie>S</nSerie><nCano>C</nCano><descr>D</descr></arma>"))));
  const TProd& p = nfe.Det[0]->Prod;
  ASSERT_EQ(p.detExport.Count(), 2);
  // nRE, chNFe and qExport are written inside exportInd, one level below detExport, but the model
  // keeps them flat on the detExport entry.
  EXPECT_EQ(p.detExport[0]->nRE, "123");
  EXPECT_EQ(p.detExport[0]->chNFe, "35240311222333000181550010000000091100000090");
  EXPECT_EQ(p.detExport[0]->qExport, Currency(10));
  EXPECT_EQ(p.detExport[1]->nDraw, "20240000002");
  // The second detExport has no exportInd. Its fields are empty and zero, and 123 is not carried
  // over from the entry before.
  EXPECT_EQ(p.detExport[1]->nRE, "");
  EXPECT_EQ(p.detExport[1]->qExport, Currency(0));
  ASSERT_EQ(p.rastro.Count(), 1);
  EXPECT_EQ(p.rastro[0]->qLote, Currency::FromString("2.5"));
  EXPECT_EQ(p.rastro[0]->dVal, EncodeDate(2029, 1, 10));
  EXPECT_EQ(p.rastro[0]->cAgreg, "AG");
  ASSERT_EQ(p.med.Count(), 1);
  EXPECT_EQ(p.med[0]->xMotivoIsencao, "M");
  EXPECT_EQ(p.med[0]->nLote, "L2");  // batch fields in every version
  EXPECT_EQ(p.med[0]->dFab, EncodeDate(2023, 1, 1));
  EXPECT_EQ(p.med[0]->vPMC, Currency::FromString("6.9"));
  ASSERT_EQ(p.arma.Count(), 1);
  EXPECT_EQ(p.arma[0]->tpArma, taUsoRestrito);
  EXPECT_EQ(p.arma[0]->descr, "D");
}

TEST(LeitorNFeItens, CombustivelComESemGrupoDeConsumo) {
  TNFe nfe;
  // UFCons appears twice in the first item: SP directly under comb and RJ inside ICMSCons. The
  // second item has only the outer one.
  Ler(nfe, ComItens(
               Item(1, Produto("<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>50.0000</pGLP>"
                               "<pGNn>30.0000</pGNn><pGNi>20.0000</pGNi><vPart>1.00</vPart><CODIF>123</CODIF>"
                               "<qTemp>1.2345</qTemp><UFCons>SP</UFCons><CIDE><qBCProd>1.0000</qBCProd>"
                               "<vAliqProd>0.0500</vAliqProd><vCIDE>0.05</vCIDE></CIDE><encerrante><nBico>1</nBico>"
                               "<nBomba>2</nBomba><nTanque>3</nTanque><vEncIni>100.000</vEncIni>"
                               "<vEncFin>110.500</vEncFin></encerrante><ICMSCons><vBCICMSSTCons>1.00"
                               "</vBCICMSSTCons><vICMSSTCons>0.18</vICMSSTCons><UFCons>RJ</UFCons></ICMSCons>"
                               "</comb>")) +
               Item(2, Produto("<comb><cProdANP>820101034</cProdANP><UFCons>SP</UFCons></comb>"))));
  const TComb& com = nfe.Det[0]->Prod.comb;
  EXPECT_EQ(com.cProdANP, 210203001);
  EXPECT_EQ(com.pGNi, Currency(20));
  EXPECT_EQ(com.CODIF, "123");
  EXPECT_EQ(com.qTemp, Currency::FromString("1.2345"));
  // The outer state must come from comb itself and not from the RJ of the nested group.
  EXPECT_EQ(com.UFcons, "SP");
  EXPECT_EQ(com.ICMSCons.UFcons, "RJ");
  EXPECT_EQ(com.ICMSCons.vICMSSTCons, Currency::FromString("0.18"));
  EXPECT_EQ(com.CIDE.vAliqProd, Currency::FromString("0.05"));
  EXPECT_EQ(com.encerrante.nTanque, 3);
  EXPECT_EQ(com.encerrante.vEncFin, Currency::FromString("110.5"));
  const TComb& sem = nfe.Det[1]->Prod.comb;
  EXPECT_EQ(sem.UFcons, "SP");
  // With no ICMSCons in the XML, the group's state takes the one of comb. A filled ICMSCons.UFcons
  // therefore does not prove that the group was present.
  EXPECT_EQ(sem.ICMSCons.UFcons, "SP");
}

TEST(LeitorNFeItens, Veiculo) {
  TNFe nfe;
  Ler(nfe, ComItens(Item(
               1, Produto("<veicProd><tpOp>3</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>1</cCor>"
                          "<xCor>PRATA</xCor><pot>150</pot><cilin>1998</cilin><pesoL>1300</pesoL>"
                          "<pesoB>1350</pesoB><nSerie>123</nSerie><tpComb>16</tpComb><nMotor>M1</nMotor>"
                          "<CMT>1800</CMT><dist>2650</dist><anoMod>2025</anoMod><anoFab>2024</anoFab>"
                          "<tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN>"
                          "<condVeic>2</condVeic><cMod>123456</cMod><cCorDENATRAN>10</cCorDENATRAN>"
                          "<lota>5</lota><tpRest>9</tpRest></veicProd>"))));
  const TveicProd& v = nfe.Det[0]->Prod.veicProd;
  EXPECT_EQ(v.tpOP, toVendaDireta);
  // Cylinder capacity and traction are kept as text, while the model year and tpRest are integers.
  EXPECT_EQ(v.Cilin, "1998");
  EXPECT_EQ(v.CMT, "1800");
  EXPECT_EQ(v.anoMod, 2025);
  EXPECT_EQ(v.condVeic, cvInacabado);
  EXPECT_EQ(v.cCorDENATRAN, "10");
  EXPECT_EQ(v.tpRest, 9);
}

// Layouts before 2.00 name the cylinder capacity and the traction CM3 and
// CMKG, as the writer writes them there: read back, not lost.
TEST(LeitorNFeItens, VeiculoAntesDe200) {
  TNFe nfe;
  // ComItens builds the default document, which reads as 4.00. The old names are thus accepted
  // because the tags are there, whatever the version of the document.
  Ler(nfe, ComItens(Item(1, Produto("<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><CM3>1600</CM3>"
                                    "<CMKG>000001500</CMKG></veicProd>"))));
  const TveicProd& v = nfe.Det[0]->Prod.veicProd;
  EXPECT_EQ(v.Cilin, "1600");
  // Being text, the value keeps its leading zeros.
  EXPECT_EQ(v.CMT, "000001500");
}

// The subgroup tells apart the CSTs that share a code.
TEST(LeitorNFeItens, CSTDoICMSPeloSubgrupo) {
  struct Caso {
    const char* icms;
    TvuzCSTIcms CST;
    TvuzCSOSNIcms CSOSN;
  };
  // Code 60 gives cstRep60 inside ICMSST but cst60 inside ICMS60, and code 10 gives cstPart10 here
  // but cst10 inside ICMS10 in CamposDoICMS. The subgroup alone is not enough either: ICMS40 with
  // code 50 gives cst50, so both the name and the code count.
  const Caso casos[] = {
      {"<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>", cstPart90, csosnVazio},
      {"<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", cstPart10, csosnVazio},
      {"<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", cstRep41, csosnVazio},
      {"<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", cstRep60, csosnVazio},
      {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", cst60, csosnVazio},
      {"<ICMS40><orig>0</orig><CST>50</CST></ICMS40>", cst50, csosnVazio},
      {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", cstVazio, csosn102},
      {"<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>", cstVazio, csosn900},
  };
  for (const Caso& caso : casos) {
    TNFe nfe;
    Ler(nfe, ComItens(Item(1, std::string("<imposto><ICMS>") + caso.icms + "</ICMS></imposto>")));
    ASSERT_EQ(nfe.Det.Count(), 1);
    // Both fields are checked in each case because the one that does not apply must stay at its
    // Vazio value; a subgroup with CSOSN leaves CST empty, and the reverse.
    EXPECT_EQ(nfe.Det[0]->Imposto.ICMS.CST, caso.CST) << caso.icms;
    EXPECT_EQ(nfe.Det[0]->Imposto.ICMS.CSOSN, caso.CSOSN) << caso.icms;
  }
}

TEST(LeitorNFeItens, CamposDoICMS) {
  TNFe nfe;
  // The own tax and the substitution tax have near-identical tag names, such as vICMS and vICMSST.
  // Their amounts differ, 18.00 against 7.20, so a search that matched on part of a name would
  // show.
  Ler(nfe, ComItens(Item(
               1, "<imposto><vTotTrib>9.87</vTotTrib><ICMS><ICMS10><orig>2</orig><CST>10</CST><modBC>0</modBC>"
                  "<vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP>"
                  "<pFCP>2.1234</pFCP><vFCP>2.12</vFCP><modBCST>4</modBCST><pMVAST>40.5000</pMVAST>"
                  "<pRedBCST>5.0000</pRedBCST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
                  "<vICMSST>7.20</vICMSST><vICMSSTDeson>1.50</vICMSSTDeson><motDesICMSST>9</motDesICMSST>"
                  "</ICMS10></ICMS></imposto>")));
  const TImposto& imposto = nfe.Det[0]->Imposto;
  const TICMS& icms = imposto.ICMS;
  // vTotTrib is a child of imposto and not of ICMS, so it is kept one level up.
  EXPECT_EQ(imposto.vTotTrib, Currency::FromString("9.87"));
  EXPECT_EQ(icms.orig, oeEstrangeiraAdquiridaBrasil);
  EXPECT_EQ(icms.CST, cst10);
  EXPECT_EQ(icms.modBC, dbiMargemValorAgregado);
  EXPECT_EQ(icms.pICMS, Currency(18));
  EXPECT_EQ(icms.pFCP, Currency::FromString("2.1234"));
  // The two bases use separate code tables: added-value margin is 0 in modBC and 4 in modBCST.
  // Converting one with the other's table would give a wrong method.
  EXPECT_EQ(icms.modBCST, dbisMargemValorAgregado);
  EXPECT_EQ(icms.pMVAST, Currency::FromString("40.5"));
  EXPECT_EQ(icms.vICMSST, Currency::FromString("7.2"));
  EXPECT_EQ(icms.motDesICMSST, mdiOutros);
  EXPECT_EQ(icms.vICMSSTDeson, Currency::FromString("1.5"));
}

// Without IPITrib or IPINT the CST is the "not taxed" code of the note's
// direction: 53 for an exit, 03 for an entry.
TEST(LeitorNFeItens, IPISemSubgrupoTomaOCodigoDaDirecao) {
  struct Caso {
    const char* tpNF;
    TvuzCstIpi CST;
  };
  for (const Caso& caso : {Caso{"1", ipi53}, Caso{"0", ipi03}}) {
    TNFe nfe;
    // The IPI group holds only cEnq, so the code cannot come from the item itself. The ide passed
    // as second argument replaces the default one and supplies the direction.
    Ler(nfe, ComItens(Item(1, "<imposto><IPI><cEnq>999</cEnq></IPI></imposto>"),
                      std::string("<ide><tpNF>") + caso.tpNF + "</tpNF></ide>"));
    EXPECT_EQ(nfe.Det[0]->Imposto.IPI.CST, caso.CST) << caso.tpNF;
    EXPECT_EQ(nfe.Det[0]->Imposto.IPI.cEnq, "999");
  }
}

TEST(LeitorNFeItens, IPITributadoENaoTributado) {
  TNFe nfe;
  Ler(nfe, ComItens(Item(1, "<imposto><IPI><CNPJProd>11444777000161</CNPJProd><cSelo>S</cSelo><qSelo>3</qSelo>"
                            "<cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI>"
                            "<vIPI>10.00</vIPI></IPITrib></IPI></imposto>") +
                    Item(2, "<imposto><IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI></imposto>")));
  const TIPI& trib = nfe.Det[0]->Imposto.IPI;
  EXPECT_EQ(trib.CST, ipi50);
  EXPECT_EQ(trib.CNPJProd, "11444777000161");
  EXPECT_EQ(trib.qSelo, 3);
  EXPECT_EQ(trib.pIPI, Currency(10));
  EXPECT_EQ(trib.vIPI, Currency(10));
  // The note is an exit, so without reading IPINT this would be the fallback 53. The 52 shows that
  // the written code wins.
  EXPECT_EQ(nfe.Det[1]->Imposto.IPI.CST, ipi52);
}

TEST(LeitorNFeItens, OutrosTributosEDevolucao) {
  TNFe nfe;
  // Field names repeat among the groups: vPIS is 1.23 in PIS and 0.08 in PISST, and vAliqProd is
  // 0.1234 in PISQtde and 0.5000 in COFINSST. Each must be read inside its own element.
  Ler(nfe, ComItens(Item(
               1, "<imposto><II><vBC>10.00</vBC><vDespAdu>1.00</vDespAdu><vII>2.00</vII><vIOF>0.10</vIOF></II>"
                  "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1234</vAliqProd>"
                  "<vPIS>1.23</vPIS></PISQtde></PIS><PISST><vBC>5.00</vBC><pPIS>1.6500</pPIS><vPIS>0.08</vPIS>"
                  "<indSomaPISST>1</indSomaPISST></PISST><COFINS><COFINSOutr><CST>99</CST><vBC>10.00</vBC>"
                  "<pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSOutr></COFINS><COFINSST>"
                  "<qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vCOFINS>1.00</vCOFINS>"
                  "<indSomaCOFINSST>0</indSomaCOFINSST></COFINSST><ICMSUFDest><vBCUFDest>100.00</vBCUFDest>"
                  "<vBCFCPUFDest>100.00</vBCFCPUFDest><pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000"
                  "</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
                  "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest><vICMSUFRemet>0.00"
                  "</vICMSUFRemet></ICMSUFDest></imposto><impostoDevol><pDevol>50.00</pDevol><IPI>"
                  "<vIPIDevol>5.00</vIPIDevol></IPI></impostoDevol>")));
  const TDetCollectionItem& det = *nfe.Det[0];
  const TImposto& i = det.Imposto;
  EXPECT_EQ(i.II.vBc, Currency(10));
  EXPECT_EQ(i.II.vIOF, Currency::FromString("0.1"));
  // The CST and the amounts sit in a subgroup, here PISQtde and below COFINSOutr, but the model
  // holds them directly on the tax.
  EXPECT_EQ(i.PIS.CST, pis03);
  EXPECT_EQ(i.PIS.vAliqProd, Currency::FromString("0.1234"));
  EXPECT_EQ(i.PIS.vPIS, Currency::FromString("1.23"));
  EXPECT_EQ(i.PISST.pPis, Currency::FromString("1.65"));
  EXPECT_EQ(i.PISST.indSomaPISST, ispPISSTCompoe);
  EXPECT_EQ(i.COFINS.CST, cof99);
  EXPECT_EQ(i.COFINS.pCOFINS, Currency::FromString("7.6"));
  EXPECT_EQ(i.COFINSST.qBCProd, Currency(2));
  EXPECT_EQ(i.COFINSST.indSomaCOFINSST, iscCOFINSSTNaoCompoe);
  EXPECT_EQ(i.ICMSUFDest.pICMSInterPart, Currency(100));
  EXPECT_EQ(i.ICMSUFDest.vICMSUFDest, Currency(6));
  // An absent IPI group and one without subgroups thus differ: ipi00 here, but 53 or 03 in
  // IPISemSubgrupoTomaOCodigoDaDirecao.
  EXPECT_EQ(i.IPI.CST, ipi00);  // no IPI in imposto: the impostoDevol one is not taken
  EXPECT_EQ(det.pDevol, Currency(50));
  // vIPIDevol is written in an IPI inside impostoDevol, and the model keeps it on the item, beside
  // pDevol and outside Imposto.
  EXPECT_EQ(det.vIPIDevol, Currency(5));
}

TEST(LeitorNFeItens, ISSQN) {
  TNFe nfe;
  Ler(nfe, ComItens(Item(
               1, "<imposto><ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN>"
                  "<cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><vDeducao>1.00</vDeducao>"
                  "<vOutro>2.00</vOutro><vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond>"
                  "<vISSRet>0.50</vISSRet><indISS>2</indISS><cServico>SRV</cServico><cMun>3304557</cMun>"
                  "<cPais>1058</cPais><nProcesso>PROC</nProcesso><indIncentivo>2</indIncentivo></ISSQN>"
                  "</imposto>")));
  const TISSQN& iss = nfe.Det[0]->Imposto.ISSQN;
  EXPECT_EQ(iss.vAliq, Currency(5));
  // City codes are integers, while the service code stays text so that "14.01" keeps its form.
  EXPECT_EQ(iss.cMunFG, 3550308);
  EXPECT_EQ(iss.cListServ, "14.01");
  // The XML has no cSitTrib, so the field takes its empty value without an error.
  EXPECT_EQ(iss.cSitTrib, ISSQNcSitTribVazio);
  EXPECT_EQ(iss.vISSRet, Currency::FromString("0.5"));
  EXPECT_EQ(iss.indISS, iiNaoIncidencia);
  EXPECT_EQ(iss.cMun, 3304557);
  EXPECT_EQ(iss.nProcesso, "PROC");
  // Code 2 means "no" here, while the same 2 in indISS above means not incident; the two fields
  // have separate tables.
  EXPECT_EQ(iss.indIncentivo, iiNao);
}

}  // namespace
