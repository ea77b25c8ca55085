// A transaction committed in two phases, on MariaDB and on a Firebird
// server: its connection cut (as a cable pulled) before or after each phase
// reached the server, or the server killed and started again once it was
// prepared. The client, from a new connection, ends the old session and
// then learns for certain from the server whether the transaction was done:
// one still prepared (MariaDB's XA RECOVER; Firebird's in limbo) was not
// committed (and is committed by its name), one no longer listed was
// committed exactly when its name is among those committed (WasCommitted);
// one never prepared is gone with its session. A row of a prepared
// transaction is read as it was before it, and not changed. A connection
// closed, or a client gone with its route, leaves what it prepared to be
// committed from another connection within a bounded time.
#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <unistd.h>

#include "Falhas.h"
#include "ItensNoServidor.h"
#include "platform/db/Database.h"

namespace {

using Corte = fake::Proxy::Corte;

using DuasFases = ItensNoServidor;

// Whether the row is held: a change from a connection that waits the lock
// wait (and longer for the answer) is refused.
bool Retida(const TConnectionParams& parametros) {
  TConnectionParams espera = parametros;
  espera.AnswerTimeout = 3;
  TConnection outra;
  outra.Open(espera);
  return Falha([&] { ItensNoServidor::Muda(outra, "c"); }) == TDbFailure::dfLocked;
}

// The row changed in the transaction `xid` of `c`, left to be committed.
void MudaNaTransacao(TConnection& c, const std::string& xid, const std::string& nome) {
  c.StartTransaction(xid);
  ItensNoServidor::Muda(c, nome);
}

TEST_P(DuasFases, BothPhasesAnsweredCommitTheChange) {
  MudaNaTransacao(conn, "qs-teste-1", "b");
  conn.Prepare();
  EXPECT_TRUE(direta.IsPrepared("qs-teste-1"));
  EXPECT_EQ(Nome(), "a");
  // Its row is held until it ends.
  EXPECT_TRUE(Retida(parametros));
  conn.Commit();
  EXPECT_FALSE(direta.IsPrepared("qs-teste-1"));
  EXPECT_EQ(Nome(), "b");
  // Rolled back, prepared or not, nothing is left of it.
  MudaNaTransacao(conn, "qs-teste-2", "c");
  conn.Rollback();
  MudaNaTransacao(conn, "qs-teste-3", "c");
  conn.Prepare();
  conn.Rollback();
  EXPECT_FALSE(direta.IsPrepared("qs-teste-3"));
  EXPECT_EQ(Nome(), "b");
  // A transaction with no name still commits in one phase.
  conn.StartTransaction();
  TQuery q(&conn, "update itens set nome = 'd' where codigo = 1");
  q.ExecSQL();
  conn.Commit();
  EXPECT_EQ(Nome(), "d");
}

TEST_P(DuasFases, ACutConnectionLeavesAnOutcomeTheServerTellsForCertain) {
  struct TCaso {
    const char* Nome;
    TFase Fase;  // the phase the connection is cut at
    Corte Quando;
    bool Preparada;  // listed as prepared once the old session is ended
    const char* Depois;
  };
  const TCaso casos[] = {
      {"the work's end never sent", TFase::FimDoTrabalho, Corte::AntesDoServidor, false, "a"},
      {"the prepare never sent", TFase::Prepara, Corte::AntesDoServidor, false, "a"},
      {"the prepare done, its answer lost", TFase::Prepara, Corte::DepoisDoServidor, true, "a"},
      {"the commit never sent", TFase::Confirma, Corte::AntesDoServidor, true, "a"},
      {"the commit done, its answer lost", TFase::Confirma, Corte::DepoisDoServidor, false, "b"},
  };
  int n = 0;
  for (const TCaso& c : casos) {
    if (!Trecho(c.Fase)) continue;
    SCOPED_TRACE(c.Nome);
    direta.ExecSQL("update itens set nome = 'a'");
    const std::string xid = "qs-corte-" + std::to_string(++n);
    conn.Open(parametros);
    const int64_t sessao = conn.SessionId();
    // The phase of the named transaction, after its change: a Firebird
    // connection commits what it read before the transaction starts.
    Proxy().CortaEm(Trecho(c.Fase), c.Quando, "update itens");
    MudaNaTransacao(conn, xid, "b");
    const TDbFailure falha = Falha([&] {
      conn.Prepare();
      conn.Commit();
    });
    EXPECT_TRUE(Proxy().Cortou());
    EXPECT_EQ(falha, TDbFailure::dfUnconfirmed);
    EXPECT_FALSE(conn.Connected());
    if (conn.InTransaction()) {
      EXPECT_NO_THROW(conn.Rollback());
    }
    // From a new connection: the old session ended, then the server tells.
    conn.Open(parametros);
    conn.EndSession(sessao);
    EXPECT_EQ(conn.IsPrepared(xid), c.Preparada);
    EXPECT_EQ(Nome(), c.Depois);
    // One no longer prepared was committed exactly when its name was kept.
    EXPECT_EQ(conn.WasCommitted(xid), std::string(c.Depois) == "b");
    if (c.Preparada) {
      conn.CommitPrepared(xid);
      EXPECT_FALSE(conn.IsPrepared(xid));
      EXPECT_TRUE(conn.WasCommitted(xid));
      EXPECT_EQ(Nome(), "b");
    }
  }
}

// A connection closed once its transaction was prepared leaves it to the
// server, prepared and holding its row, for its name: committed from
// another connection, its change is made once.
TEST_P(DuasFases, AConnectionClosedLeavesWhatItPreparedToTheServer) {
  MudaNaTransacao(conn, "qs-fecha-1", "b");
  conn.Prepare();
  const int64_t sessao = conn.SessionId();
  conn.Close();
  direta.EndSession(sessao);
  EXPECT_TRUE(direta.IsPrepared("qs-fecha-1"));
  EXPECT_EQ(Nome(), "a");
  EXPECT_TRUE(Retida(parametros));
  direta.CommitPrepared("qs-fecha-1");
  EXPECT_FALSE(direta.IsPrepared("qs-fecha-1"));
  EXPECT_TRUE(direta.WasCommitted("qs-fecha-1"));
  EXPECT_EQ(Nome(), "b");
}

// A prepared transaction rolled back by its name (as an administrator
// would, by hand) leaves no name: not committed. A name is given once.
TEST_P(DuasFases, ARollbackByNameLeavesNoCommittedName) {
  MudaNaTransacao(conn, "qs-mao-1", "b");
  conn.Prepare();
  TConnection outra;
  outra.Open(parametros);
  // Its session gone (a living one keeps it to itself).
  const int64_t sessao = conn.SessionId();
  conn.Close();
  outra.EndSession(sessao);
  outra.RollbackPrepared("qs-mao-1");
  EXPECT_FALSE(outra.IsPrepared("qs-mao-1"));
  EXPECT_FALSE(outra.WasCommitted("qs-mao-1"));
  EXPECT_EQ(Nome(), "a");
  conn.Open(parametros);
  MudaNaTransacao(conn, "qs-mao-2", "c");
  conn.Commit();
  EXPECT_TRUE(outra.WasCommitted("qs-mao-2"));
  EXPECT_EQ(Falha([&] { MudaNaTransacao(conn, "qs-mao-2", "d"); }), TDbFailure::dfOther);
  EXPECT_FALSE(conn.InTransaction());
  EXPECT_EQ(Nome(), "c");
}

// Cases on MariaDB alone: the idle limit of a session is MariaDB's.
class DuasFasesMariaDB : public DuasFases {};

// While a named transaction is under way its session is ended by the
// server once its client is silent for twice the answer's time: a client
// gone with its route (the proxy stopped, the server never told) leaves
// what it prepared to be committed from another connection. Once the
// transaction ends, the session's idle limit is the server's again.
TEST_P(DuasFasesMariaDB, AClientGoneWithItsRouteFreesWhatItPreparedWithinTheBound) {
  auto limite = [](TConnection& c) {
    TQuery q(&c, "select @@session.wait_timeout, @@global.wait_timeout");
    q.Open();
    return std::make_pair(q.Fields(0).AsInteger(), q.Fields(1).AsInteger());
  };
  MudaNaTransacao(conn, "qs-rota-1", "b");
  EXPECT_EQ(limite(conn).first, 2 * parametros.AnswerTimeout);
  conn.Commit();
  const auto [daSessao, doServidor] = limite(conn);
  EXPECT_EQ(daSessao, doServidor);

  MudaNaTransacao(conn, "qs-rota-2", "c");
  conn.Prepare();
  Proxy().Para();
  // The session lives on at the server until its idle limit: the server
  // refuses to end its transaction from elsewhere meanwhile.
  std::string recusa;
  fake::EsperaAte(
      [&] {
        try {
          direta.CommitPrepared("qs-rota-2");
          return true;
        } catch (const EDatabaseError& e) {
          if (e.Failure != TDbFailure::dfOther) recusa = e.what();
          return !recusa.empty();
        }
      },
      "a transação qs-rota-2 confirmada de outra sessão, findo o limite da sessão que a preparou");
  ASSERT_EQ(recusa, "");
  EXPECT_TRUE(direta.WasCommitted("qs-rota-2"));
  EXPECT_EQ(Nome(), "c");
}

// Cases on Firebird alone: its server ends a prepared transaction from any
// session, its own one still there or not.
class DuasFasesFirebird : public DuasFases {};

// A client gone with its route once it prepared (the proxy stopped, the
// server never told): Firebird keeps its session, and its tag, for as long
// as its system's keepalive takes, but the transaction is past its limit
// (its client's answer's time is a second: two seconds after it started,
// never before, whatever the limit of the session that looks: one that
// gives the server longer sees it then too) and is then committed from
// another connection, its change made once. The client, its way back,
// commits it too: the server answers that it did, and the client goes on.
TEST_P(DuasFasesFirebird, AClientGoneWithItsRouteLeavesWhatItPreparedPastItsLimitWithinTheBound) {
  conn.TagSession("qs001-0123456789abcdef");
  const auto inicio = std::chrono::steady_clock::now();
  MudaNaTransacao(conn, "qs-rota-1", "b");
  conn.Prepare();
  Proxy().Para();
  TConnectionParams paciente = direta.Params();
  paciente.AnswerTimeout = 600;
  TConnection longe;
  longe.Open(paciente);
  fake::EsperaAte([&] { return longe.PreparedPastLimit("qs-rota-1"); },
                  "a transação qs-rota-1 passada do limite do seu cliente, vista de uma sessão de limite maior");
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2 * parametros.AnswerTimeout));
  TConnectionParams rapido = direta.Params();
  rapido.AnswerTimeout = 1;
  TConnection outra;
  outra.Open(rapido);
  EXPECT_TRUE(outra.PreparedPastLimit("qs-rota-1"));
  EXPECT_EQ(outra.TaggedSession("qs001-0123456789abcdef"), conn.SessionId());
  EXPECT_TRUE(outra.IsPrepared("qs-rota-1"));
  outra.CommitPrepared("qs-rota-1");
  EXPECT_FALSE(outra.IsPrepared("qs-rota-1"));
  EXPECT_TRUE(outra.WasCommitted("qs-rota-1"));
  EXPECT_EQ(Nome(), "b");

  Proxy().Continua();
  EXPECT_NO_THROW(conn.Commit());
  MudaNaTransacao(conn, "qs-rota-2", "c");
  conn.Prepare();
  conn.Commit();
  EXPECT_EQ(Nome(), "c");
  EXPECT_TRUE(outra.WasCommitted("qs-rota-2"));
}

