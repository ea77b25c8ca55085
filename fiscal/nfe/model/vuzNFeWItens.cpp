// The item writers of TNFeW: det with its prod group and the groups only
// some products have, imposto with the ICMS of both regimes and the other
// taxes, and impostoDevol. Problems are alerts of the typed writer, never
// errors; the only changes to the document are the "SEM GTIN" placeholder of
// a blank barcode and the "999" of an empty IPI framing code.
#include <initializer_list>
#include <string>
#include <string_view>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/SysUtils.h"

namespace {

// Alert text for content that fails a check. The writers here put out the row first and raise the
// alert after it, so a bad value still reaches the document and the alert carries the same ID as
// its row.
constexpr std::string_view CMsgInvalido = "Conteúdo inválido";
constexpr std::string_view CDescNumeroItem = "Numero do item";
// Stands in for a blank barcode from 4.00. GerarGTIN also compares against it, so that the
// placeholder is not itself put through the barcode check.
constexpr std::string_view CSemGTIN = "SEM GTIN";
constexpr std::string_view CxProdHomologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
constexpr std::string_view CDescCEST = "Código Identificador da Substitução Tributária";
constexpr std::string_view CDescUFCons = "Sigla da UF de consumo";
constexpr std::string_view CDescNDraw = "Número do Drawback";
constexpr std::string_view CDescNLote = "Número do Lote do medicamento";
constexpr std::string_view CDescQLote = "Quantidade de produto no Lote do medicamento";
constexpr std::string_view CDescDFab = "Data de fabricação";
constexpr std::string_view CDescDVal = "Data de validade";
constexpr std::string_view CDescCProdANVISA = "Código de Produto da ANVISA";
constexpr std::string_view CDescNSerie = "Número de série";
constexpr std::string_view CDescCST = "Código da situação tributária";
constexpr std::string_view CDescVAliqProd = "Valor da alíquota (em reais)";

// ICMS descriptions shared by several subgroups.
constexpr std::string_view CDescOrig = "Origem da mercadoria";
constexpr std::string_view CDescModBC = "Modalidade de determinação da BC do ICMS";
constexpr std::string_view CDescPRedBC = "Percentual da Redução de BC";
constexpr std::string_view CDescVBC = "Valor da BC do ICMS";
constexpr std::string_view CDescPICMS = "Alíquota do imposto";
constexpr std::string_view CDescVICMS = "Valor do ICMS";
constexpr std::string_view CDescVBCFCP = "Valor da Base de Cálculo do FCP";
constexpr std::string_view CDescPFCP = "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";
constexpr std::string_view CDescVFCP = "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";
constexpr std::string_view CDescVBCST = "Valor da BC do ICMS ST";
constexpr std::string_view CDescVICMSST = "Valor do ICMS Substituição Tributaria";
constexpr std::string_view CDescVBCFCPST = "Valor da Base de Cálculo do FCP por Substituição Tributária";
constexpr std::string_view CDescVFCPST = "Valor do FCP retido por Substituição Tributária";
constexpr std::string_view CDescPBCOp = "Percentual da BC operação própria";
constexpr std::string_view CDescUFST = "UF para qual é devido o ICMS ST";
constexpr std::string_view CDescVICMSDeson = "Valor do ICMS Desoneração";
constexpr std::string_view CDescMotDesICMS = "Motivo da desoneração do ICMS";
constexpr std::string_view CDescPST = "Alíquota suportada pelo Consumidor Final";
constexpr std::string_view CDescVICMSSubstituto = "Valor do ICMS Substituto";
constexpr std::string_view CDescVICMSSTRet = "Valor do ICMS Substituição Tributaria Retido";
constexpr std::string_view CDescPCredSN = "Alíquota aplicável de cálculo do crédito (Simples Nacional).";
constexpr std::string_view CDescVCredICMSSN =
    "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)";

// After the last group of a list: one alert when the list holds more than the layout allows.
void AlertarMaximo(TGerador& Gerador, int Quantidade, int Maximo, std::string_view ID, std::string_view TAG) {
  // The comparison is strict: with a maximum of 990, the 990th item raises nothing and the 991st
  // gives one alert. Callers run this after their loop, so the surplus entries have already been
  // written and none is cut.
  if (Quantidade > Maximo) Gerador.wAlerta(ID, TAG, CDescNumeroItem, vuzNFeW::MsgMaximo(Maximo));
}

// A health-agency code of six characters can only be the word of exemption.
bool ValidacProdANVISA(std::string_view Codigo) { return LengthNativeString(Codigo) != 6 || Codigo == "ISENTO"; }

// Percentages: four decimals from layout 3.10, two before.
void wPercentual(TGerador& Gerador, bool Usar_tcDe4, std::string_view ID, std::string_view TAG, Currency Valor,
                 int16_t Ocorrencias, std::string_view Descricao) {
  // The flag changes the field type and the maximum size together: 7 with four decimals, 5 with
  // two. Keep the two choices in step, because the rules that test a percentage through
  // ComoEscrito round to the same 4 or 2 decimals.
  Gerador.wCampo(Usar_tcDe4 ? tcDe4 : tcDe2, ID, TAG, 1, Usar_tcDe4 ? 7 : 5, Ocorrencias, Valor, Descricao);
}

void wValor(TGerador& Gerador, std::string_view ID, std::string_view TAG, Currency Valor, int16_t Ocorrencias,
            std::string_view Descricao) {
  // Money rows have two decimals in every layout, which is why the tests on amounts round to 2
  // while those on percentages depend on the layout.
  Gerador.wCampo(tcDe2, ID, TAG, 1, 15, Ocorrencias, Valor, Descricao);
}

// A rate pair and a quantity pair of one tax given together.
std::string MsgConflito(std::string_view Aliquota, std::string_view Quantidade, std::string_view ValorUnidade) {
  // Builds the text from tag names, so one message serves PIS, COFINS and IPI. With pPIS, qBCProd
  // and vAliqProd it says that <vBC> and <pPIS> cannot be given together with <qBCProd> and
  // <vAliqProd>.
  return "As TAG <vBC> e <" + std::string(Aliquota) + "> não podem ser informadas em conjunto com as TAG <" +
         std::string(Quantidade) + "> e <" + std::string(ValorUnidade) + ">";
}

// A value as its field writes it, with Decimais decimals (rounded half away
// from zero, as its text is): the rules that choose a group look at these,
// so that the text read back chooses the same.
Currency ComoEscrito(Currency Valor, int Decimais) { return Valor.Rounded(Decimais); }

// True as soon as one value is above zero. Negative amounts do not count, and they do not cancel a
// positive one, since the values are looked at one by one and not summed.
bool AlgumPositivo(std::initializer_list<Currency> Valores) {
  for (Currency v : Valores)
    if (v > 0) return true;
  return false;
}

// A barcode of the commercial (cEAN) or the taxable unit (cEANTrib). From
// 4.00 a blank one becomes "SEM GTIN" in the document too.
void GerarGTIN(TGerador& Gerador, double Versao, std::string_view ID, std::string_view TAG, std::string& GTIN,
               std::string_view Descricao) {
  // GTIN is a reference into the document, so this assignment outlives the writing of the row.
  // Trim makes a barcode of spaces count as blank. Before 4.00 the text is left as it is and an
  // empty one is passed on empty.
  if (Versao >= 4.00 && Trim(GTIN).empty()) GTIN = CSemGTIN;
  Gerador.wCampo(tcStr, ID, TAG, 0, 14, 1, GTIN, Descricao);
  // An empty barcode and the placeholder are not numbers to verify, so neither raises an alert.
  // What is left goes through ValidarGTIN, whose returned text becomes the alert; an empty return
  // means there is nothing to report.
  if (!GTIN.empty() && GTIN != CSemGTIN) {
    const std::string Erro = ValidarGTIN(GTIN);
    if (!Erro.empty()) Gerador.wAlerta(ID, TAG, Descricao, VexoStrToAnsi(Erro));
  }
}

// ------------------------------------------------------------ ICMS
// The rows of one item's ICMS subgroup, after orig and CST (or CSOSN). The
// blocks are runs of rows that several subgroups share.
class TGeradorICMS {
public:
  // Keeps references to the writer and to the item's ICMS data, so both must outlive this object.
  // GerarDetImpostoICMS creates it as a local for one item and drops it on return. The layout
  // flags and the occurrence are copied and stay fixed for that item.
  TGeradorICMS(TGerador& AGerador, const TICMS& AICMS, bool AUsar_tcDe4, double AVersao, int AOcorrSubstituto)
      : G(AGerador), ICMS(AICMS), De4(AUsar_tcDe4), Versao(AVersao), OcorrSubstituto(AOcorrSubstituto) {}

  // The public methods write rows and no group tags. GerarDetImpostoICMS opens the group, writes
  // orig and the code, calls one of these methods and closes the group, so a new method must leave
  // no group open.
  void ICMS00();
  void ICMS10(bool Part);  // Part: ICMSPart of CST 10
  void ICMS20();
  void ICMS30();
  void ICMS40();
  void ICMS51();
  void ICMS60();
  void ICMS70();
  void ICMS90(bool Part);  // Part: ICMSPart of CST 90
  void ICMSST();
  void ICMSSN101();
  void ICMSSN201();
  void ICMSSN202();
  void ICMSSN500();
  void ICMSSN900();

private:
  // Fixes the writer and the decimals flag, so that the subgroups state just the row. P below must
  // keep rounding to the decimals this method writes.
  void Perc(std::string_view ID, std::string_view TAG, Currency Valor, int16_t Ocorr, std::string_view Desc) {
    wPercentual(G, De4, ID, TAG, Valor, Ocorr, Desc);
  }
  void Valor(std::string_view ID, std::string_view TAG, Currency V, int16_t Ocorr, std::string_view Desc) {
    wValor(G, ID, TAG, V, Ocorr, Desc);
  }
  void ModBC() { G.wCampo(tcStr, "N13", "modBC", 1, 1, 1, modBCToStr(ICMS.modBC), CDescModBC); }
  // A value and a percentage as their fields write them: what decides
  // whether a block is written looks at these, so that the text read back
  // decides the same.
  Currency V(Currency Valor) const { return ComoEscrito(Valor, 2); }
  // The decimals follow De4. A rate of 0.004 stays 0.0040 when De4 is set and counts as present;
  // without De4 it becomes 0.00 and does not open its block.
  Currency P(Currency Percentual) const { return ComoEscrito(Percentual, De4 ? 4 : 2); }

  // modBC to vICMS of the subgroups that write vBC before pRedBC and only
  // when there is a base or a value.
  void BaseOpcional();
  // Ocorr is passed on to each row of the block. With 1 the rows appear even when zero, once the
  // block has been opened; with 0 a zero row is left out.
  void BlocoFCP(int16_t Ocorr = 1);
  // pMVASTDuasCasas: pMVAST keeps two decimals whatever the layout.
  void BlocoST(bool pMVASTDuasCasas = false);
  void BlocoFCPST(int16_t Ocorr = 1);
  void BlocoDESON();
  void BlocoSTDESON();
  void BlocoSTRET(std::string_view IDpST);
  void BlocoFCPSTRET();
  void BlocoEFET();
  void PartilhaUFST();  // pBCOp and UFST of ICMSPart
  void Credito();

