// The frame of the NF-e reader, its field helpers, and the groups before the
// items: identification with the referenced documents, issuer, issuing tax
// office, recipient, pick-up and delivery places, authorised downloaders.
// The items are in vuzNFeRItens.cpp, the groups after them in
// vuzNFeRTotais.cpp.
#include "fiscal/nfe/model/vuzNFeR.h"

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"

// Fills the borrowed document from the XML text in Leitor.Arquivo, one group after another, in the
// order LerXml sets. A group reader cuts its element with rExtrai, which makes it the current
// group, and helpers such as Texto, Inteiro and Valor then look up tags inside that group. A
// reader therefore takes a group's own fields before it cuts a nested one. The version found at
// the start steers which fields the later readers take. The document is held by reference and must
// outlive the reader.
TNFeR::TNFeR(TNFe& AOwner) : NFe(AOwner) {}

// ============================================================ frame

bool TNFeR::LerXml() {
  // No group has been cut yet, so the whole text becomes the current group for the attribute
  // searches of LerInfNFe.
  Leitor.Grupo = Leitor.Arquivo;
  // LerDet rebuilds each item's start tag with this quote and searches for it, so the character
  // must be known before the items are read.
  FAspas = Leitor.Arquivo.find("versao=\"") != std::string::npos ? '"' : '\'';
  // Must come first: the later readers branch on Versao(), which draws on the infNFe filled here.
  LerInfNFe();

  LerIde();
  LerEmit();
  LerAvulsa();
  LerDest();
  LerRetirada();
  LerEntrega();
  LerautXML();
  // Needs LerIde done, since LerIPI picks its default CST from Ide.tpNF. It swaps Leitor.Arquivo
  // out while it works and back at the end, and the readers below cut their groups from that
  // restored text.
  LerDet();
  LerTotal();
  LerTransp();
  LerCobr();
  Lerpag();
  LerInfIntermed();
  LerInfAdic();
  LerExporta();
  LerCompra();
  LerCana();
  LerInfRespTec();
  LerSignature();
  LerInfNFeSupl();
  LerProtNFe();
  return true;
}

// The attributes of infNFe, searched in the whole text.
void TNFeR::LerInfNFe() {
  NFe.infNFe.ID = Leitor.rAtributo("Id=", "infNFe").AsString();
  if (OnlyNumber(NFe.infNFe.ID).empty()) throw Exception("Não encontrei o atributo: Id");

  // -1 stands for both a missing attribute and one that is no number; the model's version is
  // assigned only after the check.
  const double versao = StringToFloatDef(Leitor.rAtributo("versao=", "infNFe").AsString(), -1);
  if (versao == -1) throw Exception("Não encontrei o atributo: versao");
  NFe.infNFe.Versao = versao;
}

// ============================================================ fields

std::string TNFeR::Texto(std::string_view TAG) { return Leitor.rCampo(tcStr, TAG).AsString(); }

std::string TNFeR::Especial(std::string_view TAG) { return Leitor.rCampo(tcEsp, TAG).AsString(); }

int TNFeR::Inteiro(std::string_view TAG) { return Leitor.rCampo(tcInt, TAG).AsInteger(); }

// A plain decimal converts exactly; any other text (thousands separators,
// more than four decimals, no number) as the decimal kind reads it.
Currency TNFeR::Valor(TvuzTipoCampo Tipo, std::string_view TAG) {
  const std::string texto = Especial(TAG);
  Currency valor;
  // An empty or absent field returns here with the default Currency. A text such as "10.50"
  // converts directly, without passing through a double.
  if (texto.empty() || Currency::TryFromString(texto, valor)) return valor;
  // Tipo matters only on this path, for texts the direct conversion refused.
  return Currency(Leitor.rCampo(Tipo, TAG).AsFloat());
}

// Serves values such as unit prices read with tcDe10, whose decimals beyond the fourth a Currency
// would lose.
double TNFeR::Real(TvuzTipoCampo Tipo, std::string_view TAG) { return Leitor.rCampo(Tipo, TAG).AsFloat(); }

TDateTime TNFeR::Data(TvuzTipoCampo Tipo, std::string_view TAG) {
  return Leitor.rCampo(Tipo, TAG).AsDateTime();
}

TDateTime TNFeR::DataHora(std::string_view TAG, std::string& UTC) { return Leitor.rCampoDataHoraUTC(TAG, UTC); }

// ============================================================ identification

