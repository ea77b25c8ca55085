// The other taxes of an item (IPI, II, PIS, COFINS and their substitution
// groups, ISSQN, the interstate sharing) and impostoDevol: every variant
// byte for byte and against the official schema inside a complete
// document, then the rules that choose them and the alerts they raise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NFeWItensComum.h"

using namespace NFeWItens;

namespace {

// This is the COFINS group written when a case leaves COFINS as NovoItem set it: 10.00 at 7.6%
// gives 0.76. COFINS is written between PISST and COFINSST, so any expected fragment that spans
// the substitution groups has to contain it. It must stay defined above the tables, because they
// copy it while they are being initialised.
const std::string COFINS_PADRAO =
    "<COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSAliq>"
    "</COFINS>";

class GruposDeImposto : public ::testing::TestWithParam<TCasoGrupoDoItem> {};

// Each row gives a name, a change to the item, a start marker, an end marker and the expected
// fragment. In this table the expected text includes the end marker, as in the IPI rows that end
// in </IPI>. The rules and alerts tables further down stop before it, so a row can't be moved
// between tables unchanged.
TEST_P(GruposDeImposto, EscritosEValidadosNoDocumento) { VerificarGrupoDoItem(GetParam()); }

const TCasoGrupoDoItem CImpostos[] = {
    {"TotalAproximadoDeTributos", [](TDetCollectionItem& d) { d.Imposto.vTotTrib = Currency::FromString("3.5"); },
     "<imposto>", "<ICMS>", "<imposto><vTotTrib>3.50</vTotTrib><ICMS>"},
    {"IPIPorAliquota",
     [](TDetCollectionItem& d) {
       // cEnq is left unset on purpose: the expected text shows 999 filled in for it. The figures
       // agree with each other, 100 at 10% being 10.
       TIPI& ipi = d.Imposto.IPI;
       ipi.CST = ipi50;
       ipi.CNPJProd = "11444777000161";
       ipi.cSelo = "SELO1";
       ipi.qSelo = 10;
       ipi.vBC = 100;
       ipi.pIPI = 10;
       ipi.vIPI = 10;
     },
     "<IPI>", "</IPI>",
     "<IPI><CNPJProd>11444777000161</CNPJProd><cSelo>SELO1</cSelo><qSelo>10</qSelo><cEnq>999</cEnq><IPITrib>"
     "<CST>50</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>"},
    {"IPIPorUnidade",
     [](TDetCollectionItem& d) {
       // Only the quantity pair is set, and that selects the qUnid/vUnid form instead of vBC/pIPI:
       // 12 units at 0.50 make 6.00. A framing code that is already set, here 101, is kept rather
       // than replaced by 999.
       TIPI& ipi = d.Imposto.IPI;
       ipi.CST = ipi99;
       ipi.cEnq = "101";
       ipi.qUnid = 12;
       ipi.vUnid = Currency::FromString("0.5");
       ipi.vIPI = 6;
     },
     "<IPI>", "</IPI>",
     "<IPI><cEnq>101</cEnq><IPITrib><CST>99</CST><qUnid>12.0000</qUnid><vUnid>0.5000</vUnid><vIPI>6.00</vIPI>"
     "</IPITrib></IPI>"},
    {"IPINaoTributado", [](TDetCollectionItem& d) { d.Imposto.IPI.CST = ipi53; }, "<IPI>", "</IPI>",
     "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
    {"ImpostoDeImportacao",
     [](TDetCollectionItem& d) {
       // A CFOP starting with 3 marks the item as an import. The markers run from </ICMS> to
       // <PIS>, so the row also pins the place of II between those two groups.
       d.Prod.CFOP = "3102";
       TII& ii = d.Imposto.II;
       ii.vBc = 100;
       ii.vDespAdu = 10;
       ii.vII = 20;
       ii.vIOF = 1;
     },
     "</ICMS>", "<PIS>",
     "</ICMS><II><vBC>100.00</vBC><vDespAdu>10.00</vDespAdu><vII>20.00</vII><vIOF>1.00</vIOF></II><PIS>"},
    {"ContribuicoesPorAliquota",
     [](TDetCollectionItem& d) {
       // Only the CST changes, so base, rate and value are the ones NovoItem supplied: 10.00 at
       // 1.65% is 0.165, written as 0.17.
       d.Imposto.PIS.CST = pis02;
       d.Imposto.COFINS.CST = cof02;
     },
     "<PIS>", "</COFINS>",
     "<PIS><PISAliq><CST>02</CST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISAliq></PIS>"
     "<COFINS><COFINSAliq><CST>02</CST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS>"
     "</COFINSAliq></COFINS>"},
    {"ContribuicoesPorQuantidade",
     [](TDetCollectionItem& d) {
       // Assigning a fresh object clears the base and rate that NovoItem filled in, leaving the
       // quantity values as the only ones present: 100 at 0.10 is 10.00.
       d.Imposto.PIS = TPIS();
       d.Imposto.PIS.CST = pis03;
       d.Imposto.PIS.qBCProd = 100;
       d.Imposto.PIS.vAliqProd = Currency::FromString("0.1");
       d.Imposto.PIS.vPIS = 10;
       d.Imposto.COFINS = TCOFINS();
       d.Imposto.COFINS.CST = cof03;
       d.Imposto.COFINS.qBCProd = 100;
       d.Imposto.COFINS.vAliqProd = Currency::FromString("0.2");
       d.Imposto.COFINS.vCOFINS = 20;
     },
     "<PIS>", "</COFINS>",
     "<PIS><PISQtde><CST>03</CST><qBCProd>100.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>10.00</vPIS>"
     "</PISQtde></PIS><COFINS><COFINSQtde><CST>03</CST><qBCProd>100.0000</qBCProd><vAliqProd>0.2000</vAliqProd>"
     "<vCOFINS>20.00</vCOFINS></COFINSQtde></COFINS>"},
    {"ContribuicoesNaoTributadas",
     [](TDetCollectionItem& d) {
       // The base, rate and value from NovoItem are still set here, yet the non-taxed groups carry
       // nothing but the CST.
       d.Imposto.PIS.CST = pis06;
       d.Imposto.COFINS.CST = cof08;
     },
     "<PIS>", "</COFINS>",
     "<PIS><PISNT><CST>06</CST></PISNT></PIS><COFINS><COFINSNT><CST>08</CST></COFINSNT></COFINS>"},
    {"ContribuicoesOutrasPorAliquota",
     [](TDetCollectionItem& d) {
       // CST 50 goes to the same kind of "Outr" group as 99. With the rate values still present,
       // that group takes its vBC form.
       d.Imposto.PIS.CST = pis99;
       d.Imposto.COFINS.CST = cof50;
     },
     "<PIS>", "</COFINS>",
     "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISOutr></PIS>"
     "<COFINS><COFINSOutr><CST>50</CST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS>"
     "</COFINSOutr></COFINS>"},
    {"ContribuicoesOutrasPorQuantidade",
     [](TDetCollectionItem& d) {
       // The reset matters in this group, because it accepts either form: a leftover base and rate
       // beside a quantity raises the alert tested in PISOutrasComAliquotaEQuantidade.
       d.Imposto.PIS = TPIS();
       d.Imposto.PIS.CST = pis49;
       d.Imposto.PIS.qBCProd = 100;
       d.Imposto.PIS.vAliqProd = Currency::FromString("0.1");
       d.Imposto.PIS.vPIS = 10;
       d.Imposto.COFINS = TCOFINS();
       d.Imposto.COFINS.CST = cof98;
       // One value of the pair is enough to select the quantity form. qBCProd was never set and is
       // written as 0.0000.
       d.Imposto.COFINS.vAliqProd = Currency::FromString("0.2");
     },
     "<PIS>", "</COFINS>",
     "<PIS><PISOutr><CST>49</CST><qBCProd>100.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>10.00</vPIS>"
     "</PISOutr></PIS><COFINS><COFINSOutr><CST>98</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.2000</vAliqProd>"
     "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"},
    {"SubstituicaoPorAliquota",
     [](TDetCollectionItem& d) {
       TPISST& pis = d.Imposto.PISST;
       pis.vBc = 100;
       pis.pPis = Currency::FromString("1.65");
       pis.vPIS = Currency::FromString("1.65");
       // The two indicators use opposite settings so that both written values are covered:
       // "Compoe" becomes 1 here and "NaoCompoe" becomes 0 in COFINSST.
       pis.indSomaPISST = ispPISSTCompoe;
       TCOFINSST& cofins = d.Imposto.COFINSST;
       cofins.vBC = 100;
       cofins.pCOFINS = Currency::FromString("7.6");
       cofins.vCOFINS = Currency::FromString("7.6");
       cofins.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
     },
     "<PISST>", "</COFINSST>",
     "<PISST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS><indSomaPISST>1</indSomaPISST></PISST>" +
         COFINS_PADRAO +
         "<COFINSST><vBC>100.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>7.60</vCOFINS>"
         "<indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"},
    {"SubstituicaoPorQuantidade",
     [](TDetCollectionItem& d) {
       d.Imposto.PISST.qBCProd = 100;
       d.Imposto.PISST.vAliqProd = Currency::FromString("0.1");
       d.Imposto.PISST.vPIS = 10;
       // As in the "Outr" groups, vAliqProd alone brings the group in its quantity form with a
       // zero quantity. The sum indicators are left unset in this row and no indSoma tag appears.
       d.Imposto.COFINSST.vAliqProd = Currency::FromString("0.2");
     },
     "<PISST>", "</COFINSST>",
     "<PISST><qBCProd>100.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>10.00</vPIS></PISST>" + COFINS_PADRAO +
         "<COFINSST><qBCProd>0.0000</qBCProd><vAliqProd>0.2000</vAliqProd><vCOFINS>0.00</vCOFINS></COFINSST>"},
    {"Servico",
     [](TDetCollectionItem& d) {
       d.Prod.CFOP = "5933";
       // With service data present, ISSQN comes straight after <imposto> and no ICMS group is
       // written. Nearly every field gets its own value, so a swapped or missing tag shows up in
       // the comparison.
       TISSQN& iss = d.Imposto.ISSQN;
       iss.vBC = 100;
       iss.vAliq = 5;
       iss.vISSQN = 5;
       iss.cMunFG = 3550308;
       iss.cListServ = "14.01";
       iss.vDeducao = 1;
       iss.vOutro = 2;
       iss.vDescIncond = 3;
       iss.vDescCond = 4;
       iss.vISSRet = 5;
       // indISSRet is set but has no tag in the expected text, whereas the withheld amount vISSRet
       // does.
       iss.indISSRet = iirNao;
       iss.indISS = iiExigivel;
       iss.cServico = "1401";
       iss.cMun = 3550308;
       iss.cPais = 1058;
       iss.nProcesso = "PROC1";
       // The written code is not a plain yes/no flag: iiNao becomes 2, and rows that leave the
       // field alone get 1.
       iss.indIncentivo = iiNao;
     },
     "<imposto>", "</ISSQN>",
     "<imposto><ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
     "<cListServ>14.01</cListServ><vDeducao>1.00</vDeducao><vOutro>2.00</vOutro><vDescIncond>3.00</vDescIncond>"
     "<vDescCond>4.00</vDescCond><vISSRet>5.00</vISSRet><indISS>1</indISS><cServico>1401</cServico>"
     "<cMun>3550308</cMun><cPais>1058</cPais><nProcesso>PROC1</nProcesso><indIncentivo>2</indIncentivo></ISSQN>"},
    {"PartilhaInterestadual",
     [](TDetCollectionItem& d) {
       // The amounts follow from the rates: 2% of 100 is 2.00, and the difference of 18% and 12%
       // on 100 is 6.00, all of it for the destination at a share of 100. vICMSUFRemet is not set
       // and is still written as 0.00. pICMSInter has two decimals where the other rates have
       // four.
       TICMSUFDest& p = d.Imposto.ICMSUFDest;
       p.vBCUFDest = 100;
       p.vBCFCPUFDest = 100;
       p.pFCPUFDest = 2;
       p.pICMSUFDest = 18;
       p.pICMSInter = 12;
       p.pICMSInterPart = 100;
       p.vFCPUFDest = 2;
       p.vICMSUFDest = 6;
     },
     "</COFINS>", "</imposto>",
     "</COFINS><ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest>"
     "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
     "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
     "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest></imposto>"},
    {"Devolucao",
     [](TDetCollectionItem& d) {
       // These fields belong to the item and not to its Imposto, so they come out after
       // </imposto>, with impostoDevol before infAdProd. The percentage has two decimals.
       d.pDevol = 100;
       d.vIPIDevol = 5;
       d.infAdProd = "DEVOLUCAO";
     },
     "</imposto>", "</det>",
     "</imposto><impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI></impostoDevol>"
     "<infAdProd>DEVOLUCAO</infAdProd></det>"},
};

// GoogleTest builds each test name from Nome, so it must be unique within the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tabela, GruposDeImposto, ::testing::ValuesIn(CImpostos),
                         [](const auto& info) { return info.param.Nome; });

// ---------------------------------------------------------------- rules

struct TCasoRegra {
  // One rule under test. Rows are filled by position, so the order of these fields is part of the
  // table's format. Preparar also receives the writer because some rules depend on its Opcoes and
  // not only on the item.
  std::string Nome;
  double Versao;
  int Modelo;
  std::function<void(TNFeW&, TDetCollectionItem&)> Preparar;
  std::string Inicio;  // from Inicio up to (without) Fim
  std::string Fim;
  // When a rule leaves a group out, this is just the start marker: "</ICMS>" with Fim "<PIS>"
  // means that nothing stands between the two.
  std::string Esperado;
};

// GoogleTest finds this overload through the type's namespace and prints the case name in failure
// messages instead of a dump of the object's bytes. It has to stay in the same namespace as
// TCasoRegra.
void PrintTo(const TCasoRegra& c, std::ostream* os) { *os << c.Nome; }

class RegrasDosImpostos : public ::testing::TestWithParam<TCasoRegra> {};

// The order counts. PreencherDocumento fills the document for the model, and the row's version is
// then put over whatever it left there. The item is added after the writer is built, so the rows
// rely on the writer working on this same NFe and not on an earlier snapshot.
TEST_P(RegrasDosImpostos, EscreveOQueARegraEscolhe) {
  const TCasoRegra& c = GetParam();
  TNFe NFe;
  PreencherDocumento(NFe, c.Modelo);
  NFe.infNFe.Versao = c.Versao;
  TNFeW Writer(NFe);
  c.Preparar(Writer, NovoItem(NFe));
  const TResultado r = Gerar(Writer);
  EXPECT_EQ(Entre(r.XML, c.Inicio, c.Fim), c.Esperado);
  // For layouts before 4.00 only the fragment is compared. Alerts raised by those rows do not fail
  // the test, so a pass there says nothing about r.Ok.
  if (c.Versao >= 4.00) {
    EXPECT_TRUE(r.Ok) << ::testing::PrintToString(r.Alertas);
  }
}

// Clears COFINS as well as PIS, despite the name. Afterwards the CST is back at its default, which
// is written as 01, and every amount is zero. Model 55 then writes a zeroed group where model 65
// leaves it out.
void ZerarPIS(TDetCollectionItem& d) {
  d.Imposto.PIS = TPIS();
  d.Imposto.COFINS = TCOFINS();
}

const TCasoRegra CRegras[] = {
    {"NFCeNuncaTemIPI", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       // A CST and a value would be enough for model 55. For model 65 the IPI is dropped silently:
       // the row still expects r.Ok.
       d.Imposto.IPI.CST = ipi50;
       d.Imposto.IPI.vIPI = 10;
     },
     "</ICMS>", "<PIS>", "</ICMS>"},
    {"IPIVazioNaoEscrito", 4.00, 55, [](TNFeW&, TDetCollectionItem&) {}, "</ICMS>", "<PIS>", "</ICMS>"},
    {"IPINaoTributadoSemAOpcao", 4.00, 55,
     [](TNFeW& w, TDetCollectionItem& d) {
       // CST 53 is the one that IPINaoTributado in the first table expects to be written. With the
       // option off the whole group goes, and a framing code set by hand does not bring it back.
       w.Opcoes.GerarTagIPIparaNaoTributado = false;
       d.Imposto.IPI.CST = ipi53;
       d.Imposto.IPI.cEnq = "301";
     },
     "</ICMS>", "<PIS>", "</ICMS>"},
    {"ClasseDeEnquadramentoAntesDe400", 3.10, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // Same input as the next row, only the version differs: 3.10 writes clEnq and 4.00 omits
       // it. The closing </IPI> is missing from the expected text because Entre stops before the
       // end marker.
       d.Imposto.IPI.clEnq = "ABC";
       d.Imposto.IPI.CST = ipi03;
     },
     "<IPI>", "</IPI>", "<IPI><clEnq>ABC</clEnq><cEnq>999</cEnq><IPINT><CST>03</CST></IPINT>"},
    {"ClasseDeEnquadramentoNuncaEm400", 4.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       d.Imposto.IPI.clEnq = "ABC";
       d.Imposto.IPI.CST = ipi03;
     },
     "<IPI>", "</IPI>", "<IPI><cEnq>999</cEnq><IPINT><CST>03</CST></IPINT>"},
    {"IPIPorAliquotaComDuasCasasAntesDe310", 3.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // The rate has two decimals here, 10.00, against 10.0000 in the 4.00 rows. The CST is not
       // set and comes out as 00, and the rate alone is enough to bring the group.
       d.Imposto.IPI.cEnq = "999";
       d.Imposto.IPI.pIPI = 10;
     },
     "<IPITrib>", "</IPITrib>", "<IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>10.00</pIPI><vIPI>0.00</vIPI>"},
    {"ImportacaoComValoresZerados", 4.00, 55, [](TNFeW&, TDetCollectionItem& d) { d.Prod.CFOP = "3102"; }, "<II>",
     "<PIS>", "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
    {"SemImportacaoSemII", 4.00, 55, [](TNFeW&, TDetCollectionItem& d) { d.Prod.CFOP = "5102"; }, "</ICMS>", "<PIS>",
     "</ICMS>"},
    // The CFOP as written (its digits) tells an import; values that are
    // written as zero are none.
    {"ImportacaoPeloCFOPEscrito", 4.00, 55, [](TNFeW&, TDetCollectionItem& d) { d.Prod.CFOP = "l3102"; }, "<II>",
     "<PIS>", "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
    {"IIComFracoesDeCentavoNaoEscrito", 4.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       d.Prod.CFOP = "5102";
       // 0.004 would be written as 0.00, so it counts as no value. The CFOP is a domestic one, so
       // nothing else asks for the group either.
       d.Imposto.II.vII = Currency::FromString("0.004");
     },
     "</ICMS>", "<PIS>", "</ICMS>"},
    {"NFCeSemValoresDePISNaoTemPIS", 4.00, 65, [](TNFeW&, TDetCollectionItem& d) { ZerarPIS(d); }, "</ICMS>",
     "</imposto>", "</ICMS>"},
    {"NFeSemValoresDePISTemPISZerado", 4.00, 55, [](TNFeW&, TDetCollectionItem& d) { ZerarPIS(d); }, "<PIS>",
     "<COFINS>", "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"},
    {"NFCeNaoTributadoTemPIS", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       // After the reset no amounts are left, so the CST alone decides. Non-taxed codes are
       // written for model 65 even without values.
       ZerarPIS(d);
       d.Imposto.PIS.CST = pis07;
       d.Imposto.COFINS.CST = cof07;
     },
     "</ICMS>", "</imposto>",
     "</ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"},
    {"NFCeOutras49e99TemPIS", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       // CST 49 and 99 are also written without values, in the rate form filled with zeros. The
       // next row shows that 50 is not, although it uses the same group.
       ZerarPIS(d);
       d.Imposto.PIS.CST = pis49;
       d.Imposto.COFINS.CST = cof99;
     },
     "</ICMS>", "</imposto>",
     "</ICMS><PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"
     "<COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
     "</COFINSOutr></COFINS>"},
    {"NFCeOutras50SemValoresNaoTemPIS", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       ZerarPIS(d);
       d.Imposto.PIS.CST = pis50;
       d.Imposto.COFINS.CST = cof50;
     },
     "</ICMS>", "</imposto>", "</ICMS>"},
    // The values the group would not carry (quantities in a rate group) or
    // that its decimals write as zero: read back, the group would be left
    // out, so it is left out now.
    {"NFCeSoComValoresQueOGrupoNaoLevaNaoTemPIS", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       // The reset leaves the CST at 01, which selects the rate group. That group has no tag for a
       // quantity or an amount per unit, so these values can't keep it.
       ZerarPIS(d);
       d.Imposto.PIS.qBCProd = 500;
       d.Imposto.PIS.vAliqProd = Currency::FromString("0.05");
       d.Imposto.COFINS.vAliqProd = 5;
     },
     "</ICMS>", "</imposto>", "</ICMS>"},
    {"NFCeSoComFracoesDeCentavoNaoTemPIS", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       // Each amount rounds to zero at two decimals, including the negative one. COFINS uses CST
       // 50 so that the "Outr" group is tested along with the rate group of PIS.
       ZerarPIS(d);
       d.Imposto.PIS.vBC = Currency::FromString("0.0049");
       d.Imposto.PIS.vPIS = Currency::FromString("-0.004");
       d.Imposto.COFINS.CST = cof50;
       d.Imposto.COFINS.vCOFINS = Currency::FromString("0.0012");
     },
     "</ICMS>", "</imposto>", "</ICMS>"},
    {"NFCeComUmCentavoTemPIS", 4.00, 65,
     [](TNFeW&, TDetCollectionItem& d) {
       // The counterpart of the row above: 0.005 rounds up to 0.01, and that single cent brings
       // the whole PIS group with its other values at zero. COFINS stays at zero and is left out,
       // so the two are decided separately.
       ZerarPIS(d);
       d.Imposto.PIS.vPIS = Currency::FromString("0.005");
     },
     "</ICMS>", "</imposto>",
     "</ICMS><PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.01</vPIS></PISAliq></PIS>"},
    {"SubstituicaoComFracoesDeCentavoNaoEscrita", 4.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // Both bases round to 0.00. vCOFINS is a full 1.00 and still doesn't bring its group, for
       // the reason the next row isolates.
       d.Imposto.PISST.vBc = Currency::FromString("0.004");
       d.Imposto.COFINSST.vBC = Currency::FromString("0.0001");
       d.Imposto.COFINSST.vCOFINS = 1;
     },
     "</PIS>", "</imposto>", "</PIS>" + COFINS_PADRAO},
    {"SubstituicaoSoComValorNaoEscrita", 4.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // The tax value on its own never brings a substitution group in these rows. It takes a
       // base, a rate or one of the quantity values, as the other substitution cases show.
       d.Imposto.PISST.vPIS = 1;
       d.Imposto.COFINSST.vCOFINS = 1;
     },
     "</PIS>", "</imposto>", "</PIS>" + COFINS_PADRAO},
    {"IndicadorDeSomaAntesDe400", 3.10, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // A base alone is enough to bring the group, with the rate and value at zero. The sum
       // indicator is set but 3.10 has no tag written for it.
       d.Imposto.PISST.vBc = 10;
       d.Imposto.PISST.indSomaPISST = ispPISSTCompoe;
     },
     "<PISST>", "<COFINS>", "<PISST><vBC>10.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISST>"},
    {"ServicoEm200", 2.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // In 2.00 the service code has no dot, vAliq has two decimals and cSitTrib is written as N.
       // The indISS and indIncentivo tags of 4.00 are absent.
       d.Imposto.ISSQN.cListServ = "1401";
       d.Imposto.ISSQN.cMunFG = 3550308;
       d.Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
     },
     "<imposto>", "<PIS>",
     "<imposto><ISSQN><vBC>0.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>3550308</cMunFG>"
     "<cListServ>1401</cListServ><cSitTrib>N</cSitTrib></ISSQN>"},
    {"ServicoEm300", 3.00, 55,
     [](TNFeW& w, TDetCollectionItem& d) {
       // 3.00 keeps the undotted code and the two-decimal rate of 2.00 but drops cSitTrib although
       // it is set. Because the version is below 4.00, the row doesn't check whether validating
       // the list raised an alert.
       w.Opcoes.ValidarListaServicos = true;
       d.Imposto.ISSQN.cListServ = "1401";
       d.Imposto.ISSQN.cMunFG = 3550308;
       d.Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
     },
     "<imposto>", "<PIS>",
     "<imposto><ISSQN><vBC>0.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>3550308</cMunFG>"
     "<cListServ>1401</cListServ></ISSQN>"},
    {"ServicoComListaValidada", 4.00, 55,
     [](TNFeW& w, TDetCollectionItem& d) {
       // 14.01 passes the list check, so the row ends without alerts. indISS and indIncentivo are
       // not set and are both written as 1.
       w.Opcoes.ValidarListaServicos = true;
       d.Imposto.ISSQN.cListServ = "14.01";
       d.Imposto.ISSQN.cMunFG = 3550308;
     },
     "<cListServ>", "</ISSQN>", "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"},
    {"ServicoForaDaListaSemValidacao", 4.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // With ValidarListaServicos untouched, 17.07 is accepted. The same code with the option on
       // gives the U06 alert of ServicoForaDaLista.
       d.Imposto.ISSQN.cListServ = "17.07";
       d.Imposto.ISSQN.cMunFG = 3550308;
     },
     "<cListServ>", "</ISSQN>", "<cListServ>17.07</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"},
    {"PartilhaEm310", 3.10, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // vBCFCPUFDest is set to 100 so that its absence from the expected text proves 3.10 omits
       // the tag. The 4.00 row PartilhaInterestadual does write it.
       d.Imposto.ICMSUFDest.vBCFCPUFDest = 100;
       d.Imposto.ICMSUFDest.pICMSInter = 12;
       d.Imposto.ICMSUFDest.pICMSInterPart = 40;
     },
     "<ICMSUFDest>", "</imposto>",
     "<ICMSUFDest><vBCUFDest>0.00</vBCUFDest><pFCPUFDest>0.0000</pFCPUFDest><pICMSUFDest>0.0000</pICMSUFDest>"
     "<pICMSInter>12.00</pICMSInter><pICMSInterPart>40.0000</pICMSInterPart><vFCPUFDest>0.00</vFCPUFDest>"
     "<vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>"},
    {"SemPartilhaSemGrupo", 4.00, 55,
     [](TNFeW&, TDetCollectionItem& d) {
       // pICMSInterPart is left unset. A base and the interstate rate without that share don't
       // bring the group.
       d.Imposto.ICMSUFDest.vBCUFDest = 100;
       d.Imposto.ICMSUFDest.pICMSInter = 12;
     },
     "</COFINS>", "</det>", "</COFINS></imposto>"},
};

