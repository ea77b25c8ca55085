/*
 * Turns a batch of NF-e events into envEvento XML and fills the batch from event XML or from an
 * INI text. Evento is the shared state: the Ler methods add items to it, GerarXML walks it, and
 * ObterNomeArquivo takes the key of its first item. For each item GerarEvento writes the common
 * part, GerarAutor the author and GerarDetalhe the fields of the event type, with EPEC in methods
 * of its own. Invalid content raises alerts but is still written. The two sources differ:
 * LerFromIni replaces the list, while the XML readers append to it.
 */
#include "fiscal/nfe/vuzEnvEventoNFe.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/vuzRetEnvEventoNFe.h"
#include "platform/IniFiles.h"

namespace {

constexpr const char* CNameSpace = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* CMsgConteudoInvalido = "Conteúdo inválido";
// Fixed text of the interested-party event; it must stay within the 255 characters allowed where
// GerarDetalhe writes it.
constexpr const char* CCondicaoUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste "
    "evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e";

// These four events come from the recipient, while the series in the key describes the issuer.
// GerarAutor uses this to keep the issuer's series from deciding how the author is written.
bool Manifestacao(TvuzTpEvento Tipo) {
  return Tipo == teManifDestConfirmacao || Tipo == teManifDestCiencia || Tipo == teManifDestDesconhecimento ||
         Tipo == teManifDestOperNaoRealizada;
}

}  // namespace

// ============================================================ writer
std::string TEventoNFe::DataHora(TDateTime Valor, int cOrgao) const {
  // The offset depends on the state and on the date itself. The date-time takes 19 characters and
  // an offset such as -03:00 takes 6, which gives the 25 that the delivery fields require.
  return DateTimeTodh(Valor) + Gerador.GetUTC(CodigoParaUF(cOrgao), Valor);
}

bool TEventoNFe::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.wGrupo("envEvento xmlns=\"" + std::string(CNameSpace) + "\" versao=\"" + Versao + "\"");
  Gerador.wCampo(tcInt64, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  for (TInfEventoCollectionItem* item : Evento) GerarEvento(*item);
  Gerador.wGrupo("/envEvento");
  return Gerador.ListaDeAlertas.Count() == 0;
}

// Writes one evento element. It also changes the item, since the id is rebuilt here on every run
// and replaces one that was set or read before.
void TEventoNFe::GerarEvento(TInfEventoCollectionItem& Item) {
  TInfEvento& info = Item.InfEvento;
  // The id is ID + event type + key + sequence on two digits, so sequence 1 ends in 01. That makes
  // 2 + 6 + 44 + 2 = 54 characters, the minimum tested below; a key with missing digits falls
  // short of it.
  info.id = "ID" + info.TipoEvento() + OnlyNumber(info.chNFe) + Format("%.2d", info.nSeqEvento);

  Gerador.wGrupo("evento xmlns=\"" + std::string(CNameSpace) + "\" versao=\"" + Versao + "\"");
  Gerador.wGrupo("infEvento Id=\"" + info.id + "\"");
  if (info.id.size() < 54) Gerador.wAlerta("HP07", "ID", "", "ID de Evento inválido");
  Gerador.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, info.cOrgao());
  Gerador.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TpAmbToStr(info.tpAmb), "Identificação do Ambiente");
  GerarAutor(info);
  Gerador.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, info.chNFe, "Chave do DFe");
  if (!ValidarChave(info.chNFe)) Gerador.wAlerta("HP12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
  // The event's time carries the offset of the organ that receives it; the times inside the
  // details use cOrgaoAutor instead.
  Gerador.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, DataHora(info.dhEvento, info.cOrgao()));
  Gerador.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, info.TipoEvento());
  Gerador.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, info.nSeqEvento);
  Gerador.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, Versao);
  Gerador.wGrupo("detEvento versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "HP19", "descEvento", 4, 60, 1, info.DescEvento());
  GerarDetalhe(info);
  Gerador.wGrupo("/detEvento");
  Gerador.wGrupo("/infEvento");
  // An empty URI marks an item without a signature, which is then written unsigned. The signature
  // has a writer of its own, so the indentation option is copied to it first, and its finished
  // text goes in after infEvento but inside evento.
  if (!Item.signature.URI.empty()) {
    Item.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    Item.signature.GerarXML();
    Gerador.wTexto(Item.signature.Gerador.ArquivoFormatoXML);
  }
  Gerador.wGrupo("/evento");
}

