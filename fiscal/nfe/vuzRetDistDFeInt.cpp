/*
 * Unpacks a distribution answer: its header fields, then each docZip entry, which holds a
 * compressed document in base64. Every unpacked text is offered in turn to four readers, for
 * document summary, event summary, processed document and processed event, and a reader whose root
 * element is absent leaves the entry untouched. The family given to the constructor completes the
 * element names, so one class serves several document families. The readers depend on the current
 * group of the TLeitor they share, so extractions and field reads must stay in order.
 */
#include "fiscal/nfe/vuzRetDistDFeInt.h"

#include <algorithm>

#include "fiscal/base/VexoUtil.h"

namespace {

// Reads from whichever group is current. The conversion flag is dropped, so an unknown text is not
// reported to the caller.
TvuzTipoAmbiente LerAmbiente(TLeitor& Leitor) {
  bool ok;
  return StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
}

// The situation of a processed document from its protocol's status.
TSituacaoDFe SituacaoDoProtocolo(int cStat) {
  // An ordinary authorisation, 100, has no case of its own and reaches the default.
  switch (cStat) {
    case 101: return snCancelado;
    case 110: return snDenegado;
    case 132: return snEncerrado;
    default: return snAutorizado;
  }
}

}  // namespace

// The entry joins the list before it is filled, so the caller writes straight into the stored
// object.
TitensAverbadosCollectionItem* TitensAverbadosCollection::New() {
  auto* item = new TitensAverbadosCollectionItem;
  Add(item);
  return item;
}

TdocZipCollectionItem* TdocZipCollection::New() {
  auto* item = new TdocZipCollectionItem;
  Add(item);
  return item;
}

// The family's spelling matters, because it is joined into tags: "NFe" gives resNFe, chNFe,
// cSitNFe and procEventoNFe.
TRetDistDFeInt::TRetDistDFeInt(std::string ATpDFe) : FtpDFe(std::move(ATpDFe)) {}

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
  // Loading happens outside LerXml's try block, so a failure here reaches the caller as it was
  // thrown.
  Leitor.CarregarArquivo(CaminhoArquivo);
  return LerXml();
}

bool TRetDistDFeInt::LerXml() {
  try {
    // Kept before any check, so the text is available even when the result is false.
    XML = Leitor.Arquivo;
    if (Leitor.rExtrai(1, "retDistDFeInt").empty()) return false;
    versao = Leitor.rAtributo("versao", "retDistDFeInt").AsString();
    tpAmb = LerAmbiente(Leitor);
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    dhResp = Leitor.rCampo(tcDatHor, "dhResp").AsDateTime();
    ultNSU = Leitor.rCampo(tcStr, "ultNSU").AsString();
    maxNSU = Leitor.rCampo(tcStr, "maxNSU").AsString();

    // Entries of an earlier answer go only once the root has been found; a false result leaves
    // them in the list.
    FdocZip->Clear();
    Leitor.rExtraiCada(2, "docZip", "", [&](int) {
      TdocZipCollectionItem& item = *FdocZip->New();
      item.NSU = Leitor.rAtributo("NSU").AsString();
      item.schema = StrToSchemaDFe(Leitor.rAtributo("schema").AsString());
      // The content starts after the opening tag's ">" and is still base64 at this point;
      // LerDocumento decodes it.
      item.InfZip = RetornarConteudoEntre(Leitor.Grupo, ">", "</docZip");
      LerDocumento(item);
    });
    return true;
  } catch (const std::exception& E) {
    // Unlike a missing root, a failure is raised again, as Exception with the same message. One
    // entry that cannot be unpacked ends the whole read, and the entries added before it remain.
    throw Exception(E.what());
  }
}

void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& Item) {
  TLeitor documento;
  // Base64 is the outer layer and compression the inner one, so decoding has to come first.
  documento.Arquivo = UnZip(DecodeBase64(Item.InfZip));
  // A later kind found overwrites the XML of an earlier one.
  LerResumoDFe(documento, Item);
  // The two document readers share Item.resDFe, while each event reader has a member of its own.
  LerResumoEvento(documento, Item);
  LerDFeProcessado(documento, Item);
  LerEventoProcessado(documento, Item);
}