// A client gone silent in the middle of its named transaction, before it
// prepared it (its route stopped, the server never told: as a client
// stopped by SIGSTOP, or a power cut): within the bound its row is free and
// nothing of it was made. MariaDB ends its session itself once it has been
// silent for twice the answer's time. Firebird keeps the session, but shows
// the transaction past its client's limit (twice its answer's time, a
// second: never before, whatever the limit of the session that looks) to
// another client, which ends the session (the server shows it holds the
// client's tag): the server rolls it back.
// The client, its way back, has its commit refused or unanswered, and the
// server says the name was not committed.
TEST_P(DuasFases, ASilentClientsTransactionHoldsItsRowNoLongerThanTheBound) {
  conn.TagSession("qs001-0123456789abcdef");
  const auto inicio = std::chrono::steady_clock::now();
  MudaNaTransacao(conn, "qs-calado-1", "b");
  const int64_t sessao = conn.SessionId();
  Proxy().Para();
  if (Firebird()) {
    TConnectionParams paciente = direta.Params();
    paciente.AnswerTimeout = 600;
    TConnection longe;
    longe.Open(paciente);
    TConnectionParams rapido = direta.Params();
    rapido.AnswerTimeout = 1;
    TConnection outra;
    outra.Open(rapido);
    std::vector<std::pair<int64_t, std::string>> passadas;
    for (int i = 0; i < 1200 && passadas.empty(); ++i) {
      passadas = longe.UnpreparedPastLimit();
      if (passadas.empty()) usleep(50000);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2 * parametros.AnswerTimeout));
    ASSERT_EQ(passadas, (std::vector<std::pair<int64_t, std::string>>{{sessao, "qs-calado-1"}}));
    EXPECT_EQ(outra.UnpreparedPastLimit(), passadas);
    EXPECT_FALSE(outra.IsPrepared("qs-calado-1"));
    EXPECT_EQ(outra.TaggedSession("qs001-0123456789abcdef"), sessao);
    outra.EndSession(sessao);
  } else {
    bool encerrada = false;
    for (int i = 0; i < 1200 && !encerrada; ++i) {
      TQuery q(&direta, "select count(*) from information_schema.processlist where id = :id");
      q.ParamByName("id").SetInteger(sessao);
      q.Open();
      encerrada = q.Fields(0).AsInteger() == 0;
      if (!encerrada) usleep(50000);
    }
    ASSERT_TRUE(encerrada);
  }
  EXPECT_EQ(Nome(), "a");
  EXPECT_FALSE(direta.WasCommitted("qs-calado-1"));
  // Free: another connection changes it without waiting past its wait.
  TConnectionParams livre = direta.Params();
  livre.LockWaitTimeout = 1;
  livre.AnswerTimeout = 3;
  TConnection outra;
  outra.Open(livre);
  EXPECT_NO_THROW(Muda(outra, "c"));

  Proxy().Continua();
  const TDbFailure falha = Falha([&] {
    conn.Prepare();
    conn.Commit();
  });
  EXPECT_TRUE(falha == TDbFailure::dfNoAnswer || falha == TDbFailure::dfUnconfirmed) << static_cast<int>(falha);
  EXPECT_FALSE(direta.IsPrepared("qs-calado-1"));
  EXPECT_FALSE(direta.WasCommitted("qs-calado-1"));
  EXPECT_EQ(Nome(), "c");
}

