/*
 * Reads CF-e XML into a document and gives the cancellation reader the shared helpers for keys,
 * decimals and signatures. LerXml goes through the groups in a fixed order, infCFe first, because
 * its version decides how items and observations are read. Each step selects a group in Leitor and
 * reads fields from that selection, so state travels through Leitor and not through parameters. An
 * absent group leaves the document's values alone, the signature excepted. For the items, Leitor's
 * text is swapped for one item at a time and put back afterwards.
 */
#include "sat/vuzCFeR.h"

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"

using namespace vuzCFe;

namespace {
// Raw values count ten-thousandths: 700 is 0.07 and 800 is 0.08.
constexpr Currency C007 = Currency::FromRaw(700);
constexpr Currency C008 = Currency::FromRaw(800);

template <class E>
E Decodificar(E (*Conversao)(bool&, std::string_view), std::string_view Codigo) {
  // The flag is required by the converters' signature and is not consulted here, so the result is
  // whatever value the converter returns, for an unknown code too.
  bool ok;
  return Conversao(ok, Codigo);
}
}  // namespace

// ============================================================ shared helpers

// Taken from the text as the writer writes it back (without the characters
// XML forbids, trimmed as the reader trims it): a "CFE" that only appears
// once those are gone is removed now, not at the next reading.
std::string vuzCFeR::ChaveDoId(std::string_view Id) {
  std::string chave = UpperCase(RemoverCaracteresInvalidosXML(Id));
  // The search starts again from the beginning after each removal, so a prefix that a removal puts
  // together goes as well: "CFCFEE" becomes "CFE" and then an empty text. Upper-casing first is
  // what makes "CFe" match.
  for (size_t pos; (pos = chave.find("CFE")) != std::string::npos;) chave.erase(pos, 3);
  return Trim(chave);
}

Currency vuzCFeR::Valor(TLeitor& Leitor, std::string_view TAG) {
  // A plain decimal converts exactly; other texts as the decimal kind reads them.
  const std::string texto = Leitor.rCampo(tcEsp, TAG).AsString();
  Currency valor;
  // An empty text returns the initial 0. A text such as "12.50" is converted directly, without
  // passing through a floating-point number as the fallback below does.
  if (texto.empty() || Currency::TryFromString(texto, valor)) return valor;
  return Currency(Leitor.rCampo(tcDe4, TAG).AsFloat());
}

void vuzCFeR::LerAssinatura(TLeitor& Leitor, TSignature& Signature) {
  // The group read last may lie inside infCFe, while the signature stands beside it, so the search
  // has to go back to the whole text. The four values below are assigned whether or not they are
  // found, which replaces those of an earlier signature.
  Leitor.Grupo = Leitor.Arquivo;
  Signature.URI = Leitor.rAtributo("Reference URI=").AsString();
  Signature.DigestValue = Leitor.rCampo(tcStr, "DigestValue").AsString();
  Signature.SignatureValue = Leitor.rCampo(tcStr, "SignatureValue").AsString();
  Signature.X509Certificate = Leitor.rCampo(tcStr, "X509Certificate").AsString();
}

// ============================================================ frame

TCFeR::TCFeR(TCFe& AOwner) : CFe(AOwner) {}

std::string TCFeR::Texto(std::string_view TAG) { return Leitor.rCampo(tcStr, TAG).AsString(); }

int TCFeR::Inteiro(std::string_view TAG) { return Leitor.rCampo(tcInt, TAG).AsInteger(); }

TDateTime TCFeR::Data(TvuzTipoCampo Tipo, std::string_view TAG) { return Leitor.rCampo(Tipo, TAG).AsDateTime(); }

