// The back office and the fuel database as the till changes them and tells
// the cashier about them. Their connections give up on a server that stops
// answering (platform/db/Database.h): a change it never answered was not
// done. A change that takes or gives back a document is one transaction
// there, named and committed in two phases (IniciaNaBase, ConfirmaNaBase),
// so that a commit whose answer was lost is never a guess: the till
// connects again, ends the session that made it, and asks the server for
// it by name (ResolveNaBase). While the server cannot be reached that stays
// unknown, and the caller waits with what its recovery row notes.
//
// A transaction this program prepared is always committed, never rolled
// back: by the till that made it as soon as the PREPARE answers, or, when
// that till is gone, by whichever till of the same database next finds it
// (ConcluiSemDono). Its name carries the tag of the session that runs it (a
// session tagged as it first works on the server: platform/db/Database.h;
// "qs", the till's number, its database's mark and random digits), so the
// server shows whether that session still lives; a session is ended by the
// till only when the server shows it holds the tag the till gave it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class EMissingTables;
class TConnection;

// A change's commit as the till notes it: the transaction's name (empty:
// committed in one phase, on a local file whose commit loses no answer),
// the server's session that made it, and whether its first phase answered.
struct TCommitNaBase {
  std::string Xid;
  int64_t Sessao = 0;
  bool Preparada = false;
};

// The transaction of a change started on `conexao`: named, in two phases,
// on a server (MariaDB, a Firebird server); in one on a local file.
void IniciaNaBase(TConnection& conexao);

// What ConfirmaNaBase is committing, handed to the `antes` it runs: its
// name and session, and what to run once the server holds it prepared (set
// by `antes`: the note that it is).
struct TCommitEmCurso {
  TCommitNaBase Commit;
  std::function<void()> AoPreparar;
};
// What a change runs right before its commit (the note of it).
using TAntesDoCommit = std::function<void(TCommitEmCurso& commit)>;

// Commits the transaction of the connection, `antes` run right before. An
// answer lost on the way is resolved at once (ResolveNaBase): made, it
// returns; not made, it raises EDatabaseError dfNoAnswer; not known (the
// server cannot be reached), dfUnconfirmed, the transaction left for
// ResolveNaBase. Once prepared it is committed, whatever the note of it
// (AoPreparar) does. `oque` names the change in the log ("tomada da
// pré-venda nº 000050").
void ConfirmaNaBase(TConnection& conexao, const std::string& oque, const TAntesDoCommit& antes = {});

// Whether the commit was made, learnt for certain from the server through
// `conexao` (connected again when it is not): the session that made it
// ended when the server shows it is this till's, a transaction still
// prepared committed (made), `aoConfirmar` run first when the note did not
// say it was prepared (the note that it is); one no longer listed was made
// when its name is among the server's committed ones
// (TConnection::WasCommitted), whoever committed it. Raises EDatabaseError
// (dfNoAnswer) when the server cannot be reached.
bool ResolveNaBase(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                   const std::function<void()>& aoConfirmar = {});

// The transactions of this program that the server of `conexao` (connected
// again when it is not) holds prepared for a session that is gone (its till
// died, or lost its way to the server and the server ended its session),
// or, on a server that lets them be ended from another session (Firebird),
// past the limit of a named transaction with their session still there
// (its till lost its way, and the server keeps the session), committed;
// and there, a transaction of this program's database not prepared past
// that limit (its till silent, stopped, or gone with its way) ended with
// its session, when the server shows the session holds the tag its name
// carries: the server rolls it back, and a till merely slow learns by the
// name that it was not made. How many were committed or ended. One
// committed meanwhile by its own till is left. A server that cannot be
// asked is logged: none.
int ConcluiSemDono(TConnection& conexao);

// The names of the transactions of this program that the server of
// `conexao` holds prepared for that connection's database.
std::vector<std::string> PreparadasDestaBase(TConnection& conexao);

// The session of the server of `conexao` that ran transaction `xid` of this
// program, while it lasts (it holds the tag the name carries); 0 when none
// does.
int64_t SessaoDaTransacao(TConnection& conexao, const std::string& xid);

// `muda`, a change on `conexao` that leaves it open and out of its
// transaction when a row it needed was held past the wait (EDatabaseError
// dfLocked), run once more when a transaction of a till that is gone held
// it and is committed, or ended, now (ConcluiSemDono); otherwise its
// failure raised.
bool LiberouSemDono(const std::exception& falha, TConnection& conexao);
template <class F>
auto RepeteSeLiberou(TConnection& conexao, F muda) -> decltype(muda()) {
  try {
    return muda();
  } catch (const std::exception& e) {
    if (!LiberouSemDono(e, conexao)) throw;
  }
  return muda();
}

// A session of a server as the till notes it, to end it later: its id and
// the tag the till gave it. None (id 0) on a local file.
struct TSessaoNoServidor {
  int64_t Id = 0;
  std::string Marca;
};
// The session of `conexao`, tagged first when it has no tag yet.
TSessaoNoServidor SessaoNoServidor(TConnection& conexao);

// `sessao` ended from `conexao`, to the same server, so that nothing of it
// can still act (what it had not prepared the server rolls back), when the
// server shows it still holds its tag; a session gone (the server restarted,
// its number maybe another client's now) is left alone.
void EncerraSessao(TConnection& conexao, const TSessaoNoServidor& sessao);

// Why the back office did not do what the sale asked about `documento` ("a
// mesa 7", "o documento"), for the cashier: "A retaguarda não respondeu";
// "Outro caixa ou terminal está usando " + documento (a row held past the
// wait, or a deadlock: the server answered); the till's own tables missing
// there and not made (EMissingTables), named; or "A retaguarda recusou o
// pedido" (its own words go to the log).
std::string MotivoRetaguarda(const std::exception& e, const std::string& documento);

// The message of the till's own tables missing from the back office, which
// its user (`usuario`) could not make: which they are, that the till works
// without its back office until an administrator makes them, and the
// statements that make them.
std::string MensagemTabelasFaltando(const EMissingTables& e, const std::string& usuario);