  TGerador& G;
  const TICMS& ICMS;
  // Chooses between four and two decimals for the percentages, both in the rows and in the tests
  // that decide about a block.
  const bool De4;
  const double Versao;
  // Either 1 or 0, from OcorrenciasVICMSSubstituto. With 1 the row of the substitute's ICMS is
  // written even when zero; in BlocoSTRET it also opens a block without values.
  const int OcorrSubstituto;
};

void TGeradorICMS::BaseOpcional() {
  // Base and value alone decide. A vBC of 0.004 is rounded to 0.00 and leaves the block out, while
  // 0.005 becomes 0.01 and opens it. A rate with neither base nor value writes nothing, not even
  // modBC.
  if (!AlgumPositivo({V(ICMS.vBC), V(ICMS.vICMS)})) return;
  ModBC();
  Valor("N15", "vBC", ICMS.vBC, 1, CDescVBC);
  // Optional row: a reduction of zero leaves no tag, while the other rows of the block are
  // mandatory once it is open.
  Perc("N14", "pRedBC", ICMS.pRedBC, 0, CDescPRedBC);
  Perc("N16", "pICMS", ICMS.pICMS, 1, CDescPICMS);
  Valor("N17", "vICMS", ICMS.vICMS, 1, CDescVICMS);
}

void TGeradorICMS::BlocoFCP(int16_t Ocorr) {
  // One positive value out of three is enough to open the block, and a rate alone does it too. The
  // version test sits here, so callers need none for this block.
  if (Versao < 4.00 || !AlgumPositivo({V(ICMS.vBCFCP), P(ICMS.pFCP), V(ICMS.vFCP)})) return;
  Valor("N17a", "vBCFCP", ICMS.vBCFCP, Ocorr, CDescVBCFCP);
  Perc("N17b", "pFCP", ICMS.pFCP, Ocorr, CDescPFCP);
  Valor("N17c", "vFCP", ICMS.vFCP, Ocorr, CDescVFCP);
}

void TGeradorICMS::BlocoST(bool pMVASTDuasCasas) {
  // This block has no test of its own. ICMS90 and ICMSSN900 decide before calling; the other
  // callers need it in every document of their code, with zeros where nothing was given.
  G.wCampo(tcStr, "N18", "modBCST", 1, 1, 1, modBCSTToStr(ICMS.modBCST), "Modalidade de determinação da BC do ICMS ST");
  constexpr std::string_view DescPMVAST = "Percentual da margem de valor Adicionado do ICMS ST";
  // ICMS90 asks for the fixed two decimals, for the plain and for the shared group alike. The
  // other callers let the margin follow the layout like the remaining percentages.
  if (pMVASTDuasCasas)
    G.wCampo(tcDe2, "N19", "pMVAST", 1, 5, 0, ICMS.pMVAST, DescPMVAST);
  else
    Perc("N19", "pMVAST", ICMS.pMVAST, 0, DescPMVAST);
  Perc("N20", "pRedBCST", ICMS.pRedBCST, 0, "Percentual da Redução de BC do ICMS ST");
  Valor("N21", "vBCST", ICMS.vBCST, 1, CDescVBCST);
  Perc("N22", "pICMSST", ICMS.pICMSST, 1, "Alíquota do imposto do ICMS ST");
  Valor("N23", "vICMSST", ICMS.vICMSST, 1, CDescVICMSST);
}

void TGeradorICMS::BlocoFCPST(int16_t Ocorr) {
  // Same rule as BlocoFCP, applied to the values retained by substitution: nothing before 4.00,
  // and from then on one positive value opens all three rows.
  if (Versao < 4.00 || !AlgumPositivo({V(ICMS.vBCFCPST), P(ICMS.pFCPST), V(ICMS.vFCPST)})) return;
  Valor("N23a", "vBCFCPST", ICMS.vBCFCPST, Ocorr, CDescVBCFCPST);
  Perc("N23b", "pFCPST", ICMS.pFCPST, Ocorr, "Percentual do FCP retido por Substituição Tributária");
  Valor("N23d", "vFCPST", ICMS.vFCPST, Ocorr, CDescVFCPST);
}

// The caller decides the version from which its subgroup has it.
void TGeradorICMS::BlocoDESON() {
  // Value and reason go together: without a positive value as written, the reason is left out too,
  // even when the document has one set.
  if (V(ICMS.vICMSDeson) <= 0) return;
  Valor("N27a", "vICMSDeson", ICMS.vICMSDeson, 1, CDescVICMSDeson);
  G.wCampo(tcStr, "N28", "motDesICMS", 1, 2, 1, motDesICMSToStr(ICMS.motDesICMS), CDescMotDesICMS);
}

void TGeradorICMS::BlocoSTDESON() {
  // Unlike BlocoDESON this block tests the version itself, so ICMS10, ICMS70 and ICMS90 call it
  // without a condition.
  if (Versao < 4.00 || V(ICMS.vICMSSTDeson) <= 0) return;
  Valor("N33a", "vICMSSTDeson", ICMS.vICMSSTDeson, 1, "Valor do ICMS- ST desonerado");
  G.wCampo(tcStr, "N33b", "motDesICMSST", 1, 2, 1, motDesICMSToStr(ICMS.motDesICMSST),
           "Motivo da desoneração do ICMS- ST");
}

// Judged by the values the block writes, as written: pST and
// vICMSSubstituto only from 4.00.
void TGeradorICMS::BlocoSTRET(std::string_view IDpST) {
  const bool Desde400 = Versao >= 4.00;
  // Before 4.00 the last two entries become zero, so a pST of 18 with the other values at zero
  // opens nothing there. The same data from 4.00 opens the block.
  const bool ComValores =
      AlgumPositivo({V(ICMS.vBCSTRet), V(ICMS.vICMSSTRet), Desde400 ? P(ICMS.pST) : Currency(),
                     Desde400 ? V(ICMS.vICMSSubstituto) : Currency()});
  // A forced substitute row needs its block around it. With an occurrence of 1 the rows are
  // therefore written even when all amounts are zero; with 0 an empty block is skipped.
  if (!ComValores && OcorrSubstituto != 1) return;
  Valor("N26", "vBCSTRet", ICMS.vBCSTRet, 1, "Valor da BC do ICMS ST Retido");
  if (Versao >= 4.00) {
    // The ID of this row comes from the caller because the two regimes number it differently:
    // ICMS60 passes N26a and ICMSSN500 passes N26.1. The tag and the other IDs are the same for
    // both.
    Perc(IDpST, "pST", ICMS.pST, 1, CDescPST);
    // With an occurrence of 0 a zero amount drops this row alone, while pST just above is still
    // written as zero.
    Valor("N26b", "vICMSSubstituto", ICMS.vICMSSubstituto, static_cast<int16_t>(OcorrSubstituto), CDescVICMSSubstituto);
  }
  Valor("N27", "vICMSSTRet", ICMS.vICMSSTRet, 1, CDescVICMSSTRet);
}

void TGeradorICMS::BlocoFCPSTRET() {
  // The version is not looked at here; ICMS60 and ICMSSN500 call this block from 4.00 on. A rate
  // alone is enough to open it.
  if (!AlgumPositivo({V(ICMS.vBCFCPSTRet), P(ICMS.pFCPSTRet), V(ICMS.vFCPSTRet)})) return;
  Valor("N27a", "vBCFCPSTRet", ICMS.vBCFCPSTRet, 1, CDescVBCFCPST);
  Perc("N27b", "pFCPSTRet", ICMS.pFCPSTRet, 1, "Percentual do FCP retido anteriormente por Substituição Tributária");
  Valor("N27d", "vFCPSTRet", ICMS.vFCPSTRet, 1, CDescVFCPST);
}

void TGeradorICMS::BlocoEFET() {
  // The four values stand or fall together: one positive value writes all four rows, the missing
  // ones as zeros.
  if (!AlgumPositivo({P(ICMS.pRedBCEfet), V(ICMS.vBCEfet), P(ICMS.pICMSEfet), V(ICMS.vICMSEfet)})) return;
  Perc("N34", "pRedBCEfet", ICMS.pRedBCEfet, 1, "Percentual de redução da base de cálculo efetiva");
  Valor("N35", "vBCEfet", ICMS.vBCEfet, 1, "Valor da base de cálculo efetiva");
  Perc("N36", "pICMSEfet", ICMS.pICMSEfet, 1, "Alíquota do ICMS efetiva");
  Valor("N37", "vICMSEfet", ICMS.vICMSEfet, 1, "Valor do ICMS efetivo");
}

void TGeradorICMS::PartilhaUFST() {
  // Either the state or the percentage is enough to write both rows. The percentage is judged as
  // written, so 0.00001 of difference in the source cannot matter, but an empty state with a real
  // percentage still gives a UFST row.
  if (ICMS.UFST.empty() && P(ICMS.pBCOp) == 0) return;
  Perc("N25", "pBCOp", ICMS.pBCOp, 1, CDescPBCOp);
  G.wCampo(tcStr, "N24", "UFST", 2, 2, 1, ICMS.UFST, CDescUFST);
}

// Writes both rows without a test. ICMSSN101 and ICMSSN201 carry the credit in every case;
// ICMSSN900 asks first whether the rate is positive.
void TGeradorICMS::Credito() {
  Perc("N29", "pCredSN", ICMS.pCredSN, 1, CDescPCredSN);
  Valor("N30", "vCredICMSSN", ICMS.vCredICMSSN, 1, CDescVCredICMSSN);
}

// vBCFCP is no field of ICMS00 and does not open its FCP rows.
void TGeradorICMS::ICMS00() {
  ModBC();
  Valor("N15", "vBC", ICMS.vBC, 1, CDescVBC);
  Perc("N16", "pICMS", ICMS.pICMS, 1, CDescPICMS);
  Valor("N17", "vICMS", ICMS.vICMS, 1, CDescVICMS);
  // With vBCFCP at 100 and both rate and value at zero, nothing is added here, whereas BlocoFCP
  // would open its rows for the same data.
  if (Versao >= 4.00 && AlgumPositivo({P(ICMS.pFCP), V(ICMS.vFCP)})) {
    Perc("N17b", "pFCP", ICMS.pFCP, 1, CDescPFCP);
    Valor("N17c", "vFCP", ICMS.vFCP, 1, CDescVFCP);
  }
}

void TGeradorICMS::ICMS10(bool Part) {
  ModBC();
  Valor("N15", "vBC", ICMS.vBC, 1, CDescVBC);
  // The shared form takes its reduction between base and rate, as an optional row with two
  // decimals in every layout. The plain group has no reduction row.
  if (Part) G.wCampo(tcDe2, "N14", "pRedBC", 1, 5, 0, ICMS.pRedBC, CDescPRedBC);
  Perc("N16", "pICMS", ICMS.pICMS, 1, CDescPICMS);
  Valor("N17", "vICMS", ICMS.vICMS, 1, CDescVICMS);
  // The shared form has neither FCP nor exempted ST rows, and ends with PartilhaUFST instead. Both
  // forms have the mandatory ST block in the middle.
  if (!Part) BlocoFCP();
  BlocoST();
  if (Part) {
    PartilhaUFST();
  } else {
    BlocoFCPST();
    BlocoSTDESON();
  }
}

void TGeradorICMS::ICMS20() {
  ModBC();
  // Here the reduction is mandatory and comes before the base. BaseOpcional and the shared form of
  // ICMS10 write the base first, so the row orders are not interchangeable.
  Perc("N14", "pRedBC", ICMS.pRedBC, 1, CDescPRedBC);
  Valor("N15", "vBC", ICMS.vBC, 1, CDescVBC);
  Perc("N16", "pICMS", ICMS.pICMS, 1, CDescPICMS);
  Valor("N17", "vICMS", ICMS.vICMS, 1, CDescVICMS);
  BlocoFCP();
  // BlocoDESON has no version test of its own, so it has to be made here.
  if (Versao >= 3.10) BlocoDESON();
}

void TGeradorICMS::ICMS30() {
  // The ST block comes first because this group has no rows for the operation's own base, rate or
  // value.
  BlocoST();
  BlocoFCPST();
  if (Versao >= 3.10) BlocoDESON();
}

void TGeradorICMS::ICMS40() {
  // The layouts hold the exempted amount in different fields. Before 3.10 it is taken from vICMS,
  // with a one-character reason; from 3.10 it is taken from vICMSDeson, with a reason of up to two
  // characters. CST 40, 41 and 50 all come through here.
  if (Versao < 3.10) {
    Valor("N17", "vICMS", ICMS.vICMS, 0, CDescVICMS);
    // The reason accompanies a positive amount. With vICMS at zero the optional row above leaves
    // nothing, and the reason is left out with it.
    if (V(ICMS.vICMS) > 0)
      G.wCampo(tcStr, "N28", "motDesICMS", 1, 1, 0, motDesICMSToStr(ICMS.motDesICMS), CDescMotDesICMS);
  } else if (V(ICMS.vICMSDeson) > 0) {
    Valor("N13a", "vICMSDeson", ICMS.vICMSDeson, 1, CDescVICMSDeson);
    G.wCampo(tcStr, "N13b", "motDesICMS", 1, 2, 1, motDesICMSToStr(ICMS.motDesICMS), CDescMotDesICMS);
  }
}

// Deferral: every amount is written, zeros as zeros.
void TGeradorICMS::ICMS51() {
  // The one group where the base's mode may be missing: the mode "none" writes no modBC row, and
  // the rest of the group goes on as usual.
  if (ICMS.modBC != dbiNenhum) ModBC();
  Perc("N14", "pRedBC", ICMS.pRedBC, 1, CDescPRedBC);
  Valor("N15", "vBC", ICMS.vBC, 1, CDescVBC);
  Perc("N16", "pICMS", ICMS.pICMS, 1, CDescPICMS);
  Valor("N16a", "vICMSOp", ICMS.vICMSOp, 1, CDescVICMS);
  Perc("N16b", "pDif", ICMS.pDif, 1, CDescPICMS);
  Valor("N16c", "vICMSDif", ICMS.vICMSDif, 1, CDescVICMS);
  Valor("N17", "vICMS", ICMS.vICMS, 1, CDescVICMS);
  BlocoFCP();
  // These rows are tested apart from BlocoFCP, so deferred FCP can appear without the ordinary FCP
  // rows and the other way round. Once they are open, vFCPEfet is still optional and vanishes when
  // zero.
  if (Versao >= 4.00 && AlgumPositivo({P(ICMS.pFCPDif), V(ICMS.vFCPDif), V(ICMS.vFCPEfet)})) {
    Perc("N17d", "pFCPDif", ICMS.pFCPDif, 1,
         "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    Valor("N17e", "vFCPDif", ICMS.vFCPDif, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
    Valor("N17f", "vFCPEfet", ICMS.vFCPEfet, 0, "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  }
}

void TGeradorICMS::ICMS60() {
  // Layouts below 2.00 state the retained tax in the ordinary ST tags and take it from vBCST and
  // vICMSST, not from the fields ending in Ret. The return keeps the newer rows out of them.
  if (Versao < 2.00) {
    Valor("N21", "vBCST", ICMS.vBCST, 1, CDescVBCST);
    Valor("N23", "vICMSST", ICMS.vICMSST, 1, CDescVICMSST);
    return;
  }
  BlocoSTRET("N26a");
  // Neither block below tests the version, so this condition keeps both out of older layouts.
  if (Versao >= 4.00) {
    BlocoFCPSTRET();
    BlocoEFET();
  }
}

void TGeradorICMS::ICMS70() {
  // This group chains nearly all blocks: own operation with a mandatory reduction, FCP, ST, FCP of
  // ST, and the two exemptions last. The order of the calls is the order of the rows in the
  // document.
  ModBC();
  Perc("N14", "pRedBC", ICMS.pRedBC, 1, CDescPRedBC);
  Valor("N15", "vBC", ICMS.vBC, 1, CDescVBC);
  Perc("N16", "pICMS", ICMS.pICMS, 1, CDescPICMS);
  Valor("N17", "vICMS", ICMS.vICMS, 1, CDescVICMS);
  BlocoFCP();
  BlocoST();
  BlocoFCPST();
  // BlocoDESON leaves the version to its caller, while BlocoSTDESON on the next line tests it by
  // itself.
  if (Versao >= 3.00) BlocoDESON();
  BlocoSTDESON();
}

void TGeradorICMS::ICMS90(bool Part) {
  // Nothing in this group is mandatory after the CST. With all amounts at zero each block skips
  // itself or is skipped here, and the group holds just orig and CST.
  BaseOpcional();
  // An occurrence of 0 leaves out zero rows one by one: with just pFCP positive, the block opens
  // and writes pFCP alone.
  if (!Part) BlocoFCP(0);
  // BlocoST would write its mandatory rows in any case, so the test has to be made before the
  // call. A margin or rate alone does not open the block.
  if (AlgumPositivo({V(ICMS.vBCST), V(ICMS.vICMSST)})) BlocoST(true);
  if (Part) {
    PartilhaUFST();
    // The shared form ends here: the FCP of ST and the two exemptions belong to the plain CST 90.
    return;
  }
  BlocoFCPST(0);
  if (Versao >= 3.10) BlocoDESON();
  BlocoSTDESON();
}

// ICMSST has descriptions and occurrences of its own for the retained rows.
void TGeradorICMS::ICMSST() {
  Valor("N26", "vBCSTRet", ICMS.vBCSTRet, 1, "BC do ICMS ST retido");
  if (Versao >= 4.00) {
    // The occurrence governs pST as well as the substitute's ICMS here, so both vanish when zero
    // unless they are forced. BlocoSTRET applies it to the second row alone.
    const auto Ocorr = static_cast<int16_t>(OcorrSubstituto);
    Perc("N26a", "pST", ICMS.pST, Ocorr, CDescPST);
    Valor("N26b", "vICMSSubstituto", ICMS.vICMSSubstituto, Ocorr, CDescVICMSSubstituto);
  }
  Valor("N27", "vICMSSTRet", ICMS.vICMSSTRet, 1, CDescVICMSSTRet);
  // One positive value opens the three rows, but each is optional, so a zero among them leaves no
  // tag. BlocoFCPSTRET writes the same tags as mandatory rows.
  if (AlgumPositivo({V(ICMS.vBCFCPSTRet), P(ICMS.pFCPSTRet), V(ICMS.vFCPSTRet)})) {
    Valor("N27a", "vBCFCPSTRet", ICMS.vBCFCPSTRet, 0, CDescVBCFCP);
    Perc("N27b", "pFCPSTRet", ICMS.pFCPSTRet, 0, CDescPFCP);
    Valor("N27c", "vFCPSTRet", ICMS.vFCPSTRet, 0, CDescVFCP);
  }
  // The two amounts of the destination state are mandatory here, zeros included, and do not depend
  // on the retained rows above.
  Valor("N31", "vBCSTDest", ICMS.vBCSTDest, 1, "BC do ICMS ST da UF de destino");
  Valor("N32", "vICMSSTDest", ICMS.vICMSSTDest, 1, "Valor do ICMS Substituição Tributaria da UF de Destino");
  BlocoEFET();
}

// The credit is all this code adds after orig and CSOSN, and it is written even when zero.
void TGeradorICMS::ICMSSN101() { Credito(); }

void TGeradorICMS::ICMSSN201() {
  // The order of the three blocks is the order of the rows. The credit closes the group without a
  // test, which is the one difference from ICMSSN202.
  BlocoST();
  BlocoFCPST();
  Credito();
}

void TGeradorICMS::ICMSSN202() {
  BlocoST();
  BlocoFCPST();
}

void TGeradorICMS::ICMSSN500() {
  // Counterpart of ICMS60 for the simplified regime, with another ID for pST. It has no separate
  // form for the oldest layouts.
  BlocoSTRET("N26.1");
  if (Versao >= 4.00) {
    BlocoFCPSTRET();
    BlocoEFET();
  }
}

void TGeradorICMS::ICMSSN900() {
  BaseOpcional();
  // Same test as in ICMS90, but here the margin follows the decimals of the layout because the
  // argument keeps its default.
  if (AlgumPositivo({V(ICMS.vBCST), V(ICMS.vICMSST)})) BlocoST();
  BlocoFCPST();
  // The rate decides for both rows: a credit value with a rate of 0.00 is not written.
  if (P(ICMS.pCredSN) > 0) Credito();
}

// ------------------------------------------------------------ PIS and COFINS
enum class TClasseContribuicao { Aliquota, Quantidade, NaoTributado, Outras };

// The class of a PIS or COFINS code (both tables share their codes).
TClasseContribuicao ClasseContribuicao(int Codigo) {
  // The order of the tests matters, as each relies on the ones before it. So 1 and 2 give a rate,
  // 3 a quantity, 4 to 9 the code alone, and 10 upwards the other operations. A code that could
  // not be read arrives as 0 and falls in the first class.
  if (Codigo <= 2) return TClasseContribuicao::Aliquota;
  if (Codigo == 3) return TClasseContribuicao::Quantidade;
  if (Codigo <= 9) return TClasseContribuicao::NaoTributado;
  return TClasseContribuicao::Outras;
}

// One row of a contribution group: layout ID, tag, description and value.
struct TLinha {
  // The three texts are views and own nothing, so they must point at literals or constants that
  // outlive the row. The value is a copy taken when the row is built.
  std::string_view ID;
  std::string_view TAG;
  std::string_view Descricao;
  Currency Valor;
};

// PIS or COFINS of one item: the group's tag and ID letter ("Q", "S"), and its rows.
struct TContribuicao {
  // Filled by position from braces, so the order of the members is part of the contract with
  // GerarDetImpostoPIS and GerarDetImpostoCOFINS. Two rows swapped here would still compile and
  // put values under the wrong tags.
  std::string Grupo;
  std::string Letra;
  std::string CST;
  std::string_view IDCST;
  // The amount comes before the quantity pair in this list, whereas TContribuicaoST has it last.
  // Each row brings its own ID, so the list order has no effect on the document.
  TLinha vBC, pAliq, vValor, qBCProd, vAliqProd;
  std::string_view DescOutr;  // description of the conflict alert of the group of other operations
};

// The form of a contribution group: which values it carries.
enum class TFormaContribuicao { Aliquota, Quantidade, SoCodigo };

// Works in three steps: the code gives a class, class and values give a variant tag and a form,
// and the form decides which rows are written. PIS and COFINS differ only in the texts and values
// of C.
void GerarContribuicao(TGerador& G, bool De4, int Modelo, const TContribuicao& C) {
  const int Codigo = StrToIntDef(C.CST, 0);
  const TClasseContribuicao Classe = ClasseContribuicao(Codigo);
  // The rounded copies serve for decisions. The rows further down are given the original values,
  // and the field writes them with its own decimals.
  const Currency vBC = ComoEscrito(C.vBC.Valor, 2);
  const Currency pAliq = ComoEscrito(C.pAliq.Valor, De4 ? 4 : 2);
  const Currency vValor = ComoEscrito(C.vValor.Valor, 2);
  const Currency qBCProd = C.qBCProd.Valor;  // four decimals: as held
  const Currency vAliqProd = C.vAliqProd.Valor;
  // With non-negative amounts the sum is positive as soon as one of the two is, so a base without
  // a rate already counts as the pair being given.
  const bool ParAliquota = vBC + pAliq > 0;
  const bool ParQuantidade = qBCProd + vAliqProd > 0;

  // The rate form is the starting point; the classes below change it where needed. Variante
  // completes the group's tag and IDVariante its ID.
  TFormaContribuicao Forma = TFormaContribuicao::Aliquota;
  std::string Variante;
  std::string IDVariante;
  switch (Classe) {
    case TClasseContribuicao::Aliquota:
      Variante = "Aliq";
      IDVariante = "02";
      break;
    case TClasseContribuicao::Quantidade:
      Forma = TFormaContribuicao::Quantidade;
      Variante = "Qtde";
      IDVariante = "03";
      break;
    case TClasseContribuicao::NaoTributado:
      Forma = TFormaContribuicao::SoCodigo;
      Variante = "NT";
      IDVariante = "04";
      break;
    case TClasseContribuicao::Outras:
      // Other operations may go either way, and the quantity pair wins when it is present. With
      // both pairs set, the quantity rows are written, the rate rows are not, and the conflict
      // alert tells of it.
      if (ParQuantidade) Forma = TFormaContribuicao::Quantidade;
      Variante = "Outr";
      IDVariante = "05";
      break;
  }

  // Left out of an NFC-e when the values its form carries are all zero as
  // written (values of the other form are not written, and a group written
  // with zeros would be left out once read back), unless its code stands
  // on its own.
  const bool SemValores = Forma == TFormaContribuicao::Aliquota ? vBC == 0 && pAliq == 0 && vValor == 0
                          : Forma == TFormaContribuicao::Quantidade
                              ? qBCProd == 0 && vAliqProd == 0 && vValor == 0
                              : true;
  // These codes are kept even without values: the untaxed class carries nothing but its code, and
  // 49 and 99 are kept by number. Code 98 with zeros, for example, does not get this treatment.
  const bool CodigoSempreEscrito = Classe == TClasseContribuicao::NaoTributado || Codigo == 49 || Codigo == 99;
  // Model 55 always gets its group. In another model, code 03 with a base of 100 but no quantity,
  // unit value or amount is left out: its form is the quantity one, and the base is not among the
  // values that form writes.
  if (Modelo != 55 && SemValores && !CodigoSempreEscrito) return;

  auto Valor = [&G](const TLinha& L) { G.wCampo(tcDe2, L.ID, L.TAG, 1, 15, 1, L.Valor, L.Descricao); };
  // The maximum size is an argument because the two rows differ: 16 for the quantity, 15 for the
  // value per unit.
  auto Quantidade = [&G](const TLinha& L, int16_t max) {
    G.wCampo(tcDe4, L.ID, L.TAG, 1, max, 1, L.Valor, L.Descricao);
  };

  // Two groups are nested, and both names are put together from parts. Code 01 of PIS opens PIS as
  // Q01 and PISAliq as Q02; code 49 of COFINS opens COFINS as S01 and COFINSOutr as S05.
  G.wGrupo(C.Grupo, C.Letra + "01");
  // Only the class of other operations can carry either pair, so the conflict is looked for there
  // alone. The alert is raised between the two opening tags and does not change what follows.
  if (Classe == TClasseContribuicao::Outras && ParAliquota && ParQuantidade)
    G.wAlerta(C.Letra + "05", C.Grupo + "Outr", C.DescOutr, MsgConflito(C.pAliq.TAG, "qBCProd", "vAliqProd"));
  G.wGrupo(C.Grupo + Variante, C.Letra + IDVariante);
  G.wCampo(tcStr, C.IDCST, "CST", 2, 2, 1, C.CST, CDescCST);
  switch (Forma) {
    case TFormaContribuicao::Aliquota:
      Valor(C.vBC);
      // The rate goes through wPercentual because its decimals depend on the layout, unlike the
      // two amounts around it.
      wPercentual(G, De4, C.pAliq.ID, C.pAliq.TAG, C.pAliq.Valor, 1, C.pAliq.Descricao);
      Valor(C.vValor);
      break;
    case TFormaContribuicao::Quantidade:
      Quantidade(C.qBCProd, 16);
      Quantidade(C.vAliqProd, 15);
      Valor(C.vValor);
      break;
    case TFormaContribuicao::SoCodigo: break;
  }
  // The closing names must be put together from the same parts as the opening ones, inner group
  // first.
  G.wGrupo("/" + C.Grupo + Variante);
  G.wGrupo("/" + C.Grupo);
}

// PISST or COFINSST of one item: the rows in the order of their IDs.
struct TContribuicaoST {
  // Also filled by position, with the amount after both pairs. The member order is what
  // GerarDetImpostoPISST and GerarDetImpostoCOFINSST rely on.
  std::string Grupo;
  std::string_view ID;
  TLinha vBC, pAliq, qBCProd, vAliqProd, vValor;
  std::string_view IDIndSoma;
  std::string_view TagIndSoma;
  std::string_view DescIndSoma;
  std::string IndSoma;  // the code; empty: not written
  std::string_view DescGrupo;
};

// A rate pair and a quantity pair may both be set: then each gets a group of
// its own, after the conflict alert.
void GerarContribuicaoST(TGerador& G, bool De4, double Versao, const TContribuicaoST& C) {
  // The pairs as written: a pair whose text is all zeros is not written.
  const bool ParAliquota = ComoEscrito(C.vBC.Valor, 2) + ComoEscrito(C.pAliq.Valor, De4 ? 4 : 2) > 0;
  // Quantities and unit values are written with four decimals, the number held in memory, so they
  // need no rounding before the test.
  const bool ParQuantidade = C.qBCProd.Valor + C.vAliqProd.Valor > 0;
  // The alert does not choose between the pairs: both groups are still written below. With neither
  // pair set the whole function writes nothing, whatever the amount says.
  if (ParAliquota && ParQuantidade)
    G.wAlerta(C.ID, C.Grupo, C.DescGrupo, MsgConflito(C.pAliq.TAG, "qBCProd", "vAliqProd"));
  // Common end of both groups: the amount, the indicator and the closing tag. When both pairs are
  // set it runs twice, so the same amount and indicator appear in each group.
  auto Fim = [&] {
    G.wCampo(tcDe2, C.vValor.ID, C.vValor.TAG, 1, 15, 1, C.vValor.Valor, C.vValor.Descricao);
    // The indicator exists from 4.00 and needs a code; an empty text means that the document does
    // not state it.
    if (Versao >= 4.00 && !C.IndSoma.empty())
      G.wCampo(tcStr, C.IDIndSoma, C.TagIndSoma, 1, 1, 1, C.IndSoma, C.DescIndSoma);
    G.wGrupo("/" + C.Grupo);
  };
  // The two conditions are independent and not alternatives, and each opens its own group. The
  // group of the rate comes first.
  if (ParAliquota) {
    G.wGrupo(C.Grupo, C.ID);
    G.wCampo(tcDe2, C.vBC.ID, C.vBC.TAG, 1, 15, 1, C.vBC.Valor, C.vBC.Descricao);
    wPercentual(G, De4, C.pAliq.ID, C.pAliq.TAG, C.pAliq.Valor, 1, C.pAliq.Descricao);
    Fim();
  }
  if (ParQuantidade) {
    G.wGrupo(C.Grupo, C.ID);
    G.wCampo(tcDe4, C.qBCProd.ID, C.qBCProd.TAG, 1, 16, 1, C.qBCProd.Valor, C.qBCProd.Descricao);
    G.wCampo(tcDe4, C.vAliqProd.ID, C.vAliqProd.TAG, 1, 15, 1, C.vAliqProd.Valor, C.vAliqProd.Descricao);
    Fim();
  }
}

}  // namespace

// ============================================================ items

void TNFeW::GerarDet() {
  for (int i = 0; i < NFe.Det.Count(); ++i) {
    const TDetCollectionItem& Det = *NFe.Det.Items(i);
    // The number is the one held by the product and not the loop index, so the items must have
    // been numbered before the writing starts.
    const std::string nItem = std::to_string(Det.Prod.nItem);
    Gerador.wGrupo("det nItem=\"" + nItem + "\"", "H01");
    // The number goes into the opening tag as an attribute and is also handed over as a field of
    // its own through gtCampo.
    Gerador.gtCampo("nItem", nItem);
    GerarDetProd(i);
    GerarDetImposto(i);
    // Judged with the two decimals of its row: 0.004 percent would be written as 0.00 and so opens
    // no return group.
    if (ComoEscrito(Det.pDevol, 2) > 0) GerarDetDevol(i);
    // The writers called above have moved on to records of their own. The level is set back so
    // that the additional information is attached to the item's record.
    Gerador.IDNivel = "H01";
    Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, Det.infAdProd, "Informações adicionais do Produto");
    Gerador.wGrupo("/det");
  }
  AlertarMaximo(Gerador, NFe.Det.Count(), 990, "H02", "nItem");
}

void TNFeW::GerarDetProd(int Index) {
  // Not const, because GerarGTIN may put its placeholder into cEAN and cEANTrib of the document.
  TProd& Prod = NFe.Det.Items(Index)->Prod;
  const double Versao = VersaoDF();

  Gerador.wGrupo("prod", "I01");
  Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, Prod.cProd, "Código do produto ou serviço");
  GerarGTIN(Gerador, Versao, "I03", "cEAN", Prod.cEAN, "Código de Barra do Item");
  Gerador.wCampo(tcStr, "I03a", "cBarra", 3, 30, 0, Prod.cBarra, "Código de Barras próprio ou de terceiros");
  // The fixed text needs four things together: the option, the first item, the test environment
  // and model 65. It replaces the description just in the row; Prod.xProd keeps its content.
  const bool TextoHomologacao =
      Opcoes.TextosHomologacao && Prod.nItem == 1 && NFe.Ide.tpAmb == taHomologacao && NFe.Ide.modelo == 65;
  Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1, TextoHomologacao ? CxProdHomologacao : Prod.xProd,
                 "Descrição do Produto ou Serviço");
  // The product code is mandatory from 2.00 on and optional before.
  Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, Versao >= 2.00 ? 1 : 0, Prod.NCM, "Código NCM");
  const size_t DigitosNCM = OnlyNumber(Prod.NCM).size();
  // The digits are counted without punctuation, so "0101.21.00" has 8 and passes. An empty code
  // counts 0 digits and raises the alert, as does one cut to 4.
  if (DigitosNCM != 2 && DigitosNCM != 8) Gerador.wAlerta("I05", "NCM", "Código NCM", CMsgInvalido);
  GerarDetProdNVE(Index);

  const std::string CEST = OnlyNumber(Prod.CEST);
  if (Versao >= 4.00) {
    // From 4.00 the scale indicator and the maker's CNPJ depend on the CEST: without digits in it,
    // neither is written even if the document holds them. The benefit code after this block does
    // not depend on it.
    if (!CEST.empty()) {
      Gerador.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, CEST, CDescCEST);
      Gerador.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(Prod.indEscala),
                     "Indicador de Escala de Produção");
      Gerador.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, Prod.CNPJFab, "CNPJ do Fabricante da Mercadoria");
    }
    Gerador.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, Prod.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
  } else {
    Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, CEST, CDescCEST);
  }

  Gerador.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, Prod.EXTIPI, "EX_TIPI");
  // The digits alone are written, so "5.102" goes out as 5102.
  Gerador.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, OnlyNumber(Prod.CFOP), "CFOP");
  Gerador.wCampo(tcStr, "I09", "uCom", 1, 6, 1, Prod.uCom, "Unidade Comercial");
  Gerador.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, Prod.qCom, "Quantidade Comercial");
  // Unit prices gained decimals with 2.00: ten instead of four. The same type serves the
  // commercial and the taxable unit, so that both prices keep the same precision.
  const TvuzTipoCampo TipoValorUnitario = Versao >= 2.00 ? tcDe10 : tcDe4;
  Gerador.wCampo(TipoValorUnitario, "I10a", "vUnCom", 0, 21, 1, Prod.vUnCom, "Valor Unitário de Comercialização");
  Gerador.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, Prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  GerarGTIN(Gerador, Versao, "I12", "cEANTrib", Prod.cEANTrib, "Código de Barra do Item Tributação");
  Gerador.wCampo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, Prod.cBarraTrib,
                 "Código de Barras próprio ou de terceiros (Tributação)");
  Gerador.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, Prod.uTrib, "Unidade Tributável");
  Gerador.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, Prod.qTrib, "Quantidade Tributável");
  Gerador.wCampo(TipoValorUnitario, "I14a", "vUnTrib", 0, 21, 1, Prod.vUnTrib, "Valor unitário de Tributação");
  Gerador.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, Prod.vFrete, "Valor Total do Frete");
  Gerador.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, Prod.vSeg, "Valor Total do Seguro");
  Gerador.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, Prod.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, Prod.vOutro, "Outras Despesas Acessórias");
  if (Versao >= 2.00)
    Gerador.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, indTotToStr(Prod.IndTot), "Indicador de soma no total da NFe");

  // The groups from here on leave themselves out when the product has no data for them, so they
  // are called without a test. The order of the calls is the order of the groups in prod.
  GerarDetProdDI(Index);
  GerarDetProddetExport(Index);
  Gerador.IDNivel = "I01";  // the order's fields belong to the TXT record I
  Gerador.wCampo(tcStr, "I30", "xPed", 1, 15, 0, Prod.xPed, "Pedido");
  Gerador.wCampo(tcStr, "I31", "nItemPed", 1, 6, 0, OnlyNumber(Prod.nItemPed),
                 "Item do Pedido de Compra da DI – adição");
  Gerador.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, Prod.nFCI, "Número de Controle da FCI");
  // Lot tracing is a group of its own from 4.00. In older layouts lot number, quantity and dates
  // are written by GerarDetProdMed for medicines.
  if (Versao >= 4.00) GerarDetProdRastro(Index);
  GerarDetProdVeicProd(Index);
  GerarDetProdMed(Index);
  GerarDetProdArma(Index);
  GerarDetProdComb(Index);

  constexpr std::string_view DescRECOPI = "Número do RECOPI";
  Gerador.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, Prod.nRECOPI, DescRECOPI);
  // A blank number means the product has none and is not checked. The alert follows the row, which
  // is written in either case.
  if (!Trim(Prod.nRECOPI).empty() && !ValidaRECOPI(Prod.nRECOPI))
    Gerador.wAlerta("L109", "nRECOPI", DescRECOPI, CMsgInvalido);
  Gerador.wGrupo("/prod");
}

