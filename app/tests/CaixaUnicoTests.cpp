// One running till for each till number of a back office: a till whose
// number another running till holds does not start; a till that lost its
// session takes its number again, or stops.
#include <gtest/gtest.h>

#include <QLabel>

#include "Ambiente.h"
#include "app/Aplicacao.h"
#include "app/CaixaUnico.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorMariaDB.h"

namespace {

const std::string EM_USO = "O caixa número 001 já está aberto em outro computador ligado à retaguarda.";

// The texts of the application's message dialogs the till shows.
void CapturaDialogos(TAmbiente& ambiente, std::vector<std::string>& textos) {
  ambiente.Formulario = [&textos](QDialog& form) {
    if (auto* d = dynamic_cast<TfrmDialog*>(&form)) textos.push_back(d->lblmen->text().toStdString());
  };
}

// A back office of each kind: MariaDB (a database of the test server) and a
// Firebird file; `Outro` is another till's connection to the same base.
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
  // Another till on the same back office holding `caixa`.
  void OutroCaixa(int caixa) {
    Outro.Open(Base);
    ReservaNumeroCaixa(Outro, caixa);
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
  TConnection Outro;
  std::vector<std::string> Dialogos;
};

TEST_P(CaixaUnico, UmCaixaComONumeroDeOutroQueEstaAbertoNaoInicia) {
  OutroCaixa(1);
  ambiente.Inicia();
  ASSERT_EQ(iNumCaixa, 1);
  ConfereRecusa();
}

// Another number, or the same number once the other till ended, starts;
// and then holds its number against a third.
TEST_P(CaixaUnico, OutroNumeroOuOCaixaQueTerminouDeixamIniciar) {
  OutroCaixa(2);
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

// Two tills starting at once: never both.
TEST_P(CaixaUnico, DoisCaixasAoMesmoTempoNuncaAmbos) {
  TConnection a, b;
  a.Open(Base);
  b.Open(Base);
  ReservaNumeroCaixa(a, 1);
  EXPECT_THROW(ReservaNumeroCaixa(b, 1), ECaixaEmUso);
  a.Close();
  EXPECT_NO_THROW(ReservaNumeroCaixa(b, 1));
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

// The session that held the number lost (the server ended it): the next
// opening of the back office takes the number again; when another till took
// it meanwhile, this one stops with the message.
TEST_F(CaixaUnicoMariaDB, ASessaoPerdidaRetomaONumeroOuParaOCaixa) {
  ambiente.Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  TConnectionParams base = frmmodulo->Conexao_server.Params();
  auto terminaSessaoDoNumero = [&] {
    TQuery q(&banco->Raiz, "SELECT IS_USED_LOCK(CONCAT('quorsys caixa 001 ', :banco)) AS SESSAO");
    q.ParamByName("banco").SetString(banco->Nome);
    q.Open();
    ASSERT_FALSE(q.FieldByName("SESSAO").IsNull());
    banco->Raiz.EndSession(q.FieldByName("SESSAO").AsInteger());
  };

  terminaSessaoDoNumero();
  frmmodulo->AbreRetaguarda();
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  TConnection outro;
  outro.Open(base);
  EXPECT_THROW(ReservaNumeroCaixa(outro, 1), ECaixaEmUso);
  EXPECT_FALSE(Application::Terminated());

  terminaSessaoDoNumero();
  ReservaNumeroCaixa(outro, 1);
  EXPECT_THROW(frmmodulo->AbreRetaguarda(), ECaixaEmUso);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].find(EM_USO), 0u) << dialogos[0];
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(Application::ExitCode(), 1);
}

// A till that went down with its route (a power cut, a cable pulled)
// leaves its session at the server, which does not see it end: the next
// start of the same folder on the same computer ends that session of its
// own (the server shows it holds the tag the till gave it) and takes the
// number. The session held by another till is never ended (above, and a
// folder copied from another computer below).
TEST_F(CaixaUnicoMariaDB, ASessaoQueSobreviveuAoCaixaNaoPrendeONumero) {
  fake::ProxyMySQL rota(SocketMySQL(), ambiente.Pasta + "rota.sock");
  ambiente.Configura("Retaguarda", "Socket", rota.Socket());
  ambiente.Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());

  // The route dies with the till: the server keeps its sessions.
  rota.Para();
  ambiente.Encerra();
  TQuery dono(&banco->Raiz, "SELECT IS_USED_LOCK(CONCAT('quorsys caixa 001 ', :banco)) AS SESSAO");
  dono.ParamByName("banco").SetString(banco->Nome);
  dono.Open();
  ASSERT_FALSE(dono.FieldByName("SESSAO").IsNull());

  ambiente.Configura("Retaguarda", "Socket", SocketMySQL());
  ambiente.Inicia(false);
  EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
  EXPECT_FALSE(Application::Terminated());
  EXPECT_TRUE(dialogos.empty()) << dialogos[0];
  TConnection outro;
  outro.Open(frmmodulo->Conexao_server.Params());
  EXPECT_THROW(ReservaNumeroCaixa(outro, 1), ECaixaEmUso);
}