bool TCFeR::LerXml() {
  Leitor.Grupo = Leitor.Arquivo;
  // An authorised CF-e replaces the document; a request is read over it.
  if (Leitor.Arquivo.find("<nserieSAT>") != std::string::npos) CFe.Clear();

  // Has to run before LerDet, LerInfAdic and the test on obsFisco below, which compare the version
  // read here with the layout limits.
  LerInfCFe();
  LerIde();
  LerEmit();
  LerDest();
  LerEntrega();
  LerDet();
  LerTotal();
  LerPgto();
  LerInfAdic();
  if (CFe.infCFe.versao >= C008) LerObsFisco(1, CFe.obsFisco, nullptr);
  vuzCFeR::LerAssinatura(Leitor, CFe.signature);
  return true;
}

void TCFeR::LerInfCFe() {
  if (Leitor.rExtrai(1, "infCFe").empty()) return;
  TInfCFe& inf = CFe.infCFe;
  inf.ID = vuzCFeR::ChaveDoId(Leitor.rAtributo("Id=", "infCFe").AsString());
  // A version that is absent or not a number keeps the current one.
  auto versao = [&](const std::string& Atributo, Currency& Destino) {
    Currency lida;
    if (Currency::TryFromString(Leitor.rAtributo(Atributo, "infCFe").AsString(), lida)) Destino = lida;
  };
  // The request that TCFeW writes has versaoDadosEnt but no versao. The layout tests of this
  // reader then use the versao already in the document.
  versao("versao=", inf.versao);
  versao("versaoDadosEnt=", inf.versaoDadosEnt);
  // Passing the current value as the default gives versaoSB the same fallback as the two versions
  // above.
  inf.versaoSB = StrToIntDef(Trim(Leitor.rAtributo("versaoSB=", "infCFe").AsString()), inf.versaoSB);
}

// Once the group is found its fields are all assigned, absent ones included. A request read over a
// document therefore replaces the whole identification, unlike LerEmit, which keeps what the XML
// does not bring.
void TCFeR::LerIde() {
  if (Leitor.rExtrai(1, "ide").empty()) return;
  Tide& ide = CFe.ide;
  ide.cUF = Inteiro("cUF");
  ide.cNF = Inteiro("cNF");
  ide.modelo = Inteiro("mod");
  ide.nserieSAT = Inteiro("nserieSAT");
  ide.nCFe = Inteiro("nCFe");
  ide.SetdEmi(Data(tcDatCFe, "dEmi"));
  ide.SethEmi(Data(tcHorCFe, "hEmi"));
  ide.cDV = Inteiro("cDV");
  ide.tpAmb = Decodificar(StrToTpAmb, Texto("tpAmb"));
  // Written as CPF when it has 11 digits: read back as it was written.
  ide.CNPJ = Leitor.rCampoCNPJCPF();
  ide.signAC = Texto("signAC");
  ide.assinaturaQRCODE = Texto("assinaturaQRCODE");
  ide.numeroCaixa = Inteiro("numeroCaixa");
}

void TCFeR::LerEmit() {
  if (Leitor.rExtrai(1, "emit").empty()) return;
  TEmit& emit = CFe.Emit;
  // The request carries no name or address: the preset ones stay.
  auto trocar = [](std::string& Destino, const std::string& Lido) {
    // Trim only decides whether there is a text; what is stored keeps its outer blanks.
    if (!Trim(Lido).empty()) Destino = Lido;
  };
  trocar(emit.CNPJ, Leitor.rCampoCNPJCPF());
  trocar(emit.xNome, Texto("xNome"));
  trocar(emit.xFant, Texto("xFant"));
  trocar(emit.IE, Texto("IE"));
  trocar(emit.IM, Texto("IM"));
  // The three codes follow the same rule: a missing tag keeps the preset value, where decoding an
  // empty code would overwrite it.
  if (const std::string c = Texto("cRegTrib"); !c.empty()) emit.cRegTrib = Decodificar(StrToRegTrib, c);
  if (const std::string c = Texto("cRegTribISSQN"); !c.empty())
    emit.cRegTribISSQN = Decodificar(StrToRegTribISSQN, c);
  if (const std::string c = Texto("indRatISSQN"); !c.empty())
    emit.indRatISSQN = Decodificar(StrToindRatISSQN, c);

  // From here on blank values are stored too: an address group that is present replaces the whole
  // address, one that is absent leaves it.
  if (Leitor.rExtrai(2, "enderEmit").empty()) return;
  TenderEmit& ender = emit.EnderEmit;
  ender.xLgr = Texto("xLgr");
  ender.nro = Texto("nro");
  ender.xCpl = Texto("xCpl");
  ender.xBairro = Texto("xBairro");
  ender.xMun = Texto("xMun");
  ender.CEP = Inteiro("CEP");
}

