/*
 * Keeps NFC-e documents whose outcome is unknown in the table NFCE_PENDENTE and settles them one
 * at a time with a protocol query. Registra inserts the row and moves the till's next number past
 * it in one transaction; Pendentes reads back the rows still at SITUACAO 0, and Resolve takes such
 * a record and chooses by the returned status between voiding, cancelling, substituting or leaving
 * it alone. The branches of Resolve change only the record in memory, and Grava stores it at the
 * end, so an attempt that fails keeps SITUACAO 0 and is listed again. The substitute's key must be
 * in the record before Resolve runs, because an empty one selects plain cancellation.
 */
#include "sale/NFCePendente.h"

#include "app/ArquivoLog.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/ArquivosEnvio.h"
#include "sale/CancelamentoNFCe.h"

namespace NFCePendente {

namespace {

// The row's key and its message, cut to the column's 200 characters.
void ChaveEMensagem(TQuery& q, const TNFCePendente& p) {
  q.ParamByName("chave").SetString(p.Chave);
  q.ParamByName("mensagem").SetString(p.Mensagem.substr(0, 200));
}

void Grava(TConnection& c, const TNFCePendente& p) {
  // Only the three outcome columns are written; number, file and substitute key stay as Insere or
  // DefineSubstituta left them.
  TQuery q(&c,
           "update NFCE_PENDENTE set SITUACAO = :situacao, PROTOCOLO = :protocolo, MENSAGEM = :mensagem "
           "where CHAVE = :chave");
  q.ParamByName("situacao").SetInteger(p.Situacao);
  q.ParamByName("protocolo").SetString(p.Protocolo);
  ChaveEMensagem(q, p);
  q.ExecSQL();
}

// The three status tests share no code, so one status satisfies at most one of them: 150 is only
// Autorizada, 302 only Denegada, 155 only Cancelada.
bool Autorizada(int cStat) { return cStat == 100 || cStat == 150; }
bool Denegada(int cStat) { return cStat == 110 || (cStat >= 301 && cStat <= 303); }
bool Cancelada(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

const char* const CJustificativa = "Venda concluida com a NFC-e emitida em contingencia off-line";

// The event 110112 naming the contingency NFC-e; true once registered.
bool CancelaPorSubstituicao(const TCaixaDaVenda& caixa, TNFCePendente& p, const std::string& protocolo) {
  // On refusal only p.Mensagem changes; Situacao and Protocolo are set once the event is accepted.
  // The protocol passed in is the one the query returned for the document being cancelled.
  TVexoNFe& nfe = caixa.NFCe();
  nfe.NotasFiscais().Clear();
  TInfEventoCollection& eventos = nfe.EventoNFe().Evento;
  eventos.Clear();
  TInfEvento& evento = eventos.New()->InfEvento;
  evento.CNPJ = OnlyNumber(caixa.Ajustes().Emitente.CNPJ);
  evento.chNFe = p.Chave;
  evento.dhEvento = Now();
  evento.tpEvento = teCancSubst;
  // An access key begins with the two-digit state code, so a key starting with 35 gives 35; text
  // that is not a number gives 0.
  evento.detEvento.cOrgaoAutor = StrToIntDef(p.Chave.substr(0, 2), 0);
  evento.detEvento.verAplic = "Quorsys";
  evento.detEvento.nProt = protocolo;
  evento.detEvento.xJust = CJustificativa;
  evento.detEvento.chNFeRef = p.ChaveSubstituta;
  nfe.Configuracoes().Arquivos().PathNFe = caixa.Ajustes().Parametros.NFCE_PATHSALVAR;
  {
    // The block ends this object's life as soon as the send returns or throws, before the answers
    // are read.
    const TArquivosDoEnvio arquivos(nfe, "1", p.Chave);
    nfe.EnviarEvento(1);
  }
  const TRetInfEventoCollection& respostas = nfe.WebServices().EnvEvento.EventoRetorno().retEvento;
  // Must come before respostas[0]: an empty collection has no first answer to read.
  if (respostas.Count() == 0) {
    p.Mensagem = "Cancelamento por substituição sem resposta do evento";
    return false;
  }
  const TRetInfEvento& r = respostas[0]->RetInfEvento;
  // Any other status counts as a refusal and leaves the document pending for another attempt.
  if (r.cStat != 135 && r.cStat != 136 && r.cStat != 155) {
    p.Mensagem = "Cancelamento por substituição recusado: " + IntToStr(r.cStat) + " - " + r.xMotivo;
    return false;
  }
  p.Situacao = spCanceladaPorSubstituicao;
  p.Protocolo = r.nProt;
  p.Mensagem = "Cancelada por substituição pela NFC-e " + p.ChaveSubstituta;
  return true;
}

// The sale's contingency NFC-e is authorised (the substitution names an
// authorised document).
bool SubstitutaAutorizada(TConnection& c, const std::string& chave) {
  // A key with no CUPOM row counts as not authorised, so Resolve waits instead of sending the
  // event.
  TQuery q(&c, "select OFFLINE, NFCE_NUM from CUPOM where CHAVE_NFCE = :chave");
  q.ParamByName("chave").SetString(chave);
  q.Open();
  return !q.IsEmpty() && q.FieldByName("OFFLINE").AsInteger() != 1;
}

void Insere(TConnection& c, const TNFCePendente& p) {
  // SITUACAO is the literal 0, whatever p.Situacao holds, and PROTOCOLO is left out until Grava
  // fills it.
  TQuery q(&c,
           "insert into NFCE_PENDENTE (CHAVE, NFCE_NUM, NFCE_SERIE, DATA, ARQUIVO, NUMERO, CHAVE_SUBSTITUTA, SITUACAO, "
           "MENSAGEM) values (:chave, :num, :serie, :data, :arquivo, :numero, :substituta, 0, :mensagem)");
  ChaveEMensagem(q, p);
  q.ParamByName("num").SetInteger(p.Numero);
  q.ParamByName("serie").SetInteger(p.Serie);
  q.ParamByName("data").SetDateTime(p.Data);
  q.ParamByName("arquivo").SetString(p.Arquivo);
  q.ParamByName("numero").SetString(p.NumeroVenda);
  q.ParamByName("substituta").SetString(p.ChaveSubstituta);
  q.ExecSQL();
}

}  // namespace

void Registra(TConnection& c, const TNFCePendente& p) {
  TQuery existe(&c, "select count(*) as n from NFCE_PENDENTE where CHAVE = :chave");
  existe.ParamByName("chave").SetString(p.Chave);
  existe.Open();
  if (existe.FieldByName("n").AsInteger() > 0) return;
  // The row and the number move together: a failure in either statement undoes both.
  c.StartTransaction();
  try {
    Insere(c, p);
    // Its number is spent, whatever the sale does next: a later NFC-e of the
    // same number would carry the same key.
    TQuery numero(&c, "update PARAMETROS set NFCE_NUMERO = :proximo where NFCE_NUMERO <= :numero");
    // With Numero 57, a stored 57 becomes 58, while a stored 60 fails the where clause and stays,
    // so the counter never moves back.
    numero.ParamByName("proximo").SetInteger(p.Numero + 1);
    numero.ParamByName("numero").SetInteger(p.Numero);
    numero.ExecSQL();
    c.Commit();
  } catch (...) {
    // Rolls back only while a transaction is still open, then passes the original exception on.
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

bool Existe(TConnection& c, const std::string& chave) {
  // There is no filter on SITUACAO, so a document already settled also counts as existing.
  TQuery q(&c, "select count(*) as n from NFCE_PENDENTE where CHAVE = :chave");
  q.ParamByName("chave").SetString(chave);
  q.Open();
  return q.FieldByName("n").AsInteger() > 0;
}

void DefineSubstituta(TConnection& c, const std::string& chave, const std::string& substituta) {
  // Changes the table only; a record read earlier by Pendentes keeps its old ChaveSubstituta.
  TQuery q(&c, "update NFCE_PENDENTE set CHAVE_SUBSTITUTA = :substituta where CHAVE = :chave");
  q.ParamByName("substituta").SetString(substituta);
  q.ParamByName("chave").SetString(chave);
  q.ExecSQL();
}

std::vector<TNFCePendente> Pendentes(TConnection& c) {
  TQuery q(&c, "select * from NFCE_PENDENTE where SITUACAO = 0 order by NFCE_NUM");
  q.Open();
  std::vector<TNFCePendente> lista;
  for (; !q.Eof(); q.Next()) {
    TNFCePendente p;
    p.Chave = q.FieldByName("CHAVE").AsString();
    p.Numero = static_cast<int>(q.FieldByName("NFCE_NUM").AsInteger());
    p.Serie = static_cast<int>(q.FieldByName("NFCE_SERIE").AsInteger());
    p.Data = q.FieldByName("DATA").AsDateTime();
    p.Arquivo = q.FieldByName("ARQUIVO").AsString();
    p.NumeroVenda = q.FieldByName("NUMERO").AsString();
    p.ChaveSubstituta = q.FieldByName("CHAVE_SUBSTITUTA").AsString();
    p.Situacao = static_cast<int>(q.FieldByName("SITUACAO").AsInteger());
    p.Protocolo = q.FieldByName("PROTOCOLO").AsString();
    p.Mensagem = q.FieldByName("MENSAGEM").AsString();
    lista.push_back(p);
  }
  return lista;
}

std::string Resolve(const TCaixaDaVenda& caixa, TNFCePendente& p) {
  caixa.ConfigurarNFCe();
  TVexoNFe& nfe = caixa.NFCe();
  try {
    nfe.NotasFiscais().Clear();
    // The query comes first because later branches read the protocol and the reason it leaves in
    // WebServices().Consulta.
    const int cStat = ConsultaGuardada(nfe, p.Chave).cStat;
    if (cStat == 217) {
      // Never taken by the authority: the number is voided.
      nfe.Inutilizar(OnlyNumber(caixa.Ajustes().Emitente.CNPJ), "Numero sem NFC-e: sem resposta da SEFAZ na emissao",
                     2000 + StrToIntDef(p.Chave.substr(2, 2), 0), p.Serie, p.Numero, p.Numero);
      // Reached only if the voiding call did not throw; otherwise the catch below stores the error
      // and the document stays pending.
      p.Situacao = spInutilizada;
      p.Protocolo = nfe.WebServices().Inutilizacao.Protocolo;
      p.Mensagem = "Número " + IntToStr(p.Numero) + " inutilizado";
    } else if (Autorizada(cStat) && p.ChaveSubstituta.empty()) {
      // Its sale was cancelled while open: the document is cancelled.
      const TCancelamentoNFCe r = CancelaNFCe(caixa, p.Chave, p.Arquivo, CJustificativa);
      if (r.Cancelada()) {
        p.Situacao = spCancelada;
        p.Protocolo = r.Protocolo;
        p.Mensagem = "Cancelada: a venda foi cancelada";
      } else if (!r.Erro.empty()) {
        p.Mensagem = "Cancelamento não enviado: " + r.Erro;
      } else {
        p.Mensagem = "Cancelamento recusado: " + IntToStr(r.cStatEvento) + " - " + r.xMotivo;
      }
    } else if (Autorizada(cStat) && !SubstitutaAutorizada(caixa.Banco(), p.ChaveSubstituta)) {
      // This test stands before the substitution branch, so the event is not sent while the
      // contingency NFC-e is still offline.
      p.Mensagem = "Autorizada; envie antes a NFC-e de contingência " + p.ChaveSubstituta;
    } else if (Autorizada(cStat)) {
      CancelaPorSubstituicao(caixa, p, nfe.WebServices().Consulta.Protocolo);
    } else if (Cancelada(cStat) || Denegada(cStat)) {
      p.Situacao = spSemEfeito;
      p.Mensagem = IntToStr(cStat) + " - " + nfe.WebServices().Consulta.XMotivo;
    } else {
      // An unlisted status decides nothing: only the message is kept.
      p.Mensagem = IntToStr(cStat) + " - " + nfe.WebServices().Consulta.XMotivo;
    }
  } catch (const std::exception& e) {
    p.Mensagem = std::string("Não resolvida: ") + e.what();
  }
  try {
    // The substitution branch changes PathNFe on the shared component, so the configuration is
    // applied again. A failure here is swallowed so that the outcome still reaches Grava.
    caixa.ConfigurarNFCe();
  } catch (const std::exception&) {
  }
  // Outside any try: a database error goes to the caller, while a failed log line below does not.
  Grava(caixa.Banco(), p);
  try {
    LogPDV("NFC-e pendente " + IntToStr(p.Numero) + " (" + p.Chave + "): " + p.Mensagem);
  } catch (const std::exception&) {
  }
  return "NFC-e " + IntToStr(p.Numero) + ": " + p.Mensagem;
}

}  // namespace NFCePendente
