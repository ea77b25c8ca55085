// The back office and the fuel database as the till changes them and tells
// the cashier about them. Their connections give up on a server that stops
// answering (platform/db/Database.h): a change it never answered was not
// done. A change that takes or gives back a document is one transaction
// there, named and committed in two phases (IniciaNaBase, ConfirmaNaBase),
// so that a commit whose answer was lost is never a guess: the till
// connects again, ends the session that made it, and asks the server for
// it by name (ResolveNaBase). While the server cannot be reached that stays
// unknown, and the caller waits with what its recovery row notes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class TConnection;

// A change's commit as the till notes it: the transaction's name (empty:
// committed in one phase, on a local file whose commit loses no answer),
// the server's session that made it and when that server started (a
// restarted MariaDB numbers its sessions anew: the old one is gone, and its
// number may be another till's), and whether its first phase answered.
struct TCommitNaBase {
  std::string Xid;
  int64_t Sessao = 0;
  int64_t InicioServidor = 0;
  bool Preparada = false;
};

// The transaction of a change started on `conexao`: named, in two phases,
// on a server (MariaDB, a Firebird server); in one on a local file.
void IniciaNaBase(TConnection& conexao);

// What ConfirmaNaBase is committing while its `antes` runs (null outside):
// its name and session, and what to run once the server holds it prepared
// (set by `antes`: the note that it is).
struct TCommitEmCurso {
  TCommitNaBase Commit;
  std::function<void()> AoPreparar;
};
TCommitEmCurso* CommitEmCurso();

// Commits the transaction of the connection, `antes` run right before. An
// answer lost on the way is resolved at once (ResolveNaBase): made, it
// returns; not made, it raises EDatabaseError dfNoAnswer; not known (the
// server cannot be reached), dfUnconfirmed, the transaction left for
// ResolveNaBase. `oque` names the change in the log ("tomada da pré-venda
// nº 000050").
void ConfirmaNaBase(TConnection& conexao, const std::string& oque, const std::function<void()>& antes = {});

// Whether the commit was made, learnt for certain from the server through
// `conexao` (connected again when it is not): the session that made it
// ended, a transaction still prepared is committed (made), `aoConfirmar`
// run first when the note did not say it was prepared (the note that it
// is: failing, it stays prepared and the failure is raised); one no longer
// listed was made if its first phase had answered, and not otherwise.
// Raises EDatabaseError (dfNoAnswer) when the server cannot be reached.
bool ResolveNaBase(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                   const std::function<void()>& aoConfirmar = {});

// A session of a server as the till notes it, to end it later: its id and
// when that server started (0: a Firebird server, whose sessions are
// numbered once for good). None (id 0) on a local file.
struct TSessaoNoServidor {
  int64_t Id = 0;
  int64_t Inicio = 0;
};
TSessaoNoServidor SessaoNoServidor(TConnection& conexao);

// `sessao` ended from `conexao`, to the same database, so that nothing of
// it can still act (what it had not prepared the server rolls back); a
// server started again since has not got it (its sessions are gone, their
// numbers reused): nothing is done.
void EncerraSessao(TConnection& conexao, const TSessaoNoServidor& sessao);

// Why the back office did not do what the sale asked about `documento` ("a
// mesa 7", "o documento"), for the cashier: "A retaguarda não respondeu";
// "Outro caixa ou terminal está usando " + documento (a row held past the
// wait, or a deadlock: the server answered); or "A retaguarda recusou o
// pedido" (its own words go to the log).
std::string MotivoRetaguarda(const std::exception& e, const std::string& documento);