// The author: the CNPJ given, else the issuer of the key; an individual
// issuer's CPF (series 910 to 969) except for a recipient's manifestation.
void TEventoNFe::GerarAutor(const TInfEvento& Info) {
  std::string autor = OnlyNumber(Info.CNPJ);
  if (autor.empty()) {
    // The issuer's 14 digits of the key (a key too short gives what it has).
    const std::string chave = OnlyNumber(Info.chNFe);
    // The key starts with two digits of state and four of year and month, so the issuer begins at
    // index 6. The min keeps substr from throwing on a shorter key.
    autor = chave.substr(std::min<size_t>(6, chave.size()), 14);
  }
  const int serie = ExtrairSerieChaveAcesso(Info.chNFe);
  // An individual's CPF fills the 14 positions with three leading zeros: 00012345678909 becomes
  // 12345678909. The length of 11 then selects the CPF tag below.
  if (autor.size() == 14 && serie >= 910 && serie <= 969 && !Manifestacao(Info.tpEvento)) autor = autor.substr(3);
  // The tag follows from the length alone; with any length other than 11 or 14 no author is
  // written.
  if (autor.size() == 11) {
    Gerador.wCampo(tcStr, "HP11", "CPF", 11, 11, 1, autor, "CPF");
    if (!vuzAuxiliar::ValidarCPF(autor)) Gerador.wAlerta("HP11", "CPF", "CPF", CMsgConteudoInvalido);
  } else if (autor.size() == 14) {
    Gerador.wCampo(tcStr, "HP10", "CNPJ", 14, 14, 1, autor, "CNPJ(MF)");
    if (!vuzAuxiliar::ValidarCNPJ(autor)) Gerador.wAlerta("HP10", "CNPJ", "CNPJ(MF)", CMsgConteudoInvalido);
  }
}

// Author fields shared by the EPEC, delivery and interested-party events, which expect them first
// in their details.
void TEventoNFe::GerarAutorDoEvento(const TDetEvento& Det) {
  Gerador.wCampo(tcInt, "P20", "cOrgaoAutor", 1, 2, 1, Det.cOrgaoAutor);
  Gerador.wCampo(tcStr, "P21", "tpAutor", 1, 1, 1, TipoAutorToStr(Det.tpAutor));
  Gerador.wCampo(tcStr, "P22", "verAplic", 1, 20, 1, Det.verAplic);
}

