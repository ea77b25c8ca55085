// The item readers of TNFeR: each det element with its product, the groups
// only some products have, its taxes and the devolution. The items are cut
// out of the text one by one and each is read as a text of its own, so that
// the searches of an item never reach into the next one.
#include <string>
#include <string_view>

#include "fiscal/nfe/model/vuzNFeR.h"
#include "platform/SysUtils.h"

namespace {

constexpr std::string_view CFimItem = "</det>";

// The run of item text: from the first item up to the totals, without its
// CR LF pairs (a lone LF stays; inside a tag a pair becomes a blank, for it
// may be all that parts a name from an attribute); a view of the document
// when it has none. Empty when the document has no totals after its first
// item.
std::string_view TrechoDosItens(const std::string& Documento, std::string& SemCRLF) {
  const size_t inicio = ProcurarTagComAtributo(Documento, "det", "nItem").Inicio;
  const size_t total = PosicaoNoTexto(Documento, "<total");
  if (inicio == std::string::npos || total == std::string::npos || total < inicio) return {};
  const std::string_view trecho = std::string_view(Documento).substr(inicio, total - inicio);
  if (trecho.find("\r\n") == std::string_view::npos) return trecho;
  SemCRLF.reserve(trecho.size());
  bool naTag = false;
  for (size_t i = 0; i < trecho.size(); ++i) {
    if (trecho[i] == '\r' && i + 1 < trecho.size() && trecho[i + 1] == '\n') {
      ++i;
      if (naTag) SemCRLF += ' ';
      continue;
    }
    if (trecho[i] == '<') naTag = true;
    if (trecho[i] == '>') naTag = false;
    SemCRLF += trecho[i];
  }
  return SemCRLF;
}

// The next item element of the run from Posicao on: from its start tag
// through its first "</det>"; Posicao moves past it. Empty when there is no
// further item or it has no closing tag.
std::string_view ProximoItem(TTextoXML& Trecho, size_t& Posicao, TTagComAtributo& Tag) {
  Tag = ProcurarTagComAtributo(Trecho, "det", "nItem", Posicao);
  if (Tag.Inicio == std::string_view::npos) return {};
  const size_t fim = Trecho.Posicao(CFimItem, Tag.FimAtributo);
  if (fim == std::string_view::npos) return {};
  Posicao = fim + CFimItem.size();
  return Trecho.Texto().substr(Tag.Inicio, Posicao - Tag.Inicio);
}

}  // namespace

// ============================================================ items

void TNFeR::LerDet() {
  std::string Documento;
  Documento.swap(Leitor.Arquivo);
  std::string SemCRLF;
  TTextoXML Trecho(TrechoDosItens(Documento, SemCRLF));
  NFe.Det.Clear();

  size_t posicao = 0;
  TTagComAtributo tag;
  for (std::string_view elemento = ProximoItem(Trecho, posicao, tag); !elemento.empty();
       elemento = ProximoItem(Trecho, posicao, tag)) {
    // Level 0 holds this item alone, its start tag as this reader searches
    // it (whatever whitespace and quote it was written with), so that one
    // written with leading zeros is still found by its number as written.
    const std::string_view numero = tag.Valor;
    const std::string inicio = "det nItem=" + std::string(1, FAspas) + std::string(numero) + FAspas;
    Leitor.Arquivo = "Item <";
    Leitor.Arquivo += inicio;
    Leitor.Arquivo += elemento.substr(tag.FimAtributo - tag.Inicio);
    const int nItem = StrToInt(numero);  // raises EConvertError
    const bool achado = !Leitor.rExtrai(1, inicio, "det").empty();
    TDetCollectionItem& Det = *NFe.Det.New();
    Det.Prod.nItem = nItem;
    // One not found again stays unread: level 1 still holds the item before it.
    if (achado) LerDetItem(Det);
  }
  Leitor.Arquivo.swap(Documento);
}

void TNFeR::LerDetItem(TDetCollectionItem& Det) {
  Det.infAdProd = Texto("infAdProd");
  if (!Leitor.rExtrai(2, "prod").empty()) LerProd(Det.Prod);
  if (!Leitor.rExtrai(2, "imposto").empty()) LerImposto(Det.Imposto);
  if (!Leitor.rExtrai(2, "impostoDevol").empty()) LerDevol(Det);
}

