// The main window's toolbar, its supervisor-protected commands and its
// timers: the synchronisation companion kept running and the order
// module's program ended when the sale screen is gone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Ambiente.h"
#include "EsperaNaTela.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/Ganchos.h"
#include "app/UDialog.h"
#include "app/UUpdater.h"
#include "app/principal.h"
#include "app/senha.h"
#include "app/senha_supervisor.h"
#include "platform/Process.h"

namespace {

void Digita(QWidget* campo, const QString& texto) {
  for (const QChar c : texto) {
    QKeyEvent pressiona(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    QKeyEvent solta(QEvent::KeyRelease, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    QApplication::sendEvent(campo, &pressiona);
    QApplication::sendEvent(campo, &solta);
  }
}

// The ticks of a timer of the main window from now on, counted after the
// window's own work of each tick.
class TTiques {
public:
  explicit TTiques(QTimer* timer) : FConexao(QObject::connect(timer, &QTimer::timeout, [this] { ++FVezes; })) {}
  ~TTiques() { QObject::disconnect(FConexao); }
  TTiques(const TTiques&) = delete;
  TTiques& operator=(const TTiques&) = delete;
  int Vezes() const { return FVezes; }

private:
  int FVezes = 0;
  QMetaObject::Connection FConexao;
};

// The ticks of the order module's timer, `vezes` of them, waited for; in a
// hook, which must not raise, the failure's text.
std::string FalhaDosTiquesDoModulo(int vezes) {
  const TTiques tiques(frmPrincipal->tmrModulo);
  return FalhaDaEsperaNaTela([&] { return tiques.Vezes() >= vezes; },
                             std::to_string(vezes) + " tiques do timer do módulo");
}

// A program that runs until it is ended, named as the test wants (at most
// 15 characters: the system keeps no more of a script's name).
std::string ProgramaFalso(const std::string& pasta, const std::string& nome) {
  const std::string caminho = pasta + nome;
  fake::WriteBinaryFile(caminho, "#!/bin/sh\nwhile :; do sleep 0.1; done\n");
  ::chmod(caminho.c_str(), 0755);
  return caminho;
}

// Ends the programs started from the folder (tests run side by side, each
// with programs of the same names in a folder of its own).
void EncerraDaPasta(const std::string& pasta) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const int pid = StrToIntDef(e.path().filename().string(), 0);
    if (pid <= 0 || pid == getpid()) continue;
    try {
      if (ReadFileBytes(e.path().string() + "/cmdline").find(pasta) != std::string::npos) ::kill(pid, SIGKILL);
    } catch (const std::exception&) {
    }
  }
}

class ComandosTest : public ::testing::Test {
protected:
  void SetUp() override {
    ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}});
    ambiente.Usuario(1, "ANA", "111", "4");  // supervisor
    ambiente.Usuario(2, "LIA", "222", "1");
    ambiente.Usuario(7, "CAIXA", "777", "1", 1, "caixa");
    ambiente.Inicia();
  }
  void TearDown() override {
    Ganchos.NotasConsumidor = nullptr;
    Ganchos.CupomMenu = nullptr;
    Ganchos.BaixaEstoque = nullptr;
    Ganchos.MostrarVenda = nullptr;
    Ganchos.VendaVisivel = nullptr;
    frmmodulo->Ajustes.ModuloExterno = false;
    ambiente.Encerra();
  }
  // The supervisor's password typed into TfrmSenha_Supervisor; the other
  // forms shown are noted and left.
  void Supervisor(const QString& senha) {
    ambiente.Formulario = [senha](QDialog& form) {
      auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form);
      if (!s) return;
      Digita(s->ed_senha, senha);
      QTest::keyClick(s->ed_senha, Qt::Key_Return);
    };
  }
  QAction* Botao(const char* nome) { return frmPrincipal->ToolBar1->findChild<QAction*>(nome); }
  TAmbiente ambiente;
};

TEST_F(ComandosTest, TheToolbarHasItsButtonsInOrderAndTheTimersRun) {
  std::vector<std::string> botoes;
  for (QAction* a : frmPrincipal->ToolBar1->actions()) botoes.push_back(a->text().toStdString());
  EXPECT_EQ(botoes, (std::vector<std::string>{"Vendas", "NFC-e Vendas", "Relatórios", "Atualização", "Sair", "Backup",
                                              "Baixa de Estoque"}));
  EXPECT_FALSE(frmPrincipal->btnbackup->isEnabled());
  EXPECT_EQ(frmPrincipal->lbl_versao->text(), "Versão Atual: 2,8");
  EXPECT_TRUE(frmPrincipal->tmrModulo->isActive());
  EXPECT_EQ(frmPrincipal->tmrModulo->interval(), 500);
  EXPECT_TRUE(frmPrincipal->tmrquorsys_sync->isActive());
  EXPECT_EQ(frmPrincipal->tmrquorsys_sync->interval(), 1000);
}