void TNFeW::GerarDetImposto(int Index) {
  const TImposto& Imposto = NFe.Det.Items(Index)->Imposto;
  const double Versao = VersaoDF();
  // Decides between goods and service for the whole tax group. Up to 3.00 just the tax situation
  // of the ISSQN counts; above that, a service list code is enough as well.
  const bool Servico =
      Imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio || (Versao > 3.00 && !Imposto.ISSQN.cListServ.empty());

  Gerador.wGrupo("imposto", "M01");
  Gerador.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, Imposto.vTotTrib, "Valor Aproximado Total de Tributos");
  // The two branches exclude each other: a service has no ICMS and no import tax, and goods have
  // no ISSQN. IPI may accompany a service from 3.00 on. The contributions after the branches are
  // written for both.
  if (Servico) {
    if (Versao >= 3.00) GerarDetImpostoIPI(Index);
    GerarDetImpostoISSQN(Index);
  } else {
    GerarDetImpostoICMS(Index);
    GerarDetImpostoIPI(Index);
    GerarDetImpostoII(Index);
  }
  GerarDetImpostoPIS(Index);
  GerarDetImpostoPISST(Index);
  GerarDetImpostoCOFINS(Index);
  GerarDetImpostoCOFINSST(Index);
  // The sharing percentage is the switch for the whole group, judged with the decimals of its row.
  // Other values of the group, such as a base without this percentage, do not open it.
  if (ComoEscrito(Imposto.ICMSUFDest.pICMSInterPart, Usar_tcDe4 ? 4 : 2) > 0) GerarDetImpostoICMSUFDest(Index);
  Gerador.wGrupo("/imposto");
}