INSTANTIATE_TEST_SUITE_P(Tabela, RegrasDosImpostos, ::testing::ValuesIn(CRegras),
                         [](const auto& info) { return info.param.Nome; });

// The only write-back of the taxes: an empty framing code becomes 999 in
// the document, so the next generation finds it set and writes the same.
TEST(Impostos, EnquadramentoDoIPIGravadoNoDocumento) {
  TNFe NFe;
  PreencherDocumento(NFe);
  // This reference points into NFe, so it shows what generation wrote back. Adding another item
  // before the checks could leave it dangling.
  TIPI& ipi = NovoItem(NFe).Imposto.IPI;
  ipi.vIPI = 5;
  const TResultado primeira = Gerar(NFe);
  EXPECT_NE(primeira.XML.find("<cEnq>999</cEnq>"), std::string::npos);
  EXPECT_EQ(ipi.cEnq, "999");
  // The second run starts with cEnq already at 999, so equal XML shows that filling the code in
  // doesn't change later output.
  EXPECT_EQ(Gerar(NFe).XML, primeira.XML);
}

// ---------------------------------------------------------------- alerts

struct TCasoAlerta {
  // One input that must raise alerts. Quebrar spoils an otherwise usable item, and Esperados is
  // the complete list in order, so an extra alert fails the case just as a missing one does.
  std::string Nome;
  std::function<void(TNFeW&, TDetCollectionItem&)> Quebrar;
  std::vector<std::string> Esperados;
  std::string Inicio;  // the form written all the same: from Inicio up to (without) Fim
  std::string Fim;
  std::string Escrito;
};

