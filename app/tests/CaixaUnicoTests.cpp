// One running till for each till number of a back office: a till whose
// number another running till holds does not start, whatever identity of
// a computer or a folder it shares with it; a till that lost its session
// takes its number again, or stops; the session of a till gone with its
// route is taken over once the server shows it silent past three quarters
// of its bound; a till ended by SIGTERM or SIGINT gives its number back.
#include <gtest/gtest.h>

#include <QLabel>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

#include "Ambiente.h"
#include "Processo.h"
#include "app/Aplicacao.h"
#include "app/BaseRemota.h"
#include "app/CaixaUnico.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorLento.h"
#include "testing/ServidorMariaDB.h"
#include "testing/TestTools.h"
#include "testing/bancos/UsuarioDoCaixa.h"

namespace {

const std::string EM_USO = "O caixa número 001 já está aberto em outro computador ligado à retaguarda.";

// The texts of the application's message dialogs the till shows.
void CapturaDialogos(TAmbiente& ambiente, std::vector<std::string>& textos) {
  ambiente.Formulario = [&textos](QDialog& form) {
    if (auto* d = dynamic_cast<TfrmDialog*>(&form)) textos.push_back(d->lblmen->text().toStdString());
  };
}

// Another till running with a number: it holds it on a connection of its
// own and renews the hold, as a running till does, until it ends.
class TOutroCaixa {
public:
  // `dono`: the holder it renews as (empty: its session).
  TOutroCaixa(const TConnectionParams& base, int caixa, const std::string& dono = {}) {
    FConexao.Open(base);
    FSessao = FConexao.SessionId();
    ReservaNumeroCaixa(FConexao, caixa, dono);
    FRenova = std::thread([this, caixa, dono] {
      std::unique_lock trava(FTrava);
      while (!FMudou.wait_for(trava, std::chrono::milliseconds(100), [this] { return FFim; })) try {
          ReservaNumeroCaixa(FConexao, caixa, dono);
        } catch (const std::exception& e) {
          ADD_FAILURE() << "o outro caixa não renovou a reserva: " << e.what();
          return;
        }
    });
  }
  ~TOutroCaixa() { Encerra(); }
  // The till ends: its session with it.
  void Encerra() {
    {
      const std::lock_guard trava(FTrava);
      FFim = true;
    }
    FMudou.notify_all();
    if (FRenova.joinable()) FRenova.join();
    FConexao.Close();
  }
  int64_t Sessao() const { return FSessao; }

private:
  TConnection FConexao;
  int64_t FSessao = 0;
  std::mutex FTrava;
  std::condition_variable FMudou;
  bool FFim = false;
  std::thread FRenova;
};

// A back office of each kind: MariaDB (a database of the test server) and a
// Firebird file; `Outro` is another till on the same base.
class CaixaUnico : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    CapturaDialogos(ambiente, Dialogos);
    if (Firebird()) {
      TConnection cria;
      CriaRetaguardaFirebird(ambiente, cria);
      Base = cria.Params();
      Base.CreateDatabase = false;
      ambiente.LinhaParametros({{"BANCO_HOST", ""}, {"BANCO_CAMINHO_BASE", Base.Database}});
      return;
    }
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("caixaunico_");
    banco->Configura(ambiente);
    ambiente.LinhaParametros({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}});
    Base.Dialect = TSqlDialect::sdMySQL;
    Base.Socket = SocketMySQL();
    Base.UserName = "root";
    Base.Database = banco->Nome;
  }
  bool Firebird() const { return GetParam(); }
  // When the hold of the number 001 was last renewed, by the server's
  // clock, in milliseconds.
  int64_t RenovadoNoServidor() {
    TConnection olhos;
    olhos.Open(Base);
    TQuery q(&olhos, Firebird() ? "select datediff(millisecond from timestamp '2000-01-01 00:00:00' to renovado)"
                                  " from quorsys_caixas where caixa = '001'"
                                : "select timestampdiff(microsecond, '2000-01-01', renovado) div 1000"
                                  " from quorsys_caixas where caixa = '001'");
    q.Open();
    return q.Fields(0).AsInteger();
  }
  // The refusal of this till: one message, logged, the back office closed,
  // the program ending with a failure status.
  void ConfereRecusa() {
    ASSERT_EQ(Dialogos.size(), 1u) << LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
    EXPECT_EQ(Dialogos[0].find(EM_USO), 0u) << Dialogos[0];
    EXPECT_NE(LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find(EM_USO), std::string::npos);
    EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
    EXPECT_TRUE(Application::Terminated());
    EXPECT_EQ(Application::ExitCode(), 1);
  }

  std::unique_ptr<TBancoMySQL> banco;
  TAmbiente ambiente;
  TConnectionParams Base;
  std::vector<std::string> Dialogos;
};

TEST_P(CaixaUnico, UmCaixaComONumeroDeOutroQueEstaAbertoNaoInicia) {
  TOutroCaixa outro(Base, 1);
  ambiente.Inicia();
  ASSERT_EQ(frmmodulo->Ajustes.Caixa, 1);
  ConfereRecusa();
}

// Another number, or the same number once the other till ended, starts;
// and then holds its number against a third.
TEST_P(CaixaUnico, OutroNumeroOuOCaixaQueTerminouDeixamIniciar) {
  TOutroCaixa outro(Base, 2);
  ambiente.Inicia();
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  EXPECT_FALSE(Application::Terminated());
  EXPECT_TRUE(Dialogos.empty());
  TConnection terceiro;
  terceiro.Open(Base);
  EXPECT_THROW(ReservaNumeroCaixa(terceiro, 1), ECaixaEmUso);
  // The screens close the back office after each use; the number stays.
  frmmodulo->Conexao_server.Close();
  EXPECT_THROW(ReservaNumeroCaixa(terceiro, 1), ECaixaEmUso);
  ambiente.Encerra();
  EXPECT_NO_THROW(ReservaNumeroCaixa(terceiro, 1));
}

// Two tills asking at once: never both.
TEST_P(CaixaUnico, DoisCaixasAoMesmoTempoNuncaAmbos) {
  auto a = std::make_unique<TOutroCaixa>(Base, 1);
  TConnection b;
  b.Open(Base);
  EXPECT_THROW(ReservaNumeroCaixa(b, 1), ECaixaEmUso);
  a.reset();
  EXPECT_NO_THROW(ReservaNumeroCaixa(b, 1));
}

