/*
 * Records each stage of the sale's document in cupom_temp, which is treated as holding one row: no
 * statement here has a key, and none inserts, so the row must exist beforehand. EmEmissao opens
 * stage 1, Emitido sets 2, Impresso moves 2 to 3 and Desfeito returns to 0; Ler gives back what
 * they left. Only Emitido touches other tables, hence its transaction.
 */
#include "sale/DocumentoVenda.h"

#include "sale/NFCePendente.h"

namespace DocumentoVenda {

TDocumentoVenda Ler(TConnection& c) {
  TDocumentoVenda d;
  TQuery q(&c,
           "select DOC_ETAPA, DOC_TIPO, NFCE_NUM, CHAVE_NFCE, CHAVE_NFCE_OFF, NFCE_PROTOCOLO, OFFLINE, SESSAO_SAT "
           "from cupom_temp");
  q.Open();
  if (q.IsEmpty()) return d;
  d.Etapa = static_cast<int>(q.FieldByName("DOC_ETAPA").AsInteger());
  d.Tipo = q.FieldByName("DOC_TIPO").AsString();
  d.NFCeNum = static_cast<int>(q.FieldByName("NFCE_NUM").AsInteger());
  d.Chave = q.FieldByName("CHAVE_NFCE").AsString();
  d.ChaveOff = q.FieldByName("CHAVE_NFCE_OFF").AsString();
  d.Protocolo = q.FieldByName("NFCE_PROTOCOLO").AsString();
  d.Offline = static_cast<int>(q.FieldByName("OFFLINE").AsInteger());
  d.Sessao = static_cast<int>(q.FieldByName("SESSAO_SAT").AsInteger());
  return d;
}

// Protocol and offline flag are cleared so that those of an earlier attempt are not read as this
// document's. The file of the signed XML goes to CHAVE_NFCE_OFF, the column Emitido later
// overwrites with the contingency file.
void EmEmissao(TConnection& c, const std::string& tipo, int numero, const std::string& chave, const std::string& arquivo, int sessao) {
  TQuery q(&c,
           "update cupom_temp set DOC_ETAPA = 1, DOC_TIPO = :tipo, NFCE_NUM = :num, CHAVE_NFCE = :chave, "
           "CHAVE_NFCE_OFF = :arquivo, NFCE_PROTOCOLO = null, OFFLINE = null, SESSAO_SAT = :sessao");
  q.ParamByName("tipo").SetString(tipo);
  q.ParamByName("num").SetInteger(numero);
  q.ParamByName("chave").SetString(chave);
  q.ParamByName("arquivo").SetString(arquivo);
  q.ParamByName("sessao").SetInteger(sessao);
  q.ExecSQL();
}

// Opens and ends its own transaction, so that stage, substitute and next number are stored
// together or not at all. It sets stage 2 whatever the stage before, and leaves SESSAO_SAT as
// EmEmissao wrote it.
void Emitido(TConnection& c, const TDocumentoVenda& documento, int proximoNumero, const std::string& chavePendente) {
  c.StartTransaction();
  try {
    TQuery q(&c,
             "update cupom_temp set DOC_ETAPA = 2, DOC_TIPO = :tipo, NFCE_NUM = :num, CHAVE_NFCE = :chave, "
             "CHAVE_NFCE_OFF = :chaveoff, NFCE_PROTOCOLO = :prot, OFFLINE = :offline ");
    q.ParamByName("tipo").SetString(documento.Tipo);
    q.ParamByName("num").SetInteger(documento.NFCeNum);
    q.ParamByName("chave").SetString(documento.Chave);
    q.ParamByName("chaveoff").SetString(documento.ChaveOff);
    q.ParamByName("prot").SetString(documento.Protocolo);
    q.ParamByName("offline").SetInteger(documento.Offline);
    q.ExecSQL();
    if (!chavePendente.empty()) NFCePendente::DefineSubstituta(c, chavePendente, documento.Chave);
    // Zero or less leaves the numbering alone, as for a document that takes no NFC-e number.
    if (proximoNumero > 0) {
      // Every row, as the confirmation's own numbering does.
      TQuery numero(&c, "UPDATE PARAMETROS SET NFCE_NUMERO=:NFCE_NUMERO");
      numero.ParamByName("NFCE_NUMERO").SetInteger(proximoNumero);
      numero.ExecSQL();
    }
    c.Commit();
  } catch (...) {
    // The failure may come when the transaction has already ended, so that is checked first.
    // Rethrowing tells the caller that the document is still to be noted.
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

// Only stage 2 advances: a document still undecided at stage 1 cannot become printed, and a second
// call changes nothing.
void Impresso(TConnection& c) {
  TQuery q(&c, "update cupom_temp set DOC_ETAPA = 3 where DOC_ETAPA = 2");
  q.ExecSQL();
}

// Wipes the key, file and SAT session by which an undecided document is looked up, so call it only
// once the document is known not to have been issued.
void Desfeito(TConnection& c) {
  TQuery q(&c,
           "update cupom_temp set DOC_ETAPA = 0, DOC_TIPO = null, NFCE_NUM = null, CHAVE_NFCE = null, "
           "CHAVE_NFCE_OFF = null, NFCE_PROTOCOLO = null, OFFLINE = null, SESSAO_SAT = null");
  q.ExecSQL();
}

}  // namespace DocumentoVenda