// ============================================================ product specifics

void TNFeW::GerarDetProdNVE(int Index) {
  const TNVECollection& NVE = NFe.Det.Items(Index)->Prod.NVE;
  constexpr std::string_view Desc = "Nomenclatura de Valor Aduaneiro e Estatística";
  for (const TNVECollectionItem* Item : NVE) {
    // One row per code without a surrounding group, so the tag simply repeats. The check runs on
    // each code and raises one alert for each that fails.
    Gerador.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, Item->NVE, Desc);
    if (!ValidaNVE(Item->NVE)) Gerador.wAlerta("I05a", "NVE", Desc, CMsgInvalido);
  }
  AlertarMaximo(Gerador, NVE.Count(), 8, "I05a", "NVE");
}

void TNFeW::GerarDetProdDI(int Index) {
  const TDICollection& DIs = NFe.Det.Items(Index)->Prod.DI;
  const double Versao = VersaoDF();
  // Runs by index because the additions are looked up again by position in GerarDetProdDIadi.
  for (int j = 0; j < DIs.Count(); ++j) {
    const TDICollectionItem& DI = *DIs.Items(j);
    Gerador.wGrupo("DI", "I18");
    Gerador.wCampo(tcStr, "I19", "nDI", 1, 15, 1, DI.nDi, "Numero do Documento de Importação DI/DSI/DA");
    Gerador.wCampo(tcDat, "I20", "dDI", 10, 10, 1, TvuzValor::DataHora(DI.dDi), "Data de registro da DI/DSI/DA");
    Gerador.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, DI.xLocDesemb, "Local de Desembaraço");
    constexpr std::string_view DescUFDesemb = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
    Gerador.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, DI.UFDesemb, DescUFDesemb);
    if (!ValidarUF(DI.UFDesemb)) Gerador.wAlerta("I22", "UFDesemb", DescUFDesemb, CMsgInvalido);
    Gerador.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, TvuzValor::DataHora(DI.dDesemb),
                   "Data do Desembaraço Aduaneiro");
    if (Versao >= 3.00) {
      Gerador.wCampo(tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspToStr(DI.tpViaTransp),
                     "Via de Transporte Internacional");
      // For sea transport the amount is mandatory and a zero is written. For the other means of
      // transport the row is optional and a zero leaves it out.
      Gerador.wCampo(tcDe2, "I23b", "vAFRMM", 0, 15, DI.tpViaTransp == tvMaritima ? 1 : 0, DI.vAFRMM, "Valor da AFRMM");
      Gerador.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(DI.tpIntermedio),
                     "Forma de Importação");
      Gerador.wCampo(tcStr, "I23d", "CNPJ", 14, 14, 0, DI.CNPJ, "CNPJ(MF)");
      Gerador.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, DI.UFTerceiro, "Sigla da UF");
      // The third party's state is optional, so the check is skipped when it is empty. The state
      // of customs clearance above is mandatory and is checked in any case.
      if (!DI.UFTerceiro.empty() && !ValidarUF(DI.UFTerceiro))
        Gerador.wAlerta("I23e", "UFTerceiro", "Sigla da UF", CMsgInvalido);
    }
    Gerador.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, DI.cExportador, "Código do exportador");
    // The additions are nested in their declaration, so they have to be written before its closing
    // tag.
    GerarDetProdDIadi(Index, j);
    Gerador.wGrupo("/DI");
  }
  AlertarMaximo(Gerador, DIs.Count(), 100, "I18", "DI");
}