// A session that holds the number and gives no sign of life (its till gone
// with its route: the server keeps it) is watched for three quarters of the
// bound of the till that holds it (twice that till's answer time, noted
// with its hold), whatever the watcher's own, then ended, and the number is
// taken: never before, even by a watcher with a shorter bound.
TEST_P(CaixaUnico, UmaSessaoSemSinalAlemDoLimiteEhEncerradaEONumeroTomado) {
  struct TLimites {
    int Calada, Nova;
  };
  for (const TLimites limites : {TLimites{1, 5}, TLimites{3, 1}}) {
    SCOPED_TRACE("TempoLimite da sessão calada " + std::to_string(limites.Calada) + " s, da nova " +
                 std::to_string(limites.Nova) + " s");
    TConnectionParams daCalada = Base;
    daCalada.AnswerTimeout = limites.Calada;
    TConnection calada;
    calada.Open(daCalada);
    ReservaNumeroCaixa(calada, 1);
    const int64_t renovou = RenovadoNoServidor();
    TConnectionParams daNova = Base;
    daNova.AnswerTimeout = limites.Nova;
    TConnection nova;
    nova.Open(daNova);
    EXPECT_NO_THROW(ReservaNumeroCaixa(nova, 1));
    // Judged by the server's clock, as the tills judge it: the silent
    // one's last renewal, and the new one's taking.
    EXPECT_GE(RenovadoNoServidor() - renovou, 1500 * limites.Calada);
    TQuery q(&calada, Firebird() ? "select 1 from rdb$database" : "select 1");
    EXPECT_THROW(q.Open(), EDatabaseError);
    // The next case's silent holder finds the number held by a till that
    // is gone.
    nova.Close();
  }
}

// A till whose route died between its renewal's write and that write's
// commit (Firebird's, a request of its own) leaves at the server a session holding the number's row changed
// and not committed. Silent past its bound, that session is ended and the
// number taken all the same: its uncommitted write holds the row no more.
TEST_P(CaixaUnico, UmaSessaoCaladaNoMeioDaRenovacaoEhEncerradaEONumeroTomado) {
  if (!Firebird()) GTEST_SKIP() << "o MariaDB grava cada renovação junto com o seu commit";
  TConnectionParams daCalada = Base;
  daCalada.AnswerTimeout = 1;
  TConnection calada;
  calada.Open(daCalada);
  ReservaNumeroCaixa(calada, 1);
  calada.StartTransaction();
  TQuery renovacao(&calada, "update quorsys_caixas set vez = vez + 1 where caixa = '001'");
  ASSERT_EQ(renovacao.ExecSQL(), 1);
  TConnection nova;
  nova.Open(Base);
  EXPECT_NO_THROW(ReservaNumeroCaixa(nova, 1));
  TQuery q(&calada, Firebird() ? "select 1 from rdb$database" : "select 1");
  EXPECT_THROW(q.Open(), EDatabaseError);
  TQuery dono(&nova, "select sessao from quorsys_caixas where caixa = '001'");
  dono.Open();
  EXPECT_EQ(dono.Fields(0).AsInteger(), nova.SessionId());
}

INSTANTIATE_TEST_SUITE_P(Retaguardas, CaixaUnico, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Firebird" : "MariaDB"); });

// A till whose back office is a database of the test run's MariaDB server,
// the texts of its message dialogs captured.
class CaixaUnicoMariaDB : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("caixaunico_");
    CapturaDialogos(ambiente, dialogos);
    banco->Configura(ambiente);
    ambiente.LinhaParametros({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}});
  }

  std::unique_ptr<TBancoMySQL> banco;
  TAmbiente ambiente;
  std::vector<std::string> dialogos;
};

// Whether the back office has the table of the numbers' holds yet.
bool TemReservas(TConnection& raiz, const std::string& banco) {
  TQuery q(&raiz, banco.empty() ? "select count(*) from rdb$relations where rdb$relation_name = 'QUORSYS_CAIXAS'"
                                : "select count(*) from information_schema.tables where table_schema = :banco"
                                  " and table_name = 'quorsys_caixas'");
  if (!banco.empty()) q.ParamByName("banco").SetString(banco);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// The number's session as the server shows it: the session that holds the
// number 001 and lives, holding the tag it was noted with (0: none). On
// MariaDB `banco` is the back office's database; on Firebird, empty.
int64_t SessaoDoNumero(TConnection& raiz, const std::string& banco) {
  if (!TemReservas(raiz, banco)) return 0;
  TQuery q(&raiz, banco.empty() ? "select c.sessao from quorsys_caixas c where c.caixa = '001' and exists (select 1"
                                  " from mon$context_variables v where v.mon$attachment_id = c.sessao"
                                  " and v.mon$variable_name = 'QUORSYS_SESSAO' and v.mon$variable_value = c.marca)"
                                : "select sessao from `" + banco + "`.quorsys_caixas where caixa = '001'"
                                  " and is_used_lock(marca) = sessao");
  q.Open();
  return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
}

// The session the hold of the number 001 was written with, living or not
// (0: none written).
int64_t SessaoDoNumeroGravada(TConnection& raiz, const std::string& banco) {
  if (!TemReservas(raiz, banco)) return 0;
  TQuery q(&raiz, "select sessao from `" + banco + "`.quorsys_caixas where caixa = '001'");
  q.Open();
  return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
}

// The number 001 handed to the holder `dono` as a till that took it while
// its holder was silent past its bound leaves it.
void PassaONumero(TConnection& raiz, const std::string& banco, const std::string& dono) {
  TQuery q(&raiz, "update `" + banco + "`.quorsys_caixas set dono = :dono, vez = vez + 1 where caixa = '001'");
  q.ParamByName("dono").SetString(dono);
  EXPECT_EQ(q.ExecSQL(), 1);
}

// The session that held the number lost (the server ended it): the till
// holds its number again on a new session; when another till took it
// meanwhile (this one silent past its bound), this one stops with the
// message at its next opening of the back office.
TEST_F(CaixaUnicoMariaDB, ASessaoPerdidaRetomaONumeroOuParaOCaixa) {
  ambiente.Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  TConnectionParams base = frmmodulo->Conexao_server.Params();
  auto terminaSessaoDoNumero = [&] {
    const int64_t sessao = SessaoDoNumero(banco->Raiz, banco->Nome);
    ASSERT_NE(sessao, 0);
    banco->Raiz.EndSession(sessao);
  };

  terminaSessaoDoNumero();
  frmmodulo->AbreRetaguarda();
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  TConnection outro;
  outro.Open(base);
  EXPECT_THROW(ReservaNumeroCaixa(outro, 1), ECaixaEmUso);
  EXPECT_FALSE(Application::Terminated());

  terminaSessaoDoNumero();
  PassaONumero(banco->Raiz, banco->Nome, "outro-caixa");
  TOutroCaixa outroCaixa(base, 1, "outro-caixa");
  EXPECT_THROW(frmmodulo->AbreRetaguarda(), ECaixaEmUso);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].find(EM_USO), 0u) << dialogos[0];
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(Application::ExitCode(), 1);
  EXPECT_EQ(SessaoDoNumero(banco->Raiz, banco->Nome), outroCaixa.Sessao());
}

