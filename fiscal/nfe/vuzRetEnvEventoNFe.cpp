/*
 * Reads an event text in two passes over the same Leitor: first the stored request with its
 * signature, then the authority's answer, so a processed event holding both fills InfEvento,
 * signature and retEvento in one call. Each pass selects groups by level with rExtrai, and the
 * field reads that follow work on the group selected last. Fields of an outer group are therefore
 * read before an inner group is extracted.
 */
#include "fiscal/nfe/vuzRetEnvEventoNFe.h"

#include "fiscal/base/VexoUtil.h"

namespace {

TvuzTpEvento LerTipoEvento(TLeitor& Leitor) {
  bool ok;
  return StrToTpEventoNFe(ok, Leitor.rCampo(tcStr, "tpEvento").AsString());
}

TvuzTipoAmbiente LerAmbiente(TLeitor& Leitor) {
  bool ok;
  return StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
}

}  // namespace

bool TRetEventoNFe::LerXml() {
  try {
    bool resultado = LerEvento();
    // LerRetorno stands left of || so that it runs even after a request was found; with the
    // operands swapped, a processed event would return true with its retEvento unread. A request
    // without an answer still gives true.
    return LerRetorno() || resultado;
  } catch (const std::exception&) {
    // An exception in LerRetorno gives false even when LerEvento had already succeeded.
    return false;
  }
}

// The request of a stored event: its first infEvento, detail and signature.
bool TRetEventoNFe::LerEvento() {
  // A plain answer has no evento, so false is a normal outcome here and leaves InfEvento and
  // signature as they were.
  if (Leitor.rExtrai(1, "evento").empty()) return false;
  if (!Leitor.rExtrai(2, "infEvento", "", 1).empty()) {
    InfEvento.id = Leitor.rAtributo("Id=", "infEvento").AsString();
    InfEvento.SetcOrgao(Leitor.rCampo(tcInt, "cOrgao").AsInteger());
    InfEvento.tpAmb = LerAmbiente(Leitor);
    InfEvento.CNPJ = Leitor.rCampoCNPJCPF();
    InfEvento.chNFe = Leitor.rCampo(tcStr, "chNFe").AsString();
    InfEvento.dhEvento = Leitor.rCampo(tcDatHor, "dhEvento").AsDateTime();
    InfEvento.tpEvento = LerTipoEvento(Leitor);
    InfEvento.nSeqEvento = Leitor.rCampo(tcInt, "nSeqEvento").AsInteger();
    // The version passes through a number, so its text is the one FloatToStr gives and may differ
    // from the XML's: "1.00" is read as the value 1.
    InfEvento.versaoEvento = FloatToStr(Leitor.rCampo(tcDe2, "verEvento").AsFloat());

    if (!Leitor.rExtrai(3, "detEvento", "", 1).empty()) {
      TDetEvento& det = InfEvento.detEvento;
      bool ok;
      det.descEvento = Leitor.rCampo(tcStr, "descEvento").AsString();
      det.xCorrecao = Leitor.rCampo(tcStr, "xCorrecao").AsString();
      det.SetxCondUso(Leitor.rCampo(tcStr, "xCondUso").AsString());
      det.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
      det.xJust = Leitor.rCampo(tcStr, "xJust").AsString();
      det.cOrgaoAutor = Leitor.rCampo(tcInt, "cOrgaoAutor").AsInteger();
      det.tpAutor = StrToTipoAutor(ok, Leitor.rCampo(tcStr, "tpAutor").AsString());
      det.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
      det.dhEmi = Leitor.rCampo(tcDatHor, "dhEmi").AsDateTime();
      det.tpNF = StrToTpNF(ok, Leitor.rCampo(tcStr, "tpNF").AsString());
      det.IE = Leitor.rCampo(tcStr, "IE").AsString();
      det.dhEntrega = Leitor.rCampo(tcDatHor, "dhEntrega").AsDateTime();
      det.nDoc = Leitor.rCampo(tcStr, "nDoc").AsString();
      det.xNome = Leitor.rCampo(tcStr, "xNome").AsString();
      det.latGPS = Leitor.rCampo(tcDe6, "latGPS").AsFloat();
      det.longGPS = Leitor.rCampo(tcDe6, "longGPS").AsFloat();
      det.hashComprovante = Leitor.rCampo(tcStr, "hashComprovante").AsString();
      det.dhHashComprovante = Leitor.rCampo(tcDatHor, "dhHashComprovante").AsDateTime();
      det.nProtEvento = Leitor.rCampo(tcStr, "nProtEvento").AsString();
      det.tpAutorizacao = StrToAutorizacao(ok, Leitor.rCampo(tcStr, "tpAutorizacao").AsString());
      // An NF-e's EPEC carries the values inside dest, an NFC-e's beside it.
      det.vNF = Currency(Leitor.rCampo(tcDe2, "vNF").AsFloat());
      det.vICMS = Currency(Leitor.rCampo(tcDe2, "vICMS").AsFloat());
      det.vST = Currency(Leitor.rCampo(tcDe2, "vST").AsFloat());

      if (!Leitor.rExtrai(4, "dest", "", 1).empty()) {
        det.dest.UF = Leitor.rCampo(tcStr, "UF").AsString();
        det.dest.CNPJCPF = Leitor.rCampoCNPJCPF();
        det.dest.idEstrangeiro = Leitor.rCampo(tcStr, "idEstrangeiro").AsString();
        det.dest.IE = Leitor.rCampo(tcStr, "IE").AsString();
      }
      det.autXML.Clear();
      Leitor.rExtraiCada(4, "autXML", "", [&](int) { det.autXML.New()->CNPJCPF = Leitor.rCampoCNPJCPF(); });
    }
  }
  // Level 2 again: Signature is a sibling of infEvento, and is looked for even when infEvento is
  // absent.
  if (!Leitor.rExtrai(2, "Signature", "", 1).empty()) {
    signature.URI = Leitor.rAtributo("Reference URI=").AsString();
    signature.DigestValue = Leitor.rCampo(tcStr, "DigestValue").AsString();
    signature.SignatureValue = Leitor.rCampo(tcStr, "SignatureValue").AsString();
    signature.X509Certificate = Leitor.rCampo(tcStr, "X509Certificate").AsString();
  }
  return true;
}

