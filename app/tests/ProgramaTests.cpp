// The program as a whole: the program entry run in this process, beside
// the real executable running in the same till folder as another instance;
// and a start on a local database it cannot use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

#include "Ambiente.h"
#include "EsperaNaTela.h"
#include "Processo.h"
#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/JanelaFrente.h"
#include "app/UDialog.h"
#include "app/QuorSys.h"
#include "app/principal.h"
#include "app/senha.h"

namespace {

// Waits for what the other process does (`oQue`), as long as it runs
// (however slow a loaded machine starts it): whether it did it. Raises,
// with the tail of its output `saida`, when it neither did it nor ended
// within kEsperaMaxima.
bool AguardaProcesso(pid_t pid, const std::function<bool()>& feito, const std::string& oQue,
                     const std::string& saida) {
  fake::EsperaAte([&] { return feito() || waitpid(pid, nullptr, WNOHANG) == pid; }, oQue,
                  [&] {
                    return "saída do outro processo:\n" +
                           (FileExists(saida) ? fake::Cauda(LeArquivoTexto(saida)) : std::string());
                  });
  return feito();
}

bool AguardaJanela(const std::string& titulo, pid_t pid, const std::string& saida) {
  return AguardaProcesso(pid, [&] { return JanelaAberta(titulo); }, "a janela \"" + titulo + "\" do outro processo",
                         saida);
}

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
    ASSERT_TRUE(AguardaJanela(TITULO_NFCE, primeira, ambiente.Pasta + "saida.txt"))
        << LeArquivoTexto(ambiente.Pasta + "saida.txt");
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
      modo = frmmodulo->Ajustes.Fiscal;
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
  EXPECT_EQ(SegundaInstancia({}), 1);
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
  ASSERT_TRUE(AguardaProcesso(
      primeira, [&] { return FileExists(ambiente.Pasta + "logPDV.txt"); }, "o log do outro processo",
      ambiente.Pasta + "saida.txt"))
      << LeArquivoTexto(ambiente.Pasta + "saida.txt");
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

// This process shows its login first; another instance of the till then
// starts in the same folder.
class DuasInstanciasTest : public ::testing::Test {
protected:
  void SetUp() override {
    ambiente.LinhaParametros({{"CAIXA_ALOGIN", 0}, {"LOCKUM_APP", 0}});
    ambiente.Usuario(1, "ANA", "1", "1");
    programa = Programa(ambiente.Pasta);
  }
  void TearDown() override {
    if (outra) Encerra(outra);
  }
  // The program entry here; `noLogin` runs at this process's login, which
  // it must leave open or closed; then the program ends.
  void Executa(const std::function<void(Tfrmsenha&)>& noLogin) {
    ambiente.Formulario = [&](QDialog& form) {
      auto* login = dynamic_cast<Tfrmsenha*>(&form);
      if (!login) return;
      noLogin(*login);
      Application::Terminate();
    };
    QuorSys({});
  }
  TAmbiente ambiente;
  std::string programa;
  pid_t outra = 0;
};

// Two logins never share the screen: the later one takes the keyboard and
// this one closes, back to its main window (Enter brings it again).
TEST_F(DuasInstanciasTest, AnotherInstancesLoginReplacesThisOne) {
  std::string falha = "o login não se mostrou";
  Executa([&](Tfrmsenha& login) {
    EXPECT_TRUE(login.tmrFoco->isActive());
    outra = Inicia(programa, {"/nf"});
    falha = FalhaDaEsperaNaTela([&] { return !login.isVisible(); }, "o login fechado pelo da outra instância");
  });
  EXPECT_EQ(falha, "");
  EXPECT_NE(LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find("Login fechado: outra instância do caixa mostrou o seu login."),
            std::string::npos);
  EXPECT_EQ(waitpid(outra, nullptr, WNOHANG), 0);  // the other one goes on
}

// A message of another instance (here: a second fiscal instance refused) is
// not covered by this login: it keeps the keyboard until it goes away.
TEST_F(DuasInstanciasTest, TheLoginLeavesTheKeyboardToAnotherInstancesMessage) {
  bool mensagemAtiva = false, loginAtivo = false, loginAberto = false;
  Executa([&](Tfrmsenha& login) {
    outra = Inicia(programa, std::vector<std::string>{});
    ASSERT_EQ(FalhaDaEsperaNaTela([] { return OutraInstanciaNaFrente() == TOutraFrente::ofMensagem; },
                                  "a mensagem da outra instância na frente"),
              "");
    // The other process's message, as this process sees the screen: another
    // window has the keyboard.
    QWidget mensagem;
    mensagem.show();
    QApplication::setActiveWindow(&mensagem);
    for (int i = 0; i < 3; ++i) {
      login.tmrFocoTimer();
      QApplication::processEvents();
    }
    mensagemAtiva = QApplication::activeWindow() == &mensagem;
    loginAberto = login.isVisible();
    Encerra(outra);
    outra = 0;
    login.tmrFocoTimer();
    QApplication::processEvents();
    loginAtivo = QApplication::activeWindow() == &login;
  });
  EXPECT_TRUE(mensagemAtiva);
  EXPECT_TRUE(loginAberto);
  EXPECT_TRUE(loginAtivo);
}

// The note of the window in front: the last one shown, given back when it
// closes; a process that ended, or an id another process took since, is no
// instance of the till.
TEST(JanelaFrente, TheLastWindowShownIsInFrontAndAnEndedProcessCountsForNothing) {
  TAmbiente ambiente;
  const std::string nota = ambiente.Pasta + "QuorSys - Frente.pid";
  {
    const TJanelaFrente login(TTipoFrente::tfLogin);
    const std::string doLogin = ReadFileBytes(nota);
    EXPECT_EQ(doLogin.rfind(std::to_string(getpid()) + " L ", 0), 0u) << doLogin;
    {
      const TJanelaFrente mensagem(TTipoFrente::tfMensagem);
      EXPECT_EQ(ReadFileBytes(nota).rfind(std::to_string(getpid()) + " M ", 0), 0u);
    }
    EXPECT_EQ(ReadFileBytes(nota), doLogin);
    EXPECT_EQ(OutraInstanciaNaFrente(), TOutraFrente::ofNenhuma);  // this process's own
  }
  EXPECT_FALSE(FileExists(nota));

  const pid_t terminado = fork();
  if (terminado == 0) _exit(0);
  waitpid(terminado, nullptr, 0);
  for (const std::string& outra : {std::to_string(terminado) + " L 1", std::to_string(getppid()) + " L 1"}) {
    fake::WriteBinaryFile(nota, outra);
    EXPECT_EQ(OutraInstanciaNaFrente(), TOutraFrente::ofNenhuma) << outra;
  }
}

// A local database the till cannot work with: one message naming the file
// and the cause, the cause in the log, a failed end, and nothing created.
TEST(Programa, ALocalDatabaseThatCannotBeUsedIsOneMessageAndAFailedEnd) {
  struct TCaso {
    std::string arquivo, causa;
    std::function<void(const std::string&)> prepara;
  };
  const std::vector<TCaso> casos = {
      {"BD/DATPDV.dbx", "o arquivo não existe.", nullptr},
      {"nada/DATPDV.db", "a pasta {pasta}nada não existe.", nullptr},
      {"BD/vazio.db", "o arquivo está vazio (0 bytes).", [](const std::string& a) { fake::WriteBinaryFile(a, ""); }},
      {"BD/texto.db", "não é um banco de dados válido (",
       [](const std::string& a) { fake::WriteBinaryFile(a, std::string(4096, 'x')); }},
  };
  for (const TCaso& caso : casos) {
    TAmbiente ambiente;
    ambiente.LinhaParametros({{"CAIXA_ALOGIN", 0}, {"BANCO_HOST", "127.0.0.1"}});
    ambiente.Usuario(1, "ANA", "1", "1");
    ambiente.Encerra();
    ambiente.Configura("BancoLocal", "Arquivo", caso.arquivo);
    const std::string arquivo = ambiente.Pasta + caso.arquivo;
    if (caso.prepara) caso.prepara(arquivo);
    std::vector<std::string> textos;
    ambiente.Formulario = [&](QDialog& form) {
      auto* d = dynamic_cast<TfrmDialog*>(&form);
      textos.push_back(d ? d->lblmen->text().toStdString() : form.objectName().toStdString());
    };
    EXPECT_EQ(QuorSys({}), 1) << caso.arquivo;
    std::string causa = caso.causa;
    if (const size_t i = causa.find("{pasta}"); i != std::string::npos) causa.replace(i, 7, ambiente.Pasta);
    const std::string linha = "Banco de dados local " + arquivo + ": " + causa;
    ASSERT_EQ(textos.size(), 1u) << caso.arquivo << LeArquivoTexto(ambiente.Pasta + "logPDV.txt") << ambiente.Mensagens.size();  // no login either
    EXPECT_EQ(textos[0].rfind("Não foi possível conectar ao banco de dados local!\n" + linha, 0), 0u) << textos[0];
    EXPECT_TRUE(ambiente.Mensagens.empty());
    const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
    EXPECT_NE(log.find("] : Não foi possível conectar ao banco de dados local! " + linha), std::string::npos) << log;
    // Neither the back office nor the fuel station is blamed.
    EXPECT_EQ(log.find("servidor"), std::string::npos) << log;
    EXPECT_EQ(log.find("posto"), std::string::npos) << log;
    if (!caso.prepara) EXPECT_FALSE(FileExists(arquivo));
    EXPECT_FALSE(DirectoryExists(ambiente.Pasta + "nada"));
  }
}

// The source tree checks out on a file system that ignores case (a shop's
// Windows or macOS machine): no two of its file names differ only in case.
TEST(Programa, NoTwoSourceFilesDifferOnlyInCase) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> nomes;
  const fs::path raiz = QUORSYS_SOURCE_DIR;
  for (auto i = fs::recursive_directory_iterator(raiz); i != fs::recursive_directory_iterator(); ++i) {
    const std::string nome = i->path().filename().string();
    // Build folders and the repository's own data are no part of a checkout.
    if (i->is_directory() && i.depth() == 0 && (nome.starts_with("build") || nome.starts_with("."))) {
      i.disable_recursion_pending();
      continue;
    }
    const std::string caminho = fs::relative(i->path(), raiz).string();
    std::string chave = caminho;
    for (char& c : chave) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [anterior, novo] = nomes.emplace(chave, caminho);
    EXPECT_TRUE(novo) << caminho << " e " << anterior->second;
  }
  EXPECT_GT(nomes.size(), 100u);
}

}  // namespace