// The answer of the till's first write of its hold lost on the way (the
// way to the server cut once the server wrote it): the till, not knowing it
// holds its number, works without the back office; its next opening of the
// back office finds the hold its own and holds the number at once, with no
// wait for a holder.
TEST_F(CaixaUnicoMariaDB, UmaReservaCujaRespostaSePerdeuEhRetomadaSemEspera) {
  fake::ProxyMySQL rota(SocketMySQL(), ambiente.Pasta + "rota.sock");
  ambiente.Configura("Retaguarda", "Socket", rota.Socket());
  rota.CortaEm("commit", fake::Proxy::Corte::DepoisDoServidor, "insert into quorsys_caixas");
  ambiente.Inicia();
  ASSERT_TRUE(rota.Cortou());
  EXPECT_TRUE(dialogos.empty()) << dialogos[0];
  EXPECT_FALSE(Application::Terminated());
  EXPECT_NE(SessaoDoNumeroGravada(banco->Raiz, banco->Nome), 0);

  frmmodulo->AbreRetaguarda();
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_EQ(log.find("aguardando se ele renova a reserva"), std::string::npos) << log;
  EXPECT_NE(SessaoDoNumero(banco->Raiz, banco->Nome), 0);
  TConnection outro;
  outro.Open(frmmodulo->Conexao_server.Params());
  EXPECT_THROW(ReservaNumeroCaixa(outro, 1), ECaixaEmUso);
  EXPECT_FALSE(Application::Terminated());
}

// A till as above on a server of the test's own, which it kills and starts
// again.
class CaixaUnicoServidorProprio : public CaixaUnicoMariaDB {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    compartilhado = SocketMySQL();
    servidor = std::make_unique<fake::ServidorMariaDB>(pasta.File("servidor"));
    setenv("QUORSYS_TEST_MYSQL_SOCKET", servidor->Socket().c_str(), 1);
    CaixaUnicoMariaDB::SetUp();
  }
  void TearDown() override {
    if (!servidor) return;
    ambiente.Encerra();
    banco.reset();
    setenv("QUORSYS_TEST_MYSQL_SOCKET", compartilhado.c_str(), 1);
  }

  fake::TempDir pasta;
  std::string compartilhado;
  std::unique_ptr<fake::ServidorMariaDB> servidor;
};

// The back office's server started again at once (within the same second
// or two) while the till runs: the session that held its number is gone
// with it, and its id is another client's now. That client's session is
// never ended; the till takes its number on a session of its own at its
// next opening of the back office.
TEST_F(CaixaUnicoServidorProprio, OServidorReiniciadoNaoTemMaisASessaoDoNumero) {
  ambiente.Inicia();
  const TConnectionParams base = banco->Raiz.Params();
  std::vector<std::unique_ptr<TConnection>> clientes;
  TConnection* outro = nullptr;
  int64_t anterior = 0;
  // Another client of the server started again, on the session number
  // that held the till's. The server's ids start over, and the till's
  // renewal connects again by itself meanwhile, as the server's own start
  // does: when one of those takes that number first, the server is
  // started again, once the till holds its number on it.
  for (int vez = 0; vez < 5 && !outro; ++vez) {
    if (vez > 0) banco->Raiz.Open(base);
    fake::EsperaAte([&] { return (anterior = SessaoDoNumero(banco->Raiz, banco->Nome)) != 0; },
                    "o caixa ter o seu número numa sessão do servidor");
    servidor->Mata();
    servidor->Inicia();
    clientes.clear();
    for (int i = 0; i < 200 && !outro; ++i) {
      clientes.push_back(std::make_unique<TConnection>());
      clientes.back()->Open(base);
      if (clientes.back()->SessionId() == anterior) outro = clientes.back().get();
      if (clientes.back()->SessionId() > anterior) break;
    }
  }
  ASSERT_NE(outro, nullptr) << "sessão " << anterior << " não reaparece no servidor reiniciado";

  frmmodulo->AbreRetaguarda();
  EXPECT_TRUE(dialogos.empty()) << dialogos[0];
  EXPECT_FALSE(Application::Terminated());
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  TQuery vivo(outro, "select 1");
  EXPECT_NO_THROW(vivo.Open());
  banco->Raiz.Open(base);
  EXPECT_NE(SessaoDoNumero(banco->Raiz, banco->Nome), 0);
  EXPECT_NE(SessaoDoNumero(banco->Raiz, banco->Nome), anterior);
}

// A back office on a server of either kind: the test run's MariaDB server
// or this test program's Firebird server (testing/ServidorFirebird.h), and
// how the server shows the session that holds a till's number.
class CaixaNoServidor {
protected:
  // Skips the case where there is no such server.
  // `proprio`: a Firebird server of the test's own, instead of the
  // program's.
  void PreparaRetaguarda(bool firebird, const fake::ServidorFirebird* proprio = nullptr) {
    Firebird = firebird;
    if (firebird) {
      const fake::ServidorFirebird& servidor = proprio ? *proprio : fake::ServidorFirebirdDoPrograma();
      static int bases = 0;
      Base.Dialect = TSqlDialect::sdFirebird;
      Base.Server = servidor.Servidor();
      Base.Database = servidor.CriaBase("caixaunico-" + IntToStr(++bases) + ".fdb");
      Base.UserName = servidor.Usuario();
      Base.Password = servidor.Senha();
    } else {
      if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
      banco = std::make_unique<TBancoMySQL>("caixaunico_");
      Base.Dialect = TSqlDialect::sdMySQL;
      Base.Socket = SocketMySQL();
      Base.UserName = "root";
      Base.Database = banco->Nome;
    }
    Raiz.Open(Base);
    CriaRetaguarda(Raiz);
  }
  // The till of `ambiente` with this back office, reached through `rota`
  // (a proxy's socket or address; none: the server itself); `parametros`,
  // more of its PARAMETROS row.
  void Liga(TAmbiente& ambiente, std::map<std::string, Variant> parametros = {}) {
    parametros["BANCO_CAMINHO_BASE"] = Base.Database;
    parametros["BANCO_HOST"] = Firebird ? Base.Server : "localhost";
    ambiente.LinhaParametros(parametros);
    ambiente.Configura("Retaguarda", "Usuario", "root");
    ambiente.Configura("Retaguarda", "SenhaFirebird", Base.Password);
    Rota(ambiente, "");
  }
  void Rota(TAmbiente& ambiente, const std::string& rota) {
    if (Firebird)
      ambiente.Executa("update PARAMETROS set BANCO_HOST = :host", {{"host", rota.empty() ? Base.Server : rota}});
    else
      ambiente.Configura("Retaguarda", "Socket", rota.empty() ? std::string(SocketMySQL()) : rota);
  }
  // The session that the server shows holding the number 001 (0: none).
  int64_t SessaoDoNumero() { return ::SessaoDoNumero(Raiz, Firebird ? "" : Base.Database); }
  // How many times the hold of the number 001 was written (0: never).
  int64_t VezesDoNumero() {
    if (!TemReservas(Raiz, Firebird ? "" : Base.Database)) return 0;
    TQuery q(&Raiz, "select vez from quorsys_caixas where caixa = '001'");
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
  }
  bool SessaoExiste(int64_t sessao) {
    TQuery q(&Raiz, Firebird ? "select count(*) from mon$attachments where mon$attachment_id = :id"
                             : "select count(*) from information_schema.processlist where id = :id");
    q.ParamByName("id").SetInteger(sessao);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
  }
  // A way to the server that can die as a route dies (the server never told).
  std::unique_ptr<fake::Proxy> NovaRota(const std::string& pasta, std::string& endereco) {
    if (Firebird) {
      auto proxy = std::make_unique<fake::ProxyFirebird>(fake::ServidorFirebirdDoPrograma().Porta());
      endereco = proxy->Servidor();
      return proxy;
    }
    auto proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), pasta + "rota.sock");
    endereco = proxy->Socket();
    return proxy;
  }

  bool Firebird = false;
  std::unique_ptr<TBancoMySQL> banco;
  TConnectionParams Base;
  TConnection Raiz;
};