// ============================================================ product

void TNFeR::LerProd(TProd& Prod) {
  const double versao = Versao();
  Prod.cProd = Texto("cProd");
  Prod.cEAN = Texto("cEAN");
  Prod.cBarra = Texto("cBarra");
  Prod.xProd = Texto("xProd");
  Prod.NCM = Texto("NCM");
  Prod.CEST = Texto("CEST");
  if (versao >= 4.00) {
    Prod.indEscala = Codigo(StrToIndEscala, "indEscala");
    Prod.CNPJFab = Texto("CNPJFab");
    Prod.cBenef = Texto("cBenef");
  }
  Prod.EXTIPI = Texto("EXTIPI");
  Prod.CFOP = Especial("CFOP");
  Prod.uCom = Texto("uCom");
  Prod.qCom = Valor(tcDe4, "qCom");
  Prod.vUnCom = Real(tcDe10, "vUnCom");
  Prod.vProd = Valor(tcDe2, "vProd");
  Prod.cEANTrib = Texto("cEANTrib");
  Prod.cBarraTrib = Texto("cBarraTrib");
  Prod.uTrib = Texto("uTrib");
  Prod.qTrib = Valor(tcDe4, "qTrib");
  Prod.vUnTrib = Real(tcDe10, "vUnTrib");
  Prod.vFrete = Valor(tcDe2, "vFrete");
  Prod.vSeg = Valor(tcDe2, "vSeg");
  Prod.vDesc = Valor(tcDe2, "vDesc");
  Prod.vOutro = Valor(tcDe2, "vOutro");
  bool ok;
  Prod.IndTot = StrToindTot(ok, FloatToStr(Real(tcDe2, "indTot")));
  Prod.xPed = Texto("xPed");
  Prod.nItemPed = Texto("nItemPed");
  Prod.nRECOPI = Texto("nRECOPI");
  Prod.nFCI = Texto("nFCI");

  // The product groups, each at level 3 inside prod.
  LerLista(3, "NVE", Prod.NVE, [this](TNVECollectionItem& NVE) { NVE.NVE = Texto("NVE"); });
  LerProdDI(Prod);
  LerProddetExport(Prod);
  LerLista(3, "rastro", Prod.rastro, [this](TRastroCollectionItem& Lote) {
    Lote.nLote = Texto("nLote");
    Lote.cAgreg = Texto("cAgreg");
    Lote.qLote = Valor(tcDe3, "qLote");
    Lote.dFab = Data(tcDat, "dFab");
    Lote.dVal = Data(tcDat, "dVal");
  });
  if (!Leitor.rExtrai(3, "veicProd").empty()) LerProdVeicProd(Prod.veicProd);
  // The batch fields are read in every version (4.00 carries them in rastro).
  LerLista(3, "med", Prod.med, [this](TmedCollectionItem& Med) {
    Med.cProdANVISA = Texto("cProdANVISA");
    Med.xMotivoIsencao = Texto("xMotivoIsencao");
    Med.nLote = Texto("nLote");
    Med.qLote = Valor(tcDe3, "qLote");
    Med.dFab = Data(tcDat, "dFab");
    Med.dVal = Data(tcDat, "dVal");
    Med.vPMC = Valor(tcDe2, "vPMC");
  });
  LerLista(3, "arma", Prod.arma, [this](TarmaCollectionItem& Arma) {
    Arma.tpArma = Codigo(StrTotpArma, "tpArma");
    Arma.nSerie = Texto("nSerie");
    Arma.nCano = Texto("nCano");
    Arma.descr = Texto("descr");
  });
  if (!Leitor.rExtrai(3, "comb").empty()) LerProdComb(Prod.comb);
}