// The current group must already be the event's. The family goes along with the code to the
// conversion.
TvuzTpEvento TRetDistDFeInt::LerTipoEvento(TLeitor& Documento) {
  bool ok;
  return StrToTpEventoDFe(ok, Documento.rCampo(tcStr, "tpEvento").AsString(), FtpDFe);
}

void TRetDistDFeInt::LerResumoDFe(TLeitor& Documento, TdocZipCollectionItem& Item) {
  const std::string elemento = Documento.rExtrai(1, "res" + FtpDFe);
  if (elemento.empty()) return;
  // The element is cut out of the text, so the XML declaration is put back where needed to make it
  // a document of its own.
  Item.XML = InserirDeclaracaoXMLSeNecessario(elemento);
  TresDFe& resumo = Item.resDFe;
  bool ok;
  resumo.chDFe = Documento.rCampo(tcStr, "ch" + FtpDFe).AsString();
  resumo.CNPJCPF = Documento.rCampoCNPJCPF();
  resumo.xNome = Documento.rCampo(tcStr, "xNome").AsString();
  resumo.IE = Documento.rCampo(tcStr, "IE").AsString();
  resumo.dhEmi = Documento.rCampo(tcDatHor, "dhEmi").AsDateTime();
  resumo.tpNF = StrToTpNF(ok, Documento.rCampo(tcStr, "tpNF").AsString());
  resumo.vNF = Documento.rCampo(tcDe2, "vNF").AsCurrency();
  resumo.digVal = Documento.rCampo(tcStr, "digVal").AsString();
  resumo.dhRecbto = Documento.rCampo(tcDatHor, "dhRecbto").AsDateTime();
  resumo.nProt = Documento.rCampo(tcStr, "nProt").AsString();
  // This summary states its situation directly; a processed document has it derived from the
  // protocol's status instead.
  resumo.cSitDFe = StrToSituacaoDFe(ok, Documento.rCampo(tcStr, "cSit" + FtpDFe).AsString());
}

void TRetDistDFeInt::LerResumoEvento(TLeitor& Documento, TdocZipCollectionItem& Item) {
  const std::string elemento = Documento.rExtrai(1, "resEvento");
  if (elemento.empty()) return;
  Item.XML = InserirDeclaracaoXMLSeNecessario(elemento);
  TresEvento& resumo = Item.resEvento;
  resumo.cOrgao = Documento.rCampo(tcInt, "cOrgao").AsInteger();
  resumo.CNPJCPF = Documento.rCampoCNPJCPF();
  resumo.chDFe = Documento.rCampo(tcStr, "ch" + FtpDFe).AsString();
  resumo.dhEvento = Documento.rCampo(tcDatHor, "dhEvento").AsDateTime();
  resumo.tpEvento = LerTipoEvento(Documento);
  resumo.nSeqEvento = Documento.rCampo(tcInt, "nSeqEvento").AsInteger();
  resumo.xEvento = Documento.rCampo(tcStr, "xEvento").AsString();
  resumo.dhRecbto = Documento.rCampo(tcDatHor, "dhRecbto").AsDateTime();
  resumo.nProt = Documento.rCampo(tcStr, "nProt").AsString();
}