void TNFeW::GerarDetProdDIadi(int Index, int DIIndex) {
  // Two positions lead here: the item in the document and the declaration within the item. Both
  // must be valid, as neither is checked.
  const TAdiCollection& Adicoes = NFe.Det.Items(Index)->Prod.DI.Items(DIIndex)->adi;
  for (const TAdiCollectionItem* Adi : Adicoes) {
    Gerador.wGrupo("adi", "I25");
    Gerador.wCampo(tcInt, "I26", "nAdicao", 1, 3, 0, Adi->nAdicao, "Numero da Adição");
    Gerador.wCampo(tcInt, "I27", "nSeqAdic", 1, 5, 1, Adi->nSeqAdi, "Numero seqüencial do item dentro da adição");
    Gerador.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, Adi->cFabricante, "Fabricante");
    Gerador.wCampo(tcDe2, "I29", "vDescDI", 0, 15, 0, Adi->vDescDI, "Valor do desconto do item da DI – adição");
    Gerador.wCampo(tcStr, "I29a", "nDraw", 1, 20, 0, Adi->nDraw, CDescNDraw);
    // The drawback number is optional: blank or made of spaces, it is not checked. The same rule
    // holds for the export details.
    if (!Trim(Adi->nDraw).empty() && !ValidaDrawback(Adi->nDraw))
      Gerador.wAlerta("I29a", "nDraw", CDescNDraw, CMsgInvalido);
    Gerador.wGrupo("/adi");
  }
  AlertarMaximo(Gerador, Adicoes.Count(), 999, "I25", "adi");
}

void TNFeW::GerarDetProddetExport(int Index) {
  const TdetExportCollection& Detalhes = NFe.Det.Items(Index)->Prod.detExport;
  for (const TdetExportCollectionItem* Det : Detalhes) {
    Gerador.wGrupo("detExport", "I50");
    Gerador.wCampo(tcStr, "I51", "nDraw", 1, 20, 0, Det->nDraw, CDescNDraw);
    if (!Trim(Det->nDraw).empty() && !ValidaDrawback(Det->nDraw))
      Gerador.wAlerta("I51", "nDraw", CDescNDraw, CMsgInvalido);
    // The number of the export register or the key alone opens the group. All three rows are
    // mandatory then, and register and key are both checked, even when just one was filled in.
    if (!Det->nRE.empty() || !Det->chNFe.empty()) {
      Gerador.wGrupo("exportInd", "I52");
      constexpr std::string_view DescNRE = "Número do Registro de Exportação";
      Gerador.wCampo(tcStr, "I53", "nRE", 0, 12, 1, Det->nRE, DescNRE);
      if (!ValidaRE(Det->nRE)) Gerador.wAlerta("I53", "nRE", DescNRE, CMsgInvalido);
      constexpr std::string_view DescChNFe = "Chave de acesso das NF-e referenciadas";
      // The key is written as digits alone, while the check is given the text as the document
      // holds it.
      Gerador.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, OnlyNumber(Det->chNFe), DescChNFe);
      if (!ValidarChave(Det->chNFe)) Gerador.wAlerta("I54", "chNFe", DescChNFe, CMsgInvalido);
      Gerador.wCampo(tcDe4, "I55", "qExport", 0, 15, 1, Det->qExport, "Qtde Exportada");
      Gerador.wGrupo("/exportInd");
    }
    Gerador.wGrupo("/detExport");
  }
  AlertarMaximo(Gerador, Detalhes.Count(), 500, "I50", "detExport");
}

void TNFeW::GerarDetProdRastro(int Index) {
  const TRastroCollection& Lotes = NFe.Det.Items(Index)->Prod.rastro;
  // Writes one group per lot. GerarDetProd calls this from 4.00 on, so no version is tested here.
  for (const TRastroCollectionItem* Lote : Lotes) {
    Gerador.wGrupo("rastro", "I80");
    Gerador.wCampo(tcStr, "I81", "nLote", 1, 20, 1, Lote->nLote, CDescNLote);
    Gerador.wCampo(tcDe3, "I82", "qLote", 0, 11, 1, Lote->qLote, CDescQLote);
    Gerador.wCampo(tcDat, "I83", "dFab", 10, 10, 1, TvuzValor::DataHora(Lote->dFab), CDescDFab);
    Gerador.wCampo(tcDat, "I84", "dVal", 10, 10, 1, TvuzValor::DataHora(Lote->dVal), CDescDVal);
    Gerador.wCampo(tcStr, "I85", "cAgreg", 1, 20, 0, Lote->cAgreg, "Código de Agregação");
    Gerador.wGrupo("/rastro");
  }
  AlertarMaximo(Gerador, Lotes.Count(), 500, "I80", "rastro");
}

