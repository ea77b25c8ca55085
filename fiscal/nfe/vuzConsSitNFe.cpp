/*
 * Queries one document's situation and reads the answer into a protocol, a cancellation and a list
 * of events. LerXml goes from the outer group inwards: the answer's own fields come first, and its
 * cStat then decides whether LerProtocolo and LerCancelamento run. Events are read whatever the
 * status. All these steps share one Leitor, whose current group each extraction moves, so their
 * order matters.
 */
#include "fiscal/nfe/vuzConsSitNFe.h"

#include "fiscal/base/VexoUtil.h"

namespace {
constexpr const char* CNameSpace = "http://www.portalfiscal.inf.br/nfe";

// The statuses that come with the document's protocol.
bool ComProtocolo(int cStat) {
  switch (cStat) {
    case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool TConsSitNFe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  Gerador.wGrupo("consSitNFe xmlns=\"" + std::string(CNameSpace) + "\" versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "EP03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb));
  Gerador.wCampo(tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR");
  // Only the digits count towards the required 44, so a key given with a prefix or with spaces is
  // accepted.
  Gerador.wCampo(tcEsp, "EP05", "chNFe", 44, 44, 1, OnlyNumber(chNFe));
  Gerador.wGrupo("/consSitNFe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TConsSitNFe::ObterNomeArquivo() const { return OnlyNumber(chNFe) + "-ped-sit.xml"; }

bool TRetConsSitNFe::LerXml() {
  try {
    if (Leitor.rExtrai(1, "retConsSitNFe").empty()) return false;
    bool ok;
    // These fields must be read before the helpers below: they repeat tag names such as cStat and
    // tpAmb inside their own groups and move the reader there.
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    nRec = Leitor.rCampo(tcStr, "nRec").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
    dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    chNFe = Leitor.rCampo(tcStr, "chNFe").AsString();

    if (ComProtocolo(cStat)) LerProtocolo();
    // Reset on every read, so that a non-zero status here means this answer brought a
    // cancellation. The other fields of retCancNFe are not reset.
    retCancNFe.cStat = 0;
    if (cStat == 101 || cStat == 151 || cStat == 155) LerCancelamento();

    procEventoNFe.Clear();
    Leitor.rExtraiCada(2, "procEventoNFe", "", [&](int) {
      TRetEventoNFeCollectionItem& item = *procEventoNFe.New();
      item.XML = Leitor.Grupo;
      // Each event is parsed by a reader of its own, which leaves this one's position alone. Its
      // result is not checked: an event that cannot be read stays in the list with its XML.
      item.RetEventoNFe.Leitor.Arquivo = Leitor.Grupo;
      item.RetEventoNFe.LerXml();
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TRetConsSitNFe::LerProtocolo() {
  // The second argument of the extraction is the tag and the first its depth: protNFe lies at
  // level 2 and infProt, which holds the fields, at level 3.
  XMLprotNFe = Leitor.rExtrai(2, "protNFe");
  if (XMLprotNFe.empty()) return;
  protNFe.Versao = Leitor.rAtributo("versao", "protNFe").AsString();
  if (Leitor.rExtrai(3, "infProt").empty()) return;
  bool ok;
  protNFe.tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
  protNFe.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
  protNFe.chNFe = Leitor.rCampo(tcStr, "chNFe").AsString();
  protNFe.dhRecbto = Leitor.rCampoDataHoraUTC("dhRecbto", protNFe.dhRecbtoUTC);
  protNFe.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
  protNFe.digVal = Leitor.rCampo(tcStr, "digVal").AsString();
  protNFe.cStat = Leitor.rCodigo("cStat");
  protNFe.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
  protNFe.cMsg = Leitor.rCampo(tcInt, "cMsg").AsInteger();
  protNFe.xMsg = Leitor.rCampo(tcStr, "xMsg").AsString();
}

void TRetConsSitNFe::LerCancelamento() {
  // Without an infCanc group the status stays at the 0 set by LerXml.
  if (Leitor.rExtrai(2, "infCanc").empty()) return;
  bool ok;
  retCancNFe.tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
  retCancNFe.verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
  retCancNFe.cStat = Leitor.rCodigo("cStat");
  retCancNFe.xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
  retCancNFe.cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
  retCancNFe.chNFE = Leitor.rCampo(tcStr, "chNFe").AsString();
  retCancNFe.dhRecbto = Leitor.rCampoDataHoraUTC("dhRecbto", retCancNFe.dhRecbtoUTC);
  retCancNFe.nProt = Leitor.rCampo(tcStr, "nProt").AsString();
}