class CaixaClonado : public CaixaNoServidor, public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { PreparaRetaguarda(GetParam()); }
};

// A computer cloned from the disk of one whose till runs (the same
// /etc/machine-id, the till folder at the same path, what that folder
// held), started while the first till runs: the clone's till is refused
// with the message, and the first one keeps its number on its own session
// and goes on. Only the server tells whether the holder lives: the first
// till renews its hold.
TEST_P(CaixaClonado, OCloneNaoTomaONumeroDoCaixaQueEstaAberto) {
  // The first computer's till: the program itself, showing its login.
  TAmbiente primeiro;
  Liga(primeiro, {{"CAIXA_ALOGIN", 0}, {"LOCKUM_APP", 0}});
  primeiro.Usuario(1, "ANA", "1", "1");
  primeiro.Encerra();
  const pid_t processo = Inicia(Programa(primeiro.Pasta), std::vector<std::string>{});
  int64_t sessao = 0;
  while (sessao == 0 && waitpid(processo, nullptr, WNOHANG) == 0) {
    sessao = SessaoDoNumero();
    if (sessao == 0) usleep(50000);
  }
  ASSERT_NE(sessao, 0) << LeArquivoTexto(primeiro.Pasta + "saida.txt") << LeArquivoTexto(primeiro.Pasta + "logPDV.txt");

  // The clone: the first folder's files at its own path, written on
  // another boot of the same machine identity.
  TAmbiente clone;
  std::vector<std::string> dialogos;
  CapturaDialogos(clone, dialogos);
  Liga(clone);
  const std::string boot = LeArquivoTexto("/proc/sys/kernel/random/boot_id").substr(0, 36);
  for (const auto& arquivo : std::filesystem::directory_iterator(primeiro.Pasta + "cfg")) {
    if (arquivo.path().filename() == "cfg.ini") continue;
    std::string texto = fake::ReadBinaryFile(arquivo.path().string());
    for (const auto& [de, para] : {std::pair{primeiro.Pasta, clone.Pasta},
                                   std::pair{boot, std::string("00000000-0000-4000-8000-000000000001")}})
      for (size_t p = texto.find(de); !de.empty() && p != std::string::npos; p = texto.find(de, p + para.size()))
        texto.replace(p, de.size(), para);
    fake::WriteBinaryFile(clone.Pasta + "cfg/" + arquivo.path().filename().string(), texto);
  }
  clone.Inicia();
  ASSERT_EQ(dialogos.size(), 1u) << LeArquivoTexto(clone.Pasta + "logPDV.txt");
  EXPECT_EQ(dialogos[0].find(EM_USO), 0u) << dialogos[0];
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(Application::ExitCode(), 1);
  EXPECT_EQ(SessaoDoNumero(), sessao);
  EXPECT_EQ(waitpid(processo, nullptr, WNOHANG), 0) << LeArquivoTexto(primeiro.Pasta + "saida.txt");
  Encerra(processo);
}

INSTANTIATE_TEST_SUITE_P(Servidores, CaixaClonado, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Firebird" : "MariaDB"); });

// Where a till gone with its route starts again: its own folder (the
// computer started again after a power cut), or a copy on the computer
// that replaces it.
struct TCaixaQueCaiu {
  bool Firebird;
  bool OutroComputador;
};

class CaixaQueCaiu : public CaixaNoServidor, public ::testing::TestWithParam<TCaixaQueCaiu> {
protected:
  void SetUp() override { PreparaRetaguarda(GetParam().Firebird); }
};

// A till that went down with its route (a power cut, a cable pulled)
// leaves the session that holds its number at the server, which never saw
// it end. Started again once the server shows that session silent past
// the bound (twice TempoLimite: four seconds here; a restart takes
// longer), on the same computer or on the one that replaces it, the till
// ends that session and takes its number, with no message.
TEST_P(CaixaQueCaiu, TemONumeroDeVoltaQuandoOServidorMostraASessaoCalada) {
  constexpr int kTempoLimite = 2;
  auto caido = std::make_unique<TAmbiente>();
  Liga(*caido);
  caido->Configura("Retaguarda", "TempoLimite", IntToStr(kTempoLimite));
  std::string endereco;
  const std::unique_ptr<fake::Proxy> rota = NovaRota(caido->Pasta, endereco);
  Rota(*caido, endereco);
  caido->Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  const int64_t sessao = SessaoDoNumero();
  ASSERT_NE(sessao, 0);

  // The route dies with the till: the server keeps its sessions.
  rota->Para();
  caido->Encerra();
  std::this_thread::sleep_for(std::chrono::seconds(2 * kTempoLimite));
  ASSERT_TRUE(SessaoExiste(sessao));
  ASSERT_EQ(SessaoDoNumero(), sessao);

  std::unique_ptr<TAmbiente> outro;
  TAmbiente* volta = caido.get();
  if (GetParam().OutroComputador) {
    outro = std::make_unique<TAmbiente>();
    Liga(*outro);
    outro->Configura("Retaguarda", "TempoLimite", IntToStr(kTempoLimite));
    volta = outro.get();
  } else {
    Rota(*caido, "");
  }
  std::vector<std::string> dialogos;
  CapturaDialogos(*volta, dialogos);
  volta->Inicia(false);
  EXPECT_TRUE(dialogos.empty()) << dialogos[0];
  EXPECT_FALSE(Application::Terminated());
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected()) << LeArquivoTexto(volta->Pasta + "logPDV.txt");
  EXPECT_FALSE(SessaoExiste(sessao));
  EXPECT_NE(SessaoDoNumero(), 0);
  EXPECT_NE(SessaoDoNumero(), sessao);
  volta->Encerra();
}

