// Firebird (the embedded engine on a file of the test's own): a transaction
// named and prepared outlives its connection, is listed by its name from
// another one and is ended there, its row read meanwhile as it was before
// it and not changed; one not prepared dies with its connection;
// another session is ended on request; a row another connection holds is
// waited for the lock wait only; a statement past the time the server has
// to answer is cut off and its connection dropped; a session whose detach
// fails is closed, and a statement whose free fails fails as not answered,
// and the program goes on; connecting to a server
// that takes the connection and never answers gives up after the
// connection's time-out, as does connecting to a Firebird server that does
// not answer at any point of the connection; a call to a server that the
// watch cuts right before it waits for the answer fails as not answered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include "Falhas.h"
#include "ItensNoServidor.h"
#include "platform/db/Database.h"
#include "platform/db/Firebird.h"
#include "testing/Programas.h"
#include "testing/ProxyFirebird.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorLento.h"
#include "testing/TestTools.h"

namespace {

// What became of the socket a held wait was about to wait on.
enum class TSoquete { NaoRetida, Desligado, Fechado, NaoCortado };

// The first wait of one thread for a single socket (the client library's
// wait for its server's answer) held until the call is cut: its socket shut
// down, or closed. Set to the thread; read once it was held.
std::atomic<std::thread::id> linhaRetida{};
std::atomic<TSoquete> soqueteRetido{TSoquete::NaoRetida};

using TPoll = int (*)(pollfd*, nfds_t, int);

TSoquete CorteDe(TPoll proximo, int soquete) {
  const auto limite = std::chrono::steady_clock::now() + fake::kEsperaMaxima;
  while (std::chrono::steady_clock::now() < limite) {
    if (fcntl(soquete, F_GETFD) == -1) return TSoquete::Fechado;
    pollfd olha{soquete, POLLIN, 0};
    if (proximo(&olha, 1, 0) > 0 && (olha.revents & POLLHUP)) return TSoquete::Desligado;
    usleep(10000);
  }
  return TSoquete::NaoCortado;
}

}  // namespace

// The client library waits for its server through this one; every other
// wait passes through unchanged.
extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
  static const auto proximo = reinterpret_cast<TPoll>(dlsym(RTLD_NEXT, "poll"));
  std::thread::id esta = std::this_thread::get_id();
  if (n == 1 && linhaRetida.compare_exchange_strong(esta, std::thread::id{}))
    soqueteRetido = CorteDe(proximo, fds[0].fd);
  return proximo(fds, n, timeout);
}

namespace {

class FirebirdTest : public ::testing::Test {
protected:
  void SetUp() override {
    parametros.Dialect = TSqlDialect::sdFirebird;
    parametros.Database = pasta.File("teste.fdb");
    parametros.UserName = "SYSDBA";
    parametros.CreateDatabase = true;
    conn.Open(parametros);
    conn.ExecSQL("create table itens (codigo integer not null primary key, nome varchar(10))");
    conn.ExecSQL("insert into itens values (1, 'a')");
  }

  // A till that changes item 1 to `nome` in a transaction (named `xid`,
  // prepared when asked) and dies without closing: the embedded engine
  // keeps the file to one process, so this one lets go of it meanwhile.
  void TillQueMorre(const std::string& nome, const std::string& xid = "", bool prepara = false) {
    conn.Close();
    std::vector<std::string> args = {QUORSYS_SESSAO_PERDIDA, parametros.Database, nome};
    if (!xid.empty()) args.push_back(xid);
    if (prepara) args.push_back("prepara");
    const pid_t pid = fake::Executa(args, "");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    conn.Open(parametros);
  }

  std::string Nome(TConnection& c) {
    TQuery q(&c, "select nome from itens where codigo = 1");
    q.Open();
    return q.Fields(0).AsString();
  }
  void Muda(TConnection& c, const std::string& nome) {
    TQuery q(&c, "update itens set nome = :nome where codigo = 1");
    q.ParamByName("nome").SetString(nome);
    q.ExecSQL();
  }

