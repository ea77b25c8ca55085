#include "app/BaseRemota.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "platform/db/Database.h"

namespace {

thread_local TCommitEmCurso* emCurso = nullptr;

// A server answers over a network, where an answer can be lost; a local
// file (SQLite, embedded Firebird) cannot lose one.
bool EmServidor(const TConnection& conexao) {
  return conexao.Dialect() == TSqlDialect::sdMySQL ||
         (conexao.Dialect() == TSqlDialect::sdFirebird && !conexao.Params().Server.empty());
}

// A name no other transaction of any till has: the till's number, this
// process, the time and a count.
std::string NovoXid() {
  static int contador = 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return "qs" + std::to_string(iNumCaixa) + "-" + std::to_string(getpid()) + "-" + std::to_string(ms) + "-" +
         std::to_string(++contador);
}

// When the server started, in seconds since 1970 (0: not known, a Firebird
// server, whose sessions are numbered once for good).
int64_t InicioDoServidor(TConnection& conexao) {
  if (conexao.Dialect() != TSqlDialect::sdMySQL) return 0;
  TQuery q(&conexao,
           "select unix_timestamp() - variable_value from information_schema.global_status"
           " where variable_name = 'UPTIME'");
  q.Open();
  return q.Fields(0).AsInteger();
}

// The outcome of a commit whose answer was lost, resolved at once: made,
// nothing to raise; not made or not known, raised as ConfirmaNaBase says.
void ResolvePerdida(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                    const EDatabaseError& perdida, const std::function<void()>& aoConfirmar = {}) {
  bool feita = false;
  try {
    feita = ResolveNaBase(conexao, commit, oque, aoConfirmar);
  } catch (const std::exception& e) {
    RegistraNoLog(oque + ": o servidor não confirmou (" + perdida.what() + ") e não pôde ser consultado: " + e.what());
    throw EDatabaseError(std::string("O servidor não respondeu ao commit: ") + perdida.what(), TDbFailure::dfUnconfirmed);
  }
  if (!feita)
    throw EDatabaseError(std::string("O servidor não recebeu o commit: ") + perdida.what(), TDbFailure::dfNoAnswer);
}

// The connection closed: the server undoes what it had not prepared.
void Fecha(TConnection& conexao) {
  try {
    conexao.Close();
  } catch (const std::exception& e) {
    RegistraNoLog("Conexão não fechada: " + std::string(e.what()));
  }
}

}  // namespace

void IniciaNaBase(TConnection& conexao) {
  if (EmServidor(conexao))
    conexao.StartTransaction(NovoXid());
  else
    conexao.StartTransaction();
}

TCommitEmCurso* CommitEmCurso() { return emCurso; }

void ConfirmaNaBase(TConnection& conexao, const std::string& oque, const std::function<void()>& antes) {
  TCommitEmCurso commit{{conexao.TransactionName(), conexao.SessionId(), 0, false}, {}};
  if (!commit.Commit.Xid.empty()) commit.Commit.InicioServidor = InicioDoServidor(conexao);
  struct TRestaura {
    TCommitEmCurso* anterior = emCurso;
    ~TRestaura() { emCurso = anterior; }
  } restaura;
  emCurso = &commit;
  if (antes) antes();
  if (commit.Commit.Xid.empty()) {
    conexao.Commit();
    return;
  }
  try {
    conexao.Prepare();
  } catch (const EDatabaseError& e) {
    if (e.Failure != TDbFailure::dfUnconfirmed) {
      Fecha(conexao);
      throw;
    }
    ResolvePerdida(conexao, commit.Commit, oque, e, commit.AoPreparar);
    return;
  }
  commit.Commit.Preparada = true;
  if (commit.AoPreparar) {
    try {
      commit.AoPreparar();
    } catch (const std::exception& e) {
      // Not noted as prepared, it must not be committed: the note says it
      // was not, and the server is told so.
      RegistraNoLog(oque + ": preparada, mas não anotada (" + e.what() + "); desfeita.");
      try {
        conexao.Rollback();
      } catch (const EDatabaseError& falha) {
        Fecha(conexao);
        throw EDatabaseError(falha.what(), TDbFailure::dfUnconfirmed);
      }
      throw;
    }
  }
  try {
    conexao.Commit();
  } catch (const EDatabaseError& e) {
    if (e.Failure != TDbFailure::dfUnconfirmed && e.Failure != TDbFailure::dfNoAnswer) throw;
    ResolvePerdida(conexao, commit.Commit, oque, e);
  }
}

bool ResolveNaBase(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                   const std::function<void()>& aoConfirmar) {
  if (!conexao.Connected() || conexao.InTransaction()) conexao.Open(conexao.Params());
  EncerraSessao(conexao, {commit.Sessao, commit.InicioServidor});
  bool feita = commit.Preparada;
  if (conexao.IsPrepared(commit.Xid)) {
    // Noted prepared before it is committed, as a commit of its own is.
    if (!commit.Preparada && aoConfirmar) aoConfirmar();
    try {
      conexao.CommitPrepared(commit.Xid);
    } catch (const EDatabaseError&) {
      // A work the screen gave up, asking the same, may have committed it
      // meanwhile: with the session that made it ended, nothing else takes
      // a prepared transaction away.
      if (conexao.IsPrepared(commit.Xid)) throw;
    }
    feita = true;
  }
  RegistraNoLog(oque + ": o servidor confirmou que " + (feita ? "foi feita" : "não foi feita") + " (transação " +
                commit.Xid + ")");
  return feita;
}

TSessaoNoServidor SessaoNoServidor(TConnection& conexao) {
  if (!EmServidor(conexao)) return {};
  return {conexao.SessionId(), InicioDoServidor(conexao)};
}

void EncerraSessao(TConnection& conexao, const TSessaoNoServidor& sessao) {
  if (sessao.Id == 0) return;
  // The start is read in whole seconds on either side of a second's tick.
  const bool reiniciado = sessao.Inicio != 0 && std::abs(InicioDoServidor(conexao) - sessao.Inicio) > 2;
  if (!reiniciado) conexao.EndSession(sessao.Id);
}

std::string MotivoRetaguarda(const std::exception& e, const std::string& documento) {
  switch (DatabaseFailure(e)) {
    case TDbFailure::dfNoAnswer:
    case TDbFailure::dfUnconfirmed: return "A retaguarda não respondeu";
    case TDbFailure::dfLocked: return "Outro caixa ou terminal está usando " + documento;
    case TDbFailure::dfOther: break;
  }
  return "A retaguarda recusou o pedido";
}