INSTANTIATE_TEST_SUITE_P(Casos, CaixaQueCaiu,
                         ::testing::Values(TCaixaQueCaiu{false, false}, TCaixaQueCaiu{false, true},
                                           TCaixaQueCaiu{true, false}, TCaixaQueCaiu{true, true}),
                         [](const auto& info) {
                           return std::string(info.param.Firebird ? "Firebird" : "MariaDB") +
                                  (info.param.OutroComputador ? "_OutroComputador" : "_MesmoComputador");
                         });

// A back office on a server of the test's own, which it kills and starts
// again, and a till holding the number 001 there: the program itself in a
// folder of its own (TempoLimite 5 s: its bound is 10 s), showing its login.
class CaixaVivo : public CaixaNoServidor {
protected:
  void PreparaServidor(bool firebird) {
    if (firebird) {
      firebird_ = std::make_unique<fake::ServidorFirebird>(pasta_.File("firebird"));
      PreparaRetaguarda(true, firebird_.get());
      return;
    }
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    compartilhado_ = SocketMySQL();
    mariadb_ = std::make_unique<fake::ServidorMariaDB>(pasta_.File("mariadb"));
    setenv("QUORSYS_TEST_MYSQL_SOCKET", mariadb_->Socket().c_str(), 1);
    PreparaRetaguarda(false);
  }
  // The holding till ended, and the test's database with the server: the
  // test's own connection closed while its server still runs (a Firebird
  // server goes with the fixture).
  void Restaura() {
    if (dono_ > 0) Encerra(dono_);
    Raiz.Close();
    if (compartilhado_.empty()) return;
    banco.reset();
    setenv("QUORSYS_TEST_MYSQL_SOCKET", compartilhado_.c_str(), 1);
  }
  // The server killed (a crash, a power cut of its own) and started again
  // on its files; the test's own connection with it.
  void ReiniciaServidor() {
    Raiz.Close();
    if (firebird_) {
      firebird_->Mata();
      firebird_->Inicia();
    } else {
      mariadb_->Mata();
      mariadb_->Inicia();
    }
    Raiz.Open(Base);
  }
  // The holding till started and holding its number as it knows it: the
  // server shows the hold renewed after its first write (a server killed
  // before that write's answer came back would leave a till that does not
  // know it holds the number, and so never renews it); the session holding
  // it.
  int64_t IniciaDono() {
    Liga(dono, {{"CAIXA_ALOGIN", 0}, {"LOCKUM_APP", 0}});
    dono.Configura("Retaguarda", "TempoLimite", "5");
    dono.Usuario(1, "ANA", "1", "1");
    dono.Encerra();
    dono_ = Inicia(Programa(dono.Pasta), std::vector<std::string>{});
    int64_t sessao = 0;
    fake::EsperaAte(
        [&] {
          EXPECT_EQ(waitpid(dono_, nullptr, WNOHANG), 0) << LeArquivoTexto(dono.Pasta + "saida.txt");
          return ((sessao = SessaoDoNumero()) != 0 && VezesDoNumero() >= 2) || ::testing::Test::HasFailure();
        },
        "o caixa iniciado reservar o número 001 e renovar a reserva", [&] { return EstadoDoDono(); });
    return sessao;
  }
  void ParaODono() { ASSERT_EQ(kill(dono_, SIGSTOP), 0); }
  // The holder killed (a crash), and waited for.
  void MataODono() {
    ASSERT_EQ(kill(dono_, SIGKILL), 0);
    ASSERT_EQ(waitpid(dono_, nullptr, 0), dono_);
    dono_ = -1;
  }
  void ContinuaODono() { ASSERT_EQ(kill(dono_, SIGCONT), 0); }
  // The holder's program started again in its folder (after MataODono),
  // as it is there: what the killed one started may still hold the file.
  void ReiniciaDono() { dono_ = Inicia(dono.Pasta + "quorsys", std::vector<std::string>{}); }
  void SinalAoDono(int sinal) { ASSERT_EQ(kill(dono_, sinal), 0); }
  // The holder's end, waited for: how it ended, as waitpid tells it.
  int FimDoDono() {
    int estado = 0;
    fake::EsperaAte([&] { return waitpid(dono_, &estado, WNOHANG) == dono_; }, "o caixa terminar",
                    [&] { return EstadoDoDono(); });
    dono_ = -1;
    return estado;
  }
  bool DonoRodando() { return waitpid(dono_, nullptr, WNOHANG) == 0; }
  std::string LogDoDono() { return LeArquivoTexto(dono.Pasta + "logPDV.txt"); }
  // What the holder did, for a wait on it that failed: its log, its output,
  // and whether it still runs and where each of its threads stands, or how
  // it ended.
  std::string EstadoDoDono() {
    int estado = 0;
    const pid_t fim = waitpid(dono_, &estado, WNOHANG);
    std::string texto = LogDoDono() + "\nsaída do caixa:\n" + LeArquivoTexto(dono.Pasta + "saida.txt");
    if (fim == 0) return texto + "\nainda rodando; onde estava:\n" + fake::PilhasDoProcesso(dono_);
    if (fim == dono_ && WIFSIGNALED(estado)) return texto + "\nterminou pelo sinal " + IntToStr(WTERMSIG(estado));
    if (fim == dono_) return texto + "\nterminou com o status " + IntToStr(WEXITSTATUS(estado));
    return texto + "\nnão é mais filho deste teste";
  }
  // Another till with the same number started here (its own TempoLimite:
  // `tempoLimite` seconds), its messages captured.
  void IniciaClone(TAmbiente& clone, std::vector<std::string>& dialogos, int tempoLimite) {
    CapturaDialogos(clone, dialogos);
    Liga(clone);
    clone.Configura("Retaguarda", "TempoLimite", IntToStr(tempoLimite));
    clone.Inicia();
  }
  // The till with the same number refused: one message, the end of the
  // program with a failure status.
  static void ConfereRecusa(const TAmbiente& clone, const std::vector<std::string>& dialogos) {
    ASSERT_EQ(dialogos.size(), 1u) << LeArquivoTexto(clone.Pasta + "logPDV.txt");
    EXPECT_EQ(dialogos[0].find(EM_USO), 0u) << dialogos[0];
    EXPECT_TRUE(Application::Terminated());
    EXPECT_EQ(Application::ExitCode(), 1);
  }