// Writes what follows descEvento inside detEvento. The calls of each case stand in the order in
// which the tags appear in the XML, so they must not be rearranged.
void TEventoNFe::GerarDetalhe(const TInfEvento& Info) {
  const TDetEvento& det = Info.detEvento;
  switch (Info.tpEvento) {
    case teCCe:
      Gerador.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, det.xCorrecao);
      Gerador.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, det.xCondUso());
      break;
    case teCancelamento:
      Gerador.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, det.nProt);
      Gerador.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
      break;
    case teManifDestOperNaoRealizada:
      Gerador.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
      break;
    case teEPECNFe:
      GerarEPEC(Info);
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      Gerador.wCampo(tcStr, "P19", "nProt", 15, 15, 1, det.nProt);
      // One element for each item, with the item number as an attribute and the quantity as its
      // content.
      for (const TitemPedidoCollectionItem* item : det.itemPedido) {
        Gerador.wGrupo("itemPedido numItem=\"" + IntToStr(item->numItem) + "\"");
        Gerador.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, item->qtdeItem);
        Gerador.wGrupo("/itemPedido");
      }
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      Gerador.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, det.idPedidoCancelado);
      Gerador.wCampo(tcStr, "P20", "nProt", 15, 15, 1, det.nProt);
      break;
    case teCancSubst:
      Gerador.wCampo(tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, det.cOrgaoAutor);
      // The author type is always 1 for this event, whatever det.tpAutor holds.
      Gerador.wCampo(tcInt, "HP21", "tpAutor", 1, 1, 1, 1);
      Gerador.wCampo(tcStr, "HP22", "verAplic", 1, 20, 1, det.verAplic);
      Gerador.wCampo(tcStr, "HP23", "nProt", 15, 15, 1, det.nProt);
      Gerador.wCampo(tcStr, "HP30", "xJust", 15, 255, 1, det.xJust);
      Gerador.wCampo(tcStr, "HP31", "chNFeRef", 44, 44, 1, det.chNFeRef, "Chave do DFe");
      if (!ValidarChave(det.chNFeRef))
        Gerador.wAlerta("HP31", "chNFeRef", "Chave do DFe", "Chave de NFe Refenciada inválida");
      break;
    case teComprEntregaNFe:
      GerarAutorDoEvento(det);
      Gerador.wCampo(tcStr, "P30", "dhEntrega", 25, 25, 1, DataHora(det.dhEntrega, det.cOrgaoAutor),
                     "Data de emissão");
      Gerador.wCampo(tcStr, "P31", "nDoc", 2, 20, 1, det.nDoc);
      Gerador.wCampo(tcStr, "P32", "xNome", 2, 60, 1, det.xNome);
      // The coordinates are optional, unlike their neighbours: the fifth argument is 0 here and 1
      // for the other fields.
      Gerador.wCampo(tcDe6, "P33", "latGPS", 1, 10, 0, det.latGPS);
      Gerador.wCampo(tcDe6, "P34", "longGPS", 1, 11, 0, det.longGPS);
      Gerador.wCampo(tcStr, "P35", "hashComprovante", 28, 28, 1, det.hashComprovante);
      Gerador.wCampo(tcStr, "P36", "dhHashComprovante", 25, 25, 1, DataHora(det.dhHashComprovante, det.cOrgaoAutor));
      break;
    case teCancComprEntregaNFe:
      GerarAutorDoEvento(det);
      Gerador.wCampo(tcStr, "P23", "nProtEvento", 15, 15, 1, det.nProtEvento);
      break;
    case teAtorInteressadoNFe:
      GerarAutorDoEvento(det);
      for (const TautXMLCollectionItem* parte : det.autXML) {
        Gerador.wGrupo("autXML");
        Gerador.wCampoCNPJCPF("P24", "P25", parte->CNPJCPF);
        Gerador.wGrupo("/autXML");
      }
      Gerador.wCampo(tcStr, "P26", "tpAutorizacao", 1, 1, 1, AutorizacaoToStr(det.tpAutorizacao));
      // The condition of use goes only with a permission, and it is the fixed text above, not the
      // event's own xCondUso.
      if (det.tpAutorizacao == taPermite)
        Gerador.wCampo(tcStr, "P27", "xCondUso", 1, 255, 1, CCondicaoUsoAtorInteressado);
      break;
    // Types without details of their own, such as the recipient's confirmation, end with
    // descEvento.
    default:
      break;
  }
}