void TNFeR::LerProdDI(TProd& Prod) {
  LerLista(3, "DI", Prod.DI, [this](TDICollectionItem& DI) {
    DI.nDi = Texto("nDI");
    DI.dDi = Data(tcDat, "dDI");
    DI.xLocDesemb = Texto("xLocDesemb");
    DI.UFDesemb = Texto("UFDesemb");
    DI.dDesemb = Data(tcDat, "dDesemb");
    DI.tpViaTransp = CodigoInteiro(StrToTipoViaTransp, "tpViaTransp");
    DI.vAFRMM = Valor(tcDe2, "vAFRMM");
    DI.tpIntermedio = CodigoInteiro(StrToTipoIntermedio, "tpIntermedio");
    DI.CNPJ = Leitor.rCampoCNPJCPF();
    DI.UFTerceiro = Texto("UFTerceiro");
    DI.cExportador = Texto("cExportador");
    // The additions of this DI, at level 4.
    LerLista(4, "adi", DI.adi, [this](TAdiCollectionItem& Adi) {
      Adi.nAdicao = Inteiro("nAdicao");
      Adi.nSeqAdi = Inteiro("nSeqAdic");
      Adi.cFabricante = Texto("cFabricante");
      Adi.vDescDI = Valor(tcDe2, "vDescDI");
      Adi.nDraw = Texto("nDraw");
    });
  });
}

void TNFeR::LerProddetExport(TProd& Prod) {
  LerLista(3, "detExport", Prod.detExport, [this](TdetExportCollectionItem& Det) {
    Det.nDraw = Texto("nDraw");
    // Without exportInd the group read is empty, and so are its fields.
    Leitor.rExtrai(4, "exportInd");
    Det.nRE = Texto("nRE");
    Det.chNFe = Texto("chNFe");
    Det.qExport = Valor(tcDe4, "qExport");
  });
}

void TNFeR::LerProdVeicProd(TveicProd& Veic) {
  Veic.tpOP = Codigo(StrTotpOP, "tpOp");
  Veic.chassi = Texto("chassi");
  Veic.cCor = Texto("cCor");
  Veic.xCor = Texto("xCor");
  Veic.pot = Texto("pot");
  // Before layout 2.00 the writer names this one CM3, and CMT CMKG.
  Veic.Cilin = Texto("cilin");
  if (Veic.Cilin.empty()) Veic.Cilin = Texto("CM3");
  Veic.pesoL = Texto("pesoL");
  Veic.pesoB = Texto("pesoB");
  Veic.nSerie = Texto("nSerie");
  Veic.tpComb = Texto("tpComb");
  Veic.nMotor = Texto("nMotor");
  Veic.CMT = Texto("CMT");
  if (Veic.CMT.empty()) Veic.CMT = Texto("CMKG");
  Veic.dist = Texto("dist");
  Veic.anoMod = Inteiro("anoMod");
  Veic.anoFab = Inteiro("anoFab");
  Veic.tpPint = Texto("tpPint");
  Veic.tpVeic = Inteiro("tpVeic");
  Veic.espVeic = Inteiro("espVeic");
  Veic.VIN = Texto("VIN");
  Veic.condVeic = Codigo(StrTocondVeic, "condVeic");
  Veic.cMod = Texto("cMod");
  Veic.cCorDENATRAN = Texto("cCorDENATRAN");
  Veic.lota = Inteiro("lota");
  Veic.tpRest = Inteiro("tpRest");
}

void TNFeR::LerProdComb(TComb& Comb) {
  Comb.cProdANP = Inteiro("cProdANP");
  Comb.pMixGN = Valor(tcDe4, "pMixGN");
  Comb.descANP = Texto("descANP");
  Comb.pGLP = Valor(tcDe4, "pGLP");
  Comb.pGNn = Valor(tcDe4, "pGNn");
  Comb.pGNi = Valor(tcDe4, "pGNi");
  Comb.vPart = Valor(tcDe2, "vPart");
  Comb.CODIF = Especial("CODIF");
  Comb.qTemp = Valor(tcDe4, "qTemp");
  // Tags match whatever their case: both find the first UFCons of the
  // group; an ICMSCons group below gives its own.
  Comb.UFcons = Texto("UFCons");
  Comb.ICMSCons.UFcons = Texto("UFcons");

  if (!Leitor.rExtrai(4, "CIDE").empty()) {
    Comb.CIDE.qBCProd = Valor(tcDe4, "qBCProd");
    Comb.CIDE.vAliqProd = Valor(tcDe4, "vAliqProd");
    Comb.CIDE.vCIDE = Valor(tcDe2, "vCIDE");
  }
  if (!Leitor.rExtrai(4, "encerrante").empty()) {
    Tencerrante& Enc = Comb.encerrante;
    Enc.nBico = Inteiro("nBico");
    Enc.nBomba = Inteiro("nBomba");
    Enc.nTanque = Inteiro("nTanque");
    Enc.vEncIni = Valor(tcDe3, "vEncIni");
    Enc.vEncFin = Valor(tcDe3, "vEncFin");
  }
  if (!Leitor.rExtrai(4, "ICMSComb").empty()) {
    Comb.ICMS.vBCICMS = Valor(tcDe2, "vBCICMS");
    Comb.ICMS.vICMS = Valor(tcDe2, "vICMS");
    Comb.ICMS.vBCICMSST = Valor(tcDe2, "vBCICMSST");
    Comb.ICMS.vICMSST = Valor(tcDe2, "vICMSST");
  }
  if (!Leitor.rExtrai(4, "ICMSInter").empty()) {
    Comb.ICMSInter.vBCICMSSTDest = Valor(tcDe2, "vBCICMSSTDest");
    Comb.ICMSInter.vICMSSTDest = Valor(tcDe2, "vICMSSTDest");
  }
  if (!Leitor.rExtrai(4, "ICMSCons").empty()) {
    Comb.ICMSCons.vBCICMSSTCons = Valor(tcDe2, "vBCICMSSTCons");
    Comb.ICMSCons.vICMSSTCons = Valor(tcDe2, "vICMSSTCons");
    Comb.ICMSCons.UFcons = Texto("UFCons");
  }
}