  fake::TempDir pasta;
  TConnectionParams parametros;
  TConnection conn;
};

TEST_F(FirebirdTest, APreparedTransactionOutlivesItsConnectionUntilItIsEndedByName) {
  struct TCaso {
    const char* Nome;
    bool Confirma;
    const char* Depois;
  };
  // A name is given once: each case's transaction has its own.
  for (const TCaso& c : {TCaso{"committed", true, "b"}, TCaso{"rolled back", false, "a"}}) {
    SCOPED_TRACE(c.Nome);
    const std::string xid = std::string("venda.42-") + (c.Confirma ? "1" : "2");
    TillQueMorre("b", xid, true);
    EXPECT_TRUE(conn.IsPrepared(xid));
    EXPECT_FALSE(conn.IsPrepared("venda.42"));
    // Its row stays held until then, read as it was before it.
    EXPECT_EQ(Nome(conn), "a");
    EXPECT_EQ(Falha([&] { Muda(conn, "c"); }), TDbFailure::dfLocked);
    if (c.Confirma)
      conn.CommitPrepared(xid);
    else
      conn.RollbackPrepared(xid);
    EXPECT_FALSE(conn.IsPrepared(xid));
    EXPECT_EQ(conn.WasCommitted(xid), c.Confirma);
    EXPECT_EQ(Nome(conn), c.Depois);
    // Ended, it is found no more.
    EXPECT_EQ(Falha([&] { conn.CommitPrepared(xid); }), TDbFailure::dfOther);
    EXPECT_EQ(Nome(conn), c.Depois);
    Muda(conn, "a");
  }
}

TEST_F(FirebirdTest, ATransactionNotPreparedDiesWithItsConnection) {
  for (const std::string xid : {"venda.7", ""}) {
    SCOPED_TRACE(xid);
    TillQueMorre("b", xid);
    EXPECT_FALSE(conn.IsPrepared("venda.7"));
    EXPECT_EQ(Nome(conn), "a");
    Muda(conn, "c");
    EXPECT_EQ(Nome(conn), "c");
    Muda(conn, "a");
  }
}

TEST_F(FirebirdTest, ANamedTransactionCommitsOrRollsBackOnItsOwnConnection) {
  TConnection outra;
  outra.Open(parametros);
  struct TCaso {
    const char* Nome;
    bool Prepara, Confirma;
    const char* Depois;
  };
  const TCaso casos[] = {
      {"prepared, committed", true, true, "b"},
      {"prepared, rolled back", true, false, "a"},
      {"committed in one phase", false, true, "b"},
      {"rolled back unprepared", false, false, "a"},
  };
  int n = 0;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    const std::string xid = "venda.8-" + std::to_string(++n);
    conn.StartTransaction(xid);
    EXPECT_EQ(conn.TransactionName(), xid);
    Muda(conn, "b");
    if (c.Prepara) conn.Prepare();
    EXPECT_EQ(outra.IsPrepared(xid), c.Prepara);
    if (c.Confirma)
      conn.Commit();
    else
      conn.Rollback();
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_FALSE(outra.IsPrepared(xid));
    EXPECT_EQ(outra.WasCommitted(xid), c.Confirma);
    EXPECT_EQ(Nome(outra), c.Depois);
    Muda(conn, "a");
  }
}

TEST_F(FirebirdTest, AnotherSessionIsEndedAndWaitedFor) {
  TConnection outra;
  outra.Open(parametros);
  EXPECT_NE(conn.SessionId(), 0);
  EXPECT_NE(conn.SessionId(), outra.SessionId());
  TQuery q(&outra, "select current_connection from rdb$database");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), outra.SessionId());

  // One session holds a change, a second one a change prepared.
  outra.StartTransaction();
  Muda(outra, "b");
  conn.EndSession(outra.SessionId());
  q.Connection = &conn;
  q.SetSQL("select count(*) from mon$attachments where mon$attachment_id = :id");
  q.ParamByName("id").SetInteger(outra.SessionId());
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 0);
  EXPECT_EQ(Nome(conn), "a");
  // The ended session's next use says its server is gone.
  EXPECT_EQ(Falha([&] { Muda(outra, "c"); }), TDbFailure::dfNoAnswer);
  EXPECT_FALSE(outra.Connected());
  EXPECT_NO_THROW(outra.Rollback());

  outra.Open(parametros);
  outra.StartTransaction("venda.9");
  Muda(outra, "b");
  outra.Prepare();
  conn.EndSession(outra.SessionId());
  EXPECT_TRUE(conn.IsPrepared("venda.9"));
  conn.CommitPrepared("venda.9");
  EXPECT_EQ(Nome(conn), "b");
  // A session gone already: nothing to do.
  EXPECT_NO_THROW(conn.EndSession(outra.SessionId()));
}

TEST_F(FirebirdTest, ARowAnotherConnectionHoldsIsRefusedAfterTheLockWait) {
  // The engine counts the wait in whole seconds of its own clock: 2 of them
  // wait more than one, and end well before the answer's time-out.
  parametros.LockWaitTimeout = 2;
  parametros.AnswerTimeout = 4;
  TConnection espera;
  espera.Open(parametros);
  conn.StartTransaction();
  Muda(conn, "x");
  for (bool transacao : {false, true}) {
    SCOPED_TRACE(transacao);
    if (transacao) espera.StartTransaction();
    const double tempo = Segundos([&] { EXPECT_EQ(Falha([&] { Muda(espera, "b"); }), TDbFailure::dfLocked); });
    EXPECT_GE(tempo, 1);
    EXPECT_LT(tempo, 4);
    // The server answered: the session stays.
    EXPECT_TRUE(espera.Connected());
    if (transacao) espera.Rollback();
  }
  conn.Rollback();
  Muda(espera, "b");
  EXPECT_EQ(Nome(conn), "b");
}

