/*
 * Builds the nfeProc document that joins a signed NFe with the protNFe protocol answering it.
 * GerarXML drives the work: unless a text is already held, MontarTextos reads the note, takes its
 * key and gets the protocol from a receipt answer, a situation answer or the object's own fields.
 * Problems are gathered as alerts in Gerador rather than thrown by this code, and an alert still
 * listed after the checks makes GerarXML return false. The key must be read before the protocol,
 * since the receipt search matches on it.
 */
#include "fiscal/nfe/model/vuzProcNFe.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

namespace {

constexpr std::string_view CNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
const std::string CMsgArquivoNaoEncontrado = "Arquivo não encontrado";
const std::string CMsgNenhumValor = "Nenhum valor informado";

// The file's lines joined with CR LF.
std::string LerLinhas(const std::string& Caminho) {
  TStringList linhas;
  linhas.LoadFromFile(Caminho);
  std::string texto;
  for (int i = 0; i < linhas.Count(); ++i) {
    if (i > 0) texto += "\r\n";
    texto += linhas[i];
  }
  return texto;
}

// The element TAG with the text between the first start tag and the next end
// tag of that name in Texto (empty when either is missing).
std::string PreencherTAG(const std::string& TAG, std::string_view Texto) {
  return "<" + TAG + ">" + RetornarConteudoEntre(Texto, "<" + TAG + ">", "</" + TAG + ">") + "</" + TAG + ">";
}

// cMsg and xMsg form an optional pair: left out when both are empty, for an
// empty xMsg breaks the protocol's schema.
std::string MensagemSEFAZ(const std::string& cMsg, const std::string& xMsg) {
  // The "0" test serves ProtocoloDosCampos, which passes an integer cMsg through to_string, so an
  // unset code arrives as "0" and not as an empty string.
  if ((cMsg.empty() || cMsg == "0") && xMsg.empty()) return "";
  return "<cMsg>" + cMsg + "</cMsg><xMsg>" + xMsg + "</xMsg>";
}

std::string Escapar(std::string_view Texto) { return ParseText(Texto, false); }

}  // namespace

// The two XML texts are copied too, so GerarXML on the copy uses them when either is filled and
// doesn't read the paths. Gerador isn't assigned, so alerts and generated output stay with each
// object.
void TProcNFe::Assign(const TProcNFe& Source) {
  PathNFe = Source.PathNFe;
  PathRetConsReciNFe = Source.PathRetConsReciNFe;
  PathRetConsSitNFe = Source.PathRetConsSitNFe;
  tpAmb = Source.tpAmb;
  verAplic = Source.verAplic;
  chNFe = Source.chNFe;
  dhRecbto = Source.dhRecbto;
  dhRecbtoUTC = Source.dhRecbtoUTC;
  nProt = Source.nProt;
  digVal = Source.digVal;
  cStat = Source.cStat;
  xMotivo = Source.xMotivo;
  Versao = Source.Versao;
  cMsg = Source.cMsg;
  xMsg = Source.xMsg;
  XML_NFe = Source.XML_NFe;
  XML_prot = Source.XML_prot;
}

bool TProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.Clear();
  // One filled text is enough to skip the files. After changing a path or a field, empty both
  // texts, or the old ones are used again.
  if (XML_NFe.empty() && XML_prot.empty()) MontarTextos();

  // The start marker stops before the namespace value, so the result begins inside the start tag:
  // <NFe xmlns="u">x</NFe> gives ="u">x. The wTexto call below puts both markers back.
  const std::string corpoNFe = RetornarConteudoEntre(XML_NFe, "<NFe xmlns", "</NFe>");
  // These general alerts are raised only when MontarTextos reported nothing more specific.
  if (Gerador.ListaDeAlertas.Count() == 0) {
    if (corpoNFe.empty())
      Gerador.wAlerta("XR01", "NFE", "NFE", CMsgNenhumValor);
    else if (XML_prot.empty())
      Gerador.wAlerta("XR01", "PROTOCOLO", "PROTOCOLO", CMsgNenhumValor);
  }
  if (Gerador.ListaDeAlertas.Count() > 0) return false;

  // Cleared only after the checks pass, so a failed call leaves the earlier output in place.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  Gerador.wGrupo("nfeProc versao=\"" + Escapar(Versao) + "\" xmlns=\"" + std::string(CNameSpaceNFe) + "\"");
  Gerador.wTexto("<NFe xmlns" + corpoNFe + "</NFe>");
  Gerador.wTexto(XML_prot);
  Gerador.wGrupo("/nfeProc");
  return true;
}

void TProcNFe::MontarTextos() {
  std::string textoNFe;
  if (FileExists(PathNFe))
    textoNFe = LerLinhas(PathNFe);
  else
    Gerador.wAlerta("XR04", "NFE", "NFE", CMsgArquivoNaoEncontrado);

  // The marker includes the NFe prefix, so Id="NFe3519" yields the key 3519.
  chNFe = RetornarConteudoEntre(textoNFe, "Id=\"NFe", "\"");
  if (EstaVazio(chNFe)) Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", CMsgNenhumValor);

  std::string protocolo;
  const bool comRecibo = !PathRetConsReciNFe.empty();
  const bool comSituacao = !PathRetConsSitNFe.empty();
  // Exactly one path selects an answer file. With both set, no branch runs, the protocol stays
  // empty and GerarXML raises XR01 for it.
  if (comRecibo && !comSituacao)
    protocolo = ProtocoloDoRecibo();
  else if (comSituacao && !comRecibo)
    protocolo = ProtocoloDaSituacao();
  else if (!comRecibo && !comSituacao) {
    if (!chNFe.empty() || !nProt.empty())
      protocolo = ProtocoloDosCampos();
    else
      Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", CMsgArquivoNaoEncontrado);
  }

  XML_NFe = textoNFe;
  XML_prot = protocolo;
}