// ============================================================ taxes

// Each tax group at level 3 inside imposto; an absent one keeps the new
// item's defaults.
void TNFeR::LerImposto(TImposto& Imposto) {
  Imposto.vTotTrib = Valor(tcDe2, "vTotTrib");

  if (!Leitor.rExtrai(3, "ICMS").empty()) LerICMS(Imposto.ICMS);

  if (!Leitor.rExtrai(3, "ICMSUFDest").empty()) {
    TICMSUFDest& UFDest = Imposto.ICMSUFDest;
    UFDest.vBCUFDest = Valor(tcDe2, "vBCUFDest");
    UFDest.vBCFCPUFDest = Valor(tcDe2, "vBCFCPUFDest");
    UFDest.pFCPUFDest = Valor(tcDe2, "pFCPUFDest");
    UFDest.pICMSUFDest = Valor(tcDe2, "pICMSUFDest");
    UFDest.pICMSInter = Valor(tcDe2, "pICMSInter");
    UFDest.pICMSInterPart = Valor(tcDe2, "pICMSInterPart");
    UFDest.vFCPUFDest = Valor(tcDe2, "vFCPUFDest");
    UFDest.vICMSUFDest = Valor(tcDe2, "vICMSUFDest");
    UFDest.vICMSUFRemet = Valor(tcDe2, "vICMSUFRemet");
  }

  if (!Leitor.rExtrai(3, "IPI").empty()) LerIPI(Imposto.IPI);

  if (!Leitor.rExtrai(3, "II").empty()) {
    TII& II = Imposto.II;
    II.vBc = Valor(tcDe2, "vBC");
    II.vDespAdu = Valor(tcDe2, "vDespAdu");
    II.vII = Valor(tcDe2, "vII");
    II.vIOF = Valor(tcDe2, "vIOF");
  }

  // PIS and COFINS: the fields of whichever subgroup holds them.
  if (!Leitor.rExtrai(3, "PIS").empty()) {
    TPIS& PIS = Imposto.PIS;
    PIS.CST = Codigo(StrToCSTPIS, "CST");
    PIS.vBC = Valor(tcDe2, "vBC");
    PIS.pPIS = Valor(tcDe2, "pPIS");
    PIS.vPIS = Valor(tcDe2, "vPIS");
    PIS.qBCProd = Valor(tcDe4, "qBCProd");
    PIS.vAliqProd = Valor(tcDe4, "vAliqProd");
  }
  if (!Leitor.rExtrai(3, "PISST").empty()) {
    TPISST& PISST = Imposto.PISST;
    PISST.vBc = Valor(tcDe2, "vBC");
    PISST.pPis = Valor(tcDe2, "pPIS");
    PISST.qBCProd = Valor(tcDe4, "qBCProd");
    PISST.vAliqProd = Valor(tcDe4, "vAliqProd");
    PISST.vPIS = Valor(tcDe2, "vPIS");
    PISST.indSomaPISST = Codigo(StrToindSomaPISST, "indSomaPISST");
  }
  if (!Leitor.rExtrai(3, "COFINS").empty()) {
    TCOFINS& COFINS = Imposto.COFINS;
    COFINS.CST = Codigo(StrToCSTCOFINS, "CST");
    COFINS.vBC = Valor(tcDe2, "vBC");
    COFINS.pCOFINS = Valor(tcDe2, "pCOFINS");
    COFINS.vCOFINS = Valor(tcDe2, "vCOFINS");
    COFINS.qBCProd = Valor(tcDe4, "qBCProd");
    COFINS.vAliqProd = Valor(tcDe4, "vAliqProd");
  }
  if (!Leitor.rExtrai(3, "COFINSST").empty()) {
    TCOFINSST& COFINSST = Imposto.COFINSST;
    COFINSST.vBC = Valor(tcDe2, "vBC");
    COFINSST.pCOFINS = Valor(tcDe2, "pCOFINS");
    COFINSST.qBCProd = Valor(tcDe4, "qBCProd");
    COFINSST.vAliqProd = Valor(tcDe4, "vAliqProd");
    COFINSST.vCOFINS = Valor(tcDe2, "vCOFINS");
    COFINSST.indSomaCOFINSST = Codigo(StrToindSomaCOFINSST, "indSomaCOFINSST");
  }

  if (!Leitor.rExtrai(3, "ISSQN").empty()) LerISSQN(Imposto.ISSQN);
}

