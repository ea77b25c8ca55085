// The ICMS group of an item under both regimes: every CST and CSOSN group
// written byte for byte and checked against the official schema inside a
// complete document, then the conditions, versions and options that choose
// what a group holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NFeWItensComum.h"

using namespace NFeWItens;

namespace {

// Every amount of the group set, each to a value of its own, so that a
// group shows all its fields in their order.
void PreencherTudo(TICMS& ICMS) {
  // The amounts are consistent, so they can be recomputed: 100 x 18% = 18.00, less 10% deferred
  // (1.80), gives 16.20; the ST is 140 x 18% = 25.20 less 16.20, that is 9.00; the effective tax
  // is 80 x 18% = 14.40. CST and CSOSN are left for the caller. A change to a value here has to be
  // repeated in the constants below.
  ICMS.orig = oeNacional;
  ICMS.modBC = dbiValorOperacao;
  ICMS.pRedBC = 10;
  ICMS.vBC = 100;
  ICMS.pICMS = 18;
  // Amounts with cents are read from text, which gives the exact decimal value without passing
  // through a binary fraction.
  ICMS.vICMS = Currency::FromString("16.20");
  ICMS.vICMSOp = 18;
  ICMS.pDif = 10;
  ICMS.vICMSDif = Currency::FromString("1.80");
  ICMS.vBCFCP = 100;
  ICMS.pFCP = 2;
  ICMS.vFCP = 2;
  ICMS.pFCPDif = 50;
  ICMS.vFCPDif = 1;
  ICMS.vFCPEfet = 1;
  ICMS.modBCST = dbisMargemValorAgregado;
  ICMS.pMVAST = 40;
  ICMS.pRedBCST = 5;
  ICMS.vBCST = 140;
  ICMS.pICMSST = 18;
  ICMS.vICMSST = 9;
  ICMS.vBCFCPST = 140;
  ICMS.pFCPST = 2;
  ICMS.vFCPST = Currency::FromString("2.80");
  ICMS.UFST = "SP";
  ICMS.pBCOp = 100;
  ICMS.vICMSDeson = 3;
  ICMS.motDesICMS = mdiOutros;
  ICMS.vICMSSTDeson = Currency::FromString("1.50");
  ICMS.motDesICMSST = mdiOutros;
  ICMS.vBCSTRet = 50;
  ICMS.pST = 18;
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
  ICMS.vICMSEfet = Currency::FromString("14.40");
  ICMS.pCredSN = Currency::FromString("1.25");
  ICMS.vCredICMSSN = Currency::FromString("1.25");
}

// The runs of fields of PreencherTudo in a 4.00 document.
const std::string BASE = "<modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS>";
// The reduction stands before the base here and after it in BASE_OPC. The schema fixes the order
// inside each group: 20, 51 and 70 take this one, 90, the shared group and CSOSN 900 the other.
const std::string BASE_RED =
    "<modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS>";
const std::string BASE_OPC =
    "<modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS>";
// Group 00 has no vBCFCP, so its row spells out the other two fields instead of using this run.
const std::string FCP = "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP>";
const std::string ST =
    "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>5.0000</pRedBCST><vBCST>140.00</vBCST>"
    "<pICMSST>18.0000</pICMSST><vICMSST>9.00</vICMSST>";
// Differs from ST only in the two decimals of pMVAST. CST 90 and the shared situation 90 are
// written this way, CSOSN 900 with four decimals.
const std::string ST_MVA2 =
    "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><pRedBCST>5.0000</pRedBCST><vBCST>140.00</vBCST>"
    "<pICMSST>18.0000</pICMSST><vICMSST>9.00</vICMSST>";
const std::string FCPST = "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.80</vFCPST>";
const std::string DESON = "<vICMSDeson>3.00</vICMSDeson><motDesICMS>9</motDesICMS>";
const std::string STDESON = "<vICMSSTDeson>1.50</vICMSSTDeson><motDesICMSST>9</motDesICMSST>";
// The withheld amounts fit together as well: 50.00 x 18% = 9.00, of which 4.00 is the substitute's
// own tax and 5.00 the ST.
const std::string STRET =
    "<vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST><vICMSSubstituto>4.00</vICMSSubstituto><vICMSSTRet>5.00</vICMSSTRet>";
const std::string FCPSTRET = "<vBCFCPSTRet>50.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.00</vFCPSTRet>";
const std::string EFET =
    "<pRedBCEfet>20.0000</pRedBCEfet><vBCEfet>80.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet><vICMSEfet>14.40</"
    "vICMSEfet>";
const std::string STDEST = "<vBCSTDest>60.00</vBCSTDest><vICMSSTDest>6.00</vICMSSTDest>";
const std::string CRED = "<pCredSN>1.2500</pCredSN><vCredICMSSN>1.25</vCredICMSSN>";
const std::string PART = "<pBCOp>100.0000</pBCOp><UFST>SP</UFST>";

// Tag and code are separate arguments because they do not always agree: CST 41 is written inside
// ICMS40 and CSOSN 300 inside ICMSSN102.
std::string Grupo(const std::string& Tag, const std::string& Cabeca, const std::string& Campos) {
  return "<ICMS><" + Tag + ">" + Cabeca + Campos + "</" + Tag + "></ICMS>";
}
// The origin is 0 in every row, from oeNacional in PreencherTudo or from an empty group in the
// rule cases.
std::string CST(const std::string& Codigo) { return "<orig>0</orig><CST>" + Codigo + "</CST>"; }
std::string CSOSN(const std::string& Codigo) { return "<orig>0</orig><CSOSN>" + Codigo + "</CSOSN>"; }

// The ICMS group of the only item of the document (an NF-e always writes PIS after it).
std::string GrupoICMS(const std::string& XML) { return Entre(XML, "<ICMS>", "<PIS>"); }

struct TCasoGrupo {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters and
  // digits.
  std::string Nome;
  TvuzCRT CRT;
  // Each row gives both codes. The Simples Nacional rows carry cst00 as well, which must have no
  // effect on the text.
  TvuzCSTIcms CST;
  TvuzCSOSNIcms CSOSN;
  std::string Esperado;
  bool NoSchema;  // the group exists in the official schema
};

// Lets gtest show a case by its name in messages. It is found through the namespace of the type,
// so it has to stay in the same one.
void PrintTo(const TCasoGrupo& c, std::ostream* os) { *os << c.Nome; }

class GruposICMS : public ::testing::TestWithParam<TCasoGrupo> {};

TEST_P(GruposICMS, EscritoEValidadoNoDocumento) {
  const TCasoGrupo& c = GetParam();
  TNFe NFe;
  PreencherDocumento(NFe);
  NFe.Emit.CRT = c.CRT;
  TICMS& ICMS = NovoItem(NFe).Imposto.ICMS;
  // Fills all the fields first and the codes afterwards, so whatever is absent from the text was
  // left out by the writer's choice for that code, not for lack of a value.
  PreencherTudo(ICMS);
  ICMS.CST = c.CST;
  ICMS.CSOSN = c.CSOSN;

  const TResultado r = Gerar(NFe);
  // Compares the whole group, so a field too many, too few or out of order fails. It comes first
  // because it applies to every row, those without a schema group included.
  EXPECT_EQ(GrupoICMS(r.XML), c.Esperado);
  // Leaves before the alert check too: the rows with an empty code do produce an alert, which
  // CodigoVazioDaUmAlerta covers.
  if (!c.NoSchema) return;
  EXPECT_TRUE(r.Ok) << ::testing::PrintToString(r.Alertas);
  // The text has already been compared by now, and a failure recorded above still counts; the skip
  // only shows that the schema part did not run.
  if (!SchemaDisponivel()) GTEST_SKIP() << "schema nfe_v4.00.xsd não encontrado";
  EXPECT_EQ(ValidarNoSchema(r.XML), "") << r.XML;
}

// Relies on the constants above being defined earlier in the same source, since they are
// initialised in that order and the rows are joined from them at start-up. The regime picks the
// half of the table: normal and excess revenue go by CST, Simples Nacional by CSOSN. Where two
// rows differ only in the code, as 40, 41 and 50 do, they pin that one group serves several
// situations.
const TCasoGrupo CGrupos[] = {
    {"CST00", crtRegimeNormal, cst00, csosnVazio,
     Grupo("ICMS00", CST("00"), BASE + "<pFCP>2.0000</pFCP><vFCP>2.00</vFCP>"), true},
    {"CST10", crtRegimeNormal, cst10, csosnVazio, Grupo("ICMS10", CST("10"), BASE + FCP + ST + FCPST + STDESON), true},
    {"CST20", crtRegimeNormal, cst20, csosnVazio, Grupo("ICMS20", CST("20"), BASE_RED + FCP + DESON), true},
    {"CST30", crtRegimeNormal, cst30, csosnVazio, Grupo("ICMS30", CST("30"), ST + FCPST + DESON), true},
    {"CST40", crtRegimeNormal, cst40, csosnVazio, Grupo("ICMS40", CST("40"), DESON), true},
    {"CST41", crtRegimeNormal, cst41, csosnVazio, Grupo("ICMS40", CST("41"), DESON), true},
    {"CST50", crtRegimeNormal, cst50, csosnVazio, Grupo("ICMS40", CST("50"), DESON), true},
    {"CST51", crtRegimeNormal, cst51, csosnVazio,
     Grupo("ICMS51", CST("51"),
           "<modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMSOp>18.00</vICMSOp>"
           "<pDif>10.0000</pDif><vICMSDif>1.80</vICMSDif><vICMS>16.20</vICMS>" +
               FCP + "<pFCPDif>50.0000</pFCPDif><vFCPDif>1.00</vFCPDif><vFCPEfet>1.00</vFCPEfet>"),
     true},
    {"CST60", crtRegimeNormal, cst60, csosnVazio, Grupo("ICMS60", CST("60"), STRET + FCPSTRET + EFET), true},
    {"CST70", crtRegimeNormal, cst70, csosnVazio,
     Grupo("ICMS70", CST("70"), BASE_RED + FCP + ST + FCPST + DESON + STDESON), true},
    {"CST90", crtRegimeNormal, cst90, csosnVazio,
     Grupo("ICMS90", CST("90"), BASE_OPC + FCP + ST_MVA2 + FCPST + DESON + STDESON), true},
    {"Partilha10", crtRegimeNormal, cstPart10, csosnVazio,
     Grupo("ICMSPart", CST("10"),
           "<modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.00</pRedBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS>" + ST +
               PART),
     true},
    {"Partilha90", crtRegimeNormal, cstPart90, csosnVazio, Grupo("ICMSPart", CST("90"), BASE_OPC + ST_MVA2 + PART),
     true},
    {"Repasse41", crtRegimeNormal, cstRep41, csosnVazio, Grupo("ICMSST", CST("41"), STRET + FCPSTRET + STDEST + EFET),
     true},
    {"Repasse60", crtRegimeNormal, cstRep60, csosnVazio, Grupo("ICMSST", CST("60"), STRET + FCPSTRET + STDEST + EFET),
     true},
    {"ExcessoDeReceita", crtSimplesExcessoReceita, cst20, csosnVazio,
     Grupo("ICMS20", CST("20"), BASE_RED + FCP + DESON), true},
    // Situations without fields of their own: orig and CST alone, in groups
    // the layout 4.00 does not have.
    {"CST45", crtRegimeNormal, cst45, csosnVazio, Grupo("ICMS", CST("45"), ""), false},
    {"CST80", crtRegimeNormal, cst80, csosnVazio, Grupo("ICMS80", CST("80"), ""), false},
    {"CST81", crtRegimeNormal, cst81, csosnVazio, Grupo("ICMS81", CST("81"), ""), false},
    {"OutraUF", crtRegimeNormal, cstICMSOutraUF, csosnVazio, Grupo("ICMS", CST("90"), ""), false},
    {"CSTSN", crtRegimeNormal, cstICMSSN, csosnVazio, Grupo("ICMS", CST("SN"), ""), false},
    {"CSTVazio", crtRegimeNormal, cstVazio, csosnVazio, Grupo("ICMS", "<orig>0</orig><CST/>", ""), false},

    {"CSOSN101", crtSimplesNacional, cst00, csosn101, Grupo("ICMSSN101", CSOSN("101"), CRED), true},
    {"CSOSN102", crtSimplesNacional, cst00, csosn102, Grupo("ICMSSN102", CSOSN("102"), ""), true},
    {"CSOSN103", crtSimplesNacional, cst00, csosn103, Grupo("ICMSSN102", CSOSN("103"), ""), true},
    {"CSOSN201", crtSimplesNacional, cst00, csosn201, Grupo("ICMSSN201", CSOSN("201"), ST + FCPST + CRED), true},
    {"CSOSN202", crtSimplesNacional, cst00, csosn202, Grupo("ICMSSN202", CSOSN("202"), ST + FCPST), true},
    {"CSOSN203", crtSimplesNacional, cst00, csosn203, Grupo("ICMSSN202", CSOSN("203"), ST + FCPST), true},
    {"CSOSN300", crtSimplesNacional, cst00, csosn300, Grupo("ICMSSN102", CSOSN("300"), ""), true},
    {"CSOSN400", crtSimplesNacional, cst00, csosn400, Grupo("ICMSSN102", CSOSN("400"), ""), true},
    {"CSOSN500", crtSimplesNacional, cst00, csosn500, Grupo("ICMSSN500", CSOSN("500"), STRET + FCPSTRET + EFET), true},
    {"CSOSN900", crtSimplesNacional, cst00, csosn900, Grupo("ICMSSN900", CSOSN("900"), BASE_OPC + ST + FCPST + CRED),
     true},
    {"CSOSNVazio", crtSimplesNacional, cst00, csosnVazio, Grupo("ICMSSN", "<orig>0</orig><CSOSN/>", ""), false},
};

// Names each test after its row, so one can be run alone, for instance
// Tabela/GruposICMS.EscritoEValidadoNoDocumento/CST00.
INSTANTIATE_TEST_SUITE_P(Tabela, GruposICMS, ::testing::ValuesIn(CGrupos),
                         [](const auto& info) { return info.param.Nome; });

// ---------------------------------------------------------------- conditions, versions, options

struct TCasoRegra {
  // The members with defaults come last, so a row can end at Esperado unless it tests an option,
  // the environment, the model or a group the schema refuses.
  std::string Nome;
  double Versao;
  TvuzCRT CRT;
  std::function<void(TICMS&)> Preparar;  // from an empty group
  std::string Esperado;
  // Decides whether a withheld ST block made only of zeros is written. It makes no difference to a
  // block that holds a value, which is written even under fgtNunca.
  TForcarGeracaoTag Forcar = fgtNunca;
  // Counts together with Forcar: the two options limited to an environment compare themselves with
  // it.
  TvuzTipoAmbiente tpAmb = taProducao;
  int Modelo = 55;
  // Set to false where the writer follows its rule but the resulting group lacks fields the schema
  // demands.
  bool Valida = true;  // a 4.00 group the schema accepts
};

void PrintTo(const TCasoRegra& c, std::ostream* os) { *os << c.Nome; }

class RegrasICMS : public ::testing::TestWithParam<TCasoRegra> {};

TEST_P(RegrasICMS, EscreveOsCamposDaRegra) {
  const TCasoRegra& c = GetParam();
  TNFe NFe;
  PreencherDocumento(NFe, c.Modelo);
  // Set after PreencherDocumento and before the writing, as the version decides which fields exist
  // and how many decimals the percentages have.
  NFe.infNFe.Versao = c.Versao;
  NFe.Ide.tpAmb = c.tpAmb;
  NFe.Emit.CRT = c.CRT;
  TICMS& ICMS = NovoItem(NFe).Imposto.ICMS;
  // Clears what NovoItem may have put into the group, so the expected text depends only on
  // Preparar. ICMS is a reference, so this changes the item inside the note.
  ICMS = TICMS();
  c.Preparar(ICMS);

  // The writer is built here rather than inside Gerar because its option has to be set before the
  // text is generated.
  TNFeW Writer(NFe);
  Writer.Opcoes.ForcarGerarTagRejeicao938 = c.Forcar;
  const TResultado r = Gerar(Writer);
  EXPECT_EQ(GrupoICMS(r.XML), c.Esperado);
  // Only a 4.00 document can meet the schema; the groups below that version
  // are checked by their text alone.
  if (c.Versao < 4.00) return;
  // Holds for rows with Valida false as well: there the writer raises no alert of its own and only
  // the schema would object.
  EXPECT_TRUE(r.Ok) << ::testing::PrintToString(r.Alertas);
  if (!c.Valida || !SchemaDisponivel()) return;
  EXPECT_EQ(ValidarNoSchema(r.XML), "") << r.XML;
}

// The block in full as written when forced in 4.00. It includes vICMSSubstituto, which is left out
// at zero when the block is written because of some other value.
const std::string ZEROS_STRET =
    "<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet>";

// Each row starts from an empty group and sets only what its rule needs, so the zeros in the
// expected text are fields the group always writes and an absent field is an optional one.
// Neighbouring rows often form pairs that differ in one input, such as the version or the option;
// a change to one should be weighed against the other.
const TCasoRegra CRegras[] = {
    {"vBCFCPSozinhoNaoAbreOFCPDo00", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // The FCP base alone neither opens the FCP fields nor appears itself, since group 00 has no
       // place for it.
       i.CST = cst00;
       i.vBC = 100;
       i.vBCFCP = 100;
     },
     Grupo("ICMS00", CST("00"), "<modBC>0</modBC><vBC>100.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS>")},
    {"pFCPSemValorEscreveVFCPZero", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // One of the two values is enough to open the pair: vFCP is then written even at zero.
       i.CST = cst00;
       i.pFCP = 2;
     },
     Grupo("ICMS00", CST("00"),
           "<modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS><pFCP>2.0000</pFCP><vFCP>0.00</"
           "vFCP>")},
    {"FCPNaoExisteAntesDe400", 3.10, crtRegimeNormal,
     [](TICMS& i) {
       // The same percentage and a value besides, yet nothing is written: the fund's fields begin
       // with version 4.00.
       i.CST = cst00;
       i.pFCP = 2;
       i.vFCP = 2;
     },
     Grupo("ICMS00", CST("00"), "<modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS>")},
    {"PercentuaisComDuasCasasAntesDe310", 3.00, crtRegimeNormal,
     [](TICMS& i) {
       // Below 3.10 a percentage has two decimals, 18.00; from 3.10 on it has four, 18.0000.
       i.CST = cst00;
       i.pICMS = 18;
     },
     Grupo("ICMS00", CST("00"), "<modBC>0</modBC><vBC>0.00</vBC><pICMS>18.00</pICMS><vICMS>0.00</vICMS>")},
    {"ModeloNaoEntraNaRegra", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // Same input as pFCPSemValorEscreveVFCPZero with model 65 in place of 55, and the expected
       // text is the same.
       i.CST = cst00;
       i.pFCP = 2;
     },
     Grupo(
         "ICMS00", CST("00"),
         "<modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS><pFCP>2.0000</pFCP><vFCP>0.00</vFCP>"),
     fgtNunca, taProducao, 65},
    {"Retido60ZeradoSobNunca", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cst60; }, Grupo("ICMS60", CST("60"), "")},
    // Judged by what the block writes, as written: before 4.00 it has no pST
    // nor vICMSSubstituto, and fractions of a cent are written as zero.
    {"Retido60SoComPSTAntesDe400", 3.10, crtRegimeNormal,
     [](TICMS& i) {
       // Both values set here belong to fields 3.10 does not write, so the block counts as empty
       // and is left out.
       i.CST = cst60;
       i.pST = 1;
       i.vICMSSubstituto = 1;
     },
     Grupo("ICMS60", CST("60"), "")},
    {"Retido60ComFracoesDeCentavo", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // Both amounts round to 0.00 at two decimals, the negative one too, so the block is treated
       // as zero although neither value is.
       i.CST = cst60;
       i.vBCSTRet = Currency::FromString("0.004");
       i.vICMSSTRet = Currency::FromString("-0.0049");
     },
     Grupo("ICMS60", CST("60"), "")},
    {"Retido60ZeradoSobSempre", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cst60; },
     Grupo("ICMS60", CST("60"), ZEROS_STRET), fgtSempre},
    {"Retido60SomenteProducaoEmProducao", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cst60; },
     Grupo("ICMS60", CST("60"), ZEROS_STRET), fgtSomenteProducao, taProducao},
    {"Retido60SomenteProducaoEmHomologacao", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cst60; },
     Grupo("ICMS60", CST("60"), ""), fgtSomenteProducao, taHomologacao},
    {"Retido60SomenteHomologacaoEmHomologacao", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cst60; },
     Grupo("ICMS60", CST("60"), ZEROS_STRET), fgtSomenteHomologacao, taHomologacao},
    {"Retido60SempreLevaPST", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // One value opens the block under fgtNunca. The rate and vICMSSTRet then appear at zero,
       // while vICMSSubstituto does not.
       i.CST = cst60;
       i.vBCSTRet = 50;
     },
     Grupo("ICMS60", CST("60"), "<vBCSTRet>50.00</vBCSTRet><pST>0.0000</pST><vICMSSTRet>0.00</vICMSSTRet>")},
    {"Retido60Em310SemPSTNemSubstituto", 3.10, crtRegimeNormal,
     [](TICMS& i) {
       // In 3.10 only the withheld base and tax remain: the substitute's tax and the withheld FCP
       // are dropped although they have values.
       i.CST = cst60;
       i.vBCSTRet = 50;
       i.vICMSSubstituto = 4;
       i.vFCPSTRet = 1;
     },
     Grupo("ICMS60", CST("60"), "<vBCSTRet>50.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>")},
    {"Retido60Antes200", 1.10, crtRegimeNormal,
     [](TICMS& i) {
       // Before 2.00 the group takes vBCST and vICMSST instead of the withheld pair, so 140.00 is
       // written and the 50.00 is ignored.
       i.CST = cst60;
       i.vBCST = 140;
       i.vBCSTRet = 50;
     },
     Grupo("ICMS60", CST("60"), "<vBCST>140.00</vBCST><vICMSST>0.00</vICMSST>")},
    {"RepasseOmitePSTZeroSobNunca", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cstRep41; },
     Grupo("ICMSST", CST("41"),
           "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</"
           "vICMSSTDest>")},
    {"RepasseSobSempre", 4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cstRep41; },
     Grupo("ICMSST", CST("41"), ZEROS_STRET + "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest>"), fgtSempre},
    {"RepasseFCPRetidoOpcionalEmQualquerVersao", 3.10, crtRegimeNormal,
     [](TICMS& i) {
       // Unlike group 60, the transfer group writes the withheld FCP in 3.10 too, between the
       // withheld and the destination amounts.
       i.CST = cstRep41;
       i.vFCPSTRet = 1;
     },
     Grupo("ICMSST", CST("41"),
           "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet><vFCPSTRet>1.00</vFCPSTRet>"
           "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest>")},
    {"Repasse60Em310ChamaSeICMS60", 3.10, crtRegimeNormal,
     [](TICMS& i) {
       // In 3.10 the transfer with CST 60 changes the name of its group only; the destination
       // amounts are still written inside it.
       i.CST = cstRep60;
       i.vBCSTRet = 50;
       i.vICMSSTRet = 5;
     },
     Grupo("ICMS60", CST("60"),
           "<vBCSTRet>50.00</vBCSTRet><vICMSSTRet>5.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</"
           "vICMSSTDest>")},
    {"Isento40Antes310SemValor", 3.00, crtRegimeNormal, [](TICMS& i) { i.CST = cst40; },
     Grupo("ICMS40", CST("40"), "")},
    {"Isento40Antes310ComValor", 3.00, crtRegimeNormal,
     [](TICMS& i) {
       // Below 3.10 the exempt value comes from vICMS, and vICMSDeson is ignored. The reason, 1,
       // is what an empty group holds, since the row does not set it.
       i.CST = cst41;
       i.vICMS = 5;
       i.vICMSDeson = 3;
     },
     Grupo("ICMS40", CST("41"), "<vICMS>5.00</vICMS><motDesICMS>1</motDesICMS>")},
    {"Isento40Em310SemDesoneracao", 3.10, crtRegimeNormal,
     [](TICMS& i) {
       // From 3.10 on vICMS no longer opens these fields, so without vICMSDeson only origin and
       // code remain.
       i.CST = cst50;
       i.vICMS = 5;
     },
     Grupo("ICMS40", CST("50"), "")},
    {"Diferido51SemModBC", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // Only modBC disappears; the rest of the group 51 is written at zero.
       i.CST = cst51;
       i.modBC = dbiNenhum;
     },
     Grupo("ICMS51", CST("51"),
           "<pRedBC>0.0000</pRedBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif>"
           "<vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS>")},
    {"Diferido51FCPDiferidoSemEfetivo", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // The deferred percentage brings its value along, at zero, but an effective FCP of zero
       // stays out.
       i.CST = cst51;
       i.modBC = dbiNenhum;
       i.pFCPDif = 100;
     },
     Grupo("ICMS51", CST("51"),
           "<pRedBC>0.0000</pRedBC><vBC>0.00</vBC><pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif>"
           "<vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS><pFCPDif>100.0000</pFCPDif><vFCPDif>0.00</vFCPDif>")},
    {"Outras90SoComST", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // The two halves of group 90 open separately. The ST values open the ST half, while a
       // reduction without base or tax does not open the operation's own half and is not written.
       i.CST = cst90;
       i.pMVAST = 40;
       i.vICMSST = 9;
       i.pRedBC = 10;
     },
     Grupo("ICMS90", CST("90"),
           "<modBCST>0</modBCST><pMVAST>40.00</pMVAST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>9.00</"
           "vICMSST>")},
    {"Outras90FCPOpcional", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // In group 90 each FCP field stands alone: pFCP appears without vFCP and vFCPST without its
       // base and rate. The schema wants them together, hence the false at the end of the row.
       i.CST = cst90;
       i.pFCP = 2;
       i.vFCPST = 1;
     },
     Grupo("ICMS90", CST("90"), "<pFCP>2.0000</pFCP><vFCPST>1.00</vFCPST>"), fgtNunca, taProducao, 55, false},
    {"PartilhaSemUFSTNemPBCOp", 4.00, crtRegimeNormal,
     [](TICMS& i) {
       // Both fields are left out when empty, with no alert, although the schema requires them in
       // the shared group.
       i.CST = cstPart10;
       i.vBC = 100;
     },
     Grupo("ICMSPart", CST("10"),
           "<modBC>0</modBC><vBC>100.00</vBC><pICMS>0.0000</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST>"
           "<vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>"),
     fgtNunca, taProducao, 55, false},
    {"Reducao70Em300ComDesoneracao", 3.00, crtRegimeNormal,
     [](TICMS& i) {
       // Group 70 writes the exemption in 3.00 as well; groups 20 and 30 drop it in that version,
       // as the next two rows show.
       i.CST = cst70;
       i.vICMSDeson = 3;
       i.motDesICMS = mdiOutros;
     },
     Grupo("ICMS70", CST("70"),
           "<modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS>"
           "<modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST>" +
               DESON)},
    {"Reducao20Em300SemDesoneracao", 3.00, crtRegimeNormal,
     [](TICMS& i) {
       i.CST = cst20;
       i.vICMSDeson = 3;
     },
     Grupo("ICMS20", CST("20"),
           "<modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS>")},
    {"ST30Em300SemDesoneracao", 3.00, crtRegimeNormal,
     [](TICMS& i) {
       i.CST = cst30;
       i.vICMSDeson = 3;
     },
     Grupo("ICMS30", CST("30"),
           "<modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST>")},

    {"SN101CreditoZeradoEscrito", 4.00, crtSimplesNacional, [](TICMS& i) { i.CSOSN = csosn101; },
     Grupo("ICMSSN101", CSOSN("101"), "<pCredSN>0.0000</pCredSN><vCredICMSSN>0.00</vCredICMSSN>")},
    {"SN900SemAliquotaDeCredito", 4.00, crtSimplesNacional,
     [](TICMS& i) {
       // The rate, not the credit value, opens the credit fields of CSOSN 900, so 5.00 without a
       // rate is not written. CSOSN 101 writes both even at zero.
       i.CSOSN = csosn900;
       i.vCredICMSSN = 5;
     },
     Grupo("ICMSSN900", CSOSN("900"), "")},
    {"SN500SobSempre", 4.00, crtSimplesNacional, [](TICMS& i) { i.CSOSN = csosn500; },
     Grupo("ICMSSN500", CSOSN("500"), ZEROS_STRET), fgtSempre},
    {"SN500SobSempreEm310", 3.10, crtSimplesNacional, [](TICMS& i) { i.CSOSN = csosn500; },
     Grupo("ICMSSN500", CSOSN("500"), "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"), fgtSempre},
    {"SN500Antes200", 1.10, crtSimplesNacional,
     [](TICMS& i) {
       // Keeps the withheld fields in 1.10, where group 60 of the normal regime switches to vBCST
       // and vICMSST.
       i.CSOSN = csosn500;
       i.vICMSSTRet = 5;
     },
     Grupo("ICMSSN500", CSOSN("500"), "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>5.00</vICMSSTRet>")},
    {"SN900PercentualNoSTSegueAVersao", 4.00, crtSimplesNacional,
     [](TICMS& i) {
       // The margin has four decimals here, against two in group 90 of the normal regime for the
       // same value of 40.
       i.CSOSN = csosn900;
       i.vBCST = 10;
       i.pMVAST = 40;
     },
     Grupo("ICMSSN900", CSOSN("900"),
           "<modBCST>0</modBCST><pMVAST>40.0000</pMVAST><vBCST>10.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>0.00</"
           "vICMSST>")},
};

