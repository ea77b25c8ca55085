/*
 * Moves a CF-e-SAT document between its in-memory form, its XML and an INI text. GerarXML and
 * SetXMLString hand the document to a writer or a reader that works on it directly, and both keep
 * the resulting or given text in XMLOriginal. LoadFromIni fills the same fields from numbered INI
 * sections through a chain of Ler functions that share one TLeitorIniCFe. That path appends to the
 * lists and leaves XMLOriginal alone, so a new sale starts with ClearSessao, which drops the last
 * sale but keeps the presets.
 */
#include "sat/vuzCFe.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/CodePages.h"
#include "platform/IniFiles.h"
#include "sat/vuzCFeR.h"
#include "sat/vuzCFeW.h"

using namespace vuzCFe;

// Splitting the text into lines and joining them again is what evens out the line ends, so the
// result can differ in bytes from the file.
std::string vuzCFe::LerArquivoXML(const std::string& AFileName) {
  TStringList linhas;
  linhas.SetText(TextFileToUtf8(ReadFileBytes(AFileName)));
  return linhas.Text();
}

// State, model, serial, CNPJ, signAC and till number are left for the next document. A dhEmi of 0
// stands for 1899-12-30 at midnight, so SethEmi alone on a cleared document gives that date with
// the new time.
void TideBase::ClearSessao() {
  cNF = 0;
  nCFe = 0;
  dhEmi = 0;
  cDV = 0;
  assinaturaQRCODE.clear();
}

// One filled field is enough, and a field holding only blanks counts as filled.
bool TEntrega::TemDados() const {
  return !xLgr.empty() || !nro.empty() || !xCpl.empty() || !xBairro.empty() || !xMun.empty() || !UF.empty();
}

// ============================================================ document

void TCFe::Clear() {
  // Resets the presets first, then leaves the rest to ClearSessao. The writer options, such as
  // IdentarXML and AjustarTagNro, are not touched.
  infCFe.Clear();
  ide.Clear();
  Emit.Clear();
  ClearSessao();
}

void TCFe::ClearSessao() {
  // GetAsXMLString returns this text whenever it is not empty; left in place, the previous sale's
  // XML would be saved for the next one.
  XMLOriginal.clear();
  NomeArquivo.clear();
  ide.ClearSessao();
  Dest = TDest();
  // LerDestinatarioEEntrega leaves Entrega as it is when the INI has no delivery street, so an old
  // address would otherwise pass to the next sale.
  Entrega = TEntrega();
  // The lists must be emptied here because LoadFromIni only appends to them.
  Det.Clear();
  Total.Clear();
  Pagto.Clear();
  InfAdic.infCpl.clear();
  InfAdic.obsFisco.Clear();
  obsFisco.Clear();
  signature.Clear();
}

// XMLOriginal holds whichever form was written last: after a call with true, GetAsXMLString and
// SaveToFile give the application request. Changing a field later does not refresh it; call
// GerarXML again.
AnsiString TCFe::GerarXML(bool ApenasTagsAplicacao) {
  TCFeW writer(*this);
  // The options have to be in the writer before GerarXml runs, since they shape the text it
  // produces.
  CopiarOpcoes(writer.Gerador.Opcoes);
  writer.Opcoes.AjustarTagNro = AjustarTagNro;
  writer.GerarXml(ApenasTagsAplicacao);
  // The writer adds no declaration; the text is UTF-8 already.
  XMLOriginal = ConverteXMLtoUTF8(writer.Gerador.ArquivoFormatoXML);
  return XMLOriginal;
}

void TCFe::SetXMLString(const AnsiString& AValue) {
  TCFeR reader(*this);
  // Decoding and removing the declaration serve the reader only; XMLOriginal gets AValue as it
  // came.
  reader.Leitor.Arquivo = RemoverDeclaracaoXML(DecodificarXML(AValue));
  reader.LerXml();
  // Set after the reading, so when LerXml raises, XMLOriginal still holds the earlier text
  // although fields may have changed.
  XMLOriginal = AValue;
}

// ============================================================ INI form of a sale

namespace {

// Reading one sale from its INI: a key, or its second key when the first
// is absent; numbers with "." or ","; codes through their decoders.
class TLeitorIniCFe {
public:
  explicit TLeitorIniCFe(const TMemIniFile& AIni) : Ini(AIni) {}

