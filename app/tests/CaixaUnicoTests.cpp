// One running till for each till number of a back office: a till whose
// number another running till holds does not start, whatever identity of
// a computer or a folder it shares with it; a till that lost its session
// takes its number again, or stops; the session of a till gone with its
// route is taken over once the server shows it silent past the bound.
#include <gtest/gtest.h>

#include <QLabel>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Ambiente.h"
#include "Processo.h"
#include "app/Aplicacao.h"
#include "app/CaixaUnico.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorMariaDB.h"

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
  TOutroCaixa(const TConnectionParams& base, int caixa) {
    FConexao.Open(base);
    FSessao = FConexao.SessionId();
    ReservaNumeroCaixa(FConexao, caixa);
    FRenova = std::thread([this, caixa] {
      std::unique_lock trava(FTrava);
      while (!FMudou.wait_for(trava, std::chrono::milliseconds(100), [this] { return FFim; })) try {
          ReservaNumeroCaixa(FConexao, caixa);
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
  ASSERT_EQ(iNumCaixa, 1);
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
// with its route: the server keeps it) is watched for the bound (twice the
// watcher's answer time: two seconds here), then ended, and the number is
// taken.
TEST_P(CaixaUnico, UmaSessaoSemSinalAlemDoLimiteEhEncerradaEONumeroTomado) {
  TConnection calada;
  calada.Open(Base);
  ReservaNumeroCaixa(calada, 1);
  TConnectionParams rapido = Base;
  rapido.AnswerTimeout = 1;
  TConnection nova;
  nova.Open(rapido);
  EXPECT_NO_THROW(ReservaNumeroCaixa(nova, 1));
  TQuery q(&calada, Firebird() ? "select 1 from rdb$database" : "select 1");
  EXPECT_THROW(q.Open(), EDatabaseError);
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

// The number's session as the server shows it: the session that holds the
// number's lock (0: none).
int64_t SessaoDoNumero(TConnection& raiz, const std::string& banco) {
  TQuery q(&raiz, "SELECT IS_USED_LOCK(CONCAT('quorsys caixa 001 ', :banco)) AS SESSAO");
  q.ParamByName("banco").SetString(banco);
  q.Open();
  return q.FieldByName("SESSAO").IsNull() ? 0 : q.FieldByName("SESSAO").AsInteger();
}

// The session that held the number lost (the server ended it): the next
// opening of the back office takes the number again; when another till took
// it meanwhile, this one stops with the message.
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
  TOutroCaixa outroCaixa(base, 1);
  EXPECT_THROW(frmmodulo->AbreRetaguarda(), ECaixaEmUso);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].find(EM_USO), 0u) << dialogos[0];
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(Application::ExitCode(), 1);
  EXPECT_EQ(SessaoDoNumero(banco->Raiz, banco->Nome), outroCaixa.Sessao());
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
  const int64_t anterior = SessaoDoNumero(banco->Raiz, banco->Nome);
  ASSERT_NE(anterior, 0);

  servidor->Mata();
  servidor->Inicia();
  // Another client of the server started again, on the session number
  // that held the till's.
  TConnectionParams base = banco->Raiz.Params();
  std::vector<std::unique_ptr<TConnection>> clientes;
  TConnection* outro = nullptr;
  for (int i = 0; i < 200 && !outro; ++i) {
    clientes.push_back(std::make_unique<TConnection>());
    clientes.back()->Open(base);
    if (clientes.back()->SessionId() == anterior) outro = clientes.back().get();
    if (clientes.back()->SessionId() > anterior) break;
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
  void PreparaRetaguarda(bool firebird) {
    Firebird = firebird;
    if (firebird) {
      const fake::ServidorFirebird& servidor = fake::ServidorFirebirdDoPrograma();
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
  int64_t SessaoDoNumero() {
    if (!Firebird) return ::SessaoDoNumero(Raiz, Base.Database);
    TQuery q(&Raiz,
             "select min(mon$attachment_id) from mon$context_variables"
             " where mon$variable_name = 'QUORSYS_CAIXA' and mon$variable_value = '001'");
    q.Open();
    return q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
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

}  // namespace
