// The readers of TNFeR after the items: totals, transport, billing,
// payment, intermediary, additional information, export, purchase, cane,
// technical responsible, then the signature, the NFC-e supplement and the
// authorisation protocol of an nfeProc. Each group is cut at level 1 from
// the whole text unless a level is given.
#include <string>

#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "platform/SysUtils.h"

namespace {

// Takes away the first occurrence of Parte, if any.
void RemoverPrimeira(std::string& Texto, std::string_view Parte) {
  const size_t pos = Texto.find(Parte);
  if (pos != std::string::npos) Texto.erase(pos, Parte.size());
}

}  // namespace

// ============================================================ totals

void TNFeR::LerTotal() {
  if (Leitor.rExtrai(1, "total").empty()) return;
  if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
    TICMSTot& tot = NFe.Total.ICMSTot;
    tot.vBC = Valor(tcDe2, "vBC");
    tot.vICMS = Valor(tcDe2, "vICMS");
    tot.vICMSDeson = Valor(tcDe2, "vICMSDeson");
    tot.vFCPUFDest = Valor(tcDe2, "vFCPUFDest");
    tot.vICMSUFDest = Valor(tcDe2, "vICMSUFDest");
    tot.vICMSUFRemet = Valor(tcDe2, "vICMSUFRemet");
    tot.vFCP = Valor(tcDe2, "vFCP");
    tot.vBCST = Valor(tcDe2, "vBCST");
    tot.vST = Valor(tcDe2, "vST");
    tot.vFCPST = Valor(tcDe2, "vFCPST");
    tot.vFCPSTRet = Valor(tcDe2, "vFCPSTRet");
    tot.vProd = Valor(tcDe2, "vProd");
    tot.vFrete = Valor(tcDe2, "vFrete");
    tot.vSeg = Valor(tcDe2, "vSeg");
    tot.vDesc = Valor(tcDe2, "vDesc");
    tot.vII = Valor(tcDe2, "vII");
    tot.vIPI = Valor(tcDe2, "vIPI");
    tot.vIPIDevol = Valor(tcDe2, "vIPIDevol");
    tot.vPIS = Valor(tcDe2, "vPIS");
    tot.vCOFINS = Valor(tcDe2, "vCOFINS");
    tot.vOutro = Valor(tcDe2, "vOutro");
    tot.vNF = Valor(tcDe2, "vNF");
    tot.vTotTrib = Valor(tcDe2, "vTotTrib");
  }
  if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
    TISSQNtot& tot = NFe.Total.ISSQNtot;
    tot.vServ = Valor(tcDe2, "vServ");
    tot.vBC = Valor(tcDe2, "vBC");
    tot.vISS = Valor(tcDe2, "vISS");
    tot.vPIS = Valor(tcDe2, "vPIS");
    tot.vCOFINS = Valor(tcDe2, "vCOFINS");
    if (Versao() >= 3.00) {
      tot.dCompet = Data(tcDat, "dCompet");
      tot.vDeducao = Valor(tcDe2, "vDeducao");
      tot.vOutro = Valor(tcDe2, "vOutro");
      tot.vDescIncond = Valor(tcDe2, "vDescIncond");
      tot.vDescCond = Valor(tcDe2, "vDescCond");
      tot.vISSRet = Valor(tcDe2, "vISSRet");
      tot.cRegTrib = Codigo(StrToRegTribISSQN, "cRegTrib");
    }
  }
  if (!Leitor.rExtrai(2, "retTrib").empty()) {
    TretTrib& ret = NFe.Total.retTrib;
    ret.vRetPIS = Valor(tcDe2, "vRetPIS");
    ret.vRetCOFINS = Valor(tcDe2, "vRetCOFINS");
    ret.vRetCSLL = Valor(tcDe2, "vRetCSLL");
    ret.vBCIRRF = Valor(tcDe2, "vBCIRRF");
    ret.vIRRF = Valor(tcDe2, "vIRRF");
    ret.vBCRetPrev = Valor(tcDe2, "vBCRetPrev");
    ret.vRetPrev = Valor(tcDe2, "vRetPrev");
  }
}

// ============================================================ transport