// A session holds the tag its client gave it until it ends; no other
// session takes it meanwhile, and the server tells which session holds it.
TEST_P(DuasFases, ASessionHoldsItsTagUntilItEnds) {
  conn.TagSession("qs001-0123456789abcdef");
  EXPECT_EQ(conn.SessionTag(), "qs001-0123456789abcdef");
  EXPECT_EQ(direta.TaggedSession("qs001-0123456789abcdef"), conn.SessionId());
  TConnection outra;
  outra.Open(parametros);
  EXPECT_THROW(outra.TagSession("qs001-0123456789abcdef"), EDatabaseError);
  EXPECT_EQ(direta.TaggedSession("qs001-fedcba9876543210"), 0);
  const int64_t sessao = conn.SessionId();
  direta.EndSession(sessao);
  EXPECT_EQ(direta.TaggedSession("qs001-0123456789abcdef"), 0);
  outra.TagSession("qs001-0123456789abcdef");
  EXPECT_EQ(direta.TaggedSession("qs001-0123456789abcdef"), outra.SessionId());
}

TEST_P(DuasFases, EndingASessionThatIsGoneIsNothing) {
  TConnection outra;
  outra.Open(parametros);
  const int64_t sessao = outra.SessionId();
  EXPECT_NE(sessao, conn.SessionId());
  outra.Close();
  EXPECT_NO_THROW(conn.EndSession(sessao));
  EXPECT_NO_THROW(conn.EndSession(sessao));
  // A session still there is ended, with what it had not prepared.
  outra.Open(parametros);
  MudaNaTransacao(outra, "qs-fim-1", "z");
  conn.EndSession(outra.SessionId());
  EXPECT_FALSE(conn.IsPrepared("qs-fim-1"));
  EXPECT_EQ(Nome(), "a");
}