// The number's session as the server shows it: the session that holds the
// number's lock (0: none).
int64_t SessaoDoNumero(TConnection& raiz, const std::string& banco) {
  TQuery q(&raiz, "SELECT IS_USED_LOCK(CONCAT('quorsys caixa 001 ', :banco)) AS SESSAO");
  q.ParamByName("banco").SetString(banco);
  q.Open();
  return q.FieldByName("SESSAO").IsNull() ? 0 : q.FieldByName("SESSAO").AsInteger();
}

// The note a till left in its folder for the session that holds its
// number, as `pasta` keeps it.
struct TNotaSessao {
  std::string Base, Marca;
  int64_t Sessao = 0;
};
TNotaSessao NotaSessao(const std::string& pasta) {
  const TMemIniFile nota(pasta + "cfg/sessao_caixa.ini");
  return {nota.ReadString("Caixa", "Base", ""), nota.ReadString("Caixa", "Marca", ""),
          StrToInt64Def(nota.ReadString("Caixa", "Sessao", "0"), 0)};
}

// A till folder copied from another computer whose till runs with the same
// number: the copy's note names that computer's session, which this
// computer never ends. The copy is refused with the message while the other
// runs, and the other keeps its number and its session.
TEST_F(CaixaUnicoMariaDB, UmaPastaCopiadaDeOutroComputadorNaoTomaONumero) {
  // The other computer's till holds the number, on a session it tagged.
  ambiente.Inicia();
  const TNotaSessao deLa = NotaSessao(ambiente.Pasta);
  ambiente.Encerra();
  TConnection outro;
  TConnectionParams base = banco->Raiz.Params();
  base.Database = banco->Nome;
  outro.Open(base);
  outro.TagSession("qs001-00112233445566ff");
  ReservaNumeroCaixa(outro, 1);
  ASSERT_EQ(SessaoDoNumero(banco->Raiz, banco->Nome), outro.SessionId());
  // Its folder, copied here with its note: that computer's process, boot
  // and machine.
  {
    TMemIniFile nota(ambiente.Pasta + "cfg/sessao_caixa.ini");
    nota.EraseSection("Caixa");
    nota.WriteString("Caixa", "Base", deLa.Base);
    nota.WriteString("Caixa", "Sessao", IntToStr(outro.SessionId()));
    nota.WriteString("Caixa", "Marca", "qs001-00112233445566ff");
    nota.WriteString("Caixa", "Processo", "4242");
    nota.WriteString("Caixa", "Boot", "00000000-0000-4000-8000-000000000001");
    nota.WriteString("Caixa", "Maquina", "0123456789abcdef0123456789abcdef");
    nota.WriteString("Caixa", "Pasta", Application::Folder());
    nota.UpdateFile();
  }
  ambiente.Inicia(false);
  ASSERT_EQ(dialogos.size(), 1u) << LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_EQ(dialogos[0].find(EM_USO), 0u) << dialogos[0];
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(Application::ExitCode(), 1);
  EXPECT_EQ(SessaoDoNumero(banco->Raiz, banco->Nome), outro.SessionId());
  TQuery vivo(&outro, "select 1");
  EXPECT_NO_THROW(vivo.Open());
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
// or two): the session this till noted for its number is gone with it, and
// its id is another client's now. That client's session is never ended; the
// till takes its number on a session of its own.
TEST_F(CaixaUnicoServidorProprio, OServidorReiniciadoNaoTemMaisASessaoAnotada) {
  ambiente.Inicia();
  const int64_t anotada = NotaSessao(ambiente.Pasta).Sessao;
  ASSERT_NE(anotada, 0);
  ambiente.Encerra();

  servidor->Mata();
  servidor->Inicia();
  // Another client of the server started again, on the session number
  // the till noted.
  TConnectionParams base = banco->Raiz.Params();
  std::vector<std::unique_ptr<TConnection>> clientes;
  TConnection* outro = nullptr;
  for (int i = 0; i < 200 && !outro; ++i) {
    clientes.push_back(std::make_unique<TConnection>());
    clientes.back()->Open(base);
    if (clientes.back()->SessionId() == anotada) outro = clientes.back().get();
    if (clientes.back()->SessionId() > anotada) break;
  }
  ASSERT_NE(outro, nullptr) << "sessão " << anotada << " não reaparece no servidor reiniciado";

  ambiente.Inicia(false);
  EXPECT_TRUE(dialogos.empty()) << dialogos[0];
  EXPECT_FALSE(Application::Terminated());
  TQuery vivo(outro, "select 1");
  EXPECT_NO_THROW(vivo.Open());
  banco->Raiz.Open(base);
  EXPECT_NE(SessaoDoNumero(banco->Raiz, banco->Nome), 0);
  EXPECT_NE(SessaoDoNumero(banco->Raiz, banco->Nome), anotada);
}

}  // namespace