void TNFeR::LerIde() {
  // Without ide nothing below runs, LerNFref included, so the list of references is not emptied
  // either.
  if (Leitor.rExtrai(1, "ide").empty()) return;
  TIde& ide = NFe.Ide;
  const double versao = Versao();

  ide.cUF = Inteiro("cUF");
  ide.cNF = Inteiro("cNF");
  // Inteiro gives 0 both for a missing cNF and for one written as zeros, so both end as -2.
  if (ide.cNF == 0) ide.cNF = -2;  // the key routine takes it as zeros
  ide.natOp = Texto("natOp");
  ide.indPag = Codigo(StrToIndpag, "indPag");
  ide.modelo = Inteiro("mod");
  ide.serie = Inteiro("serie");
  ide.nNF = Inteiro("nNF");
  // From 3.00 one tag carries date, time and offset. Older layouts write the exit time apart, so
  // hSaiEnt is filled only in the other branch.
  if (versao >= 3.00) {
    ide.dEmi = DataHora("dhEmi", ide.dEmiUTC);
    ide.dSaiEnt = DataHora("dhSaiEnt", ide.dSaiEntUTC);
  } else {
    ide.dEmi = Data(tcDat, "dEmi");
    ide.dSaiEnt = Data(tcDat, "dSaiEnt");
    ide.hSaiEnt = Data(tcHor, "hSaiEnt");
    // The older tags carry no offset; clearing drops one left from an earlier read into the same
    // document.
    ide.dEmiUTC.clear();
    ide.dSaiEntUTC.clear();
  }
  ide.tpNF = Codigo(StrToTpNF, "tpNF");
  // Below the version tested, this field and the others guarded like it keep what they held.
  if (versao >= 3.00) ide.idDest = Codigo(StrToDestinoOperacao, "idDest");
  ide.cMunFG = Inteiro("cMunFG");
  ide.tpImp = Codigo(StrToTpImp, "tpImp");
  ide.tpEmis = Codigo(StrToTpEmis, "tpEmis");
  ide.cDV = Inteiro("cDV");
  ide.tpAmb = Codigo(StrToTpAmb, "tpAmb");
  ide.finNFe = Codigo(StrToFinNFe, "finNFe");
  if (versao >= 3.00) {
    ide.indFinal = Codigo(StrToConsumidorFinal, "indFinal");
    ide.indPres = Codigo(StrToPresencaComprador, "indPres");
  }
  if (versao >= 4.00) ide.indIntermed = Codigo(StrToIndIntermed, "indIntermed");
  ide.procEmi = Codigo(StrToprocEmi, "procEmi");
  ide.verProc = Texto("verProc");
  ide.dhCont = DataHora("dhCont", ide.dhContUTC);
  ide.xJust = Texto("xJust");

  // Last, because the cuts made there replace the current group and the lookups above would then
  // search an NFref element.
  LerNFref();
}

// Every field is looked up in the whole NFref element: refNF and refNFP only
// decide which of them is filled.
void TNFeR::LerNFref() {
  // The NFref elements are cut at level 2, out of the ide that this puts at level 1.
  Leitor.rExtrai(1, "ide");
  LerLista(2, "NFref", NFe.Ide.NFref, [this](TNFrefCollectionItem& ref) {
    ref.refNFe = Especial("refNFe");
    if (!Trim(Especial("refNF")).empty()) {
      ref.RefNF.cUF = Inteiro("cUF");
      ref.RefNF.AAMM = Especial("AAMM");
      ref.RefNF.CNPJ = Especial("CNPJ");
      ref.RefNF.modelo = Inteiro("mod");
      ref.RefNF.serie = Inteiro("serie");
      ref.RefNF.nNF = Inteiro("nNF");
    }
    if (!Trim(Especial("refNFP")).empty()) {
      ref.RefNFP.cUF = Inteiro("cUF");
      ref.RefNFP.AAMM = Especial("AAMM");
      ref.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
      ref.RefNFP.IE = Especial("IE");
      // Going through an integer drops leading zeros: "04" is stored as "4", and a missing mod as
      // "0".
      ref.RefNFP.modelo = IntToStr(Inteiro("mod"));
      ref.RefNFP.serie = Inteiro("serie");
      ref.RefNFP.nNF = Inteiro("nNF");
    }
    ref.refCTe = Especial("refCTe");
    // Read without a presence test, unlike the two groups above: mod is whichever one this NFref
    // element holds.
    ref.RefECF.modelo = Codigo(StrToECFModRef, "mod");
    ref.RefECF.nECF = Texto("nECF");
    ref.RefECF.nCOO = Texto("nCOO");
  });
}

// ============================================================ parties

namespace {

// An issuer's or recipient's address without a country is in Brazil.
void CompletarPais(TEndereco& Endereco) {
  // 0 is what Inteiro gives for a missing cPais. Code and name are completed separately, so a
  // written one is kept when the other is missing.
  if (Endereco.cPais == 0) Endereco.cPais = 1058;
  if (Endereco.xPais.empty()) Endereco.xPais = "BRASIL";
}

}  // namespace