void TNFeW::GerarDetProdVeicProd(int Index) {
  const TveicProd& Veic = NFe.Det.Items(Index)->Prod.veicProd;
  // The chassis number tells whether the product is a vehicle. If it is blank, other vehicle data
  // in the document is ignored.
  if (Trim(Veic.chassi).empty()) return;
  const bool Desde200 = VersaoDF() >= 2.00;

  Gerador.wGrupo("veicProd", "J01");
  Gerador.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, tpOPToStr(Veic.tpOP), "Tipo da operação");
  Gerador.wCampo(tcStr, "J03", "chassi", 17, 17, 1, Veic.chassi, "Número do chassi");
  Gerador.wCampo(tcStr, "J04", "cCor", 1, 4, 1, Veic.cCor, "Cor do Veículo");
  Gerador.wCampo(tcStr, "J05", "xCor", 1, 40, 1, Veic.xCor, "Descrição da Cor");
  Gerador.wCampo(tcStr, "J06", "pot", 1, 4, 1, Veic.pot, "Potência Motor");
  // The same field changes its tag and size with the layout: cilin with 1 to 4 characters from
  // 2.00, CM3 with exactly 4 before. The towing capacity further down does the same with CMT and
  // CMKG.
  if (Desde200)
    Gerador.wCampo(tcStr, "J07", "cilin", 1, 4, 1, Veic.Cilin, "Cilindradas");
  else
    Gerador.wCampo(tcStr, "J07", "CM3", 4, 4, 1, Veic.Cilin, "Cilindradas");
  Gerador.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, Veic.pesoL, "Peso Líquido (em kg)");
  Gerador.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, Veic.pesoB, "Peso Bruto (em kg)");
  Gerador.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, Veic.nSerie, CDescNSerie);
  Gerador.wCampo(tcStr, "J11", "tpComb", 2, 2, 1, Veic.tpComb, "Tipo de combustível");
  Gerador.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, Veic.nMotor, "Número de Motor");
  if (Desde200)
    Gerador.wCampo(tcStr, "J13", "CMT", 1, 9, 1, Veic.CMT, "Capacidade Máxima de Tração");
  else
    Gerador.wCampo(tcStr, "J13", "CMKG", 9, 9, 1, Veic.CMT, "Capacidade Máxima de Tração");
  Gerador.wCampo(tcStr, "J14", "dist", 0, 4, 1, Veic.dist, "Distância entre os eixos");
  Gerador.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, Veic.anoMod, "Ano do Modelo de Fabricação");
  Gerador.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, Veic.anoFab, "Ano de Fabricação");
  Gerador.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, Veic.tpPint, "Tipo de Pintura");
  Gerador.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, Veic.tpVeic, "Tipo de Veículo");
  Gerador.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, Veic.espVeic, "Espécie de veículo");
  Gerador.wCampo(tcStr, "J21", "VIN", 0, 1, 1, Veic.VIN, "Condição do VIN");
  Gerador.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, condVeicToStr(Veic.condVeic), "Condições do Veículo");
  Gerador.wCampo(tcStr, "J23", "cMod", 0, 6, 1, Veic.cMod, "Modelo do Veículo");
  // The last three rows came with 2.00 and are mandatory from then on.
  if (Desde200) {
    Gerador.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, Veic.cCorDENATRAN, "Código da Cor DENATRAN");
    Gerador.wCampo(tcInt, "J25", "lota", 1, 3, 1, Veic.lota, "Indicador de lotação");
    Gerador.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, Veic.tpRest, "Restrição");
  }
  Gerador.wGrupo("/veicProd");
}

void TNFeW::GerarDetProdMed(int Index) {
  const TmedCollection& Medicamentos = NFe.Det.Items(Index)->Prod.med;
  const bool Desde400 = VersaoDF() >= 4.00;
  for (const TmedCollectionItem* Med : Medicamentos) {
    Gerador.wGrupo("med", "K01");
    // From 4.00 the group identifies the medicine by its agency code, and the lot data moves to
    // the tracing group. Before that the lot is written here. The maximum price is common to both.
    if (Desde400) {
      Gerador.wCampo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, Med->cProdANVISA, CDescCProdANVISA);
      // The check looks at six-character codes: "ISENTO" passes, while "123456" or "isento" raises
      // the alert. Codes of another length pass this test, and their size is left to the limits
      // given with the row.
      if (!ValidacProdANVISA(Med->cProdANVISA))
        Gerador.wAlerta("K01a", "cProdANVISA", CDescCProdANVISA, "Valor inválido.");
      Gerador.wCampo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, Med->xMotivoIsencao, CDescCProdANVISA);
    } else {
      Gerador.wCampo(tcStr, "K02", "nLote", 1, 20, 1, Med->nLote, CDescNLote);
      Gerador.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, Med->qLote, CDescQLote);
      Gerador.wCampo(tcDat, "K04", "dFab", 10, 10, 1, TvuzValor::DataHora(Med->dFab), CDescDFab);
      Gerador.wCampo(tcDat, "K05", "dVal", 10, 10, 1, TvuzValor::DataHora(Med->dVal), CDescDVal);
    }
    Gerador.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, Med->vPMC, "Preço Máximo ao Consumidor");
    Gerador.wGrupo("/med");
  }
  // The limit depends on the layout: one medicine per product from 4.00, and 500 before, when each
  // entry stood for a lot.
  AlertarMaximo(Gerador, Medicamentos.Count(), Desde400 ? 1 : 500, "K01", "med");
}

void TNFeW::GerarDetProdArma(int Index) {
  const TarmaCollection& Armas = NFe.Det.Items(Index)->Prod.arma;
  // One group per weapon, with all four rows mandatory; a product without weapons writes nothing.
  for (const TarmaCollectionItem* Arma : Armas) {
    Gerador.wGrupo("arma", "L01");
    Gerador.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, tpArmaToStr(Arma->tpArma), "Indicador do tipo de arma de fogo");
    Gerador.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, Arma->nSerie, CDescNSerie);
    Gerador.wCampo(tcStr, "L04", "nCano", 1, 15, 1, Arma->nCano, "Numero de série do cano");
    Gerador.wCampo(tcStr, "L05", "descr", 1, 256, 1, Arma->descr, "Descrição completa");
    Gerador.wGrupo("/arma");
  }
  AlertarMaximo(Gerador, Armas.Count(), 500, "L01", "arma");
}

void TNFeW::GerarDetProdComb(int Index) {
  const TComb& Comb = NFe.Det.Items(Index)->Prod.comb;
  // The product code is the switch for the fuel group: zero or below means the product is not a
  // fuel, and the rest of its fuel data is ignored.
  if (Comb.cProdANP <= 0) return;
  const double Versao = VersaoDF();

  Gerador.wGrupo("comb", "L01");
  Gerador.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, Comb.cProdANP, "Código do produto ANP");
  if (Versao >= 4.00) {
    Gerador.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, Comb.descANP, "Descrição do produto conforme ANP");
    // The shares and the starting value belong to this one product code. With another code they
    // are not written, even if the document has them.
    if (Comb.cProdANP == 210203001) {
      // A share of exactly 100 is written with two decimals, and only because it is not zero.
      auto Participacao = [this](std::string_view ID, std::string_view TAG, Currency Valor,
                                 std::string_view Descricao) {
        if (Valor == 100)
          Gerador.wCampo(tcDe2, ID, TAG, 1, 7, 0, Valor, Descricao);
        else
          Gerador.wCampo(tcDe4, ID, TAG, 1, 7, 1, Valor, Descricao);
      };
      Participacao("LA03a", "pGLP", Comb.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
      Participacao("LA03b", "pGNn", Comb.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
      Participacao("LA03c", "pGNi", Comb.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
      Gerador.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 1, Comb.vPart, "Valor de partida");
    }
  } else {
    // The natural gas percentage exists only before 4.00 and is optional there.
    Gerador.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, Comb.pMixGN, "Percentual de Gás Natural");
  }
  if (!Trim(Comb.CODIF).empty())
    Gerador.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, Comb.CODIF, "Código de autorização / registro do CODIF");
  // Tested against zero and not for being positive, so a negative quantity would be written as
  // well.
  if (Comb.qTemp != 0)
    Gerador.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, Comb.qTemp,
                   "Quantidade de combustível faturada à temperatura ambiente.");

  // Layouts before 2.00 carried the fuel's own ICMS groups instead of UFCons and the meter.
  const bool ICMSProprio =
      Versao < 2.00 && AlgumPositivo({Comb.ICMS.vBCICMS, Comb.ICMS.vICMS, Comb.ICMS.vBCICMSST, Comb.ICMS.vICMSST,
                                      Comb.ICMSInter.vBCICMSSTDest, Comb.ICMSInter.vICMSSTDest,
                                      Comb.ICMSCons.vBCICMSSTCons, Comb.ICMSCons.vICMSSTCons});
  // The two forms place CIDE differently: first among the old groups, but after the consuming
  // state in the newer form. That is why it is called in both branches.
  if (ICMSProprio) {
    GerarDetProdCombCIDE(Index);
    GerarDetProdCombICMS(Index);
    GerarDetProdCombICMSInter(Index);
    GerarDetProdCombICMSCons(Index);
  } else {
    Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, Comb.UFcons, CDescUFCons);
    if (!ValidarUF(Comb.UFcons)) Gerador.wAlerta("L120", "UFcons", CDescUFCons, CMsgInvalido);
    GerarDetProdCombCIDE(Index);
    // The nozzle number decides about the meter readings: without it the group is left out,
    // whatever readings are held.
    if (Comb.encerrante.nBico > 0) GerarDetProdCombencerrante(Index);
  }
  Gerador.wGrupo("/comb");
}

void TNFeW::GerarDetProdCombCIDE(int Index) {
  const TCIDE& CIDE = NFe.Det.Items(Index)->Prod.comb.CIDE;
  // One value out of three opens the group, and the others follow as zeros. This test uses the
  // values as held, without rounding.
  if (!AlgumPositivo({CIDE.qBCProd, CIDE.vAliqProd, CIDE.vCIDE})) return;
  Gerador.wGrupo("CIDE", "L105");
  Gerador.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, CIDE.qBCProd, "BC da CIDE");
  Gerador.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, CIDE.vAliqProd, CDescVAliqProd);
  Gerador.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, CIDE.vCIDE, "Valor da CIDE");
  Gerador.wGrupo("/CIDE");
}

void TNFeW::GerarDetProdCombencerrante(int Index) {
  const Tencerrante& Enc = NFe.Det.Items(Index)->Prod.comb.encerrante;
  Gerador.wGrupo("encerrante", "LA11");
  Gerador.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, Enc.nBico, "Número de identificação do bico");
  Gerador.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, Enc.nBomba, "Número de identificação da bomba");
  Gerador.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, Enc.nTanque, "Número de identificação do tanque");
  Gerador.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, Enc.vEncIni, "Valor do Encerrante no início do abastecimento");
  Gerador.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, Enc.vEncFin, "Valor do Encerrante no final do abastecimento");
  Gerador.wGrupo("/encerrante");
}