// A server killed outright once a transaction was prepared (and another one
// was not) and started again.
class DuasFasesServidorMorto : public DuasFases {
protected:
  bool ServidorProprio() const override { return true; }
};

TEST_P(DuasFasesServidorMorto, APreparedTransactionOutlivesTheServersDeath) {
  direta.ExecSQL("insert into itens values (2, 'x')");
  TConnection outra;
  outra.Open(parametros);
  MudaNaTransacao(conn, "qs-morte-1", "b");
  conn.Prepare();
  outra.StartTransaction("qs-morte-2");
  TQuery q(&outra, "update itens set nome = 'y' where codigo = 2");
  q.ExecSQL();
  MataServidor();
  // The server gone: the commit could not be sent, or its answer never came.
  const TDbFailure falha = Falha([&] { conn.Commit(); });
  EXPECT_TRUE(falha == TDbFailure::dfNoAnswer || falha == TDbFailure::dfUnconfirmed);
  IniciaServidor();
  TConnection nova;
  nova.Open(parametros);
  EXPECT_TRUE(nova.IsPrepared("qs-morte-1"));
  EXPECT_FALSE(nova.IsPrepared("qs-morte-2"));
  direta.Open(direta.Params());
  // Still held after the restart, and read as it was.
  EXPECT_EQ(Nome(), "a");
  EXPECT_TRUE(Retida(parametros));
  nova.CommitPrepared("qs-morte-1");
  EXPECT_EQ(Nome(), "b");
  TQuery x(&direta, "select nome from itens where codigo = 2");
  x.Open();
  EXPECT_EQ(x.Fields(0).AsString(), "x");
}

INSTANTIATE_TEST_SUITE_P(Servidores, DuasFases, ::testing::Values(TServidor::MariaDB, TServidor::Firebird),
                         NomeServidor);
INSTANTIATE_TEST_SUITE_P(Servidores, DuasFasesMariaDB, ::testing::Values(TServidor::MariaDB), NomeServidor);
INSTANTIATE_TEST_SUITE_P(Servidores, DuasFasesFirebird, ::testing::Values(TServidor::Firebird), NomeServidor);
INSTANTIATE_TEST_SUITE_P(Servidores, DuasFasesServidorMorto,
                         ::testing::Values(TServidor::MariaDB, TServidor::Firebird), NomeServidor);

}  // namespace