// Contingency event with two layouts, chosen by the model in the key. Model 55 needs a recipient
// and holds the totals inside dest; for other models the recipient is optional and the totals
// follow it.
void TEventoNFe::GerarEPEC(const TInfEvento& Info) {
  const TDetEvento& det = Info.detEvento;
  GerarAutorDoEvento(det);
  Gerador.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1, DataHora(det.dhEmi, det.cOrgaoAutor));
  Gerador.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, tpNFToStr(det.tpNF));
  Gerador.wCampo(tcStr, "P25", "IE", 2, 14, 1, det.IE);
  if (ExtrairModeloChaveAcesso(OnlyNumber(Info.chNFe)) == "55") {
    Gerador.wGrupo("dest");
    GerarDestinatarioEPEC(det.dest);
    // The recipient's state registration and vST belong to this layout only.
    if (!det.dest.IE.empty()) Gerador.wCampo(tcStr, "P31", "IE", 2, 14, 1, det.dest.IE);
    Gerador.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, det.vNF, "Valor Total do DF-e");
    Gerador.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS, "Valor do ICMS");
    Gerador.wCampo(tcDe2, "P34", "vST", 1, 15, 1, det.vST, "Valor TOTAL Icms substituição Tributária");
    Gerador.wGrupo("/dest");
    return;
  }
  // A recipient is written only when it has both a state and some identification; otherwise the
  // whole group is left out, not sent empty.
  if (!det.dest.UF.empty() && (!det.dest.CNPJCPF.empty() || !det.dest.idEstrangeiro.empty())) {
    Gerador.wGrupo("dest");
    GerarDestinatarioEPEC(det.dest);
    Gerador.wGrupo("/dest");
  }
  Gerador.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, det.vNF, "Valor Total do DF-e");
  Gerador.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS, "Valor do ICMS");
}

void TEventoNFe::GerarDestinatarioEPEC(const TDestinatario& Dest) {
  Gerador.wCampo(tcStr, "P27", "UF", 2, 2, 1, Dest.UF);
  // Either sign is enough to treat the recipient as foreign. With UF "EX" and no idEstrangeiro the
  // tag is still requested as mandatory, and CNPJCPF is not looked at.
  if (!Dest.idEstrangeiro.empty() || Dest.UF == "EX") {
    Gerador.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, Dest.idEstrangeiro);
    return;
  }
  const std::string documento = OnlyNumber(Dest.CNPJCPF);
  if (documento.size() == 11) {
    Gerador.wCampo(tcStr, "P29", "CPF", 11, 11, 1, documento);
    if (!vuzAuxiliar::ValidarCPF(documento)) Gerador.wAlerta("P29", "CPF", "CPF", CMsgConteudoInvalido);
  } else if (documento.size() == 14) {
    Gerador.wCampo(tcStr, "P28", "CNPJ", 14, 14, 1, documento);
    if (!vuzAuxiliar::ValidarCNPJ(documento)) Gerador.wAlerta("P28", "CNPJ", "CNPJ", CMsgConteudoInvalido);
  }
}

