#include "app/BaseRemota.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <random>
#include <set>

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

// The tag of a session of this program: the till's number and sixteen
// random hexadecimal digits, no other session's of any till.
constexpr size_t kDigitosMarca = 16;

std::string NovaMarca() {
  static std::mutex trava;
  static std::mt19937_64 acaso{std::random_device{}()};
  uint64_t n;
  {
    const std::lock_guard guarda(trava);
    n = acaso();
  }
  std::string hex;
  for (size_t i = 0; i < kDigitosMarca; ++i, n >>= 4) hex += "0123456789abcdef"[n & 0xF];
  std::string caixa = std::to_string(iNumCaixa);
  if (caixa.size() < 3) caixa.insert(0, 3 - caixa.size(), '0');
  return "qs" + caixa + "-" + hex;
}

// Whether `texto` is a tag of this program: "qs", the till's digits, "-",
// the random digits.
bool EhMarca(const std::string& texto) {
  const size_t traco = texto.find('-');
  if (texto.rfind("qs", 0) != 0 || traco == std::string::npos || traco < 3 ||
      texto.size() != traco + 1 + kDigitosMarca)
    return false;
  for (size_t i = 2; i < traco; ++i)
    if (!std::isdigit(static_cast<unsigned char>(texto[i]))) return false;
  for (size_t i = traco + 1; i < texto.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(texto[i])) || std::isupper(static_cast<unsigned char>(texto[i])))
      return false;
  return true;
}

// A transaction's name is the tag of the session that runs it and a count:
// the tag, for a name of this program (none for another program's, or for
// a name given before the tags, which no table of committed names holds).
std::optional<std::string> MarcaDaTransacao(const std::string& xid) {
  const size_t traco = xid.rfind('-');
  if (traco == std::string::npos || traco + 1 == xid.size()) return std::nullopt;
  for (size_t i = traco + 1; i < xid.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(xid[i]))) return std::nullopt;
  std::string marca = xid.substr(0, traco);
  if (!EhMarca(marca)) return std::nullopt;
  return marca;
}

void MarcaSessao(TConnection& conexao) {
  if (conexao.SessionTag().empty()) conexao.TagSession(NovaMarca());
}

// A name no other transaction of any till has: its session's tag and a
// count.
std::string NovoXid(TConnection& conexao) {
  static std::atomic<int> contador = 0;
  MarcaSessao(conexao);
  return conexao.SessionTag() + "-" + std::to_string(++contador);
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

// The names of committed transactions are kept this many days: a till
// that has not asked for its outcome by then (its sale left open that long)
// finds it not made.
constexpr int kDiasDosNomes = 90;

// Once a run, for each database: the names older than that forgotten.
void EsqueceNomesAntigos(TConnection& conexao) {
  static std::mutex trava;
  static std::set<std::string> feitos;
  const TConnectionParams& p = conexao.Params();
  const std::string base = p.Server + "|" + p.Socket + "|" + std::to_string(p.Port) + "|" + p.Database;
  {
    const std::lock_guard guarda(trava);
    if (!feitos.insert(base).second) return;
  }
  try {
    conexao.ForgetCommitted(kDiasDosNomes);
  } catch (const std::exception& e) {
    RegistraNoLog("Nomes de transações antigas não apagados de " + p.Database + ": " + e.what());
  }
}

}  // namespace

void IniciaNaBase(TConnection& conexao) {
  if (EmServidor(conexao))
    conexao.StartTransaction(NovoXid(conexao));
  else
    conexao.StartTransaction();
}

TCommitEmCurso* CommitEmCurso() { return emCurso; }

void ConfirmaNaBase(TConnection& conexao, const std::string& oque, const std::function<void()>& antes) {
  TCommitEmCurso commit{{conexao.TransactionName(), conexao.SessionId(), false}, {}};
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
      // Prepared, it is committed all the same: the note still names it,
      // and the server tells whoever asks that it was made.
      RegistraNoLog(oque + ": preparada, mas não anotada como preparada (" + e.what() + "); confirmada assim mesmo.");
    }
  }
  try {
    conexao.Commit();
  } catch (const EDatabaseError& e) {
    // Prepared, it is committed whatever the answer: the server says
    // whether it was already.
    ResolvePerdida(conexao, commit.Commit, oque, e);
  }
}

bool ResolveNaBase(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                   const std::function<void()>& aoConfirmar) {
  if (!conexao.Connected() || conexao.InTransaction()) conexao.Open(conexao.Params());
  const std::optional<std::string> marca = MarcaDaTransacao(commit.Xid);
  if (marca) EncerraSessao(conexao, {commit.Sessao, *marca});
  bool feita = false;
  bool listada = conexao.IsPrepared(commit.Xid);
  if (listada) {
    // Noted prepared before it is committed, as a commit of its own is.
    if (!commit.Preparada && aoConfirmar) aoConfirmar();
    try {
      conexao.CommitPrepared(commit.Xid);
      feita = true;
    } catch (const EDatabaseError&) {
      // Another till, finding it with no session, may have committed it
      // meanwhile: with the session that made it ended, nothing else takes
      // a prepared transaction away.
      if (conexao.IsPrepared(commit.Xid)) throw;
      listada = false;
    }
  }
  // A name from before the tags is in no table of committed names: its
  // note says.
  if (!listada) feita = marca ? conexao.WasCommitted(commit.Xid) : commit.Preparada;
  RegistraNoLog(oque + ": o servidor confirmou que " + (feita ? "foi feita" : "não foi feita") + " (transação " +
                commit.Xid + ")");
  return feita;
}

int ConcluiSemDono(TConnection& conexao) {
  if (!EmServidor(conexao)) return 0;
  int concluidas = 0;
  try {
    if (!conexao.Connected() || conexao.InTransaction()) conexao.Open(conexao.Params());
    for (const std::string& xid : conexao.PreparedTransactions()) {
      const std::optional<std::string> marca = MarcaDaTransacao(xid);
      if (!marca || conexao.TaggedSession(*marca) != 0) continue;
      try {
        conexao.CommitPrepared(xid);
      } catch (const EDatabaseError& e) {
        if (e.Failure == TDbFailure::dfNoAnswer || e.Failure == TDbFailure::dfUnconfirmed) throw;
        // Its till, or another, committed it first.
        RegistraNoLog("Transação " + xid + " de um caixa que não está mais no servidor já não estava preparada: " +
                      e.what());
        continue;
      }
      ++concluidas;
      RegistraNoLog("Transação " + xid + " preparada por um caixa que não está mais no servidor: confirmada");
    }
    EsqueceNomesAntigos(conexao);
  } catch (const std::exception& e) {
    RegistraNoLog("Transações preparadas de caixas que não estão mais no servidor não conferidas: " +
                  std::string(e.what()));
  }
  return concluidas;
}

bool LiberouSemDono(const std::exception& falha, TConnection& conexao) {
  return DatabaseFailure(falha) == TDbFailure::dfLocked && ConcluiSemDono(conexao) > 0;
}

TSessaoNoServidor SessaoNoServidor(TConnection& conexao) {
  if (!EmServidor(conexao)) return {};
  MarcaSessao(conexao);
  return {conexao.SessionId(), conexao.SessionTag()};
}

void EncerraSessao(TConnection& conexao, const TSessaoNoServidor& sessao) {
  if (sessao.Id == 0 || sessao.Marca.empty()) return;
  if (conexao.TaggedSession(sessao.Marca) == sessao.Id) conexao.EndSession(sessao.Id);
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