// The protNFe of the note's key in a receipt answer. An element is taken only
// when it carries the note's key: a protocol number set beforehand never
// pairs the note with another note's protocol.
std::string TProcNFe::ProtocoloDoRecibo() {
  if (!FileExists(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", CMsgArquivoNaoEncontrado);
    return "";
  }
  TLeitor leitor;
  leitor.CarregarArquivo(PathRetConsReciNFe);
  std::string achado;
  leitor.rExtraiCada(1, "protNFe", "", [&](int) {
    if (!achado.empty()) return;
    const bool daNota = leitor.rCampo(tcStr, "chNFe").AsString() == chNFe;
    if (daNota) nProt = leitor.rCampo(tcStr, "nProt").AsString();
    if (daNota && !EstaVazio(nProt)) {
      // Elements before the match each left an XR01 that would make GerarXML fail. If the note is
      // second in the batch, the first element's alert is dropped here.
      Gerador.ListaDeAlertas.Clear();
      achado = TrimRight(leitor.Grupo);
      return;
    }
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", CMsgNenhumValor);
  });
  return achado;
}

// A protNFe made of the parts of a situation answer: of its infCanc when the
// note was cancelled, else of its infProt.
std::string TProcNFe::ProtocoloDaSituacao() {
  if (!FileExists(PathRetConsSitNFe)) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", CMsgArquivoNaoEncontrado);
    return "";
  }
  const std::string S = LerLinhas(PathRetConsSitNFe);
  const std::string status = Trim(RetornarConteudoEntre(S, "<cStat>", "</cStat>"));
  const bool cancelada = status == "101" || status == "151" || status == "155";
  // The start markers have no closing bracket because these tags may carry attributes.
  const std::string P = cancelada ? RetornarConteudoEntre(S, "<infCanc", "</infCanc>")
                                  : RetornarConteudoEntre(S, "<infProt", "</infProt>");
  std::string protocolo = "<protNFe versao=\"" + Escapar(Versao) + "\">";
  protocolo += "<infProt Id=\"ID" + RetornarConteudoEntre(P, "<nProt>", "</nProt>") + "\">";
  protocolo += PreencherTAG("tpAmb", S) + PreencherTAG("verAplic", S) + PreencherTAG("chNFe", S);
  // Date and number come from P, the chosen part; tags read from S take their first occurrence in
  // the whole answer.
  protocolo += PreencherTAG("dhRecbto", P) + PreencherTAG("nProt", P);
  protocolo += PreencherTAG("digVal", S) + PreencherTAG("cStat", S) + PreencherTAG("xMotivo", S);
  protocolo += MensagemSEFAZ(RetornarConteudoEntre(S, "<cMsg>", "</cMsg>"), RetornarConteudoEntre(S, "<xMsg>", "</xMsg>"));
  protocolo += "</infProt></protNFe>";
  return protocolo;
}

// A protNFe made of the object's own fields, its texts escaped.
std::string TProcNFe::ProtocoloDosCampos() const {
  std::string UF = verAplic.substr(0, std::min<size_t>(2, verAplic.size()));
  // A verAplic starting with SV doesn't name the state, so the key's first two digits do: 35 from
  // a key starting 3519.
  if (UF == "SV") UF = CodigoParaUF(StrToIntDef(chNFe.substr(0, std::min<size_t>(2, chNFe.size())), 0));

  std::string dh = DateTimeTodh(dhRecbto);
  // This compares text: "4.00" gets the UTC offset, "2.00" doesn't.
  if (Versao >= "3.10") dh += Gerador.GetUTC(UF, dhRecbto, dhRecbtoUTC);

  // The prefix is added only when missing: 135 becomes ID135, and ID135 stays as it is.
  const std::string Id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
  std::string protocolo = "<protNFe versao=\"" + Escapar(Versao) + "\">";
  protocolo += "<infProt Id=\"" + Escapar(Id) + "\">";
  protocolo += CamposInfProt(dh);
  protocolo += MensagemSEFAZ(std::to_string(cMsg), Escapar(xMsg));
  protocolo += "</infProt></protNFe>";
  return protocolo;
}

// The element order follows the schema's sequence, so keep it when editing. DhRecbto arrives
// already formatted, with any offset, and is written unescaped.
std::string TProcNFe::CamposInfProt(const std::string& DhRecbto) const {
  std::string campos = "<tpAmb>" + TpAmbToStr(tpAmb) + "</tpAmb>";
  campos += "<verAplic>" + Escapar(verAplic) + "</verAplic>";
  campos += "<chNFe>" + Escapar(chNFe) + "</chNFe>";
  campos += "<dhRecbto>" + DhRecbto + "</dhRecbto>";
  campos += "<nProt>" + Escapar(nProt) + "</nProt>";
  campos += "<digVal>" + Escapar(digVal) + "</digVal>";
  campos += "<cStat>" + std::to_string(cStat) + "</cStat>";
  campos += "<xMotivo>" + Escapar(xMotivo) + "</xMotivo>";
  return campos;
}