void TNFeR::LerTransp() {
  if (Leitor.rExtrai(1, "transp").empty()) return;
  TTransp& transp = NFe.Transp;
  transp.modFrete = Codigo(StrTomodFrete, "modFrete");
  transp.vagao = Texto("vagao");
  transp.balsa = Texto("balsa");

  if (!Leitor.rExtrai(2, "transporta").empty()) {
    TTransporta& t = transp.Transporta;
    t.CNPJCPF = Leitor.rCampoCNPJCPF();
    t.xNome = Texto("xNome");
    t.IE = Texto("IE");
    t.xEnder = Texto("xEnder");
    t.xMun = Texto("xMun");
    t.UF = Texto("UF");
  }
  if (!Leitor.rExtrai(2, "retTransp").empty()) {
    TretTransp& r = transp.retTransp;
    r.vServ = Valor(tcDe2, "vServ");
    r.vBCRet = Valor(tcDe2, "vBCRet");
    r.pICMSRet = Valor(tcDe2, "pICMSRet");
    r.vICMSRet = Valor(tcDe2, "vICMSRet");
    r.CFOP = Especial("CFOP");
    r.cMunFG = StrToInt(Texto("cMunFG"));  // raises EConvertError
  }
  if (!Leitor.rExtrai(2, "veicTransp").empty()) {
    TveicTransp& v = transp.veicTransp;
    v.placa = Texto("placa");
    v.UF = Texto("UF");
    v.RNTC = Texto("RNTC");
  }
  LerLista(2, "reboque", transp.Reboque, [this](TreboqueCollectionItem& r) {
    r.placa = Texto("placa");
    r.UF = Texto("UF");
    r.RNTC = Texto("RNTC");
  });
  LerLista(2, "vol", transp.Vol, [this](TVolCollectionItem& vol) {
    vol.qVol = Inteiro("qVol");
    vol.esp = Texto("esp");
    vol.marca = Texto("marca");
    vol.nVol = Texto("nVol");
    vol.pesoL = Valor(tcDe3, "pesoL");
    vol.pesoB = Valor(tcDe3, "pesoB");
    LerLista(3, "lacres", vol.Lacres, [this](TLacresCollectionItem& lacre) { lacre.nLacre = Texto("nLacre"); });
  });
}

// ============================================================ billing and payment

// The invoice and the instalments are searched in the whole text.
void TNFeR::LerCobr() {
  if (Leitor.rExtrai(1, "cobr").empty()) return;
  if (!Leitor.rExtrai(1, "fat").empty()) {
    TFat& fat = NFe.Cobr.Fat;
    fat.nFat = Texto("nFat");
    fat.vOrig = Valor(tcDe2, "vOrig");
    fat.vDesc = Valor(tcDe2, "vDesc");
    fat.vLiq = Valor(tcDe2, "vLiq");
  }
  LerLista(1, "dup", NFe.Cobr.Dup, [this](TDupCollectionItem& dup) {
    dup.nDup = Texto("nDup");
    dup.dVenc = Data(tcDat, "dVenc");
    dup.vDup = Valor(tcDe2, "vDup");
  });
}

// From 3.00. From 4.00 the payments are the detPag items of one pag group
// that also holds the change; before, each pag element is one payment. The
// items are searched in the whole text.
void TNFeR::Lerpag() {
  const double versao = Versao();
  if (versao < 3.00) return;
  NFe.pag.Clear();
  std::string item = "pag";
  if (versao >= 4.00) {
    if (!Leitor.rExtrai(1, "pag").empty()) NFe.pag.vTroco = Valor(tcDe2, "vTroco");
    item = "detPag";
  }
  LerLista(1, item, NFe.pag, [this](TpagCollectionItem& pag) {
    pag.indPag = Codigo(StrToIndpag, "indPag");
    pag.tPag = Codigo(StrToFormaPagamento, "tPag");
    pag.xPag = Texto("xPag");
    pag.vPag = Valor(tcDe2, "vPag");
    if (!Leitor.rExtrai(2, "card").empty()) {
      pag.tpIntegra = Codigo(StrTotpIntegra, "tpIntegra");
      pag.CNPJ = Texto("CNPJ");
      pag.tBand = Codigo(StrToBandeiraCartao, "tBand");
      pag.cAut = Texto("cAut");
    }
  });
}

void TNFeR::LerInfIntermed() {
  if (Leitor.rExtrai(1, "infIntermed").empty()) return;
  NFe.infIntermed.CNPJ = Texto("CNPJ");
  NFe.infIntermed.idCadIntTran = Texto("idCadIntTran");
}

// ============================================================ additional information and closing groups

void TNFeR::LerInfAdic() {
  if (Leitor.rExtrai(1, "infAdic").empty()) return;
  TInfAdic& inf = NFe.InfAdic;
  inf.infAdFisco = Texto("infAdFisco");
  inf.infCpl = Texto("infCpl");
  LerLista(2, "obsCont", inf.obsCont, [this](TobsContCollectionItem& obs) {
    obs.xCampo = Leitor.rAtributo("xCampo").AsString();
    obs.xTexto = Texto("xTexto");
  });
  LerLista(2, "obsFisco", inf.obsFisco, [this](TobsFiscoCollectionItem& obs) {
    obs.xCampo = Leitor.rAtributo("xCampo").AsString();
    obs.xTexto = Texto("xTexto");
  });
  LerLista(2, "procRef", inf.procRef, [this](TprocRefCollectionItem& proc) {
    proc.nProc = Texto("nProc");
    proc.indProc = Codigo(StrToindProc, "indProc");
  });
}

