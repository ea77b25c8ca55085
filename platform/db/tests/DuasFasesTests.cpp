// A MariaDB transaction committed in two phases: its connection cut (as a
// cable pulled) before or after each phase reached the server, or the
// server killed and started again once it was prepared. The client, from a
// new connection, ends the old session and then learns for certain from the
// server whether the transaction was done: one still prepared was not
// committed (and is committed by its name), one it had prepared and that is
// no longer listed was; one never prepared is gone with its session.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Falhas.h"
#include "ServidorMySQL.h"
#include "platform/db/Database.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorMariaDB.h"
#include "testing/TestTools.h"

namespace {

using Corte = fake::ProxyMySQL::Corte;

// A table of one row on a server, reached directly and through a proxy that
// cuts.
class DuasFases : public ::testing::Test {
protected:
  void Prepara(const std::string& socket) {
    banco = "quorsys_xa_" + std::to_string(getpid());
    TConnectionParams p = ServidorMySQL();
    p.Socket = socket;
    direta.Open(p);
    direta.ExecSQL("drop database if exists " + banco);
    direta.ExecSQL("create database " + banco);
    p.Database = banco;
    direta.Open(p);
    direta.ExecSQL("create table itens (codigo integer not null primary key, nome varchar(10)) engine=InnoDB");
    direta.ExecSQL("insert into itens values (1, 'a')");
    proxy = std::make_unique<fake::ProxyMySQL>(socket, pasta.File("proxy.sock"));
    parametros = p;
    parametros.Socket = proxy->Socket();
    parametros.ConnectTimeout = parametros.AnswerTimeout = parametros.LockWaitTimeout = 1;
    conn.Open(parametros);
  }
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    Prepara(SocketMySQL());
  }
  void TearDown() override {
    if (proxy) proxy->Continua();
    conn.Close();
    if (direta.Connected()) direta.ExecSQL("drop database " + banco);
  }
  std::string Nome() {
    TQuery q(&direta, "select nome from itens where codigo = 1");
    q.Open();
    return q.Fields(0).AsString();
  }
  // The row changed in the transaction `xid` of `c`, left to be committed.
  void Muda(TConnection& c, const std::string& xid, const std::string& nome) {
    c.StartTransaction(xid);
    TQuery q(&c, "update itens set nome = :nome where codigo = 1");
    q.ParamByName("nome").SetString(nome);
    q.ExecSQL();
  }

  fake::TempDir pasta;
  std::string banco;
  TConnection direta, conn;
  std::unique_ptr<fake::ProxyMySQL> proxy;
  TConnectionParams parametros;
};