TEST_F(FirebirdTest, AStatementPastTheAnswerTimeIsCutOffAndItsConnectionDropped) {
  parametros.AnswerTimeout = 1;
  conn.Open(parametros);
  for (bool transacao : {false, true}) {
    SCOPED_TRACE(transacao);
    if (transacao) conn.StartTransaction();
    std::string texto;
    const double tempo = Segundos([&] {
      EXPECT_EQ(Falha(
                    [&] {
                      conn.ExecSQL(
                          "execute block as declare i bigint = 0; begin while (i < 10000000000) do i = i + 1; end");
                    },
                    &texto),
                TDbFailure::dfNoAnswer);
    });
    EXPECT_GE(tempo, 0.9);
    EXPECT_LT(tempo, 5);
    EXPECT_FALSE(conn.Connected());
    EXPECT_NE(conn.Lost().find("não respondeu"), std::string::npos) << conn.Lost();
    if (conn.InTransaction()) {
      EXPECT_NO_THROW(conn.Rollback());
    }
    EXPECT_LT(Segundos([&] { EXPECT_EQ(Falha([&] { Muda(conn, "c"); }), TDbFailure::dfNoAnswer); }), 0.5);
    conn.Open(parametros);
    EXPECT_TRUE(conn.Lost().empty());
    // Work within the time goes on as ever.
    Muda(conn, "d");
    EXPECT_EQ(Nome(conn), "d");
  }
}

// The attachment handle of a connection's session (SOCI's back end has no
// type information in Debian's library, hence no vptr check on the cast).
__attribute__((no_sanitize("vptr"))) isc_db_handle Anexo(TConnection& c) {
  return static_cast<soci::firebird_session_backend*>(c.Session().get_backend())->dbhp_;
}

// The driver detaches a session in its destructor, and a detach that fails
// there ended the program. Here the attachment is detached from under the
// driver, so the detach the driver sends when the connection closes fails
// as one to a server gone does: the connection closes, the program goes on.
TEST_F(FirebirdTest, ASessionWhoseDetachFailsIsClosedAndTheProgramGoesOn) {
  TConnection outra;
  outra.Open(parametros);
  isc_db_handle anexo = Anexo(outra);
  ISC_STATUS_ARRAY status{};
  ASSERT_EQ(isc_detach_database(status, &anexo), 0);
  outra.Close();
  EXPECT_FALSE(outra.Connected());
  outra.Open(parametros);
  Muda(outra, "b");
  EXPECT_EQ(Nome(conn), "b");
}

// The driver frees a statement in its destructor too, and a free that
// fails there ended the program: a statement that had its answer, its
// attachment cut right after (the connection lost, or cut by the watch on
// the time the server has to answer). Freed first, the free's failure is
// the statement's, as a server that did not answer; the statement then
// goes and the program goes on.
TEST_F(FirebirdTest, AStatementWhoseAttachmentIsCutAfterItsAnswerFailsAsNotAnsweredAndTheProgramGoesOn) {
  TConnection outra;
  outra.Open(parametros);
  std::string texto;
  {
    soci::statement st(outra.Session());
    std::string nome;
    st.alloc();
    st.prepare("select nome from itens where codigo = 1");
    st.exchange(soci::into(nome));
    st.define_and_bind();
    ASSERT_TRUE(st.execute(true));
    EXPECT_EQ(nome, "a");
    isc_db_handle anexo = Anexo(outra);
    ISC_STATUS_ARRAY status{};
    fb_cancel_operation(status, &anexo, fb_cancel_abort);
    EXPECT_EQ(Falha(
                  [&] {
                    try {
                      FirebirdFree(st);
                    } catch (const std::exception& e) {
                      throw outra.Failed(e);
                    }
                  },
                  &texto),
              TDbFailure::dfNoAnswer)
        << texto;
  }
  EXPECT_FALSE(outra.Connected());
  outra.Open(parametros);
  Muda(outra, "b");
  EXPECT_EQ(Nome(conn), "b");
}

// No Firebird server here: a fake that takes the connection on TCP loopback
// and never answers stands for one whose process hangs.
TEST(FirebirdMudo, ConnectingToAServerThatNeverAnswersGivesUpAfterTheConnectTimeout) {
  fake::ServidorMudo mudo;
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdFirebird;
  p.Server = "127.0.0.1/" + std::to_string(mudo.Porta());
  p.Database = "/retaguarda.fdb";
  p.UserName = "SYSDBA";
  p.ConnectTimeout = 1;
  TConnection c;
  std::string texto;
  const double tempo =
      Segundos([&] { EXPECT_EQ(Falha([&] { c.Open(p); }, &texto), TDbFailure::dfNoAnswer) << texto; });
  EXPECT_GE(mudo.Conexoes(), 1);
  EXPECT_GE(tempo, 0.9);
  EXPECT_LT(tempo, 5);
  EXPECT_FALSE(c.Connected());
}

