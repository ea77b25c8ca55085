// What a client whose user has data rights only (select, insert, update,
// delete on the database's tables, no right to make tables, as an
// administrator may give a till) does on MariaDB and on a Firebird server:
// its two-phase commits, their names looked up and settled, and its own
// sessions tagged, seen and ended, all with no other right; its own table
// quorsys_transacoes looked for before it is made, so that one the
// administrator made is used, and one missing that it may not make is
// named with the statements that make it.
#include <gtest/gtest.h>

#include <string>

#include "ItensNoServidor.h"
#include "platform/db/Database.h"
#include "testing/bancos/UsuarioDoCaixa.h"

namespace {

using SoDados = ItensNoServidor;

// quorsys_transacoes made by the administrator, as the tills' own
// statements make it.
void CriaLivro(TConnection& administrador) {
  for (const std::string& comando : TConnection::Ledger(administrador.Dialect()).Statements)
    administrador.ExecSQL(comando);
}

// A connection of the user with a second's answer time: its named
// transactions' limit is two seconds.
void Abre(TConnection& c, const fake::UsuarioDoCaixa& usuario) {
  TConnectionParams p = usuario.Parametros();
  p.ConnectTimeout = p.AnswerTimeout = p.LockWaitTimeout = 1;
  c.Open(p);
}

TEST_P(SoDados, CommitsInTwoPhasesAndSettlesAndEndsItsOwnSessions) {
  CriaLivro(direta);
  fake::UsuarioDoCaixa usuario(direta);

  // Prepared and left with its session to the server, then looked up and
  // committed by name from another session of the user.
  TConnection deixou, acerta;
  Abre(deixou, usuario);
  Abre(acerta, usuario);
  deixou.TagSession("qs-dados-1");
  deixou.StartTransaction("qs-dados-1-1");
  Muda(deixou, "b");
  deixou.Prepare();
  const int64_t sessao = deixou.SessionId();
  deixou.Close();
  acerta.EndSession(sessao);
  EXPECT_EQ(acerta.TaggedSession("qs-dados-1"), 0);
  EXPECT_TRUE(acerta.IsPrepared("qs-dados-1-1"));
  EXPECT_FALSE(acerta.PreparedPastLimit("qs-dados-1-1"));
  acerta.CommitPrepared("qs-dados-1-1");
  EXPECT_FALSE(acerta.IsPrepared("qs-dados-1-1"));
  EXPECT_TRUE(acerta.WasCommitted("qs-dados-1-1"));
  EXPECT_EQ(Nome(), "b");

  // A living session of the user, tagged: seen holding its tag and ended,
  // with what it had not prepared; on Firebird, its named transaction
  // found past its limit first.
  TConnection viva;
  Abre(viva, usuario);
  viva.TagSession("qs-dados-2");
  viva.StartTransaction("qs-dados-2-1");
  Muda(viva, "c");
  EXPECT_EQ(acerta.TaggedSession("qs-dados-2"), viva.SessionId());
  if (Firebird())
    fake::EsperaAte([&] { return !acerta.UnpreparedPastLimit().empty(); },
                    "a transação da sessão viva passar do seu limite");
  else
    EXPECT_TRUE(acerta.UnpreparedPastLimit().empty());
  acerta.EndSession(viva.SessionId());
  EXPECT_EQ(acerta.TaggedSession("qs-dados-2"), 0);
  EXPECT_FALSE(acerta.WasCommitted("qs-dados-2-1"));
  EXPECT_EQ(Nome(), "b");
  EXPECT_NO_THROW(acerta.ForgetCommitted(90));
}

// quorsys_transacoes missing: a user that may not make tables is refused
// its named transaction, told the table and its statements; a user that
// may, makes it.
TEST_P(SoDados, MakesItsTableOrNamesItWhenItMayNot) {
  for (const bool criaTabelas : {false, true}) {
    SCOPED_TRACE(criaTabelas ? "com o direito de criar tabelas" : "só com os direitos de dados");
    if (direta.HasTable("quorsys_transacoes")) direta.ExecSQL("drop table quorsys_transacoes");
    fake::UsuarioDoCaixa usuario(direta, criaTabelas);
    TConnection c;
    Abre(c, usuario);
    if (criaTabelas) {
      c.StartTransaction("qs-cria-1");
      Muda(c, "b");
      c.Commit();
      EXPECT_TRUE(c.WasCommitted("qs-cria-1"));
      EXPECT_EQ(Nome(), "b");
      continue;
    }
    try {
      c.StartTransaction("qs-cria-0");
      ADD_FAILURE() << "a transação começou sem a tabela quorsys_transacoes";
    } catch (const EMissingTables& e) {
      ASSERT_EQ(e.Missing.size(), 1u);
      EXPECT_EQ(e.Missing[0].Table.Name, "quorsys_transacoes");
      EXPECT_EQ(e.Missing[0].Table.Statements, TConnection::Ledger(direta.Dialect()).Statements);
      EXPECT_NE(e.Missing[0].Refusal.find(Firebird() ? "no privilege" : "CREATE command denied"), std::string::npos)
          << e.Missing[0].Refusal;
      EXPECT_NE(std::string(e.what()).find(e.Missing[0].Refusal), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.InTransaction());
    EXPECT_FALSE(direta.HasTable("quorsys_transacoes"));
    // Made by the administrator with those statements, it is used.
    CriaLivro(direta);
    if (Firebird()) usuario.Concede("quorsys_transacoes");
    c.StartTransaction("qs-cria-2");
    Muda(c, "a");
    c.Commit();
    EXPECT_TRUE(c.WasCommitted("qs-cria-2"));
  }
}

INSTANTIATE_TEST_SUITE_P(Servidores, SoDados, ::testing::Values(TServidor::MariaDB, TServidor::Firebird),
                         NomeServidor);

}  // namespace