// Both instantiations may be called Tabela because the suite's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Tabela, RegrasICMS, ::testing::ValuesIn(CRegras),
                         [](const auto& info) { return info.param.Nome; });

// The empty codes are the only problems of the group: the writer's own
// alert for a required field.
TEST(ICMS, CodigoVazioDaUmAlerta) {
  struct TCaso {
    TvuzCRT CRT;
    std::string Esperado;
  };
  // The path in each alert ends in the group used for an empty code, ICMS in one regime and ICMSSN
  // in the other.
  const TCaso casos[] = {
      {crtRegimeNormal, Alerta("<det nItem=\"1\"><imposto><ICMS><ICMS>", "N12", "CST", "Código da situação tributária",
                               "Nenhum valor informado")},
      {crtSimplesNacional, Alerta("<det nItem=\"1\"><imposto><ICMS><ICMSSN>", "N12a", "CSOSN",
                                  "Código de Situação da Operação – Simples Nacional", "Nenhum valor informado")},
  };
  for (const TCaso& c : casos) {
    TNFe NFe;
    PreencherDocumento(NFe);
    NFe.Emit.CRT = c.CRT;
    TICMS& ICMS = NovoItem(NFe).Imposto.ICMS;
    // Both codes are emptied in both cases, so a single alert also shows that the code of the
    // other regime is not examined.
    ICMS.CST = cstVazio;
    ICMS.CSOSN = csosnVazio;
    const TResultado r = Gerar(NFe);
    EXPECT_FALSE(r.Ok);
    // Compares the whole list, so a second alert from the group or from the rest of the note would
    // fail the test as well.
    EXPECT_EQ(r.Alertas, std::vector<std::string>{c.Esperado});
  }
}

// The group only reads the document.
TEST(ICMS, NaoMudaODocumento) {
  TNFe NFe;
  PreencherDocumento(NFe);
  TICMS& ICMS = NovoItem(NFe).Imposto.ICMS;
  PreencherTudo(ICMS);
  // Group 90 brings the operation's tax, FCP, ST and exemption together, so the writer reads a
  // wide range of the fields.
  ICMS.CST = cst90;
  // A copy, not a reference, taken before the first writing; otherwise the comparisons would set
  // the group against itself.
  const TICMS antes = ICMS;
  const TResultado primeira = Gerar(NFe);
  EXPECT_EQ(ICMS.vBC, antes.vBC);
  EXPECT_EQ(ICMS.UFST, antes.UFST);
  // The second writing covers what the two direct comparisons do not: a field changed or
  // accumulated by the first pass would show in the text if the document writes it.
  EXPECT_EQ(Gerar(NFe).XML, primeira.XML);
}

}  // namespace