  TAmbiente dono;

private:
  fake::TempDir pasta_;
  std::unique_ptr<fake::ServidorFirebird> firebird_;
  std::unique_ptr<fake::ServidorMariaDB> mariadb_;
  std::string compartilhado_;
  pid_t dono_ = -1;
};

using Relogio = std::chrono::steady_clock;

double SegundosDesde(Relogio::time_point t) {
  return std::chrono::duration<double>(Relogio::now() - t).count();
}

class CaixaParado : public CaixaVivo, public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { PreparaServidor(GetParam()); }
  void TearDown() override { Restaura(); }
};

// The holder stopped (SIGSTOP) below its bound, a till with its number
// started meanwhile, whose own TempoLimite (1 s) is far shorter than that
// bound: the new till waits for the holder's answer, saying so, and is
// refused as soon as the holder, woken, renews its hold.
TEST_P(CaixaParado, UmCloneDuranteAParadaDoDonoAbaixoDoLimiteEhRecusado) {
  const int64_t sessao = IniciaDono();
  ASSERT_NE(sessao, 0);
  ParaODono();
  const Relogio::time_point parado = Relogio::now();
  double aguardando = -1, acordado = -1;
  TAmbiente clone;
  std::thread acorda([&] {
    // Woken once the clone tells that it waits for the holder.
    const std::string falha = fake::FalhaDaEspera(
        [&] {
          return LeArquivoTexto(clone.Pasta + "logPDV.txt").find("aguardando se ele renova a reserva") !=
                 std::string::npos;
        },
        "o novo caixa aguardar o caixa parado");
    aguardando = SegundosDesde(parado);
    EXPECT_EQ(falha, "");
    ContinuaODono();
    acordado = SegundosDesde(parado);
  });
  std::vector<std::string> dialogos;
  IniciaClone(clone, dialogos, 1);
  const double recusado = SegundosDesde(parado);
  acorda.join();
  ConfereRecusa(clone, dialogos);
  EXPECT_EQ(SessaoDoNumero(), sessao);
  EXPECT_TRUE(DonoRodando());
  EXPECT_EQ(LogDoDono().find(EM_USO), std::string::npos) << LogDoDono();
  std::cout << "[          ] dono parado; novo caixa aguardando em " << aguardando << " s; dono acordado em "
            << acordado << " s; novo caixa recusado em " << recusado << " s" << std::endl;
}

// The holder stopped past its bound (10 s): a till with its number
// started meanwhile waits for three quarters of that bound, not of its own,
// and takes the number. The holder, kept stopped far past its bound (twice it), then
// woken, finds at its first renewal that the number is another's and stops
// with the message, the new till keeping it.
TEST_P(CaixaParado, ODonoAcordadoDepoisDePerderONumeroParaComAMensagem) {
  const int64_t sessao = IniciaDono();
  ASSERT_NE(sessao, 0);
  ParaODono();
  const Relogio::time_point parado = Relogio::now();
  TAmbiente clone;
  std::vector<std::string> dialogos;
  IniciaClone(clone, dialogos, 1);
  const double tomado = SegundosDesde(parado);
  EXPECT_TRUE(dialogos.empty()) << dialogos[0];
  EXPECT_FALSE(Application::Terminated());
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected()) << LeArquivoTexto(clone.Pasta + "logPDV.txt");
  // The holder's silence when it stopped was at most a renewal's time
  // (2.5 s): taken once the server shows it silent 7.5 s.
  EXPECT_GE(tomado, 5.0);
  const int64_t novo = SessaoDoNumero();
  EXPECT_NE(novo, 0);
  EXPECT_NE(novo, sessao);
  std::this_thread::sleep_for(std::chrono::seconds(20) - (Relogio::now() - parado));
  EXPECT_EQ(SessaoDoNumero(), novo);
  EXPECT_EQ(LogDoDono().find(EM_USO), std::string::npos) << LogDoDono();

  ContinuaODono();
  const Relogio::time_point acordado = Relogio::now();
  fake::EsperaAte([&] { return LogDoDono().find(EM_USO) != std::string::npos; },
                  "o caixa acordado dizer que o número é de outro caixa", [&] { return EstadoDoDono(); });
  const double parou = SegundosDesde(acordado);
  EXPECT_NE(LogDoDono().find("número tomado pela sessão"), std::string::npos) << LogDoDono();
  EXPECT_EQ(SessaoDoNumero(), novo);
  std::cout << "[          ] número tomado pelo novo caixa " << tomado << " s depois da parada; dono acordado "
            << "parou com a mensagem em " << parou << " s" << std::endl;
  clone.Encerra();
}

INSTANTIATE_TEST_SUITE_P(Servidores, CaixaParado, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Firebird" : "MariaDB"); });

class CaixaMorto : public CaixaVivo, public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { PreparaRetaguarda(GetParam()); }
  void TearDown() override { Restaura(); }
};