void TNFeR::LerEmit() {
  if (Leitor.rExtrai(1, "emit").empty()) return;
  TEmit& emit = NFe.Emit;
  emit.CNPJCPF = Leitor.rCampoCNPJCPF();
  emit.xNome = Texto("xNome");
  emit.xFant = Texto("xFant");
  emit.IE = Texto("IE");
  emit.IEST = Texto("IEST");
  emit.IM = Texto("IM");
  emit.CNAE = Texto("CNAE");
  emit.CRT = Codigo(StrToCRT, "CRT");

  if (Leitor.rExtrai(2, "enderEmit").empty()) return;
  LerEndereco(emit.EnderEmit);
  // Must follow LerEndereco, which overwrites both country fields with 0 and "" when their tags
  // are missing.
  CompletarPais(emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
  if (Leitor.rExtrai(1, "avulsa").empty()) return;
  TAvulsa& avulsa = NFe.Avulsa;
  avulsa.CNPJ = Texto("CNPJ");
  avulsa.xOrgao = Texto("xOrgao");
  avulsa.matr = Texto("matr");
  avulsa.xAgente = Texto("xAgente");
  avulsa.fone = Texto("fone");
  avulsa.UF = Texto("UF");
  avulsa.nDAR = Texto("nDAR");
  avulsa.dEmi = Data(tcDat, "dEmi");
  avulsa.vDAR = Valor(tcDe2, "vDAR");
  avulsa.repEmi = Texto("repEmi");
  avulsa.dPag = Data(tcDat, "dPag");
}

void TNFeR::LerDest() {
  TDest& dest = NFe.Dest;
  if (Leitor.rExtrai(1, "dest").empty()) {
    // A note without a recipient counts as one to a non-contributor; the other recipient fields
    // stay as they were.
    dest.indIEDest = inNaoContribuinte;
    return;
  }
  const double versao = Versao();
  dest.CNPJCPF = Leitor.rCampoCNPJCPF();
  if (versao >= 3.00) dest.idEstrangeiro = Texto("idEstrangeiro");
  dest.xNome = Texto("xNome");
  if (versao >= 3.00) dest.indIEDest = Codigo(StrToindIEDest, "indIEDest");
  dest.IE = Texto("IE");
  dest.ISUF = Texto("ISUF");
  if (versao >= 3.00) dest.IM = Texto("IM");
  dest.Email = Texto("email");

  // A recipient without an address returns here, so it gets no default country.
  if (Leitor.rExtrai(2, "enderDest").empty()) return;
  LerEndereco(dest.EnderDest);  // as written: a recipient abroad keeps its country
  CompletarPais(dest.EnderDest);
}

// Reads from the current group, so the caller must have cut the element that holds the address.
// Missing tags overwrite the old values with "" or 0.
void TNFeR::LerEndereco(TEndereco& Endereco) {
  Endereco.xLgr = Texto("xLgr");
  Endereco.nro = Texto("nro");
  Endereco.xCpl = Texto("xCpl");
  Endereco.xBairro = Texto("xBairro");
  Endereco.cMun = Inteiro("cMun");
  Endereco.xMun = Texto("xMun");
  Endereco.UF = Texto("UF");
  // Held as a number, so leading zeros are lost: "01310100" becomes 1310100.
  Endereco.CEP = Inteiro("CEP");
  Endereco.cPais = Inteiro("cPais");
  Endereco.xPais = Texto("xPais");
  Endereco.fone = Texto("fone");
}

// Retirada and entrega: no country is assumed.
void TNFeR::LerLocal(TLocal& Local) {
  Local.CNPJCPF = Leitor.rCampoCNPJCPF();
  Local.xNome = Texto("xNome");
  // The address tags stand directly in the pick-up or delivery element, so no further cut is made
  // before reading them.
  LerEndereco(Local);
  Local.Email = Texto("email");
  Local.IE = Texto("IE");
}

void TNFeR::LerRetirada() {
  if (!Leitor.rExtrai(1, "retirada").empty()) LerLocal(NFe.Retirada);
}

void TNFeR::LerEntrega() {
  if (!Leitor.rExtrai(1, "entrega").empty()) LerLocal(NFe.Entrega);
}

void TNFeR::LerautXML() {
  // LerLista clears first, so a text without autXML leaves the list empty, whereas an absent
  // retirada or entrega leaves its old values.
  LerLista(1, "autXML", NFe.autXML,
           [this](TautXMLCollectionItem& aut) { aut.CNPJCPF = Leitor.rCampoCNPJCPF(); });
}