void TCFeR::LerDest() {
  if (Leitor.rExtrai(1, "dest").empty()) return;
  CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
  CFe.Dest.xNome = Texto("xNome");
}

void TCFeR::LerEntrega() {
  if (Leitor.rExtrai(1, "entrega").empty()) return;
  TEntrega& entrega = CFe.Entrega;
  entrega.xLgr = Texto("xLgr");
  entrega.nro = Texto("nro");
  entrega.xCpl = Texto("xCpl");
  entrega.xBairro = Texto("xBairro");
  entrega.xMun = Texto("xMun");
  entrega.UF = Texto("UF");
}

// ============================================================ items

void TCFeR::LerDet() {
  // Only a det tag with an nItem attribute counts as an item. Without one nothing has been swapped
  // yet, so returning here leaves Leitor as it was.
  const size_t inicio = ProcurarTagComAtributo(Leitor.Arquivo, "det", "nItem").Inicio;
  if (inicio == std::string::npos) return;
  // The document steps aside while the reader works on one item at a time.
  std::string documento;
  // Swapping moves the text without copying it. The view made below points into documento, which
  // must stay unchanged until the loop ends.
  documento.swap(Leitor.Arquivo);
  // Cutting at the total group keeps the search out of what follows the items; if there is none,
  // the items run to the end of the text.
  const size_t total = documento.find("<total", inicio);
  const std::string_view itens =
      std::string_view(documento).substr(inicio, total == std::string::npos ? total : total - inicio);

  // Searched from item to item, its CDATA sections followed once.
  TTextoXML itensXML(itens);
  size_t posicao = 0;
  for (TTagComAtributo tag; (tag = ProcurarTagComAtributo(itensXML, "det", "nItem", posicao)).Inicio != std::string_view::npos;) {
    const size_t fim = itens.find("</det>", tag.FimAtributo);
    // The 6 is the length of the closing tag, which belongs to the item. An item that is not
    // closed runs to the end of the items.
    const std::string_view det = itens.substr(tag.Inicio, fim == std::string_view::npos ? fim : fim + 6 - tag.Inicio);
    // Moves past the whole item, so each turn advances: one that starts at 100 and is 350 long
    // continues the search at 450.
    posicao = tag.Inicio + det.size();
    Leitor.Arquivo.assign(det);
    LerDetItem(StrToInt(tag.Valor));
  }
  Leitor.Arquivo.swap(documento);
  // Points the reader at the whole document again for the groups read after the items.
  Leitor.Grupo = Leitor.Arquivo;
}

void TCFeR::LerDetItem(int nItem) {
  TDetCollectionItem* item = CFe.Det.New();
  item->nItem = nItem;
  Leitor.rExtrai(1, "det");
  // infAdProd is a direct child of det, so it is read before the selection narrows to prod.
  item->infAdProd = Texto("infAdProd");

  TProd& prod = item->Prod;
  if (!Leitor.rExtrai(2, "prod").empty()) {
    prod.cProd = Texto("cProd");
    prod.cEAN = Texto("cEAN");
    prod.xProd = Texto("xProd");
    prod.NCM = Texto("NCM");
    if (CFe.infCFe.versao >= C008) prod.CEST = Texto("CEST");
    prod.CFOP = Texto("CFOP");
    prod.uCom = Texto("uCom");
    prod.qCom = Valor("qCom");
    // Read with ten decimals as floating point; Valor would round the unit price to four.
    prod.vUnCom = Leitor.rCampo(tcDe10, "vUnCom").AsFloat();
    prod.vProd = Valor("vProd");
    prod.indRegra = Decodificar(StrToindRegra, Texto("indRegra"));
    prod.vDesc = Valor("vDesc");
    prod.vOutro = Valor("vOutro");
    prod.vItem = Valor("vItem");
    prod.vRatDesc = Valor("vRatDesc");
    prod.vRatAcr = Valor("vRatAcr");
    // The XML has no fuel flag. It is derived from the rule here, and TCFeW::GerarDetProd derives
    // the rule from the flag, so the two conversions have to mirror each other.
    prod.EhCombustivel = prod.indRegra == irTruncamento;

    Leitor.rExtraiCada(3, "obsFiscoDet", "", [&](int) {
      TobsFiscoDetCollectionItem* obs = prod.obsFiscoDet.New();
      obs->xCampoDet = Leitor.rAtributo("xCampoDet=", "obsFiscoDet").AsString();
      obs->xTextoDet = Texto("xTextoDet");
    });
  }

  if (!Leitor.rExtrai(2, "imposto").empty()) LerDetImpostos(item->Imposto);
}