// The fields straight from the ICMS element, whichever subgroup of either
// regime holds them; the subgroup then tells the CSTs that share a code.
void TNFeR::LerICMS(TICMS& ICMS) {
  ICMS.orig = Codigo(StrToOrig, "orig");
  ICMS.CST = Codigo(StrToCSTICMS, "CST");
  ICMS.CSOSN = CodigoInteiro(StrToCSOSNIcms, "CSOSN");
  ICMS.modBC = Codigo(StrTomodBC, "modBC");
  ICMS.modBCST = Codigo(StrTomodBCST, "modBCST");
  ICMS.motDesICMS = Codigo(StrTomotDesICMS, "motDesICMS");
  ICMS.motDesICMSST = Codigo(StrTomotDesICMS, "motDesICMSST");
  ICMS.UFST = Texto("UFST");

  ICMS.pDif = Valor(tcDe4, "pDif");
  ICMS.pFCP = Valor(tcDe4, "pFCP");
  ICMS.pFCPST = Valor(tcDe4, "pFCPST");
  ICMS.pFCPSTRet = Valor(tcDe4, "pFCPSTRet");
  ICMS.pST = Valor(tcDe4, "pST");
  ICMS.pRedBCEfet = Valor(tcDe4, "pRedBCEfet");
  ICMS.pICMSEfet = Valor(tcDe4, "pICMSEfet");
  ICMS.pFCPDif = Valor(tcDe4, "pFCPDif");

  ICMS.pRedBC = Valor(tcDe2, "pRedBC");
  ICMS.vBC = Valor(tcDe2, "vBC");
  ICMS.pICMS = Valor(tcDe2, "pICMS");
  ICMS.vICMSOp = Valor(tcDe2, "vICMSOp");
  ICMS.vICMSDif = Valor(tcDe2, "vICMSDif");
  ICMS.vICMS = Valor(tcDe2, "vICMS");
  ICMS.vBCFCP = Valor(tcDe2, "vBCFCP");
  ICMS.vFCP = Valor(tcDe2, "vFCP");
  ICMS.pMVAST = Valor(tcDe2, "pMVAST");
  ICMS.pRedBCST = Valor(tcDe2, "pRedBCST");
  ICMS.vBCST = Valor(tcDe2, "vBCST");
  ICMS.pICMSST = Valor(tcDe2, "pICMSST");
  ICMS.vICMSST = Valor(tcDe2, "vICMSST");
  ICMS.vBCFCPST = Valor(tcDe2, "vBCFCPST");
  ICMS.vFCPST = Valor(tcDe2, "vFCPST");
  ICMS.pBCOp = Valor(tcDe2, "pBCOp");
  ICMS.vBCSTRet = Valor(tcDe2, "vBCSTRet");
  ICMS.vICMSSTRet = Valor(tcDe2, "vICMSSTRet");
  ICMS.vICMSDeson = Valor(tcDe2, "vICMSDeson");
  ICMS.vBCFCPSTRet = Valor(tcDe2, "vBCFCPSTRet");
  ICMS.vFCPSTRet = Valor(tcDe2, "vFCPSTRet");
  ICMS.pCredSN = Valor(tcDe2, "pCredSN");
  ICMS.vCredICMSSN = Valor(tcDe2, "vCredICMSSN");
  ICMS.vBCSTDest = Valor(tcDe2, "vBCSTDest");
  ICMS.vICMSSTDest = Valor(tcDe2, "vICMSSTDest");
  ICMS.vBCEfet = Valor(tcDe2, "vBCEfet");
  ICMS.vICMSEfet = Valor(tcDe2, "vICMSEfet");
  ICMS.vICMSSTDeson = Valor(tcDe2, "vICMSSTDeson");
  ICMS.vFCPDif = Valor(tcDe2, "vFCPDif");
  ICMS.vFCPEfet = Valor(tcDe2, "vFCPEfet");
  ICMS.vICMSSubstituto = Valor(tcDe2, "vICMSSubstituto");

  if (!Leitor.rExtrai(4, "ICMSPart").empty()) {
    if (ICMS.CST == cst10) ICMS.CST = cstPart10;
    if (ICMS.CST == cst90) ICMS.CST = cstPart90;
  } else if (!Leitor.rExtrai(4, "ICMSST").empty()) {
    if (ICMS.CST == cst41) ICMS.CST = cstRep41;
    if (ICMS.CST == cst60) ICMS.CST = cstRep60;
  }
}