void TRetDistDFeInt::LerDFeProcessado(TLeitor& Documento, TdocZipCollectionItem& Item) {
  // The wrapper's name starts in lower case: "NFe" gives nfeProc. For "CTe", cteProc is tried
  // first and then cteOSProc.
  const std::string familia = LowerCase(FtpDFe);
  std::string elemento = Documento.rExtrai(1, familia + "Proc");
  if (elemento.empty()) elemento = Documento.rExtrai(1, familia + "OSProc");
  if (elemento.empty()) return;
  Item.XML = InserirDeclaracaoXMLSeNecessario(elemento);
  TresDFe& resumo = Item.resDFe;
  bool ok;

  // The key: the Id of the document's group without the family's prefix.
  const std::string grupo = FtpDFe == "CTe" ? "infCte" : "inf" + FtpDFe;
  if (!Documento.rExtrai(2, grupo).empty()) {
    const std::string id = Documento.rAtributo("Id=").AsString();
    // With "NFe" the first 3 characters are skipped and the next 44 are the key. The min keeps the
    // start within a short or empty Id, where substr would otherwise throw.
    resumo.chDFe = id.substr(std::min(id.size(), FtpDFe.size()), 44);
  }
  // The document names other parties too, so the issuer's group is selected before the number and
  // name are read.
  if (!Documento.rExtrai(2, "emit").empty()) {
    resumo.CNPJCPF = Documento.rCampoCNPJCPF();
    resumo.xNome = Documento.rCampo(tcStr, "xNome").AsString();
    resumo.IE = Documento.rCampo(tcStr, "IE").AsString();
  }
  if (!Documento.rExtrai(2, "ide").empty()) {
    resumo.dhEmi = Documento.rCampo(tcDatHor, "dhEmi").AsDateTime();
    // Falls back to the date-only field when dhEmi gives nothing; the time of day is then zero.
    if (resumo.dhEmi == 0) resumo.dhEmi = Documento.rCampo(tcDat, "dEmi").AsDateTime();
    resumo.tpNF = StrToTpNF(ok, Documento.rCampo(tcStr, "tpNF").AsString());
  }
  if (!Documento.rExtrai(2, "total").empty()) {
    resumo.vNF = Documento.rCampo(tcDe2, "vNF").AsCurrency();
    if (resumo.vNF == Currency() && !Documento.rExtrai(3, "vPrest").empty())
      resumo.vNF = Documento.rCampo(tcDe2, "vTPrest").AsCurrency();
  }
  if (!Documento.rExtrai(2, "infProt").empty()) {
    resumo.digVal = Documento.rCampo(tcStr, "digVal").AsString();
    resumo.dhRecbto = Documento.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    resumo.nProt = Documento.rCampo(tcStr, "nProt").AsString();
    // Without infProt this is not reached, and the situation keeps the value the entry already
    // had.
    resumo.cSitDFe = SituacaoDoProtocolo(Documento.rCodigo("cStat"));
  }
}