// Tags such as CST and vBC occur in several taxes, hence each read belongs right after the
// selection of its own group. The inner groups, such as PISAliq or PISNT, are not selected: the
// fields are looked up from the outer group, whichever inner one the XML has.
void TCFeR::LerDetImpostos(TImposto& Imposto) {
  Imposto.vItem12741 = Valor("vItem12741");

  if (!Leitor.rExtrai(3, "ICMS").empty()) {
    TICMS& icms = Imposto.ICMS;
    icms.orig = Decodificar(StrToOrig, Texto("Orig"));
    icms.CST = Decodificar(StrToCSTICMS, Texto("CST"));
    const int csosn = Inteiro("CSOSN");
    // Zero means no code and is stored as csosnVazio without asking the converter; 102 goes to it
    // as "102".
    icms.CSOSN = csosn == 0 ? csosnVazio : Decodificar(StrToCSOSNIcms, IntToStr(csosn));
    icms.pICMS = Valor("pICMS");
    icms.vICMS = Valor("vICMS");
  }
  if (!Leitor.rExtrai(3, "PIS").empty()) {
    TPIS& pis = Imposto.PIS;
    pis.CST = Decodificar(StrToCSTPIS, Texto("CST"));
    pis.vBC = Valor("vBC");
    pis.pPIS = Valor("pPIS");
    pis.vPIS = Valor("vPIS");
    pis.qBCProd = Valor("qBCProd");
    pis.vAliqProd = Valor("vAliqProd");
  }
  if (!Leitor.rExtrai(3, "PISST").empty()) {
    TPISST& pisst = Imposto.PISST;
    pisst.vBc = Valor("vBC");
    pisst.pPis = Valor("pPIS");
    pisst.qBCProd = Valor("qBCProd");
    pisst.vAliqProd = Valor("vAliqProd");
    pisst.vPIS = Valor("vPIS");
  }
  if (!Leitor.rExtrai(3, "COFINS").empty()) {
    TCOFINS& cofins = Imposto.COFINS;
    cofins.CST = Decodificar(StrToCSTCOFINS, Texto("CST"));
    cofins.vBC = Valor("vBC");
    cofins.pCOFINS = Valor("pCOFINS");
    cofins.qBCProd = Valor("qBCProd");
    cofins.vAliqProd = Valor("vAliqProd");
    cofins.vCOFINS = Valor("vCOFINS");
  }
  if (!Leitor.rExtrai(3, "COFINSST").empty()) {
    TCOFINSST& cofinsst = Imposto.COFINSST;
    cofinsst.vBC = Valor("vBC");
    cofinsst.pCOFINS = Valor("pCOFINS");
    cofinsst.qBCProd = Valor("qBCProd");
    cofinsst.vAliqProd = Valor("vAliqProd");
    cofinsst.vCOFINS = Valor("vCOFINS");
  }
  if (!Leitor.rExtrai(3, "ISSQN").empty()) {
    TISSQN& issqn = Imposto.ISSQN;
    issqn.vDeducISSQN = Valor("vDeducISSQN");
    issqn.vBC = Valor("vBC");
    issqn.vAliq = Valor("vAliq");
    issqn.vISSQN = Valor("vISSQN");
    issqn.cMunFG = Inteiro("cMunFG");
    issqn.cListServ = Texto("cListServ");
    issqn.cServTribMun = Texto("cServTribMun");
    issqn.cNatOp = Inteiro("cNatOp");
    // The detour through an integer drops leading zeros before decoding: "01" reaches the
    // converter as "1".
    issqn.indIncFisc = Decodificar(StrToindIncentivo, IntToStr(Inteiro("indIncFisc")));
  }
}