TEST_F(ComandosTest, TheNFCeManagerAndTheStockWriteOffOpenTheirScreens) {
  std::vector<std::string> telas;
  Ganchos.NotasConsumidor = [&] { telas.push_back("notas"); };
  Ganchos.BaixaEstoque = [&] { telas.push_back("baixa"); };
  frmPrincipal->Config->trigger();
  frmPrincipal->btn_baixa->trigger();
  EXPECT_EQ(telas, (std::vector<std::string>{"notas", "baixa"}));
  EXPECT_TRUE(ambiente.Formularios.empty());  // no password for these
}

TEST_F(ComandosTest, ReportsNeedASupervisor) {
  int listas = 0;
  Ganchos.CupomMenu = [&] { ++listas; };
  std::vector<std::string> recusas;
  ambiente.Formulario = [&](QDialog& form) {
    if (auto* d = dynamic_cast<TfrmDialog*>(&form)) {
      recusas.push_back(d->lblmen->text().toStdString());
      return;
    }
    auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form);
    Digita(s->ed_senha, "222");  // an operator's password
    QTest::keyClick(s->ed_senha, Qt::Key_Return);
  };
  frmPrincipal->btnRel->trigger();
  EXPECT_EQ(recusas, std::vector<std::string>{"Acesso não autorizado"});
  EXPECT_EQ(listas, 0);
  Supervisor("111");
  frmPrincipal->btnRel->trigger();
  EXPECT_EQ(listas, 1);
}

// A program without the sales list says so, after the password.
TEST_F(ComandosTest, ReportsSayWhenTheSalesListIsNotThere) {
  Supervisor("111");
  frmPrincipal->btnRel->trigger();
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "O relatório de vendas não está disponível nesta versão.");
  EXPECT_EQ(ambiente.Formularios, std::vector<std::string>{"frmSenha_Supervisor"});
}

TEST_F(ComandosTest, TheUpdaterNeedsASupervisor) {
  QString senha = "222";
  std::vector<std::string> vistos;
  ambiente.Formulario = [&](QDialog& form) {
    vistos.push_back(form.objectName().toStdString());
    if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form)) {
      Digita(s->ed_senha, senha);
      QTest::keyClick(s->ed_senha, Qt::Key_Return);
    } else if (auto* u = dynamic_cast<TFrmUpdater*>(&form)) {
      EXPECT_EQ(u->windowTitle(), "Atualização DoriReduru");
      EXPECT_EQ(u->versao, 0);
      EXPECT_TRUE(u->btnVerifica->isEnabled());
      EXPECT_FALSE(u->rg_select->isVisible());
      u->Image2->click();
    }
  };
  frmPrincipal->btnAtualizador->trigger();
  EXPECT_EQ(vistos, (std::vector<std::string>{"frmSenha_Supervisor", "frmDialog"}));  // the refusal
  vistos.clear();
  senha = "111";
  frmPrincipal->btnAtualizador->trigger();
  EXPECT_EQ(vistos, (std::vector<std::string>{"frmSenha_Supervisor", "FrmUpdater"}));
}

TEST_F(ComandosTest, SairAsksToCloseTheTill) {
  std::vector<std::string> perguntas;
  ambiente.Formulario = [&](QDialog& form) {
    auto* d = dynamic_cast<TfrmDialog*>(&form);
    perguntas.push_back(d->lblmen->text().toStdString());
    QTest::keyClick(d, Qt::Key_Escape);
  };
  frmPrincipal->show();
  frmPrincipal->btnSair->trigger();
  EXPECT_EQ(perguntas, std::vector<std::string>{"Confirma o fechamento do Sistema?"});
  EXPECT_TRUE(frmPrincipal->isVisible());
}

// ------------------------------------------------------------ companions

TEST(KillTask, EndsOnlyTheProcessesOfThatExactName) {
  fake::TempDir pasta;
  const std::string p = pasta.Path() + "/";
  const std::string alvo = ProgramaFalso(p, "qs_alvo_kill");
  const std::string parecido = ProgramaFalso(p, "qs_alvo_kill_2");
  const std::string vigia = ProgramaFalso(p, "qs_vigia_kill");
  ASSERT_EQ(RunProgram(alvo, {}, false), 0);
  ASSERT_EQ(RunProgram(alvo, {}, false), 0);
  ASSERT_EQ(RunProgram(parecido, {}, false), 0);
  ASSERT_EQ(RunProgram(vigia, {"qs_alvo_kill"}, false), 0);  // the name only in its arguments
  EsperaNaTela([] { return FindProcesses("qs_alvo_kill").size() == 2; }, "os dois programas qs_alvo_kill",
               [] { return std::to_string(FindProcesses("qs_alvo_kill").size()) + " deles"; });
  EXPECT_EQ(KillTask("QS_ALVO_KILL"), 1);
  EXPECT_TRUE(FindProcesses("qs_alvo_kill").empty());
  // (A script's child carries its name for a moment before it becomes
  // "sleep": one or more each.)
  EXPECT_FALSE(FindProcesses("qs_alvo_kill_2").empty());
  EXPECT_FALSE(FindProcesses("qs_vigia_kill").empty());
  EXPECT_EQ(KillTask("qs_alvo_kill"), 0);  // none left
  EncerraDaPasta(p);
}