void TNFeW::GerarDetProdCombICMS(int Index) {
  const TICMSComb& ICMS = NFe.Det.Items(Index)->Prod.comb.ICMS;
  // Has no test of its own. GerarDetProdComb calls it once it has found a positive amount in one
  // of the three old groups, so the four rows here may all be zero when the amount belongs to
  // another group.
  Gerador.wGrupo("ICMSComb", "L109");
  wValor(Gerador, "L110", "vBCICMS", ICMS.vBCICMS, 1, "BC do ICMS");
  wValor(Gerador, "L111", "vICMS", ICMS.vICMS, 1, "Valor do ICMS");
  wValor(Gerador, "L112", "vBCICMSST", ICMS.vBCICMSST, 1, "BC do ICMS ST retido");
  wValor(Gerador, "L113", "vICMSST", ICMS.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
  Gerador.wGrupo("/ICMSComb");
}

void TNFeW::GerarDetProdCombICMSInter(int Index) {
  const TICMSInter& ICMSInter = NFe.Det.Items(Index)->Prod.comb.ICMSInter;
  // Skipped separately, so a fuel with amounts of its own state alone has no group for the
  // destination state.
  if (!AlgumPositivo({ICMSInter.vBCICMSSTDest, ICMSInter.vICMSSTDest})) return;
  Gerador.wGrupo("ICMSInter", "L114");
  wValor(Gerador, "L115", "vBCICMSSTDest", ICMSInter.vBCICMSSTDest, 1, "BC do ICMS ST da UF de destino");
  wValor(Gerador, "L116", "vICMSSTDest", ICMSInter.vICMSSTDest, 1,
         "Valor do ICMS Substituição Tributaria da UF de Destino");
  Gerador.wGrupo("/ICMSInter");
}

void TNFeW::GerarDetProdCombICMSCons(int Index) {
  const TICMSCons& ICMSCons = NFe.Det.Items(Index)->Prod.comb.ICMSCons;
  // Unlike the group for the destination state, this one is also opened by its state alone: with
  // both amounts at zero and a state given, two zero rows and the state are written.
  if (!AlgumPositivo({ICMSCons.vBCICMSSTCons, ICMSCons.vICMSSTCons}) && Trim(ICMSCons.UFcons).empty()) return;
  Gerador.wGrupo("ICMSCons", "L117");
  wValor(Gerador, "L118", "vBCICMSSTCons", ICMSCons.vBCICMSSTCons, 1, "Valor do ICMS ST da UF de consumo");
  wValor(Gerador, "L119", "vICMSSTCons", ICMSCons.vICMSSTCons, 1,
         "Valor do ICMS Substituição Tributaria da UF de Consumo");
  Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, ICMSCons.UFcons, CDescUFCons);
  if (!ValidarUF(ICMSCons.UFcons)) Gerador.wAlerta("L120", "UFcons", CDescUFCons, CMsgInvalido);
  Gerador.wGrupo("/ICMSCons");
}

// ============================================================ ICMS

std::string TNFeW::BuscaTag(TvuzCSTIcms CST) const {
  // Gives the ending of the group's tag, which is not always the code itself. CST 40, 41 and 50
  // share ICMS40, and the two shared forms are both ICMSPart; the CST row inside still tells them
  // apart.
  switch (CST) {
    case cst00: return "00";
    case cst10: return "10";
    case cst20: return "20";
    case cst30: return "30";
    case cst40:
    case cst41:
    case cst50: return "40";
    case cst51: return "51";
    case cst60: return "60";
    case cst70: return "70";
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10:
    case cstPart90: return "Part";
    case cstRep41: return "ST";
    case cstRep60: return VersaoDF() < 4.00 ? "60" : "ST";
    case cst45:
    case cstVazio:
    case cstICMSOutraUF:
    case cstICMSSN: break;
  }
  return "";
}

int TNFeW::OcorrenciasVICMSSubstituto() const {
  // Turns the option into an occurrence for the row of the substitute's ICMS. 1 writes it even
  // when zero, 0 leaves a zero out. Two of the choices depend on the environment: "production
  // only" gives 1 in production and 0 in tests.
  switch (Opcoes.ForcarGerarTagRejeicao938) {
    case fgtSempre: return 1;
    case fgtSomenteProducao: return NFe.Ide.tpAmb == taProducao ? 1 : 0;
    case fgtSomenteHomologacao: return NFe.Ide.tpAmb == taHomologacao ? 1 : 0;
    case fgtNunca: break;
  }
  return 0;
}

void TNFeW::GerarDetImpostoICMS(int Index) {
  const TICMS& ICMS = NFe.Det.Items(Index)->Imposto.ICMS;
  // Built once per item with the layout's settings. The switches below call one of its methods,
  // and it writes between the opening and the closing tag of the subgroup.
  TGeradorICMS Grupo(Gerador, ICMS, Usar_tcDe4, VersaoDF(), OcorrenciasVICMSSubstituto());

  Gerador.wGrupo("ICMS", "N01");
  // The issuer's regime decides which code is read, CSOSN or CST; the other one is ignored. A
  // regime that matches neither branch leaves the outer group without a subgroup.
  if (NFe.Emit.CRT == crtSimplesNacional) {
    // The ending is kept in a variable because the closing tag must repeat it exactly.
    const std::string Sufixo = CSOSNToStrTagPos(ICMS.CSOSN);
    Gerador.wGrupo("ICMSSN" + Sufixo, "N" + CSOSNToStrID(ICMS.CSOSN));
    Gerador.wCampo(tcStr, "N11", "orig", 1, 1, 1, OrigToStr(ICMS.orig), CDescOrig);
    Gerador.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(ICMS.CSOSN),
                   "Código de Situação da Operação – Simples Nacional");
    switch (ICMS.CSOSN) {
      case csosn101: Grupo.ICMSSN101(); break;
      case csosn201: Grupo.ICMSSN201(); break;
      case csosn202:
      case csosn203: Grupo.ICMSSN202(); break;
      case csosn500: Grupo.ICMSSN500(); break;
      case csosn900: Grupo.ICMSSN900(); break;
      // These codes have no rows beyond orig and CSOSN, so nothing is called. Listing them by name
      // shows that the omission is intended and not a forgotten case.
      case csosn102:
      case csosn103:
      case csosn300:
      case csosn400:
      case csosnVazio: break;
    }
    Gerador.wGrupo("/ICMSSN" + Sufixo);
  } else if (NFe.Emit.CRT == crtSimplesExcessoReceita || NFe.Emit.CRT == crtRegimeNormal) {
    const std::string Sufixo = BuscaTag(ICMS.CST);
    Gerador.wGrupo("ICMS" + Sufixo, "N" + CSTICMSToStrTagPos(ICMS.CST));
    Gerador.wCampo(tcStr, "N11", "orig", 1, 1, 1, OrigToStr(ICMS.orig), CDescOrig);
    Gerador.wCampo(tcStr, "N12", "CST", 2, 2, 1, CSTICMSToStr(ICMS.CST), CDescCST);
    switch (ICMS.CST) {
      case cst00: Grupo.ICMS00(); break;
      // Plain and shared form go to the same method. The argument selects the rows, while the
      // different tags come from BuscaTag.
      case cst10: Grupo.ICMS10(false); break;
      case cstPart10: Grupo.ICMS10(true); break;
      case cst20: Grupo.ICMS20(); break;
      case cst30: Grupo.ICMS30(); break;
      case cst40:
      case cst41:
      case cst50: Grupo.ICMS40(); break;
      case cst51: Grupo.ICMS51(); break;
      case cst60: Grupo.ICMS60(); break;
      case cst70: Grupo.ICMS70(); break;
      case cst90: Grupo.ICMS90(false); break;
      case cstPart90: Grupo.ICMS90(true); break;
      case cstRep41:
      case cstRep60: Grupo.ICMSST(); break;
      case cst45:
      case cst80:
      case cst81:
      case cstVazio:
      case cstICMSOutraUF:
      case cstICMSSN: break;
    }
    Gerador.wGrupo("/ICMS" + Sufixo);
  }
  Gerador.wGrupo("/ICMS");
}

// ============================================================ other taxes

void TNFeW::GerarDetImpostoIPI(int Index) {
  // Not const, because an empty framing code is filled in below and stays in the document.
  TIPI& IPI = NFe.Det.Items(Index)->Imposto.IPI;
  // The tax has its group in model 55 alone.
  if (NFe.Ide.modelo != 55) return;
  // These four codes lead to the taxed subgroup. The remaining ones go to IPINT, and the whole
  // group for them depends on the option tested next.
  const bool Tributado = IPI.CST == ipi00 || IPI.CST == ipi49 || IPI.CST == ipi50 || IPI.CST == ipi99;
  if (!Tributado && !Opcoes.GerarTagIPIparaNaoTributado) return;
  // Recognizes data nobody filled in: first code, no framing code and all values zero. It must
  // come before the framing code gets its "999", or no item would look empty any more.
  const bool Vazio = IPI.cEnq.empty() && IPI.CST == ipi00 && IPI.vBC == 0 && IPI.qUnid == 0 && IPI.vUnid == 0 &&
                     IPI.pIPI == 0 && IPI.vIPI == 0;
  if (Vazio) return;

  Gerador.wGrupo("IPI", "O01");
  if (VersaoDF() < 4.00)
    Gerador.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, IPI.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
  Gerador.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, IPI.CNPJProd,
                 "CNPJ do produtor da mercadoria, quando diferente do emitente");
  Gerador.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, IPI.cSelo, "Código do selo");
  Gerador.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, IPI.qSelo, "Quantidade de selo de controle");
  if (IPI.cEnq.empty()) IPI.cEnq = "999";
  Gerador.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, IPI.cEnq, "Código de Enquadramento Legal do IPI");

  if (!Tributado) {
    Gerador.wGrupo("IPINT", "O08");
    Gerador.wCampo(tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(IPI.CST), CDescCST);
    Gerador.wGrupo("/IPINT");
  } else {
    // As with the contributions, the quantity pair wins over the rate pair. With a base of 100, a
    // rate of 5, 10 units and 0.50 per unit, the alert is raised and qUnid and vUnid are written,
    // without vBC and pIPI.
    const bool ParQuantidade = IPI.qUnid + IPI.vUnid > 0;
    if (IPI.vBC + IPI.pIPI > 0 && ParQuantidade)
      Gerador.wAlerta("O07", "IPITrib", "IPI Tributável", MsgConflito("pIPI", "qUnid", "vUnid"));
    Gerador.wGrupo("IPITrib", "O07");
    Gerador.wCampo(tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(IPI.CST), CDescCST);
    if (ParQuantidade) {
      Gerador.wCampo(
          tcDe4, "O11", "qUnid", 1, 16, 1, IPI.qUnid,
          "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
      Gerador.wCampo(tcDe4, "O12", "vUnid", 1, 15, 1, IPI.vUnid, "Valor por Unidade Tributável");
    } else {
      wValor(Gerador, "O10", "vBC", IPI.vBC, 1, "Valor da BC do IPI");
      wPercentual(Gerador, Usar_tcDe4, "O13", "pIPI", IPI.pIPI, 1, "Alíquota do IPI");
    }
    wValor(Gerador, "O14", "vIPI", IPI.vIPI, 1, "Valor do Imposto sobre Produtos Industrializados");
    Gerador.wGrupo("/IPITrib");
  }
  Gerador.wGrupo("/IPI");
}

// An import (CFOP starting with 3) always carries the group. Both are
// judged as written: the CFOP's digits, the values with their two decimals.
void TNFeW::GerarDetImpostoII(int Index) {
  const TDetCollectionItem& Det = *NFe.Det.Items(Index);
  const TII& II = Det.Imposto.II;
  // Punctuation is removed before the first digit is looked at, so "3.102" is an import just like
  // "3102". An empty CFOP is no import, and testing that first keeps the access to the first
  // character valid.
  const std::string CFOP = OnlyNumber(Det.Prod.CFOP);
  const bool Importacao = !CFOP.empty() && CFOP[0] == '3';
  if (!AlgumPositivo({ComoEscrito(II.vBc, 2), ComoEscrito(II.vDespAdu, 2), ComoEscrito(II.vII, 2),
                      ComoEscrito(II.vIOF, 2)}) &&
      !Importacao)
    return;
  // All four rows are mandatory, so an import without amounts gets the group with four zeros.
  Gerador.wGrupo("II", "P01");
  wValor(Gerador, "P02", "vBC", II.vBc, 1, "Valor BC do Imposto de Importação");
  wValor(Gerador, "P03", "vDespAdu", II.vDespAdu, 1, "Valor das despesas aduaneiras");
  wValor(Gerador, "P04", "vII", II.vII, 1, "Valor do Imposto de Importação");
  wValor(Gerador, "P05", "vIOF", II.vIOF, 1, "Valor do Imposto sobre operações Financeiras");
  Gerador.wGrupo("/II");
}

