// A server that stops answering, MariaDB or Firebird (behind a proxy that
// stops as SIGSTOP stops it): a connection with time-outs gives each
// statement up within seconds, says whether it was done (dfNoAnswer: not
// done; dfUnconfirmed: only its commit went unanswered) and drops the
// session; once the server answers again the database holds exactly what
// the failure said (an unconfirmed commit MariaDB makes; Firebird may make
// it or not). A row another connection holds is waited for the lock
// wait only, and refused as dfLocked. Connecting to a server that does not
// answer, at any point of the connection, is given up within the connect
// time-out.
#include <gtest/gtest.h>

#include <string>

#include "Falhas.h"
#include "ItensNoServidor.h"
#include "platform/db/Database.h"
#include "testing/ProxyFirebird.h"

namespace {

using ServidorParado = ItensNoServidor;

TEST_P(ServidorParado, WorkTheServerDoesNotAnswerIsGivenUpAndSaysWhetherItWasDone) {
  struct TCaso {
    const char* Nome;
    const char* Trecho;    // the statement the server stops at (none: stopped before any)
    const char* DepoisDe;  // ... sent after this one
    bool Transacao;        // the change inside an explicit transaction
    TDbFailure Falha;
    const char* Depois;  // the row once the server answers again
  };
  const TCaso casos[] = {
      {"a change on its own", "update itens", "", false, TDbFailure::dfNoAnswer, "a"},
      {"the commit of a change on its own", "commit", "update itens", false, TDbFailure::dfUnconfirmed, "b"},
      {"a change in a transaction", "update itens", "", true, TDbFailure::dfNoAnswer, "a"},
      {"the commit of a transaction", "commit", "update itens", true, TDbFailure::dfUnconfirmed, "b"},
      {"a read", "select nome", "", false, TDbFailure::dfNoAnswer, "a"},
      // Firebird: its transaction is begun first, and unanswered too.
      {"a read once the server stopped", nullptr, "", false, TDbFailure::dfNoAnswer, "a"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    direta.ExecSQL("update itens set nome = 'a'");
    conn.Open(parametros);
    if (c.Trecho)
      Proxy().ParaEm(c.Trecho, c.DepoisDe);
    else
      Proxy().Para();
    TDbFailure falha = TDbFailure::dfOther;
    const double tempo = Segundos([&] {
      falha = Falha([&] {
        if (!c.Trecho || std::string(c.Trecho) == "select nome") {
          TQuery q(&conn, "select nome from itens");
          q.Open();
        } else if (c.Transacao) {
          conn.StartTransaction();
          Muda(conn, "b");
          conn.Commit();
        } else {
          Muda(conn, "b");
        }
      });
    });
    EXPECT_EQ(falha, c.Falha);
    EXPECT_LT(tempo, 5);
    EXPECT_TRUE(Proxy().Parado());
    // The session is dropped: the next use says so at once, and a rollback
    // only forgets the transaction.
    EXPECT_FALSE(conn.Connected());
    EXPECT_NE(conn.Lost().find("não respondeu"), std::string::npos) << conn.Lost();
    if (conn.InTransaction()) {
      EXPECT_NO_THROW(conn.Rollback());
    }
    EXPECT_LT(Segundos([&] { EXPECT_EQ(Falha([&] { Muda(conn, "c"); }), TDbFailure::dfNoAnswer); }), 0.5);
    Proxy().Continua();
    // A Firebird server finds the commit and the end of its session
    // together, and does either first: the commit was not confirmed.
    if (Firebird() && c.Falha == TDbFailure::dfUnconfirmed) {
      const std::string nome = Nome();
      EXPECT_TRUE(nome == "a" || nome == c.Depois) << nome;
    } else {
      EXPECT_EQ(Nome(), c.Depois);
    }
  }
  // Answering again, the server is reached again.
  conn.Close();
  EXPECT_FALSE(conn.Lost().empty());
  conn.Open(parametros);
  EXPECT_TRUE(conn.Lost().empty());
  Muda(conn, "d");
  EXPECT_EQ(Nome(), "d");
}

// A stop set after a change falls at that change's own commit: another
// session's commit through the same way, sent meanwhile, goes through.
TEST_P(ServidorParado, AStopAfterAChangeFallsAtItsOwnCommitNotAnotherSessions) {
  conn.Open(parametros);
  TConnection outra;
  outra.Open(parametros);
  Proxy().ParaEm("commit", "update itens");
  conn.StartTransaction();
  Muda(conn, "b");
  outra.StartTransaction();
  {
    TQuery q(&outra, "select nome from itens where codigo = 1");
    q.Open();
  }
  EXPECT_NO_THROW(outra.Commit());
  EXPECT_FALSE(Proxy().Parado());
  EXPECT_EQ(Falha([&] { conn.Commit(); }), TDbFailure::dfUnconfirmed);
  EXPECT_TRUE(Proxy().Parado());
  Proxy().Continua();
}

TEST_P(ServidorParado, AServerThatTakesNoConnectionIsGivenUp) {
  conn.Close();
  Proxy().Para();
  std::string texto;
  EXPECT_LT(Segundos([&] { EXPECT_EQ(Falha([&] { conn.Open(parametros); }, &texto), TDbFailure::dfNoAnswer); }), 5);
  EXPECT_FALSE(conn.Connected());
  EXPECT_FALSE(texto.empty());
}

TEST_P(ServidorParado, ARowAnotherConnectionHoldsIsRefusedAfterTheLockWait) {
  // The wait ends well before the answer's time-out. Firebird counts it in
  // whole seconds of its own clock: 2 of them wait more than one.
  parametros.AnswerTimeout = 3;
  if (Firebird()) parametros.LockWaitTimeout = 2;
  conn.Open(parametros);
  direta.StartTransaction();
  Muda(direta, "x");
  std::string texto;
  const double tempo = Segundos([&] { EXPECT_EQ(Falha([&] { Muda(conn, "b"); }, &texto), TDbFailure::dfLocked); });
  EXPECT_GE(tempo, 0.9);
  EXPECT_LT(tempo, 5);
  EXPECT_NE(texto.find(Firebird() ? "update conflicts with concurrent update" : "Lock wait timeout"), std::string::npos)
      << texto;
  // The server answered: the session stays.
  EXPECT_TRUE(conn.Connected());
  direta.Rollback();
  Muda(conn, "b");
  EXPECT_EQ(Nome(), "b");
}

INSTANTIATE_TEST_SUITE_P(Servidores, ServidorParado, ::testing::Values(TServidor::MariaDB, TServidor::Firebird),
                         NomeServidor);

}  // namespace