// The answer: batch values, then one entry per infEvento.
bool TRetEventoNFe::LerRetorno() {
  // The batch wrapper is tried first because it contains retEvento elements itself: in the other
  // order, a batch's idLote would be looked for inside one of its entries.
  if (Leitor.rExtrai(1, "retEnvEvento").empty() && Leitor.rExtrai(1, "retEvento").empty()) return false;
  versao = Leitor.rAtributo("versao").AsString();
  idLote = Leitor.rCampo(tcInt64, "idLote").AsInt64();
  tpAmb = LerAmbiente(Leitor);
  verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
  cOrgao = Leitor.rCampo(tcInt, "cOrgao").AsInteger();
  cStat = Leitor.rCodigo("cStat");
  xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();

  // The answer's own entries: an object read before keeps none of its.
  retEvento.Clear();
  Leitor.rExtraiCada(2, "infEvento", "", [&](int) {
    TRetInfEvento& ret = retEvento.New()->RetInfEvento;
    // Grupo is still this infEvento here; the chNFePend extraction below selects another group,
    // which is also why that loop comes last.
    ret.XML = ConverteXMLtoUTF8(Leitor.Grupo);
    ret.Id = Leitor.rAtributo("Id=", "infEvento").AsString();
    ret.tpAmb = LerAmbiente(Leitor);
    ret.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    ret.cOrgao = Leitor.rCampo(tcInt, "cOrgao").AsInteger();
    ret.cStat = Leitor.rCodigo("cStat");
    ret.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    ret.chNFe = Leitor.rCampo(tcStr, "chNFe").AsString();
    ret.tpEvento = LerTipoEvento(Leitor);
    ret.xEvento = Leitor.rCampo(tcStr, "xEvento").AsString();
    ret.nSeqEvento = Leitor.rCampo(tcInt, "nSeqEvento").AsInteger();
    ret.CNPJDest = Leitor.rCampo(tcStr, "CNPJDest").AsString();
    // CNPJDest holds either kind of number: an answer with only CPFDest puts those digits here,
    // and CNPJDest wins when both are filled.
    if (ret.CNPJDest.empty()) ret.CNPJDest = Leitor.rCampo(tcStr, "CPFDest").AsString();
    ret.emailDest = Leitor.rCampo(tcStr, "emailDest").AsString();
    ret.cOrgaoAutor = Leitor.rCampo(tcInt, "cOrgaoAutor").AsInteger();
    ret.dhRegEvento = Leitor.rCampoDataHoraUTC("dhRegEvento", ret.dhRegEventoUTC);
    ret.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
    Leitor.rExtraiCada(3, "chNFePend", "", [&](int) {
      // Group and field share one tag: each chNFePend is selected, then its own text read, so two
      // tags give two entries.
      ret.chNFePend.New()->ChavePend = Leitor.rCampo(tcStr, "chNFePend").AsString();
    });
  });
  return true;
}