void TNFeW::GerarDetImpostoPIS(int Index) {
  const TPIS& PIS = NFe.Det.Items(Index)->Imposto.PIS;
  // The braces fill TContribuicao by position: tag, ID letter, code, ID of the code, five rows and
  // the alert's description. The amount stands third among the rows, before the quantity pair.
  GerarContribuicao(Gerador, Usar_tcDe4, NFe.Ide.modelo,
                    {"PIS",
                     "Q",
                     CSTPISToStr(PIS.CST),
                     "Q06",
                     {"Q07", "vBC", "Valor da Base de Cálculo do PIS", PIS.vBC},
                     {"Q08", "pPIS", "Alíquota do PIS (em percentual)", PIS.pPIS},
                     {"Q09", "vPIS", "Valor do PIS", PIS.vPIS},
                     {"Q10", "qBCProd", "Quantidade Vendida do PIS", PIS.qBCProd},
                     {"Q11", "vAliqProd", CDescVAliqProd, PIS.vAliqProd},
                     "Grupo PIS outras operações"});
}

void TNFeW::GerarDetImpostoCOFINS(int Index) {
  const TCOFINS& COFINS = NFe.Det.Items(Index)->Imposto.COFINS;
  // Same layout of arguments as for PIS. The ID of the amount is S11, after those of the quantity
  // pair, whereas PIS has its amount at Q09, before them; this is why each row brings its own ID.
  GerarContribuicao(Gerador, Usar_tcDe4, NFe.Ide.modelo,
                    {"COFINS",
                     "S",
                     CSTCOFINSToStr(COFINS.CST),
                     "S06",
                     {"S07", "vBC", "Valor da Base de Cálculo da COFINS", COFINS.vBC},
                     {"S08", "pCOFINS", "Alíquota da COFINS (em percentual)", COFINS.pCOFINS},
                     {"S11", "vCOFINS", "Valor do COFINS", COFINS.vCOFINS},
                     {"S09", "qBCProd", "Quantidade Vendida da COFINS", COFINS.qBCProd},
                     {"S10", "vAliqProd", CDescVAliqProd, COFINS.vAliqProd},
                     "Grupo COFINS outras operações"});
}

void TNFeW::GerarDetImpostoPISST(int Index) {
  const TPISST& PISST = NFe.Det.Items(Index)->Imposto.PISST;
  // Here the amount is the last of the five rows, unlike in the call for plain PIS. The indicator
  // is passed as its code text, and an empty one leaves the row out.
  GerarContribuicaoST(Gerador, Usar_tcDe4, VersaoDF(),
                      {"PISST",
                       "R01",
                       {"R02", "vBC", "Valor da Base de Cálculo do PIS ST", PISST.vBc},
                       {"R03", "pPIS", "Alíquota do PIS (em percentual)", PISST.pPis},
                       {"R04", "qBCProd", "Quantidade Vendida do PIS ST", PISST.qBCProd},
                       {"R05", "vAliqProd", CDescVAliqProd, PISST.vAliqProd},
                       {"R06", "vPIS", "Valor do PIS", PISST.vPIS},
                       "R07",
                       "indSomaPISST",
                       "Indica se o valor do PIS ST compõe o valor total da NF-e",
                       indSomaPISSTToStr(PISST.indSomaPISST),
                       "Grupo de PIS Substituição Tributária"});
}

void TNFeW::GerarDetImpostoCOFINSST(int Index) {
  const TCOFINSST& COFINSST = NFe.Det.Items(Index)->Imposto.COFINSST;
  // Built in the same order as for PISST. The two calls differ in tags, IDs and the source of the
  // values, while the rules stay in GerarContribuicaoST.
  GerarContribuicaoST(Gerador, Usar_tcDe4, VersaoDF(),
                      {"COFINSST",
                       "T01",
                       {"T02", "vBC", "Valor da Base de Cálculo da COFINS ST", COFINSST.vBC},
                       {"T03", "pCOFINS", "Alíquota da COFINS (em percentual)", COFINSST.pCOFINS},
                       {"T04", "qBCProd", "Quantidade Vendida da COFINS ST", COFINSST.qBCProd},
                       {"T05", "vAliqProd", CDescVAliqProd, COFINSST.vAliqProd},
                       {"T06", "vCOFINS", "Valor do COFINS", COFINSST.vCOFINS},
                       "T07",
                       "indSomaCOFINSST",
                       "Indica se o valor da COFINS ST compõe o valor total da NF-e",
                       indSomaCOFINSSTToStr(COFINSST.indSomaCOFINSST),
                       "Grupo de COFINS Substituição Tributária"});
}

void TNFeW::GerarDetImpostoISSQN(int Index) {
  const TISSQN& ISSQN = NFe.Det.Items(Index)->Imposto.ISSQN;
  // Amounts, municipality and service code are each enough to open the group. An item treated as a
  // service just for its tax situation, with none of these filled in, writes nothing here.
  if (!AlgumPositivo({ISSQN.vBC, ISSQN.vAliq, ISSQN.vISSQN}) && ISSQN.cMunFG < 1 && ISSQN.cListServ.empty()) return;
  const double Versao = VersaoDF();

  Gerador.wGrupo("ISSQN", "U01");
  wValor(Gerador, "U02", "vBC", ISSQN.vBC, 1, "Valor da Base de Cálculo do ISSQN");
  wPercentual(Gerador, Usar_tcDe4, "U03", "vAliq", ISSQN.vAliq, 1, "Alíquota");
  wValor(Gerador, "U04", "vISSQN", ISSQN.vISSQN, 1, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  constexpr std::string_view DescCMunFG = "Código do Município FG";
  Gerador.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, ISSQN.cMunFG, DescCMunFG);
  // The municipality is mandatory in the group, so it is checked without first asking whether it
  // was filled in.
  if (!ValidarMunicipio(ISSQN.cMunFG)) Gerador.wAlerta("U05", "cMunFG", DescCMunFG, CMsgInvalido);

  // From 3.10 the item is written with its point (14.01) and checked without it.
  constexpr std::string_view DescCListServ = "Lista Prestação de Serviços";
  std::string Servico;
  if (Versao < 3.10) {
    Gerador.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, ISSQN.cListServ, DescCListServ);
    Servico = ISSQN.cListServ;
  } else {
    Gerador.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, ISSQN.cListServ, DescCListServ);
    // Takes characters 1 and 2, then 4 and 5, which skips the point in third place: "14.01"
    // becomes "1401" and is looked up as 1401.
    Servico = CopyNativeString(ISSQN.cListServ, 1, 2) + CopyNativeString(ISSQN.cListServ, 4, 2);
  }
  // The check needs the option switched on and a code present. Text that is no number is looked up
  // as 0.
  if (Opcoes.ValidarListaServicos && !ISSQN.cListServ.empty() && !ValidarCListServ(StrToIntDef(Servico, 0)))
    Gerador.wAlerta("U06", "cListServ", DescCListServ, CMsgInvalido);

  // The tax situation is a row of the 2.x layouts alone. Its ID U07 is used again for the
  // deductions below, which is possible because the two version ranges do not overlap.
  if (Versao >= 2.00 && Versao < 3.00)
    Gerador.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(ISSQN.cSitTrib),
                   "Código de Tributação do ISSQN");
  if (Versao >= 3.10) {
    wValor(Gerador, "U07", "vDeducao", ISSQN.vDeducao, 0, "Valor da Dedução");
    wValor(Gerador, "U08", "vOutro", ISSQN.vOutro, 0, "Valor Outras Deduções");
    wValor(Gerador, "U09", "vDescIncond", ISSQN.vDescIncond, 0, "Valor Desconto Incondicionado");
    wValor(Gerador, "U10", "vDescCond", ISSQN.vDescCond, 0, "Valor Desconto Condicionado");
    wValor(Gerador, "U12", "vISSRet", ISSQN.vISSRet, 0, "Valor Retenção ISS");
    // Within the rows from 3.10, this indicator and indIncentivo are the mandatory ones; the
    // amounts, codes and the process number vanish when not given.
    Gerador.wCampo(tcStr, "U13", "indISS", 1, 1, 1, indISSToStr(ISSQN.indISS), "Indicador da Exigibilidade do ISS");
    Gerador.wCampo(tcStr, "U14", "cServico", 1, 20, 0, ISSQN.cServico, "Código do Serviço");
    Gerador.wCampo(tcInt, "U15", "cMun", 1, 7, 0, ISSQN.cMun, "Código do Município");
    Gerador.wCampo(tcInt, "U16", "cPais", 1, 4, 0, ISSQN.cPais, "Código do País");
    Gerador.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, ISSQN.nProcesso, "Número do Processo");
    Gerador.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(ISSQN.indIncentivo),
                   "Indicador de Incentivo Fiscal");
  }
  Gerador.wGrupo("/ISSQN");
}

void TNFeW::GerarDetImpostoICMSUFDest(int Index) {
  const TICMSUFDest& UFDest = NFe.Det.Items(Index)->Imposto.ICMSUFDest;
  constexpr std::string_view DescVBCUFDest = "Valor da BC do ICMS na UF do destinatário";
  // GerarDetImposto calls this once the sharing percentage is positive as written. No further test
  // is made, and the rows are all mandatory, zeros included.
  Gerador.wGrupo("ICMSUFDest", "NA01");
  wValor(Gerador, "NA03", "vBCUFDest", UFDest.vBCUFDest, 1, DescVBCUFDest);
  // The separate base for the FCP exists from 4.00 on.
  if (VersaoDF() >= 4.00) wValor(Gerador, "NA04", "vBCFCPUFDest", UFDest.vBCFCPUFDest, 1, DescVBCUFDest);
  wPercentual(Gerador, Usar_tcDe4, "NA05", "pFCPUFDest", UFDest.pFCPUFDest, 1,
              "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  wPercentual(Gerador, Usar_tcDe4, "NA07", "pICMSUFDest", UFDest.pICMSUFDest, 1,
              "Alíquota interna da UF do destinatário");
  // The interstate rate keeps two decimals in every layout, so it does not go through wPercentual
  // as the other three percentages do.
  Gerador.wCampo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, UFDest.pICMSInter, "Alíquota interestadual das UF envolvidas");
  wPercentual(Gerador, Usar_tcDe4, "NA11", "pICMSInterPart", UFDest.pICMSInterPart, 1,
              "Percentual provisório de partilha entre os Estados");
  wValor(Gerador, "NA13", "vFCPUFDest", UFDest.vFCPUFDest, 1, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  wValor(Gerador, "NA15", "vICMSUFDest", UFDest.vICMSUFDest, 1, "Valor do ICMS de partilha para a UF do destinatário");
  wValor(Gerador, "NA17", "vICMSUFRemet", UFDest.vICMSUFRemet, 1, "Valor do ICMS de partilha para a UF do remetente");
  Gerador.wGrupo("/ICMSUFDest");
}

void TNFeW::GerarDetDevol(int Index) {
  const TDetCollectionItem& Det = *NFe.Det.Items(Index);
  // Reached for items whose returned percentage is above zero as written. The returned IPI is
  // mandatory then and may be zero.
  Gerador.wGrupo("impostoDevol", "U50");
  Gerador.wCampo(tcDe2, "U51", "pDevol", 1, 5, 1, Det.pDevol, "Percentual da Mercadoria Devolvida");
  // This IPI group is nested in the return and has IDs of its own. It shares just the tag with the
  // group written by GerarDetImpostoIPI and is written independently of it.
  Gerador.wGrupo("IPI", "U60");
  wValor(Gerador, "U61", "vIPIDevol", Det.vIPIDevol, 1, "Valor do IPI Devolvido");
  Gerador.wGrupo("/IPI");
  Gerador.wGrupo("/impostoDevol");
}
