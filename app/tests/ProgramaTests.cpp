// The program as a whole: the real executable in till folders of its own
// ("-compara", a first instance), and the program entry run in this
// process as a second instance beside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Ambiente.h"
#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/QuorSys.h"
#include "app/principal.h"
#include "app/senha.h"

extern char** environ;

namespace {

// The executable copied into the till folder: its folder is the till's.
std::string Programa(const std::string& pasta) {
  const std::string destino = pasta + "quorsys";
  std::filesystem::copy_file(QUORSYS_EXE, destino, std::filesystem::copy_options::overwrite_existing);
  return destino;
}

pid_t Inicia(const std::string& programa, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(programa.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  const std::string saida = ExtractFilePath(programa) + "saida.txt";
  posix_spawn_file_actions_addopen(&acoes, 1, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&acoes, 1, 2);
  pid_t pid = 0;
  const int erro = posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  if (erro != 0) throw std::runtime_error("posix_spawn");
  return pid;
}

// The exit status, or -1 when the program had not ended in time (it is
// then stopped).
int Espera(pid_t pid, int segundos) {
  for (int i = 0; i < segundos * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

void Encerra(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool AguardaJanela(const std::string& titulo, pid_t pid) {
  for (int i = 0; i < 600; ++i) {
    if (JanelaAberta(titulo)) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(50000);
  }
  return false;
}

std::string Esquema(TConnection& conn) {
  std::string texto;
  TQuery q(&conn, conn.Dialect() == TSqlDialect::sdSQLite
                      ? "select name, sql from sqlite_master order by name"
                      : "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_source, rf.rdb$null_flag"
                        " from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
                        " where coalesce(r.rdb$system_flag, 0) = 0 order by 1, 2");
  for (q.Open(); !q.Eof(); q.Next()) {
    for (int i = 0; i < q.FieldCount(); ++i) texto += Trim(q.Fields(i).AsString()) + "|";
    texto += "\n";
  }
  return texto;
}

int Tabelas(TConnection& conn) {
  TQuery q(&conn, conn.Dialect() == TSqlDialect::sdSQLite
                      ? "select count(*) from sqlite_master where type = 'table' and name <> 'sqlite_sequence'"
                      : "select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0");
  q.Open();
  return static_cast<int>(q.Fields(0).AsInteger());
}

class CompararTest : public ::testing::TestWithParam<bool> {};

TEST_P(CompararTest, CompareOnAnEmptyTillFolderCreatesTheTablesAndEnds) {
  const bool firebird = GetParam();
  TAmbiente ambiente(firebird);
  const std::string programa = Programa(ambiente.Pasta);
  std::vector<std::string> args{"-compara"};
  if (firebird) args.push_back("-firebird");
  ASSERT_EQ(Espera(Inicia(programa, args), 120), 0);
  std::string antes;
  {
    TConnection conn;
    conn.Open(ConfiguracaoLocal::BancoLocal(firebird));
    EXPECT_EQ(Tabelas(conn), 36);
    antes = Esquema(conn);
    TQuery q(&conn, "select cod_caixa from parametros");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
  }
  ASSERT_EQ(Espera(Inicia(programa, args), 120), 0);
  TConnection conn;
  conn.Open(ConfiguracaoLocal::BancoLocal(firebird));
  EXPECT_EQ(Esquema(conn), antes);
  EXPECT_FALSE(JanelaAberta(TITULO_NFCE));
}

INSTANTIATE_TEST_SUITE_P(Bancos, CompararTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Firebird" : "SQLite");
                         });

// A till folder with a first instance running in it (showing its login).
class InstanciaTest : public ::testing::Test {
protected:
  void Prepara(int lockum) {
    ambiente.LinhaParametros({{"CAIXA_ALOGIN", 0}, {"LOCKUM_APP", lockum}});
    ambiente.Usuario(1, "ANA", "1", "1");
    programa = Programa(ambiente.Pasta);
  }
  void PrimeiraInstancia(const std::vector<std::string>& args = {}) {
    primeira = Inicia(programa, args);
    ASSERT_TRUE(AguardaJanela(TITULO_NFCE, primeira)) << LeArquivoAnsi(ambiente.Pasta + "saida.txt");
  }
  void TearDown() override {
    if (primeira) Encerra(primeira);
  }
  // The program entry in this process; at the login it notes the run mode
  // and ends.
  int SegundaInstancia(const std::vector<std::string>& args) {
    ambiente.Formulario = [this](QDialog& form) {
      if (!dynamic_cast<Tfrmsenha*>(&form)) return;
      titulo = frmPrincipal->windowTitle().toStdString();
      painel = frmPrincipal->Panel1->text().toStdString();
      modo = nfce_ou_comprovante;
      fiscalTravado = JanelaAberta(TITULO_NFCE);
      Application::Terminate();
    };
    return QuorSys(args);
  }
  TAmbiente ambiente;
  std::string programa;
  pid_t primeira = 0;
  std::string titulo, painel;
  int modo = -1;
  bool fiscalTravado = false;
};

TEST_F(InstanciaTest, ASecondFiscalInstanceIsRefused) {
  Prepara(0);
  PrimeiraInstancia();
  EXPECT_EQ(SegundaInstancia({}), 0);
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "Já existe uma sessão aberta do Aplicativo.");
  EXPECT_EQ(ambiente.Mensagens[0].Titulo, "Atenção");
  EXPECT_EQ(ambiente.Mensagens[0].Icone, TIconeMensagem::imErro);
  EXPECT_TRUE(Application::Terminated());
  EXPECT_TRUE(ambiente.Formularios.empty());  // no window, no login
  EXPECT_TRUE(Hand);
  // The first one goes on.
  EXPECT_EQ(waitpid(primeira, nullptr, WNOHANG), 0);
}

TEST_F(InstanciaTest, WithLockumTheSecondRunsForReceiptsOnly) {
  Prepara(1);
  PrimeiraInstancia();
  SegundaInstancia({});
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto,
            "Já existe uma sessão aberta de NFC-e, por questões de segurança e integridade, será aberta uma "
            "instância apenas para comprovante não fiscal.");
  EXPECT_EQ(ambiente.Mensagens[0].Titulo, "Atenção");
  EXPECT_EQ(modo, 0);
  EXPECT_EQ(titulo, TITULO_COMPROVANTE);
  EXPECT_EQ(painel, "Aplicativo Emissor de Comprovante ( Frente de Caixa)");
}

TEST_F(InstanciaTest, SlashNFIsAlwaysReceiptOnly) {
  Prepara(0);
  PrimeiraInstancia({"-Compara"});  // not "-compara": the program stays
  SegundaInstancia({"/NF"});
  EXPECT_TRUE(ambiente.Mensagens.empty());
  EXPECT_EQ(modo, 0);
  EXPECT_EQ(titulo, TITULO_COMPROVANTE);
  Encerra(primeira);
  primeira = 0;

  // Alone too, and without taking the fiscal title.
  SegundaInstancia({"/nf"});
  EXPECT_TRUE(ambiente.Mensagens.empty());
  EXPECT_EQ(modo, 0);
  EXPECT_FALSE(fiscalTravado);
}

TEST_F(InstanciaTest, AReceiptOnlyInstanceDoesNotBlockAFiscalOne) {
  Prepara(0);
  primeira = Inicia(programa, {"/nf"});
  // It has started when it looked for its companion program.
  for (int i = 0; i < 600 && !FileExists(ambiente.Pasta + "logPDV.txt"); ++i) usleep(50000);
  ASSERT_TRUE(FileExists(ambiente.Pasta + "logPDV.txt"));
  EXPECT_FALSE(JanelaAberta(TITULO_NFCE));
  SegundaInstancia({});
  EXPECT_TRUE(ambiente.Mensagens.empty());
  EXPECT_EQ(modo, 1);
  EXPECT_EQ(titulo, TITULO_NFCE);
  EXPECT_EQ(painel, "Aplicativo Emissor de NFC-e ( Frente de Caixa)");
  EXPECT_TRUE(fiscalTravado);
  EXPECT_FALSE(JanelaAberta(TITULO_NFCE));  // released at the end
}

// What the run command shows on the till it prepares (login at start, one
// operator): the main window, maximised, and the login in front of it.
TEST(Programa, TheTillShowsTheMainWindowAndTheLogin) {
  TAmbiente ambiente;
  ambiente.LinhaParametros({{"CAIXA_ALOGIN", 0}});
  ambiente.Usuario(1, "CAIXA", "1234", "4", 1, "CAIXA");
  QPixmap janela, login;
  bool maximizada = false;
  ambiente.Formulario = [&](QDialog& form) {
    if (!dynamic_cast<Tfrmsenha*>(&form)) return;
    QApplication::processEvents();
    maximizada = frmPrincipal->isVisible() && frmPrincipal->isMaximized();
    janela = frmPrincipal->grab();
    login = form.grab();
    if (const char* pasta = std::getenv("QUORSYS_CAPTURAS")) {
      janela.save(QString(pasta) + "/principal.png");
      login.save(QString(pasta) + "/login.png");
    }
    Application::Terminate();
  };
  EXPECT_EQ(QuorSys({}), 0);
  EXPECT_TRUE(maximizada);
  EXPECT_FALSE(janela.isNull());
  EXPECT_FALSE(login.isNull());
  EXPECT_GT(login.width(), 300);
  EXPECT_EQ(ambiente.Formularios, std::vector<std::string>{"frmsenha"});
  EXPECT_TRUE(ambiente.Mensagens.empty());
  EXPECT_TRUE(FileExists(ambiente.Pasta + "BD/DATPDV.db"));
}

}  // namespace