class CompanheiroTest : public ComandosTest {
protected:
  void TearDown() override {
    ComandosTest::TearDown();
    EncerraDaPasta(ambiente.Pasta);
  }
};

// Killed from outside, the synchronisation companion is back within about
// a second: started again by the timer's next tick (ticking every second),
// or the one after when the kill had not ended it by then.
TEST_F(CompanheiroTest, AKilledCompanionComesBackWithinAboutASecond) {
  ProgramaFalso(ambiente.Pasta, "quorsys_sync");
  EsperaNaTela([] { return ProcessRunning("quorsys_sync"); }, "o programa companheiro quorsys_sync");
  // The script and, for a moment, its child that is becoming "sleep".
  const std::vector<pid_t> antes = FindProcesses("quorsys_sync");
  const TTiques tiques(frmPrincipal->tmrquorsys_sync);
  for (pid_t pid : antes) ::kill(pid, SIGKILL);
  auto novo = [&] {
    for (pid_t pid : FindProcesses("quorsys_sync"))
      if (std::find(antes.begin(), antes.end(), pid) == antes.end()) return true;
    return false;
  };
  EsperaNaTela(novo, "o programa companheiro iniciado outra vez");
  EXPECT_LE(tiques.Vezes(), 2);
}

// The companion named by the settings ([Programas] QuorsysSync).
TEST_F(CompanheiroTest, AMissingCompanionIsLoggedOnceNotEverySecond) {
  ambiente.Configura("Programas", "QuorsysSync", "bin/qs_sync_falta");
  const TTiques tiques(frmPrincipal->tmrquorsys_sync);
  EsperaNaTela([&] { return tiques.Vezes() >= 3; }, "três tiques do timer do companheiro");
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  const std::string aviso = "Programa companheiro não encontrado: " + ambiente.Pasta + "bin/qs_sync_falta";
  ASSERT_NE(log.find(aviso), std::string::npos) << log;
  EXPECT_EQ(log.find(aviso, log.find(aviso) + 1), std::string::npos) << log;
}

// The order module's program is ended once the sale screen is gone, and
// nothing else is: not a program of a similar name, nor one that only
// mentions it.
TEST_F(CompanheiroTest, TheOrderModulesProgramEndsWhenTheSaleScreenHides) {
  const std::string modulo = ProgramaFalso(ambiente.Pasta, "quorsys_module");
  const std::string outro = ProgramaFalso(ambiente.Pasta, "qs_outro_prog");
  const std::string antigo = ProgramaFalso(ambiente.Pasta, "quorsys_module2");
  const std::string vigia = ProgramaFalso(ambiente.Pasta, "qs_vigia_modulo");
  ASSERT_EQ(RunProgram(antigo, {}, false), 0);
  ASSERT_EQ(RunProgram(outro, {}, false), 0);
  ASSERT_EQ(RunProgram(vigia, {"quorsys_module"}, false), 0);
  ASSERT_EQ(RunProgram(modulo, {}, false), 0);
  frmmodulo->Ajustes.ModuloExterno = true;
  // Before any sale screen the module's program is left alone.
  ASSERT_EQ(FalhaDosTiquesDoModulo(2), "");
  ASSERT_TRUE(ProcessRunning("quorsys_module"));

  bool visivel = false;
  bool vivoNaVenda = false;
  std::string falha = "a tela de venda não se mostrou";
  Ganchos.VendaVisivel = [&] { return visivel; };
  Ganchos.MostrarVenda = [&] {
    visivel = true;
    falha = FalhaDosTiquesDoModulo(2);
    vivoNaVenda = ProcessRunning("quorsys_module");
    visivel = false;
  };
  ambiente.Formulario = [](QDialog& form) {
    auto* login = dynamic_cast<Tfrmsenha*>(&form);
    if (!login) return;
    Digita(login->ed_codigo, "caixa");
    QTest::keyClick(login->ed_codigo, Qt::Key_Return);
    Digita(login->ed_senha, "777");
    QTest::keyClick(login->ed_senha, Qt::Key_Return);
  };
  frmPrincipal->Vendas->trigger();
  EXPECT_EQ(falha, "");
  EXPECT_TRUE(vivoNaVenda);  // kept while the sale screen shows
  EsperaNaTela([] { return !ProcessRunning("quorsys_module"); }, "o fim do programa do módulo");
  EXPECT_TRUE(ProcessRunning("quorsys_module2"));
  EXPECT_TRUE(ProcessRunning("qs_vigia_modulo"));
  EXPECT_TRUE(ProcessRunning("qs_outro_prog"));

  // With the module inactive a running program is left alone.
  frmmodulo->Ajustes.ModuloExterno = false;
  ASSERT_EQ(RunProgram(modulo, {}, false), 0);
  EXPECT_EQ(FalhaDosTiquesDoModulo(2), "");
  EXPECT_TRUE(ProcessRunning("quorsys_module"));
}

}  // namespace