void PrintTo(const TCasoAlerta& c, std::ostream* os) { *os << c.Nome; }

class AlertasDosImpostos : public ::testing::TestWithParam<TCasoAlerta> {};

// Uses the default model and version of PreencherDocumento. Three things are checked: generation
// reports failure, the alerts match exactly, and the XML is still produced with the form named in
// the row.
TEST_P(AlertasDosImpostos, ListaEsperada) {
  const TCasoAlerta& c = GetParam();
  TNFe NFe;
  PreencherDocumento(NFe);
  TNFeW Writer(NFe);
  c.Quebrar(Writer, NovoItem(NFe));
  const TResultado r = Gerar(Writer);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Alertas, c.Esperados);
  EXPECT_EQ(Entre(r.XML, c.Inicio, c.Fim), c.Escrito);
}

// Path that opens the alerts of this table. Rows add the enclosing group, such as "<IPI>", when
// the alert arises inside it; the two substitution groups use the bare path because they sit
// directly under imposto. It must be defined before CAlertas, which reads it during
// initialisation.
const std::string CNivelImposto = "<det nItem=\"1\"><imposto>";

const TCasoAlerta CAlertas[] = {
    {"IPIComAliquotaEQuantidade",
     [](TNFeW&, TDetCollectionItem& d) {
       // Both pairs are filled in. After the alert the quantity form wins, 5 units at 1.00 making
       // 5.00, and vBC and pIPI are not written.
       TIPI& ipi = d.Imposto.IPI;
       ipi.CST = ipi50;
       ipi.vBC = 100;
       ipi.pIPI = 10;
       ipi.qUnid = 5;
       ipi.vUnid = 1;
       ipi.vIPI = 5;
     },
     {Alerta(CNivelImposto + "<IPI>", "O07", "IPITrib", "IPI Tributável",
             "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>")},
     "<IPITrib>",
     "</IPI>",
     "<IPITrib><CST>50</CST><qUnid>5.0000</qUnid><vUnid>1.0000</vUnid><vIPI>5.00</vIPI></IPITrib>"},
    {"PISOutrasComAliquotaEQuantidade",
     [](TNFeW&, TDetCollectionItem& d) {
       // The conflict comes from what NovoItem left: its base and rate are still set, so one
       // quantity value is enough. The quantity form is written, with vPIS still at the 0.17 of
       // the rate.
       d.Imposto.PIS.CST = pis99;
       d.Imposto.PIS.qBCProd = 10;
     },
     {Alerta(CNivelImposto + "<PIS>", "Q05", "PISOutr", "Grupo PIS outras operações",
             "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")},
     "<PIS>",
     "<COFINS>",
     "<PIS><PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vPIS>0.17</vPIS>"
     "</PISOutr></PIS>"},
    {"COFINSOutrasComAliquotaEQuantidade",
     [](TNFeW&, TDetCollectionItem& d) {
       d.Imposto.COFINS.CST = cof99;
       d.Imposto.COFINS.vAliqProd = 1;
     },
     {Alerta(CNivelImposto + "<COFINS>", "S05", "COFINSOutr", "Grupo COFINS outras operações",
             "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")},
     "<COFINS>",
     "</imposto>",
     "<COFINS><COFINSOutr><CST>99</CST><qBCProd>0.0000</qBCProd><vAliqProd>1.0000</vAliqProd><vCOFINS>0.76</vCOFINS>"
     "</COFINSOutr></COFINS>"},
    {"PISSTComAliquotaEQuantidade",
     [](TNFeW&, TDetCollectionItem& d) {
       // Unlike IPI and the "Outr" groups, no form is preferred here: PISST is written twice,
       // first by rate and then by quantity. Both carry the same vPIS, since 100 at 1% and 10 at
       // 0.10 each give 1.00.
       TPISST& st = d.Imposto.PISST;
       st.vBc = 100;
       st.pPis = 1;
       st.qBCProd = 10;
       st.vAliqProd = Currency::FromString("0.1");
       st.vPIS = 1;
     },
     {Alerta(CNivelImposto, "R01", "PISST", "Grupo de PIS Substituição Tributária",
             "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")},
     "<PISST>",
     "<COFINS>",
     "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS></PISST>"
     "<PISST><qBCProd>10.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>1.00</vPIS></PISST>"},
    {"COFINSSTComAliquotaEQuantidade",
     [](TNFeW&, TDetCollectionItem& d) {
       // One value from each pair is enough for the alert and for both groups. The partner values
       // that were never set are written as zeros.
       TCOFINSST& st = d.Imposto.COFINSST;
       st.pCOFINS = 1;
       st.vAliqProd = Currency::FromString("0.1");
     },
     {Alerta(CNivelImposto, "T01", "COFINSST", "Grupo de COFINS Substituição Tributária",
             "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")},
     "<COFINSST>",
     "</imposto>",
     "<COFINSST><vBC>0.00</vBC><pCOFINS>1.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSST>"
     "<COFINSST><qBCProd>0.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCOFINS>0.00</vCOFINS></COFINSST>"},
    {"ServicoSemMunicipio",
     [](TNFeW&, TDetCollectionItem& d) { d.Imposto.ISSQN.cListServ = "14.01"; },
     {Alerta(CNivelImposto + "<ISSQN>", "U05", "cMunFG", "Código do Município FG", "Conteúdo inválido")},
     "<vISSQN>",
     "<cListServ>",
     "<vISSQN>0.00</vISSQN><cMunFG>0000000</cMunFG>"},
    {"ServicoForaDaLista",
     [](TNFeW& w, TDetCollectionItem& d) {
       // The municipality is filled in so that the service code is the only fault; without it the
       // U05 alert of the row above would join the list. The rejected code is still written to the
       // XML.
       w.Opcoes.ValidarListaServicos = true;
       d.Imposto.ISSQN.cMunFG = 3550308;
       d.Imposto.ISSQN.cListServ = "17.07";
     },
     {Alerta(CNivelImposto + "<ISSQN>", "U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido")},
     "<cListServ>",
     "</ISSQN>",
     "<cListServ>17.07</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"},
};

INSTANTIATE_TEST_SUITE_P(Tabela, AlertasDosImpostos, ::testing::ValuesIn(CAlertas),
                         [](const auto& info) { return info.param.Nome; });

}  // namespace