  // The value of Chave, else of Chave2 in Secao2 (Secao when empty), else Padrao.
  std::string Texto(std::string_view Secao, std::string_view Chave, std::string_view Chave2 = "",
                    const std::string& Padrao = "", std::string_view Secao2 = "") const {
    // A first key that exists wins even with an empty value; the second is consulted only when the
    // first is missing altogether.
    if (Ini.ValueExists(Secao, Chave) || Chave2.empty()) return Ini.ReadString(Secao, Chave, Padrao);
    return Ini.ReadString(Secao2.empty() ? Secao : Secao2, Chave2, Padrao);
  }
  int Inteiro(std::string_view Secao, std::string_view Chave, std::string_view Chave2 = "", int Padrao = 0) const {
    // The default travels as text through the same conversion, so a missing key and an unreadable
    // number both end in Padrao: with Padrao 5, "abc" gives 5.
    return StrToIntDef(Trim(Texto(Secao, Chave, Chave2, IntToStr(Padrao))), Padrao);
  }
  // Four decimals; an absent or unreadable value is 0.
  Currency Valor(std::string_view Secao, std::string_view Chave, std::string_view Chave2 = "",
                 std::string_view Secao2 = "") const {
    // The conversion to Currency can raise when the number is out of range; LoadFromIni catches
    // that.
    return Currency(Real(Secao, Chave, Chave2, Secao2));
  }
  double Real(std::string_view Secao, std::string_view Chave, std::string_view Chave2 = "",
              std::string_view Secao2 = "") const {
    // There is no default to pass, unlike in Texto and Inteiro: a missing amount overwrites the
    // field with 0 instead of keeping its value.
    return StringToFloatDef(Texto(Secao, Chave, Chave2, "", Secao2), 0);
  }
  // Padrao is the code as text, not the enum value, so callers that want to keep the current value
  // encode it first, as with TpAmbToStr.
  template <class E>
  E Codigo(E (*Decodificar)(bool&, std::string_view), std::string_view Secao, std::string_view Chave,
           const std::string& Padrao) const {
    bool ok;
    return Decodificar(ok, Texto(Secao, Chave, "", Padrao));
  }