// The holder's program killed (SIGKILL; a crash) while its server runs on,
// and started again at once in its folder, as a shop starts it again: it
// holds its number once the server shows the old holder silent past three
// quarters of its bound (a living holder whose session an administrator
// ended comes back within that), with no message, whether the server has
// let the dead session go or still lists it (Firebird, for a while); timed
// from the launch.
TEST_P(CaixaMorto, OCaixaReiniciadoTomaONumeroQuandoODonoNaoPodeMaisAgir) {
  const int64_t sessao = IniciaDono();
  ASSERT_NE(sessao, 0);
  MataODono();
  const Relogio::time_point inicio = Relogio::now();
  ReiniciaDono();
  fake::EsperaAte([&] { return LogDoDono().find("número tomado") != std::string::npos; },
                  "o caixa reiniciado tomar o seu número", [&] { return EstadoDoDono(); });
  const double tomado = SegundosDesde(inicio);
  EXPECT_TRUE(DonoRodando()) << EstadoDoDono();
  EXPECT_NE(SessaoDoNumero(), sessao);
  const std::string log = LogDoDono();
  EXPECT_EQ(log.find(EM_USO), std::string::npos) << log;
  std::smatch silencio;
  ASSERT_TRUE(std::regex_search(log, silencio, std::regex("estava sem sinal havia ([0-9]+) segundos"))) << log;
  EXPECT_GE(std::stoi(silencio[1]), 7) << log;
  std::cout << "[          ] caixa reiniciado com o número em " << tomado << " s depois de iniciado" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Servidores, CaixaMorto, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Firebird" : "MariaDB"); });

// When a till with the same number starts after the back office's server
// started again: at once, or 15 s later.
struct TReinicio {
  bool Firebird;
  int Segundos;
};

class ServidorReiniciado : public CaixaVivo, public ::testing::TestWithParam<TReinicio> {
protected:
  void SetUp() override { PreparaServidor(GetParam().Firebird); }
  void TearDown() override { Restaura(); }
};

// The back office's server killed and started again while the holder
// runs: the holder has its number again by itself, and a till with the
// same number started at once or later is refused while the holder lives.
TEST_P(ServidorReiniciado, ODonoTemONumeroDeVoltaEUmCloneEhRecusado) {
  ASSERT_NE(IniciaDono(), 0);
  const Relogio::time_point inicio = Relogio::now();
  ReiniciaServidor();
  const double reiniciado = SegundosDesde(inicio);
  const Relogio::time_point volta = Relogio::now();
  double deVolta = -1;
  if (GetParam().Segundos > 0) {
    fake::EsperaAte([&] { return SessaoDoNumero() != 0; }, "o caixa reservar de novo o seu número",
                    [&] { return EstadoDoDono(); });
    deVolta = SegundosDesde(volta);
    std::this_thread::sleep_for(std::chrono::seconds(GetParam().Segundos) - (Relogio::now() - volta));
  }
  TAmbiente clone;
  std::vector<std::string> dialogos;
  const double cloneInicia = SegundosDesde(volta);
  IniciaClone(clone, dialogos, 5);
  const double recusado = SegundosDesde(volta);
  ConfereRecusa(clone, dialogos);
  const int64_t sessao = SessaoDoNumero();
  EXPECT_NE(sessao, 0);
  EXPECT_TRUE(DonoRodando());
  EXPECT_EQ(LogDoDono().find(EM_USO), std::string::npos) << LogDoDono();
  // The holder notes its renewal on a new session once it is made, which
  // the refused till may have seen first.
  EXPECT_EQ(fake::FalhaDaEspera([&] { return LogDoDono().find("renovada de novo") != std::string::npos; },
                                "o dono anotar a reserva renovada numa sessão nova", [&] { return EstadoDoDono(); }),
            "");
  std::cout << "[          ] servidor reiniciado em " << reiniciado << " s; dono com o número de volta em "
            << deVolta << " s; novo caixa iniciado em " << cloneInicia << " s e recusado em " << recusado
            << " s depois do reinício" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Casos, ServidorReiniciado,
                         ::testing::Values(TReinicio{false, 0}, TReinicio{false, 15}, TReinicio{true, 0},
                                           TReinicio{true, 15}),
                         [](const auto& info) {
                           return std::string(info.param.Firebird ? "Firebird" : "MariaDB") +
                                  (info.param.Segundos ? "_Depois" : "_Logo");
                         });

// The signal a running till is asked to end with, on a back office of
// either engine.
struct TSinalAoCaixa {
  bool Firebird;
  int Sinal;
};

class CaixaEncerradoPorSinal : public CaixaVivo, public ::testing::TestWithParam<TSinalAoCaixa> {
protected:
  void SetUp() override { PreparaRetaguarda(GetParam().Firebird); }
  void TearDown() override { Restaura(); }
};

// A till that holds its number and shows its login (a modal dialog's own
// loop), asked to end by SIGTERM (a service manager's stop) or SIGINT
// (Ctrl-C on its terminal), whatever the engine's client library installs
// for them: it ends as its closing does, saying so in its log, with the
// status 128 and the signal's number, its number given back (its hold's
// row gone from the back office).
TEST_P(CaixaEncerradoPorSinal, TerminaComoNoFechamentoEDevolveONumero) {
  ASSERT_NE(IniciaDono(), 0);
  const int sinal = GetParam().Sinal;
  const Relogio::time_point pedido = Relogio::now();
  SinalAoDono(sinal);
  const int estado = FimDoDono();
  const double terminou = SegundosDesde(pedido);
  const std::string saida = LeArquivoTexto(dono.Pasta + "saida.txt");
  ASSERT_TRUE(WIFEXITED(estado)) << "terminou pelo sinal " << WTERMSIG(estado) << "\n" << LogDoDono() << saida;
  EXPECT_EQ(WEXITSTATUS(estado), 128 + sinal) << LogDoDono() << saida;
  EXPECT_NE(LogDoDono().find("Encerrado pelo sinal SIG" + std::string(sigabbrev_np(sinal))), std::string::npos)
      << LogDoDono();
  EXPECT_EQ(VezesDoNumero(), 0) << "a reserva do número 001 ficou na retaguarda\n" << LogDoDono();
  std::cout << "[          ] caixa terminado " << terminou << " s depois do sinal" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Casos, CaixaEncerradoPorSinal,
                         ::testing::Values(TSinalAoCaixa{false, SIGTERM}, TSinalAoCaixa{false, SIGINT},
                                           TSinalAoCaixa{true, SIGTERM}, TSinalAoCaixa{true, SIGINT}),
                         [](const auto& info) {
                           return std::string(info.param.Firebird ? "Firebird" : "MariaDB") + "_SIG" +
                                  sigabbrev_np(info.param.Sinal);
                         });


// A till asked to end while its start waits on a back office that takes
// the connection and never answers: the step under way ends within its
// TempoLimite, and the till with it, as above.
TEST(CaixaEncerradoNoInicio, OPassoEmCursoTerminaNoSeuLimiteEOCaixaComEle) {
  TAmbiente caixa;
  fake::ServidorMudo mudo(caixa.Pasta + "mudo.sock");
  caixa.Configura("Retaguarda", "Socket", mudo.Socket());
  caixa.Configura("Retaguarda", "TempoLimite", "3");
  caixa.LinhaParametros({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", "retaguarda"}});
  caixa.Usuario(1, "ANA", "1", "1");
  caixa.Encerra();
  const pid_t processo = Inicia(Programa(caixa.Pasta), std::vector<std::string>{});
  const auto estadoDoCaixa = [&] {
    return LeArquivoTexto(caixa.Pasta + "logPDV.txt") + "\nsaída do caixa:\n" +
           LeArquivoTexto(caixa.Pasta + "saida.txt") + "\n" + fake::PilhasDoProcesso(processo);
  };
  fake::EsperaAte([&] { return mudo.Conexoes() > 0; }, "o caixa conectar à retaguarda", estadoDoCaixa);
  ASSERT_EQ(kill(processo, SIGTERM), 0);
  int estado = 0;
  fake::EsperaAte([&] { return waitpid(processo, &estado, WNOHANG) == processo; }, "o caixa terminar",
                  estadoDoCaixa);
  const std::string log = LeArquivoTexto(caixa.Pasta + "logPDV.txt");
  ASSERT_TRUE(WIFEXITED(estado)) << "terminou pelo sinal " << WTERMSIG(estado) << "\n" << log;
  EXPECT_EQ(WEXITSTATUS(estado), 128 + SIGTERM) << log;
  EXPECT_NE(log.find("Encerrado pelo sinal SIGTERM"), std::string::npos) << log;
}

// A back office whose till's user has data rights only, as an
// administrator who keeps the making of tables to himself gives it, and
// the till's own tables he made beforehand.
struct TSoDados {
  bool Firebird;
  bool Reservas, Transacoes;  // quorsys_caixas, quorsys_transacoes made
};

class CaixaSoComDados : public CaixaNoServidor, public ::testing::TestWithParam<TSoDados> {
protected:
  void SetUp() override { PreparaRetaguarda(GetParam().Firebird); }
  // A table made by the administrator with the till's own statements.
  void Cria(const TOwnTable& tabela) {
    for (const std::string& comando : tabela.Statements) Raiz.ExecSQL(comando);
  }
  // The till of `ambiente` on this back office as `usuario`.
  void LigaComo(TAmbiente& ambiente, const fake::UsuarioDoCaixa& usuario) {
    Liga(ambiente);
    ambiente.Configura("Retaguarda", Firebird ? "UsuarioFirebird" : "Usuario", usuario.Nome());
    ambiente.Configura("Retaguarda", Firebird ? "SenhaFirebird" : "Senha", usuario.Senha());
  }
};

// With its tables there, the till works with its back office and holds its
// number, told nothing. Without them it goes on without its back office,
// told in one message which tables are missing and the statements that
// make them, logged with the server's refusal; made by the administrator
// with those statements, the next opening of the back office holds the
// number.
TEST_P(CaixaSoComDados, IniciaComARetaguardaOuDizAsTabelasQueFaltamEComoCriaLas) {
  const std::vector<TOwnTable> tabelas = {TabelaDeReservas(Base.Dialect), TConnection::Ledger(Base.Dialect)};
  const std::vector<bool> feitas = {GetParam().Reservas, GetParam().Transacoes};
  for (size_t i = 0; i < tabelas.size(); ++i)
    if (feitas[i]) Cria(tabelas[i]);
  fake::UsuarioDoCaixa usuario(Raiz);
  TAmbiente ambiente;
  std::vector<std::string> dialogos;
  CapturaDialogos(ambiente, dialogos);
  LigaComo(ambiente, usuario);
  ambiente.Inicia();
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_FALSE(Application::Terminated());
  if (GetParam().Reservas && GetParam().Transacoes) {
    EXPECT_TRUE(dialogos.empty()) << dialogos[0];
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected()) << log;
    EXPECT_EQ(frmmodulo->Conexao_server.Params().UserName, usuario.Nome());
    EXPECT_NE(SessaoDoNumero(), 0);
    return;
  }
  ASSERT_EQ(dialogos.size(), 1u) << log;
  const std::string& mensagem = dialogos[0];
  EXPECT_EQ(mensagem.find("Faltam na retaguarda tabelas do caixa"), 0u) << mensagem;
  EXPECT_NE(mensagem.find("O caixa vai funcionar sem a retaguarda"), std::string::npos) << mensagem;
  for (size_t i = 0; i < tabelas.size(); ++i) {
    SCOPED_TRACE(tabelas[i].Name);
    EXPECT_EQ(mensagem.find(tabelas[i].Name) != std::string::npos, !feitas[i]) << mensagem;
    for (const std::string& comando : tabelas[i].Statements) {
      EXPECT_EQ(mensagem.find(comando + ";") != std::string::npos, !feitas[i]) << mensagem;
      EXPECT_EQ(log.find(comando) != std::string::npos, !feitas[i]) << log;
    }
    EXPECT_EQ(Raiz.HasTable(tabelas[i].Name), feitas[i]);
  }
  EXPECT_NE(log.find(Firebird ? "There is no privilege" : "CREATE command denied"), std::string::npos) << log;
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  EXPECT_EQ(SessaoDoNumero(), 0);

  // A list or an import meanwhile is refused, naming them.
  try {
    frmmodulo->AbreRetaguarda();
    ADD_FAILURE() << "a retaguarda abriu sem as tabelas do caixa";
  } catch (const EMissingTables& e) {
    const std::string motivo = MotivoRetaguarda(e, "a lista");
    for (size_t i = 0; i < tabelas.size(); ++i)
      EXPECT_EQ(motivo.find(tabelas[i].Name) != std::string::npos, !feitas[i]) << motivo;
  }
  EXPECT_EQ(dialogos.size(), 1u);

  // Made by the administrator with those statements: the next opening of
  // the back office holds the number.
  for (size_t i = 0; i < tabelas.size(); ++i) {
    if (feitas[i]) continue;
    Cria(tabelas[i]);
    if (Firebird) usuario.Concede(tabelas[i].Name);
  }
  frmmodulo->AbreRetaguarda();
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  EXPECT_NE(SessaoDoNumero(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, CaixaSoComDados,
                         ::testing::Values(TSoDados{false, true, true}, TSoDados{false, false, false},
                                           TSoDados{false, true, false}, TSoDados{true, true, true},
                                           TSoDados{true, false, false}, TSoDados{true, true, false}),
                         [](const auto& info) {
                           const TSoDados& p = info.param;
                           return std::string(p.Firebird ? "Firebird" : "MariaDB") +
                                  (p.Reservas && p.Transacoes ? "_Feitas"
                                   : p.Reservas               ? "_SemTransacoes"
                                                              : "_Nenhuma");
                         });

// The README quotes, for an administrator, the statements that make the
// till's own tables on each kind of back office, as the till runs them.
TEST(LeiaMe, TrazOsComandosDasTabelasDoCaixa) {
  const auto espacos = [](const std::string& texto) {
    std::string junto;
    for (const char c : texto)
      if (!std::isspace(static_cast<unsigned char>(c)))
        junto += c;
      else if (!junto.empty() && junto.back() != ' ')
        junto += ' ';
    return junto;
  };
  const std::string leiaMe = espacos(LeArquivoTexto(QUORSYS_SOURCE_DIR "/README.md"));
  for (const TSqlDialect dialeto : {TSqlDialect::sdMySQL, TSqlDialect::sdFirebird})
    for (const TOwnTable& tabela : {TabelaDeReservas(dialeto), TConnection::Ledger(dialeto)})
      for (const std::string& comando : tabela.Statements)
        EXPECT_NE(leiaMe.find(espacos(comando) + ";"), std::string::npos) << comando;
}

}  // namespace