// Both the older and the newer place fields, whatever the version.
void TNFeR::LerExporta() {
  if (Leitor.rExtrai(1, "exporta").empty()) return;
  TExporta& exporta = NFe.exporta;
  exporta.UFembarq = Texto("UFEmbarq");
  exporta.xLocEmbarq = Texto("xLocEmbarq");
  exporta.UFSaidaPais = Texto("UFSaidaPais");
  exporta.xLocExporta = Texto("xLocExporta");
  exporta.xLocDespacho = Texto("xLocDespacho");
}

void TNFeR::LerCompra() {
  if (Leitor.rExtrai(1, "compra").empty()) return;
  NFe.compra.xNEmp = Texto("xNEmp");
  NFe.compra.xPed = Texto("xPed");
  NFe.compra.xCont = Texto("xCont");
}

void TNFeR::LerCana() {
  if (Leitor.rExtrai(1, "cana").empty()) return;
  TCana& cana = NFe.cana;
  cana.safra = Texto("safra");
  cana.ref = Texto("ref");
  cana.qTotMes = Real(tcDe10, "qTotMes");
  cana.qTotAnt = Real(tcDe10, "qTotAnt");
  cana.qTotGer = Real(tcDe10, "qTotGer");
  cana.vFor = Valor(tcDe2, "vFor");
  cana.vTotDed = Valor(tcDe2, "vTotDed");
  cana.vLiqFor = Valor(tcDe2, "vLiqFor");
  LerLista(2, "forDia", cana.fordia, [this](TForDiaCollectionItem& dia) {
    dia.dia = StrToInt(Leitor.rAtributo("dia").AsString());  // raises EConvertError
    dia.qtde = Valor(tcDe10, "qtde");
  });
  LerLista(2, "deduc", cana.deduc, [this](TDeducCollectionItem& deduc) {
    deduc.xDed = Texto("xDed");
    deduc.vDed = Valor(tcDe2, "vDed");
  });
}

// idCSRT and hashCSRT are kept, though the writer writes its own.
void TNFeR::LerInfRespTec() {
  if (Leitor.rExtrai(1, "infRespTec").empty()) return;
  TinfRespTec& resp = NFe.infRespTec;
  resp.CNPJ = Texto("CNPJ");
  resp.xContato = Texto("xContato");
  resp.email = Texto("email");
  resp.fone = Texto("fone");
  resp.idCSRT = Inteiro("idCSRT");
  resp.hashCSRT = Texto("hashCSRT");
}

// ============================================================ signature, supplement, protocol

// The first values of the whole text; a text without a signature empties them.
void TNFeR::LerSignature() {
  Leitor.Grupo = Leitor.Arquivo;
  TSignature& assinatura = NFe.signature;
  assinatura.URI = Leitor.rAtributo("Reference URI=").AsString();
  assinatura.DigestValue = Texto("DigestValue");
  assinatura.SignatureValue = Texto("SignatureValue");
  assinatura.X509Certificate = Texto("X509Certificate");
}

// The content read as XML reads it: the text of every CDATA section (a
// "]]>" of the code spans two), references decoded outside them. One more
// wrapper inside is taken away too.
void TNFeR::LerInfNFeSupl() {
  if (Leitor.rExtrai(1, "infNFeSupl").empty()) return;
  std::string qrCode = Trim(TextoDoConteudoXML(Leitor.rCampo(tcEsp, "qrCode").AsString()));
  if (qrCode.find("<![CDATA[") != std::string::npos) {
    RemoverPrimeira(qrCode, "<![CDATA[");
    RemoverPrimeira(qrCode, "]]>");
  }
  NFe.infNFeSupl.qrCode = qrCode;
  NFe.infNFeSupl.urlChave = Texto("urlChave");
}

// Found beside NFe inside nfeProc; with its nProt the writer wraps the
// document in nfeProc again.
void TNFeR::LerProtNFe() {
  if (Leitor.rExtrai(1, "protNFe").empty()) return;
  TProcNFe& proc = NFe.procNFe;
  proc.tpAmb = Codigo(StrToTpAmb, "tpAmb");
  proc.verAplic = Texto("verAplic");
  proc.chNFe = Texto("chNFe");
  proc.dhRecbto = DataHora("dhRecbto", proc.dhRecbtoUTC);
  proc.nProt = Texto("nProt");
  proc.digVal = Texto("digVal");
  proc.cStat = Leitor.rCodigo("cStat");
  proc.xMotivo = Texto("xMotivo");
  proc.cMsg = Inteiro("cMsg");
  proc.xMsg = Texto("xMsg");
}
