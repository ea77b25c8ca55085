// A MariaDB server that stops answering (the test run's server behind a
// proxy that stops as SIGSTOP stops it): a connection with time-outs gives
// each statement up within seconds, says whether it was done (dfNoAnswer:
// not done; dfUnconfirmed: only its commit went unanswered) and drops the
// session; once the server answers again the database holds exactly what
// the failure said. A row another connection holds is waited for the lock
// wait only, and refused as dfLocked.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <unistd.h>

#include "ServidorMySQL.h"
#include "Falhas.h"
#include "platform/db/Database.h"
#include "testing/ProxyMySQL.h"
#include "testing/TestTools.h"

namespace {

class ServidorParado : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = "quorsys_parado_" + std::to_string(getpid());
    TConnectionParams p = ServidorMySQL();
    direta.Open(p);
    direta.ExecSQL("drop database if exists " + banco);
    direta.ExecSQL("create database " + banco);
    p.Database = banco;
    direta.Open(p);
    direta.ExecSQL("create table itens (codigo integer not null primary key, nome varchar(10))");
    direta.ExecSQL("insert into itens values (1, 'a')");
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), pasta.File("proxy.sock"));
    parametros = p;
    parametros.Socket = proxy->Socket();
    parametros.ConnectTimeout = parametros.AnswerTimeout = parametros.LockWaitTimeout = 1;
    conn.Open(parametros);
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
  void Muda(TConnection& c, const std::string& nome) {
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

TEST_F(ServidorParado, WorkTheServerDoesNotAnswerIsGivenUpAndSaysWhetherItWasDone) {
  struct TCaso {
    const char* Nome;
    const char* Trecho;    // the statement the server stops at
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
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    direta.ExecSQL("update itens set nome = 'a'");
    conn.Open(parametros);
    proxy->ParaEm(c.Trecho, c.DepoisDe);
    TDbFailure falha = TDbFailure::dfOther;
    const double tempo = Segundos([&] {
      falha = Falha([&] {
        if (std::string(c.Trecho) == "select nome") {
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
    EXPECT_TRUE(proxy->Parado());
    // The session is dropped: the next use says so at once, and a rollback
    // only forgets the transaction.
    EXPECT_FALSE(conn.Connected());
    EXPECT_NE(conn.Lost().find("não respondeu"), std::string::npos) << conn.Lost();
    if (conn.InTransaction()) {
      EXPECT_NO_THROW(conn.Rollback());
    }
    EXPECT_LT(Segundos([&] { EXPECT_EQ(Falha([&] { Muda(conn, "c"); }), TDbFailure::dfNoAnswer); }), 0.5);
    proxy->Continua();
    EXPECT_EQ(Nome(), c.Depois);
  }
  // Answering again, the server is reached again.
  conn.Close();
  EXPECT_FALSE(conn.Lost().empty());
  conn.Open(parametros);
  EXPECT_TRUE(conn.Lost().empty());
  Muda(conn, "d");
  EXPECT_EQ(Nome(), "d");
}

TEST_F(ServidorParado, AServerThatTakesNoConnectionIsGivenUp) {
  conn.Close();
  proxy->Para();
  std::string texto;
  EXPECT_LT(Segundos([&] { EXPECT_EQ(Falha([&] { conn.Open(parametros); }, &texto), TDbFailure::dfNoAnswer); }), 5);
  EXPECT_FALSE(conn.Connected());
  EXPECT_FALSE(texto.empty());
}

TEST_F(ServidorParado, ARowAnotherConnectionHoldsIsRefusedAfterTheLockWait) {
  // The wait ends well before the answer's time-out.
  parametros.AnswerTimeout = 3;
  conn.Open(parametros);
  direta.StartTransaction();
  Muda(direta, "x");
  std::string texto;
  const double tempo = Segundos([&] { EXPECT_EQ(Falha([&] { Muda(conn, "b"); }, &texto), TDbFailure::dfLocked); });
  EXPECT_GE(tempo, 0.9);
  EXPECT_LT(tempo, 5);
  EXPECT_NE(texto.find("Lock wait timeout"), std::string::npos) << texto;
  // The server answered: the session stays.
  EXPECT_TRUE(conn.Connected());
  direta.Rollback();
  Muda(conn, "b");
  EXPECT_EQ(Nome(), "b");
}

}  // namespace