TEST_F(DuasFases, BothPhasesAnsweredCommitTheChange) {
  Muda(conn, "qs-teste-1", "b");
  conn.Prepare();
  EXPECT_TRUE(direta.IsPrepared("qs-teste-1"));
  EXPECT_EQ(Nome(), "a");
  conn.Commit();
  EXPECT_FALSE(direta.IsPrepared("qs-teste-1"));
  EXPECT_EQ(Nome(), "b");
  // Rolled back, prepared or not, nothing is left of it.
  Muda(conn, "qs-teste-2", "c");
  conn.Rollback();
  Muda(conn, "qs-teste-3", "c");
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

TEST_F(DuasFases, ACutConnectionLeavesAnOutcomeTheServerTellsForCertain) {
  struct TCaso {
    const char* Nome;
    const char* Trecho;  // the statement the connection is cut at
    Corte Quando;
    bool Preparada;  // listed as prepared once the old session is ended
    const char* Depois;
  };
  const TCaso casos[] = {
      {"the work's end never sent", "XA END", Corte::AntesDoServidor, false, "a"},
      {"the prepare never sent", "XA PREPARE", Corte::AntesDoServidor, false, "a"},
      {"the prepare done, its answer lost", "XA PREPARE", Corte::DepoisDoServidor, true, "a"},
      {"the commit never sent", "XA COMMIT", Corte::AntesDoServidor, true, "a"},
      {"the commit done, its answer lost", "XA COMMIT", Corte::DepoisDoServidor, false, "b"},
  };
  int n = 0;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    direta.ExecSQL("update itens set nome = 'a'");
    const std::string xid = "qs-corte-" + std::to_string(++n);
    conn.Open(parametros);
    const int64_t sessao = conn.SessionId();
    proxy->CortaEm(c.Trecho, c.Quando);
    Muda(conn, xid, "b");
    const TDbFailure falha = Falha([&] {
      conn.Prepare();
      conn.Commit();
    });
    EXPECT_TRUE(proxy->Cortou());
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

// A prepared transaction rolled back by its name (as an administrator
// would, by hand) leaves no name: not committed. A name is given once.
TEST_F(DuasFases, ARollbackByNameLeavesNoCommittedName) {
  Muda(conn, "qs-mao-1", "b");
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
  Muda(conn, "qs-mao-2", "c");
  conn.Commit();
  EXPECT_TRUE(outra.WasCommitted("qs-mao-2"));
  EXPECT_EQ(Falha([&] { Muda(conn, "qs-mao-2", "d"); }), TDbFailure::dfOther);
  EXPECT_FALSE(conn.InTransaction());
  EXPECT_EQ(Nome(), "c");
}

// While a named transaction is under way its session is ended by the
// server once its client is silent for twice the answer's time: a client
// gone with its route (the proxy stopped, the server never told) leaves
// what it prepared to be committed from another connection. Once the
// transaction ends, the session's idle limit is the server's again.
TEST_F(DuasFases, AClientGoneWithItsRouteFreesWhatItPreparedWithinTheBound) {
  auto limite = [](TConnection& c) {
    TQuery q(&c, "select @@session.wait_timeout, @@global.wait_timeout");
    q.Open();
    return std::make_pair(q.Fields(0).AsInteger(), q.Fields(1).AsInteger());
  };
  Muda(conn, "qs-rota-1", "b");
  EXPECT_EQ(limite(conn).first, 2 * parametros.AnswerTimeout);
  conn.Commit();
  const auto [daSessao, doServidor] = limite(conn);
  EXPECT_EQ(daSessao, doServidor);

  Muda(conn, "qs-rota-2", "c");
  conn.Prepare();
  proxy->Para();
  // The session lives on at the server until its idle limit: the server
  // refuses to end its transaction from elsewhere meanwhile.
  bool livre = false;
  for (int i = 0; i < 600 && !livre; ++i) {
    try {
      direta.CommitPrepared("qs-rota-2");
      livre = true;
    } catch (const EDatabaseError& e) {
      ASSERT_EQ(e.Failure, TDbFailure::dfOther) << e.what();
      usleep(50000);
    }
  }
  ASSERT_TRUE(livre);
  EXPECT_TRUE(direta.WasCommitted("qs-rota-2"));
  EXPECT_EQ(Nome(), "c");
}

// A session holds the tag its client gave it until it ends; no other
// session takes it meanwhile, and the server tells which session holds it.
TEST_F(DuasFases, ASessionHoldsItsTagUntilItEnds) {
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

TEST_F(DuasFases, EndingASessionThatIsGoneIsNothing) {
  TConnection outra;
  outra.Open(parametros);
  const int64_t sessao = outra.SessionId();
  EXPECT_NE(sessao, conn.SessionId());
  outra.Close();
  EXPECT_NO_THROW(conn.EndSession(sessao));
  EXPECT_NO_THROW(conn.EndSession(sessao));
  // A session still there is ended, with what it had not prepared.
  outra.Open(parametros);
  Muda(outra, "qs-fim-1", "z");
  conn.EndSession(outra.SessionId());
  EXPECT_FALSE(conn.IsPrepared("qs-fim-1"));
  EXPECT_EQ(Nome(), "a");
}

// A server of the test's own, killed outright once a transaction was
// prepared (and another one was not) and started again.
class DuasFasesServidorMorto : public DuasFases {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem MariaDB nesta máquina";
    servidor = std::make_unique<fake::ServidorMariaDB>(pasta.File("servidor"));
    Prepara(servidor->Socket());
  }
  std::unique_ptr<fake::ServidorMariaDB> servidor;
};

TEST_F(DuasFasesServidorMorto, APreparedTransactionOutlivesTheServersDeath) {
  direta.ExecSQL("insert into itens values (2, 'x')");
  TConnection outra;
  outra.Open(parametros);
  Muda(conn, "qs-morte-1", "b");
  conn.Prepare();
  outra.StartTransaction("qs-morte-2");
  TQuery q(&outra, "update itens set nome = 'y' where codigo = 2");
  q.ExecSQL();
  servidor->Mata();
  // The server gone: the commit could not be sent, or its answer never came.
  const TDbFailure falha = Falha([&] { conn.Commit(); });
  EXPECT_TRUE(falha == TDbFailure::dfNoAnswer || falha == TDbFailure::dfUnconfirmed);
  servidor->Inicia();
  TConnection nova;
  nova.Open(parametros);
  EXPECT_TRUE(nova.IsPrepared("qs-morte-1"));
  EXPECT_FALSE(nova.IsPrepared("qs-morte-2"));
  direta.Open(direta.Params());
  nova.CommitPrepared("qs-morte-1");
  EXPECT_EQ(Nome(), "b");
  TQuery x(&direta, "select nome from itens where codigo = 2");
  x.Open();
  EXPECT_EQ(x.Fields(0).AsString(), "x");
}

}  // namespace
