/*
 * Asks for the result of a batch by its receipt number and reads the answer back. TConsReciDFe
 * writes the query; TRetConsReciDFe takes the answer through its Leitor, first the batch's own
 * fields and then one ProtDFe item per protocol. CopiarPara afterwards moves an item into a
 * document. Query and answer tags are built from a suffix, so both objects must be given the same
 * one.
 */
#include "fiscal/nfe/vuzConsReciDFe.h"

#include "fiscal/base/VexoUtil.h"

bool TConsReciDFe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  Gerador.wGrupo("consReci" + SufixoGrupo + " " + NameSpace + " versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb));
  Gerador.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec);
  Gerador.wGrupo("/consReci" + SufixoGrupo);
  return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TConsReciDFe::ObterNomeArquivo() const { return OnlyNumber(nRec) + "-ped-rec.xml"; }

// Id and XMLprotDFe are not carried over; a caller that needs the raw protocol must take it from
// this item.
void TProtDFeCollectionItem::CopiarPara(TProcNFe& Destino) const {
  Destino.tpAmb = tpAmb;
  Destino.verAplic = verAplic;
  Destino.chNFe = chDFe;
  Destino.dhRecbto = dhRecbto;
  Destino.dhRecbtoUTC = dhRecbtoUTC;
  Destino.nProt = nProt;
  Destino.digVal = digVal;
  Destino.cStat = cStat;
  Destino.xMotivo = xMotivo;
  Destino.cMsg = cMsg;
  Destino.xMsg = xMsg;
}

bool TRetConsReciDFe::LerXML() {
  try {
    if (Leitor.rExtrai(1, "retConsReci" + FSufixoGrupo).empty()) return false;
    // This answer's protocols only: none kept from an answer read before.
    ProtDFe.Clear();
    // The converters demand this flag, but it is never tested: an unknown code does not make the
    // read fail.
    bool ok;
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    nRec = Leitor.rCampo(tcStr, "nRec").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
    cMsg = Leitor.rCampo(tcInt, "cMsg").AsInteger();
    xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
    // The batch has protocols to read only with status 104. Any other status still returns true,
    // because the result tells that the answer was read, not that the batch was accepted.
    if (cStat != 104) return true;

    const std::string prot = "prot" + FSufixoGrupo;
    Leitor.rExtraiCada(2, prot, "", [&](int) {
      TProtDFeCollectionItem& item = *ProtDFe.New();
      // Taken while the reader still stands on the whole protocol, before the next call narrows it
      // to infProt.
      item.XMLprotDFe = Leitor.Grupo;
      Leitor.rExtrai(3, "infProt");
      item.Id = Leitor.rAtributo("Id=", "infProt").AsString();
      item.tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
      item.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
      item.chDFe = Leitor.rCampo(tcStr, "ch" + FSufixoGrupo).AsString();
      item.dhRecbto = Leitor.rCampoDataHoraUTC("dhRecbto", item.dhRecbtoUTC);
      item.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
      item.digVal = Leitor.rCampo(tcStr, "digVal").AsString();
      item.cStat = Leitor.rCodigo("cStat");
      item.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
      item.cMsg = Leitor.rCampo(tcInt, "cMsg").AsInteger();
      item.xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