// ============================================================ totals, payments, observations

void TCFeR::LerTotal() {
  if (Leitor.rExtrai(1, "total").empty()) return;
  TTotal& total = CFe.Total;
  // Read while total itself is selected, before the inner groups narrow the search. Several tags
  // below, vPIS among them, occur in both ICMSTot and ISSQNtot and depend on the selection in the
  // same way.
  total.vCFe = Valor("vCFe");
  total.vCFeLei12741 = Valor("vCFeLei12741");
  if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
    TICMSTot& t = total.ICMSTot;
    t.vICMS = Valor("vICMS");
    t.vProd = Valor("vProd");
    t.vDesc = Valor("vDesc");
    t.vPIS = Valor("vPIS");
    t.vCOFINS = Valor("vCOFINS");
    t.vPISST = Valor("vPISST");
    t.vCOFINSST = Valor("vCOFINSST");
    t.vOutro = Valor("vOutro");
  }
  if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
    TISSQNtot& t = total.ISSQNtot;
    t.vBC = Valor("vBC");
    t.vISS = Valor("vISS");
    t.vPIS = Valor("vPIS");
    t.vCOFINS = Valor("vCOFINS");
    t.vPISST = Valor("vPISST");
    t.vCOFINSST = Valor("vCOFINSST");
  }
  if (!Leitor.rExtrai(2, "DescAcrEntr").empty()) {
    total.DescAcrEntr.vDescSubtot = Valor("vDescSubtot");
    total.DescAcrEntr.vAcresSubtot = Valor("vAcresSubtot");
  }
}

void TCFeR::LerPgto() {
  if (Leitor.rExtrai(1, "pgto").empty()) return;
  // The change belongs to pgto itself, so it is read before the loop moves on to the single
  // payments.
  CFe.Pagto.vTroco = Valor("vTroco");
  Leitor.rExtraiCada(2, "MP", "", [&](int) {
    TMPCollectionItem* mp = CFe.Pagto.New();
    mp->cMP = Decodificar(StrToCodigoMP, Texto("cMP"));
    mp->vMP = Valor("vMP");
    mp->cAdmC = Inteiro("cAdmC");
  });
}

void TCFeR::LerInfAdic() {
  if (Leitor.rExtrai(1, "infAdic").empty()) return;
  CFe.InfAdic.infCpl = Texto("infCpl");
  // Up to layout 0.07 the observations sit inside infAdic; they are kept in
  // both lists.
  if (CFe.infCFe.versao <= C007) LerObsFisco(2, CFe.InfAdic.obsFisco, &CFe.obsFisco);
}

// Copia may be null, and then Lista alone is filled. Otherwise each list creates an item of its
// own, so a later change in one does not show in the other.
void TCFeR::LerObsFisco(int Nivel, TobsFiscoCollection& Lista, TobsFiscoCollection* Copia) {
  Leitor.rExtraiCada(Nivel, "obsFisco", "", [&](int) {
    const std::string xCampo = Leitor.rAtributo("xCampo=", "obsFisco").AsString();
    const std::string xTexto = Texto("xTexto");
    for (TobsFiscoCollection* lista : {&Lista, Copia}) {
      if (!lista) continue;
      TobsFiscoCollectionItem* obs = lista->New();
      obs->xCampo = xCampo;
      obs->xTexto = xTexto;
    }
  });
}