// Some types are named after the batch and others after the first event's key: batch 12 gives
// 12-cce.xml for a correction letter. With an empty list the key part is empty. Types not listed
// throw, so a new event type needs a case here before its file can be named.
std::string TEventoNFe::ObterNomeArquivo(TvuzTpEvento tpEvento) const {
  const std::string lote = IntToStr(idLote);
  const std::string chave = Evento.Count() > 0 ? Evento.Items(0)->InfEvento.chNFe : "";
  switch (tpEvento) {
    case teCCe: return lote + "-cce.xml";
    case teCancelamento:
    case teCancSubst: return lote + "-can-eve.xml";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return lote + "-man-des.xml";
    case teEPECNFe: return chave + "-ped-epec.xml";
    case tePedProrrog1:
    case tePedProrrog2: return chave + "-ped-prorr.xml";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return chave + "-can-prorr.xml";
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}

// ============================================================ readers
bool TEventoNFe::LerXML(const std::string& CaminhoArquivo) {
  // An exception raised while loading the file is not caught here and reaches the caller.
  TStringList linhas;
  linhas.LoadFromFile(CaminhoArquivo);
  return LerXMLFromString(linhas.Text());
}

// Parses with TRetEventoNFe and copies the outcome field by field into a new item, as the reader
// and the batch use different classes.
bool TEventoNFe::LerXMLFromString(const std::string& AXML) {
  TRetEventoNFe leitura;
  leitura.Leitor.Arquivo = AXML;
  const bool resultado = leitura.LerXml();

  // The item is added even when the parse failed, so a false result still leaves one more event in
  // the list, holding the raw XML and whatever was read.
  TInfEventoCollectionItem& item = *Evento.New();
  item.XML = AXML;
  const TInfEvento& lido = leitura.InfEvento;
  TInfEvento& info = item.InfEvento;
  info.id = lido.id;
  info.SetcOrgao(lido.cOrgao());
  info.tpAmb = lido.tpAmb;
  info.CNPJ = lido.CNPJ;
  info.chNFe = lido.chNFe;
  info.dhEvento = lido.dhEvento;
  info.tpEvento = lido.tpEvento;
  info.nSeqEvento = lido.nSeqEvento;
  info.versaoEvento = lido.versaoEvento;

  const TDetEvento& origem = lido.detEvento;
  TDetEvento& det = info.detEvento;
  det.descEvento = origem.descEvento;
  det.xCorrecao = origem.xCorrecao;
  det.SetxCondUso(origem.xCondUso());
  det.nProt = origem.nProt;
  det.xJust = origem.xJust;
  det.chNFeRef = origem.chNFeRef;
  det.cOrgaoAutor = origem.cOrgaoAutor;
  det.tpAutor = origem.tpAutor;
  det.verAplic = origem.verAplic;
  det.dhEmi = origem.dhEmi;
  det.tpNF = origem.tpNF;
  det.IE = origem.IE;
  det.dest = origem.dest;
  det.vNF = origem.vNF;
  det.vICMS = origem.vICMS;
  det.vST = origem.vST;
  det.dhEntrega = origem.dhEntrega;
  det.nDoc = origem.nDoc;
  det.xNome = origem.xNome;
  det.latGPS = origem.latGPS;
  det.longGPS = origem.longGPS;
  det.hashComprovante = origem.hashComprovante;
  det.dhHashComprovante = origem.dhHashComprovante;
  det.nProtEvento = origem.nProtEvento;
  det.tpAutorizacao = origem.tpAutorizacao;
  // Of the parties read, only the first is carried over.
  if (origem.autXML.Count() > 0) det.autXML.New()->CNPJCPF = origem.autXML.Items(0)->CNPJCPF;

  // Keeping the signature lets GerarXML write it out again, provided its URI is filled.
  item.signature.Assign(leitura.signature);
  // The first return found in the XML, if there is one, becomes the item's own result.
  if (leitura.retEvento.Count() > 0) item.RetInfEvento.Assign(leitura.retEvento.Items(0)->RetInfEvento);
  return resultado;
}

// Loads the batch from INI sections EVENTO001, EVENTO002 and so on. CCe makes every event a
// correction letter and ignores its tpEvento. The environment is not read here, so the events keep
// the one they were created with until the caller sets it.
bool TEventoNFe::LerFromIni(const std::string& AIniString, bool CCe) {
  TMemIniFile ini("");
  LerIniArquivoOuString(AIniString, ini);
  Evento.Clear();
  // The inner read supplies the default: the CCE section counts only when EVENTO has no idLote,
  // and 0 is used when neither has one.
  idLote = ini.ReadInt64("EVENTO", "idLote", ini.ReadInt64("CCE", "idLote", 0));

  // A missing or unreadable number counts as 0.
  auto numero = [&ini](const std::string& secao, const char* chave) {
    return StringToFloatDef(ini.ReadString(secao, chave, ""), 0);
  };
  auto data = [&ini](const std::string& secao, const char* chave) {
    return StringToDateTime(ini.ReadString(secao, chave, ""));
  };
  auto autorDoEvento = [&ini](const std::string& secao, TDetEvento& det) {
    bool ok;
    det.cOrgaoAutor = ini.ReadInteger(secao, "cOrgaoAutor", 0);
    det.tpAutor = StrToTipoAutor(ok, ini.ReadString(secao, "tpAutor", "1"));
    det.verAplic = ini.ReadString(secao, "verAplic", "1.0");
  };

  for (int i = 1;; ++i) {
    const std::string secao = "EVENTO" + IntToStrZero(i, 3);
    const std::string chave = ini.ReadString(secao, "chNFe", "FIM");
    // The key doubles as the end mark: the first section without chNFe stops the loop, so a gap in
    // the numbering hides all later events.
    if (chave.empty() || chave == "FIM") break;

    TInfEvento& info = Evento.New()->InfEvento;
    bool ok;
    info.SetcOrgao(ini.ReadInteger(secao, "cOrgao", 0));
    info.CNPJ = ini.ReadString(secao, "CNPJ", "");
    info.chNFe = chave;
    info.dhEvento = data(secao, "dhEvento");
    info.tpEvento = CCe ? teCCe : StrToTpEventoNFe(ok, ini.ReadString(secao, "tpEvento", ""));
    info.nSeqEvento = ini.ReadInteger(secao, "nSeqEvento", 1);
    info.versaoEvento = ini.ReadString(secao, "versaoEvento", "1.00");

    TDetEvento& det = info.detEvento;
    if (info.tpEvento == teEPECNFe) {
      autorDoEvento(secao, det);
      det.dhEmi = data(secao, "dhEmi");
      det.tpNF = StrToTpNF(ok, ini.ReadString(secao, "tpNF", "1"));
      det.IE = ini.ReadString(secao, "IE", "");
      // The recipient comes from one DEST section without a number, so all EPEC events of the text
      // share it.
      det.dest.UF = ini.ReadString("DEST", "DestUF", "");
      det.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
      det.dest.IE = ini.ReadString("DEST", "DestIE", "");
      det.vNF = Currency(numero(secao, "vNF"));
      det.vICMS = Currency(numero(secao, "vICMS"));
      det.vST = Currency(numero(secao, "vST"));
      // The fields below do not belong to an EPEC event and keep their defaults.
      continue;
    }

    det.xCorrecao = ini.ReadString(secao, "xCorrecao", "");
    det.SetxCondUso(ini.ReadString(secao, "xCondUso", ""));
    det.nProt = ini.ReadString(secao, "nProt", "");
    det.xJust = ini.ReadString(secao, "xJust", "");
    // Read for every other type because the cancellation by substitution also writes these two;
    // its author type is fixed in GerarDetalhe and needs no reading.
    det.cOrgaoAutor = ini.ReadInteger(secao, "cOrgaoAutor", 0);
    det.verAplic = ini.ReadString(secao, "verAplic", "1.0");
    det.chNFeRef = ini.ReadString(secao, "chNFeRef", "");
    det.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
    switch (info.tpEvento) {
      case teComprEntregaNFe:
        autorDoEvento(secao, det);
        det.dhEntrega = data(secao, "dhEntrega");
        det.nDoc = ini.ReadString(secao, "nDoc", "");
        det.xNome = ini.ReadString(secao, "xNome", "");
        det.latGPS = numero(secao, "latGPS");
        det.longGPS = numero(secao, "longGPS");
        det.hashComprovante = ini.ReadString(secao, "hashComprovante", "");
        det.dhHashComprovante = data(secao, "dhHashComprovante");
        break;
      case teCancComprEntregaNFe:
        autorDoEvento(secao, det);
        det.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
        break;
      case teAtorInteressadoNFe:
        autorDoEvento(secao, det);
        det.tpAutorizacao = StrToAutorizacao(ok, ini.ReadString(secao, "tpAutorizacao", "0"));
        for (int j = 1;; ++j) {
          // A missing section yields "FIM", which has no digits and so ends the loop as an empty
          // text. These sections are numbered from autXML01 without reference to the event, so
          // several such events receive the same parties.
          const std::string parte = OnlyNumber(ini.ReadString("autXML" + IntToStrZero(j, 2), "CNPJCPF", "FIM"));
          if (parte.empty()) break;
          det.autXML.New()->CNPJCPF = parte;
        }
        break;
      default:
        break;
    }
  }
  // True is returned even when no event was found; a caller that needs at least one must look at
  // Evento.Count().
  return true;
}