// A new database of the program's Firebird server, reached directly.
TConnectionParams BaseNoServidor(const fake::ServidorFirebird& servidor, const std::string& nome) {
  static int bases = 0;
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdFirebird;
  p.Server = servidor.Servidor();
  p.Database = servidor.CriaBase(nome + "-" + std::to_string(++bases) + ".fdb");
  p.UserName = servidor.Usuario();
  p.Password = servidor.Senha();
  return p;
}

// A Firebird server that does not answer at some point of a connection:
// stopped (the system takes the connection, the server says nothing), out
// of reach (the connection is never taken: a machine off), silent once it
// has answered the connection's first packet, or not running at all. The
// connection is given up within its time-out, as a server that did not
// answer, in Portuguese; once the server answers again it connects.
TEST(FirebirdServidor, ConnectingToAServerThatDoesNotAnswerIsGivenUpWithinTheConnectTimeout) {
  fake::ServidorFirebird& servidor = fake::ServidorFirebirdDoPrograma();
  fake::ProxyFirebird proxy(servidor.Porta());
  fake::PortaSurda surda;
  TConnectionParams p = BaseNoServidor(servidor, "conecta");
  p.ConnectTimeout = 1;
  struct TCaso {
    const char* Nome;
    std::string Servidor;
    std::function<void()> Falha, Volta;
    bool EsperaOTempo;  // the time-out is what ends the wait
  };
  const TCaso casos[] = {
      {"stopped", servidor.Servidor(), [&] { servidor.Para(); }, [&] { servidor.Continua(); }, true},
      {"out of reach", "127.0.0.1/" + std::to_string(surda.Porta()), [] {}, [] {}, true},
      {"silent after its first answer", proxy.Servidor(), [&] { proxy.ParaEm(fake::ProxyFirebird::kAnexa); },
       [&] { proxy.Continua(); }, true},
      {"not running", servidor.Servidor(), [&] { servidor.Mata(); }, [&] { servidor.Inicia(); }, false},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    p.Server = c.Servidor;
    TConnection conn;
    c.Falha();
    std::string texto;
    const double tempo =
        Segundos([&] { EXPECT_EQ(Falha([&] { conn.Open(p); }, &texto), TDbFailure::dfNoAnswer) << texto; });
    c.Volta();
    EXPECT_LT(tempo, 5);
    EXPECT_FALSE(conn.Connected());
    if (c.EsperaOTempo) {
      EXPECT_GE(tempo, 0.9);
      EXPECT_NE(texto.find("O servidor não respondeu à conexão em 1 segundo"), std::string::npos) << texto;
    }
    // Answering, it is reached.
    if (c.Servidor != servidor.Servidor() && c.Servidor != proxy.Servidor()) p.Server = servidor.Servidor();
    conn.Open(p);
    EXPECT_TRUE(conn.Connected());
  }
}

// The watch on the time the server has to answer cut a call off by
// aborting its attachment, which closes the attachment's socket: a call
// about to wait on that socket then waited on whatever took its number
// next, for ever (a till stuck at its end, its number's renewal waiting
// there). Held right before its wait until the watch has cut it, the call
// still waits on its own socket, and fails as not answered.
TEST(FirebirdServidor, ACallCutByTheWatchRightBeforeItWaitsForTheAnswerFailsAsNotAnswered) {
  fake::ServidorFirebird& servidor = fake::ServidorFirebirdDoPrograma();
  fake::ProxyFirebird proxy(servidor.Porta());
  TConnectionParams p = BaseNoServidor(servidor, "corte");
  p.Server = proxy.Servidor();
  p.AnswerTimeout = 1;
  TConnection conn;
  conn.Open(p);
  proxy.Para();
  linhaRetida = std::this_thread::get_id();
  std::string texto;
  EXPECT_EQ(Falha(
                [&] {
                  TQuery q(&conn, "select current_connection from rdb$database");
                  q.Open();
                },
                &texto),
            TDbFailure::dfNoAnswer)
      << texto;
  linhaRetida = std::thread::id{};
  EXPECT_EQ(soqueteRetido, TSoquete::Desligado)
      << "1: a espera não foi retida; 2: o soquete foi fechado sob a chamada; 3: a chamada não foi cortada";
  EXPECT_FALSE(conn.Connected());
  proxy.Continua();
  conn.Open(p);
  EXPECT_TRUE(conn.Connected());
}

}  // namespace