// A group with neither IPITrib nor IPINT still gets a CST: the "not taxed"
// code of the note's direction (03 for an entry, 53 for an exit).
void TNFeR::LerIPI(TIPI& IPI) {
  IPI.clEnq = Texto("clEnq");
  IPI.CNPJProd = Texto("CNPJProd");
  IPI.cSelo = Texto("cSelo");
  IPI.qSelo = Inteiro("qSelo");
  IPI.cEnq = Texto("cEnq");
  IPI.CST = NFe.Ide.tpNF == tnEntrada ? ipi03 : ipi53;

  if (!Leitor.rExtrai(3, "IPITrib").empty()) {
    IPI.CST = Codigo(StrToCSTIPI, "CST");
    IPI.vBC = Valor(tcDe2, "vBC");
    IPI.pIPI = Valor(tcDe2, "pIPI");
    IPI.vIPI = Valor(tcDe2, "vIPI");
    IPI.qUnid = Valor(tcDe4, "qUnid");
    IPI.vUnid = Valor(tcDe4, "vUnid");
  }
  if (!Leitor.rExtrai(3, "IPINT").empty()) IPI.CST = Codigo(StrToCSTIPI, "CST");
}

void TNFeR::LerISSQN(TISSQN& ISSQN) {
  ISSQN.vBC = Valor(tcDe2, "vBC");
  ISSQN.vAliq = Valor(tcDe2, "vAliq");
  ISSQN.vISSQN = Valor(tcDe2, "vISSQN");
  ISSQN.cMunFG = Inteiro("cMunFG");
  ISSQN.cListServ = Texto("cListServ");
  ISSQN.cSitTrib = Codigo(StrToISSQNcSitTrib, "cSitTrib");
  ISSQN.vDeducao = Valor(tcDe2, "vDeducao");
  ISSQN.vOutro = Valor(tcDe2, "vOutro");
  ISSQN.vDescIncond = Valor(tcDe2, "vDescIncond");
  ISSQN.vDescCond = Valor(tcDe2, "vDescCond");
  ISSQN.vISSRet = Valor(tcDe2, "vISSRet");
  ISSQN.indISS = Codigo(StrToindISS, "indISS");
  ISSQN.cServico = Texto("cServico");
  ISSQN.cMun = Inteiro("cMun");
  ISSQN.cPais = Inteiro("cPais");
  ISSQN.nProcesso = Texto("nProcesso");
  ISSQN.indIncentivo = Codigo(StrToindIncentivo, "indIncentivo");
}

// impostoDevol is the current group at level 2; its IPI at level 3.
void TNFeR::LerDevol(TDetCollectionItem& Det) {
  Det.pDevol = Valor(tcDe2, "pDevol");
  if (!Leitor.rExtrai(3, "IPI").empty()) Det.vIPIDevol = Valor(tcDe2, "vIPIDevol");
}