void TRetDistDFeInt::LerEventoProcessado(TLeitor& Documento, TdocZipCollectionItem& Item) {
  const std::string elemento = Documento.rExtrai(1, "procEvento" + FtpDFe);
  if (elemento.empty()) return;
  Item.XML = InserirDeclaracaoXMLSeNecessario(elemento);
  TprocEvento& evento = Item.procEvento;
  bool ok;
  // These fields are read while the whole procEvento element is current, before the extractions
  // below narrow the group.
  evento.Id = Documento.rAtributo("Id=").AsString();
  evento.cOrgao = Documento.rCampo(tcInt, "cOrgao").AsInteger();
  evento.tpAmb = LerAmbiente(Documento);
  evento.CNPJ = Documento.rCampo(tcStr, "CNPJ").AsString();
  evento.chDFe = Documento.rCampo(tcStr, "ch" + FtpDFe).AsString();
  evento.dhEvento = Documento.rCampo(tcDatHor, "dhEvento").AsDateTime();
  evento.tpEvento = LerTipoEvento(Documento);
  evento.nSeqEvento = Documento.rCampo(tcInt, "nSeqEvento").AsInteger();
  evento.verEvento = Documento.rCampo(tcStr, "verEvento").AsString();

  if (!Documento.rExtrai(2, "detEvento").empty()) {
    TprocEvento_DetEvento& detalhe = evento.detEvento;
    detalhe.versao = Documento.rAtributo("versao").AsString();
    // The detail's own fields come before the level 3 extractions, which change the current group.
    // The CTe group has an nProt and a dhEmi of its own, kept in detalhe.CTe.
    detalhe.nProt = Documento.rCampo(tcStr, "nProt").AsString();
    detalhe.xJust = Documento.rCampo(tcStr, "xJust").AsString();
    detalhe.xCorrecao = Documento.rCampo(tcStr, "xCorrecao").AsString();
    detalhe.descEvento = Documento.rCampo(tcStr, "descEvento").AsString();
    detalhe.tpAutor = Documento.rCampo(tcInt, "tpAutor").AsInteger();
    detalhe.verAplic = Documento.rCampo(tcStr, "verAplic").AsString();
    if (!Documento.rExtrai(3, "CTe").empty()) {
      detalhe.CTe.chCTe = Documento.rCampo(tcStr, "chCTe").AsString();
      detalhe.CTe.modal = StrToTpModal(ok, Documento.rCampo(tcStr, "modal").AsString());
      detalhe.CTe.dhEmi = Documento.rCampo(tcDatHor, "dhEmi").AsDateTime();
      detalhe.CTe.nProt = Documento.rCampo(tcStr, "nProt").AsString();
      detalhe.CTe.dhRecbto = Documento.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    }
    if (!Documento.rExtrai(3, "emit").empty()) {
      detalhe.Emit.CNPJ = Documento.rCampo(tcStr, "CNPJ").AsString();
      detalhe.Emit.IE = Documento.rCampo(tcStr, "IE").AsString();
      detalhe.Emit.xNome = Documento.rCampo(tcStr, "xNome").AsString();
    }
    // Cleared first, so the list holds just the items of this event.
    detalhe.itensAverbados().Clear();
    Documento.rExtraiCada(3, "itensAverbados", "", [&](int) {
      TitensAverbadosCollectionItem& averbado = *detalhe.itensAverbados().New();
      averbado.dhEmbarque = Documento.rCampo(tcDatHor, "dhEmbarque").AsDateTime();
      averbado.dhAverbacao = Documento.rCampo(tcDatHor, "dhAverbacao").AsDateTime();
      averbado.nDue = Documento.rCampo(tcStr, "nDue").AsString();
      averbado.nItem = Documento.rCampo(tcInt, "nItem").AsInteger();
      averbado.nItemDue = Documento.rCampo(tcInt, "nItemDue").AsInteger();
      averbado.qItem = Documento.rCampo(tcInt, "qItem").AsInteger();
      averbado.motAlteracao = Documento.rCampo(tcInt, "motAlteracao").AsInteger();
    });
  }

  // The answer's element may carry the family name or not. The second name is tried only when the
  // first is absent, and the one found becomes the group for the reads below. An event without an
  // answer ends here with its request part filled.
  if (Documento.rExtrai(2, "retEvento").empty() && Documento.rExtrai(2, "retEvento" + FtpDFe).empty()) return;
  TprocEvento_RetInfEvento& retorno = evento.RetinfEvento;
  retorno.Id = Documento.rAtributo("Id=").AsString();
  retorno.tpAmb = LerAmbiente(Documento);
  retorno.verAplic = Documento.rCampo(tcStr, "verAplic").AsString();
  retorno.cOrgao = Documento.rCampo(tcInt, "cOrgao").AsInteger();
  retorno.cStat = Documento.rCodigo("cStat");
  retorno.xMotivo = Documento.rCampo(tcStr, "xMotivo").AsString();
  retorno.chDFe = Documento.rCampo(tcStr, "ch" + FtpDFe).AsString();
  retorno.tpEvento = LerTipoEvento(Documento);
  retorno.xEvento = Documento.rCampo(tcStr, "xEvento").AsString();
  retorno.nSeqEvento = Documento.rCampo(tcInt, "nSeqEvento").AsInteger();
  retorno.CNPJDest = Documento.rCampo(tcStr, "CNPJDest").AsString();
  retorno.dhRegEvento = Documento.rCampo(tcDatHor, "dhRegEvento").AsDateTime();
  retorno.nProt = Documento.rCampo(tcStr, "nProt").AsString();
}