  // Held by reference, so the INI must outlive the reader.
  const TMemIniFile& Ini;
};

// The number is padded to three digits: "Produto" and 7 give "Produto007".
std::string Secao(std::string_view Prefixo, int Numero) { return std::string(Prefixo) + IntToStrZero(Numero, 3); }

// Passes current values as defaults, so settings preset in ide survive an INI that does not
// mention them.
void LerIdentificacao(const TLeitorIniCFe& L, TCFe& CFe) {
  constexpr std::string_view S = "Identificacao";
  Tide& ide = CFe.ide;
  const TMemIniFile& ini = L.Ini;

  // The check is needed because Valor would turn a missing key into 0 and lose the preset layout,
  // which LerObservacoes later uses to pick its list.
  if (ini.ValueExists("infCFe", "versao")) CFe.infCFe.versaoDadosEnt = L.Valor("infCFe", "versao");

  // Without cUF the code comes from the issuer's UF. When that is missing too, the current code is
  // turned into its abbreviation and back: 35 becomes "SP", then 35 again.
  if (ini.ValueExists(S, "cUF"))
    ide.cUF = L.Inteiro(S, "cUF", "", ide.cUF);
  else
    ide.cUF = UFparaCodigo(L.Texto("Emitente", "UF", "", CodigoParaUF(ide.cUF)));
  ide.cNF = L.Inteiro(S, "cNF", "Codigo", ide.cNF);
  ide.modelo = L.Inteiro(S, "mod", "Modelo", ide.modelo);
  ide.nserieSAT = L.Inteiro(S, "nserieSAT", "", ide.nserieSAT);
  ide.nCFe = L.Inteiro(S, "nCFe", "nNF", ide.nCFe);
  ide.cDV = L.Inteiro(S, "cDV", "", ide.cDV);
  ide.tpAmb = L.Codigo(StrToTpAmb, S, "tpAmb", TpAmbToStr(ide.tpAmb));
  ide.CNPJ = L.Texto(S, "CNPJ", "", ide.CNPJ);
  ide.signAC = L.Texto(S, "signAC", "", ide.signAC);
  ide.assinaturaQRCODE = L.Texto(S, "assinaturaQRCODE", "", ide.assinaturaQRCODE);
  ide.numeroCaixa = L.Inteiro(S, "numeroCaixa", "", ide.numeroCaixa);

  // Emission: the date of dhEmi, else dEmi, else Emissao; the time of dhEmi
  // when it is there, else hEmi. A text that does not read changes nothing.
  TDateTime valor;
  // The presence of dhEmi decides the branch, not its content: if it is there but unreadable, dEmi
  // and hEmi are not tried.
  if (ini.ValueExists(S, "dhEmi")) {
    if (TryStrToDateTime(ini.ReadString(S, "dhEmi", ""), valor, FormatSettings)) {
      ide.SetdEmi(valor);
      ide.SethEmi(valor);
    }
  } else {
    // Date and time are set independently, each keeping the other part. A missing hEmi therefore
    // leaves the time already held, which is midnight after ClearSessao.
    if (TryStrToDate(L.Texto(S, "dEmi", "Emissao"), valor, FormatSettings)) ide.SetdEmi(valor);
    if (TryStrToTime(ini.ReadString(S, "hEmi", ""), valor, FormatSettings)) ide.SethEmi(valor);
  }
}

// Each field's current value is its default, so the INI may give only the issuer data that differs
// from the preset.
void LerEmitente(const TLeitorIniCFe& L, TEmit& Emit) {
  constexpr std::string_view S = "Emitente";
  Emit.CNPJ = L.Texto(S, "CNPJ", "CNPJCPF", Emit.CNPJ);
  Emit.xNome = L.Texto(S, "xNome", "Razao", Emit.xNome);
  Emit.xFant = L.Texto(S, "xFant", "Fantasia", Emit.xFant);
  Emit.IE = L.Texto(S, "IE", "", Emit.IE);
  Emit.IM = L.Texto(S, "IM", "", Emit.IM);
  Emit.cRegTrib = L.Codigo(StrToRegTrib, S, "cRegTrib", RegTribToStr(Emit.cRegTrib));
  Emit.cRegTribISSQN = L.Codigo(StrToRegTribISSQN, S, "cRegTribISSQN", RegTribISSQNToStr(Emit.cRegTribISSQN));
  Emit.indRatISSQN = L.Codigo(StrToindRatISSQN, S, "indRatISSQN", indRatISSQNToStr(Emit.indRatISSQN));
  TenderEmit& ender = Emit.EnderEmit;
  ender.xLgr = L.Texto(S, "xLgr", "Logradouro", ender.xLgr);
  ender.nro = L.Texto(S, "nro", "Numero", ender.nro);
  ender.xCpl = L.Texto(S, "xCpl", "Complemento", ender.xCpl);
  ender.xBairro = L.Texto(S, "xBairro", "Bairro", ender.xBairro);
  ender.xMun = L.Texto(S, "xMun", "Cidade", ender.xMun);
  ender.CEP = L.Inteiro(S, "CEP", "", ender.CEP);
}

void LerDestinatarioEEntrega(const TLeitorIniCFe& L, TCFe& CFe) {
  // No current value is passed here: an INI without buyer data empties the previous buyer.
  CFe.Dest.CNPJCPF = L.Texto("Destinatario", "CNPJ", "CNPJCPF");
  if (CFe.Dest.CNPJCPF.empty()) CFe.Dest.CNPJCPF = L.Texto("Destinatario", "CPF");
  CFe.Dest.xNome = L.Texto("Destinatario", "xNome", "NomeRazao");

  constexpr std::string_view S = "Entrega";
  // The street decides for the whole group: without it the other delivery keys are ignored.
  if (L.Texto(S, "xLgr").empty()) return;
  TEntrega& entrega = CFe.Entrega;
  entrega.xLgr = L.Texto(S, "xLgr");
  entrega.nro = L.Texto(S, "nro");
  entrega.xCpl = L.Texto(S, "xCpl");
  entrega.xBairro = L.Texto(S, "xBairro");
  entrega.xMun = L.Texto(S, "xMun");
  entrega.UF = L.Texto(S, "UF");
}

// Reads the tax sections that carry the item's number, such as ICMS002 and PIS002 for item 2. A
// group whose section or deciding key is missing keeps the defaults of the new item.
void LerImpostosItem(const TLeitorIniCFe& L, int n, TImposto& Imposto) {
  std::string S = Secao("ICMS", n);
  // Either code brings in the group. With CSOSN alone, CST is still set, from its default "00".
  if (L.Ini.ValueExists(S, "CST") || L.Ini.ValueExists(S, "CSOSN")) {
    TICMS& icms = Imposto.ICMS;
    bool ok;
    icms.orig = StrToOrig(ok, L.Texto(S, "orig", "Origem", "0"));
    icms.CST = StrToCSTICMS(ok, L.Texto(S, "CST", "", "00"));
    icms.CSOSN = StrToCSOSNIcms(ok, L.Texto(S, "CSOSN"));
    icms.pICMS = L.Valor(S, "pICMS", "Aliquota");
    icms.vICMS = L.Valor(S, "vICMS", "Valor");
  }

  S = Secao("PIS", n);
  if (L.Ini.ValueExists(S, "CST")) {
    TPIS& pis = Imposto.PIS;
    pis.CST = L.Codigo(StrToCSTPIS, S, "CST", "01");
    pis.vBC = L.Valor(S, "vBC", "ValorBase");
    pis.pPIS = L.Valor(S, "pPIS", "Aliquota");
    pis.qBCProd = L.Valor(S, "qBCProd", "Quantidade");
    pis.vAliqProd = L.Valor(S, "vAliqProd", "ValorAliquota");
    pis.vPIS = L.Valor(S, "vPIS", "Valor");
  }

  // The substitution groups come when any of their bases is given.
  auto temBase = [&](const std::string& Sec) {
    // Only presence counts, so a base given as 0 also brings in the group. Both key spellings are
    // tested because the reads below accept both.
    for (std::string_view chave : {"ValorBase", "Quantidade", "vBC", "qBCProd"})
      if (L.Ini.ValueExists(Sec, chave)) return true;
    return false;
  };
  S = Secao("PISST", n);
  if (temBase(S)) {
    TPISST& pisst = Imposto.PISST;
    pisst.vBc = L.Valor(S, "vBC", "ValorBase");
    pisst.pPis = L.Valor(S, "pPis", "AliquotaPerc");
    pisst.qBCProd = L.Valor(S, "qBCProd", "Quantidade");
    pisst.vAliqProd = L.Valor(S, "vAliqProd", "AliquotaValor");
    pisst.vPIS = L.Valor(S, "vPIS", "ValorPISST");
  }

  S = Secao("COFINS", n);
  if (L.Ini.ValueExists(S, "CST")) {
    TCOFINS& cofins = Imposto.COFINS;
    cofins.CST = L.Codigo(StrToCSTCOFINS, S, "CST", "01");
    cofins.vBC = L.Valor(S, "vBC", "ValorBase");
    cofins.pCOFINS = L.Valor(S, "pCOFINS", "Aliquota");
    cofins.qBCProd = L.Valor(S, "qBCProd", "Quantidade");
    cofins.vAliqProd = L.Valor(S, "vAliqProd", "ValorAliquota");
    cofins.vCOFINS = L.Valor(S, "vCOFINS", "Valor");
  }

  S = Secao("COFINSST", n);
  if (temBase(S)) {
    TCOFINSST& cofinsst = Imposto.COFINSST;
    cofinsst.vBC = L.Valor(S, "vBC", "ValorBase");
    cofinsst.pCOFINS = L.Valor(S, "pCOFINS", "AliquotaPerc");
    cofinsst.qBCProd = L.Valor(S, "qBCProd", "Quantidade");
    cofinsst.vAliqProd = L.Valor(S, "vAliqProd", "AliquotaValor");
    cofinsst.vCOFINS = L.Valor(S, "vCOFINS", "ValorCOFINSST");
  }

  S = Secao("ISSQN", n);
  // Here the section alone is enough, and keys missing from it read as 0 or empty text. That
  // includes cNatOp, whose value above 0 marks a service item.
  if (L.Ini.SectionExists(S)) {
    TISSQN& issqn = Imposto.ISSQN;
    issqn.vDeducISSQN = L.Valor(S, "vDeducISSQN");
    issqn.vBC = L.Valor(S, "vBC", "ValorBase");
    issqn.vAliq = L.Valor(S, "vAliq", "Aliquota");
    issqn.vISSQN = L.Valor(S, "vISSQN", "ValorISSQN");
    issqn.cMunFG = L.Inteiro(S, "cMunFG", "MunicipioFatoGerador");
    issqn.cListServ = L.Texto(S, "cListServ", "CodigoServico");
    issqn.cServTribMun = L.Texto(S, "cServTribMun");
    issqn.cNatOp = L.Inteiro(S, "cNatOp");
    issqn.indIncFisc = L.Codigo(StrToindIncentivo, S, "indIncFisc", "0");
  }
}

void LerProdutos(const TLeitorIniCFe& L, TCFe& CFe) {
  for (int n = 1;; ++n) {
    const std::string S = Secao("Produto", n);
    // "FIM" ends the list whether written in the INI or supplied as the default for a missing
    // section. Numbers must therefore run without gaps: with Produto001 and Produto003 only the
    // first is read. An empty cProd does not end the list.
    const std::string cProd = L.Texto(S, "cProd", "Codigo", "FIM");
    if (cProd == "FIM") break;

    TDetCollectionItem* item = CFe.Det.New();
    // The number comes from the section, not from the position in Det, so items already in the
    // list would share numbers with the new ones.
    item->nItem = n;
    item->infAdProd = L.Texto(S, "infAdProd");
    TProd& prod = item->Prod;
    prod.cProd = cProd;
    prod.cEAN = L.Texto(S, "cEAN", "EAN");
    prod.xProd = L.Texto(S, "xProd", "Descricao");
    prod.NCM = L.Texto(S, "NCM");
    prod.CEST = L.Texto(S, "CEST");
    prod.CFOP = L.Texto(S, "CFOP");
    prod.uCom = L.Texto(S, "uCom", "Unidade");
    prod.EhCombustivel = L.Inteiro(S, "Combustivel") == 1;
    prod.qCom = L.Valor(S, "qCom", "Quantidade");
    // Read as a real number because a unit price may need more than the four decimals Currency
    // holds, such as 3.45678.
    prod.vUnCom = L.Real(S, "vUnCom", "ValorUnitario");
    prod.vProd = L.Valor(S, "vProd", "ValorTotal");
    prod.indRegra = L.Codigo(StrToindRegra, S, "indRegra", "A");
    prod.vDesc = L.Valor(S, "vDesc", "ValorDesconto");
    prod.vOutro = L.Valor(S, "vOutro");
    prod.vItem = L.Valor(S, "vItem");
    prod.vRatDesc = L.Valor(S, "vRatDesc");
    prod.vRatAcr = L.Valor(S, "vRatAcr");
    item->Imposto.vItem12741 = L.Valor(S, "vItem12741", "vTotTrib");

    for (int m = 1;; ++m) {
      // Item number and observation number follow each other: the first observation of item 2 is
      // in OBSFISCODET002001.
      const std::string SObs = Secao("OBSFISCODET", n) + IntToStrZero(m, 3);
      const std::string xCampoDet = L.Texto(SObs, "xCampoDet");
      if (xCampoDet.empty()) break;
      TobsFiscoDetCollectionItem* obs = prod.obsFiscoDet.New();
      obs->xCampoDet = xCampoDet;
      obs->xTextoDet = L.Texto(SObs, "xTextoDet");
    }
    LerImpostosItem(L, n, item->Imposto);
  }
}

// Totals are taken as given, not computed from the items, and a missing key sets its field to 0.
void LerTotal(const TLeitorIniCFe& L, TCFe& CFe) {
  constexpr std::string_view S = "Total";
  TICMSTot& icms = CFe.Total.ICMSTot;
  icms.vICMS = L.Valor(S, "vICMS", "ValorICMS");
  icms.vProd = L.Valor(S, "vProd", "ValorProduto");
  icms.vDesc = L.Valor(S, "vDesc", "ValorDesconto");
  icms.vPIS = L.Valor(S, "vPIS", "ValorPIS");
  icms.vCOFINS = L.Valor(S, "vCOFINS", "ValorCOFINS");
  icms.vPISST = L.Valor(S, "vPISST", "ValorPISST");
  icms.vCOFINSST = L.Valor(S, "vCOFINSST", "ValorCOFINSST");
  icms.vOutro = L.Valor(S, "vOutro", "ValorOutrasDespesas");
  CFe.Total.vCFe = L.Valor(S, "vCFe", "ValorNota");
  CFe.Total.vCFeLei12741 = L.Valor(S, "vCFeLei12741", "vTotTrib");
  CFe.Pagto.vTroco = L.Valor(S, "vTroco");

  TISSQNtot& iss = CFe.Total.ISSQNtot;
  iss.vBC = L.Valor(S, "vBC", "ValorBaseISS", "ISSQNtot");
  iss.vISS = L.Valor(S, "vISS", "ValorISSQN", "ISSQNtot");
  iss.vPIS = L.Valor(S, "vPIS", "ValorPISISS", "ISSQNtot");
  iss.vCOFINS = L.Valor(S, "vCOFINS", "ValorCONFINSISS", "ISSQNtot");
  iss.vPISST = L.Valor(S, "vPISST", "ValorPISISSST", "ISSQNtot");
  iss.vCOFINSST = L.Valor(S, "vCOFINSST", "ValorCONFINSISSST", "ISSQNtot");

  TDescAcrEntr& subtotal = CFe.Total.DescAcrEntr;
  // The same key is named twice because the second section applies only to the second key: Total
  // is searched first, then DescAcrEntr.
  subtotal.vAcresSubtot = L.Valor(S, "vAcresSubtot", "vAcresSubtot", "DescAcrEntr");
  subtotal.vDescSubtot = L.Valor(S, "vDescSubtot", "vDescSubtot", "DescAcrEntr");
}

void LerPagamentos(const TLeitorIniCFe& L, TCFe& CFe) {
  for (int n = 1;; ++n) {
    // Each number is tried as pag and then as Pagto, so both section names may be mixed, as in
    // pag001 and Pagto002. Reading stops at the first number where neither gives a cMP.
    std::string S = Secao("pag", n);
    std::string cMP = L.Texto(S, "cMP", "tpag");
    if (cMP.empty()) {
      // S itself is changed so that the amount and card administrator below come from the section
      // that had the code.
      S = Secao("Pagto", n);
      cMP = L.Texto(S, "cMP", "tpag");
      if (cMP.empty()) break;
    }
    TMPCollectionItem* pagto = CFe.Pagto.New();
    bool ok;
    pagto->cMP = StrToCodigoMP(ok, cMP);
    pagto->vMP = L.Valor(S, "vMP", "vPag");
    pagto->cAdmC = L.Inteiro(S, "cAdmC");
  }
}

void LerObservacoes(const TLeitorIniCFe& L, TCFe& CFe) {
  CFe.InfAdic.infCpl = L.Texto("DadosAdicionais", "infCpl", "Complemento");
  // The raw value counts ten-thousandths, so 700 is 0.07 and the comparison is exact. Layout 0.08
  // (raw 800) goes to the document's own list, 0.07 to the one inside InfAdic.
  TobsFiscoCollection& lista =
      CFe.infCFe.versaoDadosEnt > Currency::FromRaw(700) ? CFe.obsFisco : CFe.InfAdic.obsFisco;
  for (int n = 1;; ++n) {
    const std::string S = Secao("ObsFisco", n);
    const std::string xCampo = L.Texto(S, "xCampo", "Campo");
    if (xCampo.empty()) break;
    TobsFiscoCollectionItem* obs = lista.New();
    obs->xCampo = xCampo;
    obs->xTexto = L.Texto(S, "xTexto", "Texto");
  }
}

}  // namespace

// XMLOriginal is not changed on success, so call GerarXML afterwards, or ClearSessao before, to
// keep GetAsXMLString from returning an earlier text.
bool TCFe::LoadFromIni(const std::string& IniArquivoOuString) {
  TMemIniFile ini;
  // Kept outside the try so that INI errors reach the caller with the document still unchanged.
  LerIniArquivoOuString(IniArquivoOuString, ini);
  const TLeitorIniCFe leitor(ini);
  try {
    // Has to come before LerObservacoes, which depends on the layout version read here.
    LerIdentificacao(leitor, *this);
    LerEmitente(leitor, Emit);
    LerDestinatarioEEntrega(leitor, *this);
    LerProdutos(leitor, *this);
    LerTotal(leitor, *this);
    LerPagamentos(leitor, *this);
    LerObservacoes(leitor, *this);
  } catch (const Exception&) {
    // A value out of the money range: nothing half-read is kept.
    Clear();
    return false;
  }
  return true;
}
