// The forms driven as an operator would: the login, the supervisor
// password, KDialog, the main window's warning and closing, the consumer
// identification and the input dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QStatusBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Ambiente.h"
#include "EsperaNaTela.h"
#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/TecladoNumerico.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/identifica.h"
#include "app/modulo.h"
#include "app/msg_operador.h"
#include "app/principal.h"
#include "app/senha.h"
#include "app/senha_supervisor.h"
#include "app/senha_touch.h"
#include "app/status.h"

namespace {

// Types the text into the control as the keyboard would, accented letters too.
void Digita(QWidget* campo, const QString& texto) {
  // ASCII letters and digits have a Qt key code equal to their uppercase character, so 'a' is sent
  // as 65, Qt::Key_A. Anything else, such as 'é' or ';', goes as Key_unknown and reaches the field
  // through the event's text alone.
  for (const QChar c : texto) {
    // Without the 128 limit isLetterOrNumber would accept 'é' as well, and its Unicode value would
    // be sent as if it were a key code.
    const int tecla = c.unicode() < 128 && c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
    QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the field has handled the character before the next one is built.
    QApplication::sendEvent(campo, &pressiona);
    QApplication::sendEvent(campo, &solta);
  }
}
void Tecla(QWidget* alvo, Qt::Key tecla) { QTest::keyClick(alvo, tecla); }

// ------------------------------------------------------------ login

class LoginTest : public ::testing::Test {
protected:
  // busuario_autenticado is a global that outlives a test, so it is put back to false here. The
  // hook stands in for the sale screen and just counts how often the sale would open.
  void SetUp() override {
    vendas = 0;
    Ganchos.MostrarVenda = [this] { ++vendas; };
    busuario_autenticado = false;
  }
  // The hook holds the fixture's `this`, so it must be gone before the fixture is destroyed.
  void TearDown() override { Ganchos.MostrarVenda = nullptr; }
  void Inicia(std::map<std::string, Variant> parametros = {}) {
    // emplace keeps a CAIXA_ALOGIN the test passed itself and adds 1 otherwise. With 1 the main
    // window shows no login of its own, so the login appears when the test calls
    // CarregaSistemaVenda.
    parametros.emplace("CAIXA_ALOGIN", 1);
    ambiente.LinhaParametros(parametros);
    // The three users cover the cases of the login: 7 is an ordinary user with a separate login
    // name, 8 has the supervisor's function "4", and 9 is inactive, by the 0 at the end.
    ambiente.Usuario(7, "MARIA SILVA", "1234", "1", 1, "maria");
    ambiente.Usuario(8, "JOSÉ", "55", "4");
    ambiente.Usuario(9, "PEDRO", "99", "1", 0);
    ambiente.Inicia();
  }
  // Drives the login with these attempts: user code and password each.
  void Entradas(std::vector<std::pair<QString, QString>> tentativas, bool escape = false) {
    // The answer is stored here and runs later, while the form is open, so the attempts are
    // captured by copy: the parameters no longer exist by then. It stays installed for later
    // logins until it is replaced.
    ambiente.Formulario = [this, tentativas, escape](QDialog& form) {
      auto* login = dynamic_cast<Tfrmsenha*>(&form);
      if (!login) return;
      EXPECT_TRUE(login->tmrFoco->isActive());
      for (const auto& [codigo, senha] : tentativas) {
        // A refused attempt leaves the form open, so both fields are emptied first; otherwise the
        // next attempt could be appended to what is still there.
        login->ed_codigo->clear();
        login->ed_senha->clear();
        Digita(login->ed_codigo, codigo);
        Tecla(login->ed_codigo, Qt::Key_Return);
        Digita(login->ed_senha, senha);
        Tecla(login->ed_senha, Qt::Key_Return);
        // True means the form is still open, so the attempt was refused; false means it was
        // accepted. The list is not cleared between calls of Entradas, so one test sees the
        // attempts of its logins in sequence.
        aberta.push_back(login->isVisible());
      }
      // Needed when the last attempt is refused, since the form is then still waiting for the
      // operator.
      if (escape) Tecla(login->ed_senha, Qt::Key_Escape);
    };
  }
  TAmbiente ambiente;
  int vendas = 0;
  std::vector<bool> aberta;
};

TEST_F(LoginTest, AWrongPasswordIsRefusedAndTheFormStaysTheRightOneLogsIn) {
  Inicia();
  Entradas({{"maria", "errada"}, {"maria", "1234"}});
  frmPrincipal->CarregaSistemaVenda();
  // The wrong password leaves the form open (true), the right one closes it (false). One message
  // in total shows that the accepted attempt raised none.
  EXPECT_EQ(aberta, (std::vector<bool>{true, false}));
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "Acesso não autorizado!");
  EXPECT_EQ(ambiente.Mensagens[0].Titulo, "Erro");
  EXPECT_EQ(ambiente.Mensagens[0].Icone, TIconeMensagem::imErro);
  EXPECT_TRUE(busuario_autenticado);
  EXPECT_EQ(frmmodulo->Ajustes.Operador, 7);
  EXPECT_EQ(frmmodulo->Ajustes.NomeOperador, "MARIA SILVA");
  EXPECT_EQ(sFuncao_Senha, "001");
  EXPECT_EQ(frmmodulo->Ajustes.Impressora.LinhasFinal, 5);
  EXPECT_TRUE(frmmodulo->Ajustes.CaixaAberto);
  EXPECT_EQ(frmmodulo->Ajustes.Data, Date());
  EXPECT_EQ(vendas, 1);
  EXPECT_EQ(ambiente.Formularios, std::vector<std::string>{"frmsenha"});
}

TEST_F(LoginTest, TheUserIsFoundByCodeLoginNameOrNameWithEquality) {
  Inicia();
  Entradas({{"7", "1234"}});
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_EQ(frmmodulo->Ajustes.Operador, 7);
  Entradas({{"josé", "55"}});  // a supervisor logs in as operator with his name
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_EQ(frmmodulo->Ajustes.Operador, 8);
  EXPECT_EQ(frmmodulo->Ajustes.NomeOperador, "JOSÉ");
  // Patterns are not codes; an inactive user cannot log in.
  Entradas({{"%", "1234"}, {"MAR_A", "1234"}, {"PEDRO", "99"}}, true);
  frmPrincipal->CarregaSistemaVenda();
  // The first two entries come from the two logins above, the three true ones from the refused
  // attempts here. So "%" and "MAR_A", which would match MARIA as LIKE patterns, find nobody.
  EXPECT_EQ(aberta, (std::vector<bool>{false, false, true, true, true}));
  EXPECT_FALSE(busuario_autenticado);
  // Still the two sales of the accepted logins: leaving with Escape opens none.
  EXPECT_EQ(vendas, 2);
}

TEST_F(LoginTest, OnlyLettersDigitsAndBlanksEnterTheUserCode) {
  Inicia();
  ambiente.Formulario = [](QDialog& form) {
    auto* login = dynamic_cast<Tfrmsenha*>(&form);
    // The hyphen and the semicolon are dropped and the letters become uppercase, so "ab-c 1;"
    // leaves "ABC 1".
    Digita(login->ed_codigo, "ab-c 1;");
    EXPECT_EQ(login->ed_codigo->text(), "ABC 1");
    // Enter with both fields filled only; Escape leaves.
    Tecla(login->ed_senha, Qt::Key_Return);
    // The password is still empty, so Enter in its field neither closes the form nor shows a
    // message; the empty Mensagens at the end depends on that.
    EXPECT_TRUE(login->isVisible());
    Tecla(login->ed_codigo, Qt::Key_Escape);
    EXPECT_FALSE(login->isVisible());
  };
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_FALSE(busuario_autenticado);
  EXPECT_EQ(vendas, 0);
  EXPECT_TRUE(ambiente.Mensagens.empty());
}

// Its refusal shows over the login: the login's focus timer must not take
// the keyboard from it, or Enter could not dismiss it.
TEST_F(LoginTest, TheFocusTimerLeavesAWindowInFrontOfTheLoginAlone) {
  Inicia();
  // Both start as null, so the check after the login also proves that the notice was really shown
  // and its callback ran.
  QWidget* ativaNoAviso = nullptr;
  QWidget* ativaDepois = nullptr;
  ambiente.Formulario = [&](QDialog& form) {
    auto* login = dynamic_cast<Tfrmsenha*>(&form);
    QDialog aviso;
    // exec below blocks, so the steps are queued beforehand and run once the notice has its own
    // event loop. With `aviso` as context, the call is dropped if the notice is destroyed first.
    QTimer::singleShot(0, &aviso, [&] {
      QApplication::setActiveWindow(&aviso);
      // The timer's handler is called directly, which makes the check independent of the interval.
      // The events are then processed so that a change of active window would show before it is
      // read.
      login->tmrFocoTimer();
      QApplication::processEvents();
      ativaNoAviso = QApplication::activeWindow();
      aviso.reject();
    });
    aviso.exec();
    // With the notice closed the same handler must do the opposite and give the login the
    // keyboard. This keeps the test from passing with a handler that does nothing.
    login->tmrFocoTimer();
    QApplication::processEvents();
    ativaDepois = QApplication::activeWindow();
    EXPECT_NE(ativaNoAviso, login);
    EXPECT_EQ(ativaDepois, login);
  };
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_NE(ativaNoAviso, nullptr);
}

// On the screen: the refusal opens above the login (its window, kept above
// the others like it) with the keyboard, the login's focus timer leaves it
// there, Enter closes it, and the refused password is gone.
TEST_F(LoginTest, TheRefusalShowsAboveTheLoginWithTheKeyboard) {
  Inicia();
  QString texto, senhaDepois;
  QWidget* pai = nullptr;
  bool naFrente = false, ativa = false, ativaDepois = false, focoNaSenha = false;
  Tfrmsenha* login = nullptr;
  // With no responder for messages, the refusal opens as a real QMessageBox and comes to the form
  // responder. That one therefore runs nested: the outer call is still inside the Enter on the
  // password when the inner call handles the box.
  Dialogos::DefinirRespondedores(nullptr, [&](QDialog& form) {
    if (auto* caixa = dynamic_cast<QMessageBox*>(&form)) {
      // The box's activation may still be queued; the events are processed before its state is
      // read.
      QApplication::processEvents();
      texto = caixa->text();
      pai = caixa->parentWidget();
      naFrente = caixa->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      ativa = QApplication::activeWindow() == caixa;
      // The login's focus timer ticks meanwhile, twice.
      int tiques = 0;
      // The counter is a local captured by reference while the login and its timer outlive this
      // call, so the connection has to be cut before returning.
      const QMetaObject::Connection conta =
          QObject::connect(login->tmrFoco, &QTimer::timeout, [&] { ++tiques; });
      // This runs inside a dialog's answer, where raising is not allowed, so the form of the wait
      // that returns the failure's text is used and compared with "".
      EXPECT_EQ(FalhaDaEsperaNaTela([&] { return tiques >= 2; }, "dois tiques do foco do login"), "");
      QObject::disconnect(conta);
      ativaDepois = QApplication::activeWindow() == caixa;
      Tecla(caixa, Qt::Key_Return);
      return;
    }
    // Set before anything is typed, because the nested call for the refusal reads login->tmrFoco.
    login = dynamic_cast<Tfrmsenha*>(&form);
    Digita(login->ed_codigo, "maria");
    Tecla(login->ed_codigo, Qt::Key_Return);
    Digita(login->ed_senha, "errada");
    // Returns after the refusal has been dismissed, so the next two lines see the login as the
    // operator finds it again: password empty and focus on it.
    Tecla(login->ed_senha, Qt::Key_Return);
    senhaDepois = login->ed_senha->text();
    focoNaSenha = login->focusWidget() == login->ed_senha;
    Digita(login->ed_senha, "1234");
    Tecla(login->ed_senha, Qt::Key_Return);
  });
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_EQ(texto, "Acesso não autorizado!");
  EXPECT_EQ(pai, login);
  EXPECT_TRUE(naFrente);
  EXPECT_TRUE(ativa);
  EXPECT_TRUE(ativaDepois);
  EXPECT_EQ(senhaDepois, "");
  EXPECT_TRUE(focoNaSenha);
  EXPECT_TRUE(busuario_autenticado);
  EXPECT_EQ(vendas, 1);
}

TEST_F(LoginTest, TillNumberZeroStopsBeforeTheSale) {
  // The login itself succeeds with till number 0; the check comes after it, so the user is
  // authenticated and yet the sale does not open.
  Inicia({{"COD_CAIXA", 0}});
  Entradas({{"MARIA", "1234"}});
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_TRUE(busuario_autenticado);
  EXPECT_TRUE(ambiente.Mostrou("Número do caixa nao definido, favor verificar"));
  EXPECT_EQ(ambiente.Mensagens.back().Titulo, "Mensagem");
  EXPECT_EQ(vendas, 0);
}

TEST_F(LoginTest, AClosedTillOffersToOpen) {
  Inicia();
  const TDateTime ontem = IncDay(Now(), -1);
  // Both conditions for the question are met: the exact word FECHADO and a closing time already
  // past. The opening is set to yesterday too, so that a change of it can be noticed.
  ambiente.Executa("insert into config (codigo, caixa_situacao, fechamento, abertura) values (1, 'FECHADO', :f, :f)",
                   {{"f", Variant::FromDateTime(ontem)}});
  ambiente.Executa("update adm set data_usuario = :f", {{"f", Variant::FromDateTime(ontem)}});

  Entradas({{"MARIA", "1234"}});
  // The answer to the question about opening the till; the notice after it is the second message.
  ambiente.Respostas = {TRespostaMensagem::rmNao};
  frmPrincipal->CarregaSistemaVenda();
  ASSERT_EQ(ambiente.Mensagens.size(), 2u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?");
  EXPECT_EQ(ambiente.Mensagens[0].Botoes, TBotoesMensagem::bmSimNao);
  EXPECT_EQ(ambiente.Mensagens[1].Texto, "As funções de venda serão bloqueadas!");
  EXPECT_EQ(ambiente.Mensagens[1].Icone, TIconeMensagem::imAviso);
  EXPECT_FALSE(bativa_venda);
  EXPECT_EQ(vendas, 0);
  // Answering no leaves yesterday's opening in force. The times are compared within a second, not
  // for equality, because the value has been through the database.
  EXPECT_LT(std::abs(frmmodulo->Ajustes.AberturaCaixa - ontem), OneSecond);

  ambiente.Mensagens.clear();
  ambiente.Respostas = {TRespostaMensagem::rmSim};
  // A second of slack, so that a time stored with less precision than Now() does not fall before
  // it.
  const TDateTime antes = Now() - OneSecond;
  // The answer installed by Entradas is still in place, so the same user logs in again; this time
  // the question is answered yes.
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_TRUE(bativa_venda);
  EXPECT_FALSE(frmmodulo->Ajustes.CaixaAberto);  // the sale screen starts with the till opening
  EXPECT_EQ(vendas, 1);
  EXPECT_GE(frmmodulo->Ajustes.AberturaOperador, antes);
  EXPECT_GE(ambiente.Valor("select abertura from config").AsDateTime(), antes);
  // The minimum is the oldest date in the table: if it is recent, no user with a date was left
  // with yesterday's.
  EXPECT_GE(ambiente.Valor("select min(data_usuario) from adm").AsDateTime(), antes);
}

TEST_F(LoginTest, NoQuestionUnlessTheWordIsExactAndTheClosingIsPast) {
  Inicia();
  // Each case breaks one condition: the word in lowercase with a past closing, then the exact word
  // with a closing still to come. Neither may bring up the question.
  for (const auto& [situacao, fechamento] :
       std::vector<std::pair<std::string, TDateTime>>{{"fechado", IncDay(Now(), -1)}, {"FECHADO", IncDay(Now(), 1)}}) {
    // Both cases insert the row with code 1, so the previous one is removed first.
    ambiente.Executa("delete from config");
    ambiente.Executa("insert into config (codigo, caixa_situacao, fechamento) values (1, :s, :f)",
                     {{"s", situacao}, {"f", Variant::FromDateTime(fechamento)}});
    Entradas({{"MARIA", "1234"}});
    frmPrincipal->CarregaSistemaVenda();
    EXPECT_TRUE(ambiente.Mensagens.empty()) << situacao;
  }
  // Both logins went straight to the sale.
  EXPECT_EQ(vendas, 2);
}

TEST_F(LoginTest, TouchTillsPickTheUserFromTheListAndTypeOnTheKeypad) {
  // HAB_TOUCH with 0 is the setting that brings up the touch login here, as the type of the form
  // below confirms.
  Inicia({{"HAB_TOUCH", 0}});
  std::vector<std::string> nomes;
  ambiente.Formulario = [&](QDialog& form) {
    auto* login = dynamic_cast<Tfrmsenha_touch*>(&form);
    ASSERT_NE(login, nullptr);
    for (int i = 0; i < login->lvusers->count(); ++i) nomes.push_back(login->lvusers->item(i)->text().toStdString());
    // The click's handler is called directly with the first item, the user created first; it puts
    // his name in the code field.
    login->lvusersClick(login->lvusers->item(0));
    EXPECT_EQ(login->ed_codigo->text(), "MARIA SILVA");
    // The keypad's digits are meant for the password, so that field gets the focus and the form is
    // made active before the first key.
    login->ed_senha->setFocus();
    QApplication::setActiveWindow(login);
    // The "<" erases the 9 typed by mistake: 1, 2, 9 becomes 12, and with 3 and 4 the password is
    // 1234.
    for (const char* tecla : {"tecla_1", "tecla_2", "tecla_9", "tecla_<", "tecla_3", "tecla_4"})
      login->teclado->findChild<QPushButton*>(tecla)->click();
    EXPECT_EQ(login->ed_senha->text(), "1234");
    login->teclado->findChild<QPushButton*>("tecla_OK")->click();
  };
  frmPrincipal->CarregaSistemaVenda();
  EXPECT_EQ(nomes, (std::vector<std::string>{"MARIA SILVA", "JOSÉ", "PEDRO"}));  // inactive users too
  EXPECT_TRUE(busuario_autenticado);
  EXPECT_EQ(frmmodulo->Ajustes.Operador, 7);
  EXPECT_EQ(ambiente.Formularios, std::vector<std::string>{"frmsenha_touch"});
}

// ------------------------------------------------------------ supervisor

class SupervisorTest : public ::testing::Test {
protected:
  // One user for each outcome: an active supervisor, an inactive one and an active ordinary user.
  // The form asks for a password alone, so the passwords must differ for it to tell who is
  // authorising.
  void SetUp() override {
    ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}});
    ambiente.Usuario(1, "ANA", "111", "4");
    ambiente.Usuario(2, "RUI", "222", "4", 0);
    ambiente.Usuario(3, "LIA", "333", "1");
    ambiente.Inicia();
  }
  // The password typed and Enter; the KDialog texts shown meanwhile and
  // who authorised kept in `supervisor`.
  bool Autoriza(const QString& senha) {
    // Emptied on each call, so a test that tries several passwords sees the refusals of the last
    // one alone.
    recusas.clear();
    ambiente.Formulario = [&](QDialog& form) {
      // The refusal's KDialog opens while Enter is still being handled below, so this branch runs
      // nested in the call for the password form.
      if (auto* d = dynamic_cast<TfrmDialog*>(&form)) {
        recusas.push_back(d->windowTitle().toStdString() + ": " + d->lblmen->text().toStdString());
        return;
      }
      auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form);
      EXPECT_FALSE(s->teclado->isVisible());
      Digita(s->ed_senha, senha);
      Tecla(s->ed_senha, Qt::Key_Return);
      // The form closes after Enter whether it authorised or refused; the difference is in
      // Autorizou and Supervisor, read after ShowModal.
      EXPECT_FALSE(s->isVisible());
    };
    TfrmSenha_Supervisor form(frmPrincipal);
    ShowModal(form);
    supervisor = form.Supervisor();
    return form.Autorizou();
  }
  TAmbiente ambiente;
  std::vector<std::string> recusas;
  int supervisor = 0;
};

TEST_F(SupervisorTest, AnActiveSupervisorAuthorises) {
  // A value left by an earlier authorisation, which must be replaced by 1 and not kept.
  frmmodulo->Ajustes.Supervisor = 9;
  EXPECT_TRUE(Autoriza("111"));
  EXPECT_EQ(supervisor, 1);
  EXPECT_EQ(frmmodulo->Ajustes.Supervisor, 1);  // who authorised, not whoever did before
  EXPECT_TRUE(recusas.empty());
}

TEST_F(SupervisorTest, AnInactiveSupervisorOrAnotherUserDoesNot) {
  // An inactive supervisor, an active user who is not a supervisor, and a text that would match
  // every row if it were pasted into the SQL instead of being compared as a password.
  for (const QString& senha : {QString("222"), QString("333"), QString("' or '1'='1")}) {
    EXPECT_FALSE(Autoriza(senha)) << senha.toStdString();
    EXPECT_EQ(supervisor, 0) << senha.toStdString();
    EXPECT_EQ(recusas, std::vector<std::string>{"DoriReduru: Acesso não autorizado"});
    EXPECT_TRUE(bSair_campo);
  }
}

// The form shown again after it authorised: what it said before is gone.
TEST_F(SupervisorTest, EscapeLeavesWithoutAuthorising) {
  // The same object is shown twice on purpose: a new form would start unauthorised and prove
  // nothing about the state being reset.
  TfrmSenha_Supervisor form;
  ambiente.Formulario = [](QDialog& f) {
    auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&f);
    Digita(s->ed_senha, "111");
    Tecla(s->ed_senha, Qt::Key_Return);
  };
  ShowModal(form);
  // If the first showing did not authorise, the second would have nothing to reset, so the test
  // stops here.
  ASSERT_TRUE(form.Autorizou());
  ambiente.Formulario = [](QDialog& f) {
    Tecla(dynamic_cast<TfrmSenha_Supervisor*>(&f)->ed_senha, Qt::Key_Escape);
  };
  EXPECT_EQ(ShowModal(form), QDialog::Rejected);
  EXPECT_FALSE(form.Autorizou());
  EXPECT_TRUE(bSair_campo);
}

// ------------------------------------------------------------ KDialog

TEST(Dialogo, HeldBackButtonsWorkOnlyAfterTheirTime) {
  TAmbiente ambiente;
  bool verificado = false;
  ambiente.Formulario = [&](QDialog& form) {
    auto* d = dynamic_cast<TfrmDialog*>(&form);
    EXPECT_EQ(d->windowTitle(), "Aviso");
    // The message was given with "\r\n" and the label holds a plain "\n".
    EXPECT_EQ(d->lblmen->text(), "Linha 1\nLinha 2");
    EXPECT_FALSE(d->btnConfirmar->isEnabled());
    EXPECT_FALSE(d->btnCancelar->isVisible());
    EXPECT_EQ(d->btnConfirmar->text(), "(Enter)\nSair");
    EXPECT_TRUE(d->tmrespera->isActive());
    // The 10 passed to KDialog is in seconds, the timer's interval in milliseconds.
    EXPECT_EQ(d->tmrespera->interval(), 10000);
    // Enter, Escape and closing the window are tried in turn while the button is held back; the
    // dialog must survive the three.
    Tecla(d, Qt::Key_Return);
    Tecla(d, Qt::Key_Escape);
    d->close();
    EXPECT_TRUE(d->isVisible());
    // Running the timer's handler by hand ends the waiting time without the test taking ten
    // seconds.
    d->tmresperaTimer();
    EXPECT_TRUE(d->btnConfirmar->isEnabled());
    Tecla(d, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    verificado = true;
  };
  EXPECT_TRUE(KDialog("Linha 1\r\nLinha 2", "Aviso", tdtInfo, false, 10));
  // The checks live in the answer, so `verificado` makes sure that it ran to its end.
  EXPECT_TRUE(verificado);
}

TEST(Dialogo, AQuestionConfirmsOrCancels) {
  TAmbiente ambiente;
  for (Qt::Key tecla : {Qt::Key_Escape, Qt::Key_Return}) {
    ambiente.Formulario = [tecla](QDialog& form) {
      auto* d = dynamic_cast<TfrmDialog*>(&form);
      EXPECT_TRUE(d->btnCancelar->isVisible());
      EXPECT_EQ(d->btnConfirmar->text(), "Confirmar");
      EXPECT_EQ(d->btnCancelar->text(), "(Esc)\nCancelar");
      // A waiting time of 0 starts no timer: the buttons work from the start.
      EXPECT_FALSE(d->tmrespera->isActive());
      Tecla(d, tecla);
    };
    // Enter must give true and Escape false; the comparison gives the expected value for either
    // key.
    EXPECT_EQ(KDialog("Confirma?", "DoriReduru", tdtPergunta, false, 0), tecla == Qt::Key_Return);
  }
}

TEST(Dialogo, ALongMessageGrowsTheDialog) {
  TAmbiente ambiente;
  QSize curto, longo;
  // A default QSize is (-1, -1) and counts as empty, so the first dialog's size goes into `curto`
  // and the second's into `longo`.
  ambiente.Formulario = [&](QDialog& form) { (curto.isEmpty() ? curto : longo) = form.size(); };
  KDialog("Curta", "T", tdtErro, false, 0);
  std::string longa;
  for (int i = 0; i < 80; ++i) longa += "palavra" + IntToStr(i) + " ";
  // The eighty words make the text long and the line breaks before the last word add lines, so
  // both the width and the height have to grow.
  KDialog(longa + "\r\n\r\n\r\n\r\n\r\nfim", "T", tdtErro, false, 0);
  EXPECT_GT(longo.width(), curto.width());
  EXPECT_GT(longo.height(), curto.height());
}

// The form has no frame: its title panel shows the title the caller gave.
TEST(Dialogo, TheTitlePanelShowsTheCallersTitle) {
  TAmbiente ambiente;
  std::vector<std::string> titulos;
  ambiente.Formulario = [&](QDialog& form) {
    titulos.push_back(dynamic_cast<TfrmDialog&>(form).pnlTitulo->text().toStdString());
  };
  KDialog("Sem papel", "Impressora", tdtErro, false, 0);
  KDialog("Confirma?", "DoriReduru", tdtPergunta, false, 0);
  // An empty title is not left blank: the panel falls back to the program's name in capitals, the
  // last entry expected below.
  KDialog("Sem título", "", tdtInfo, false, 0);
  EXPECT_EQ(titulos, (std::vector<std::string>{"Impressora", "DoriReduru", "DORIREDURU"}));
}

// The operator's notice is white text on its dark panel, readable.
TEST(Dialogo, TheOperatorsNoticeIsWhiteOnDarkBlue) {
  TfrmMsg_Operador aviso;
  aviso.lb_msg->setText("Aguarde!");
  aviso.show();
  // grab paints the widget into an image without depending on what covers it on the screen. The
  // pixel read is near the corner, away from the text, so it has the panel's colour.
  const QImage imagem = aviso.grab().toImage();
  aviso.hide();
  EXPECT_EQ(imagem.pixelColor(2, 2), QColor("#1f3b5a"));
}

// A question's buttons speak Portuguese; Escape answers no.
TEST(Dialogo, AQuestionBoxAnswersSimOrNao) {
  Dialogos::DefinirRespondedores(nullptr, [](QDialog& form) {
    auto& caixa = dynamic_cast<QMessageBox&>(form);
    EXPECT_EQ(caixa.button(QMessageBox::Yes)->text(), "&Sim");
    EXPECT_EQ(caixa.button(QMessageBox::No)->text(), "&Não");
    Tecla(&caixa, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageBox("Confirma?", "Caixa", TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta),
            TRespostaMensagem::rmNao);
  // The responders belong to Dialogos and not to this test, so they are cleared for the tests that
  // follow.
  Dialogos::DefinirRespondedores({}, {});
}

// A question only its buttons answer: Escape and closing leave it there.
TEST(Dialogo, AQuestionThatMustBeAnsweredIgnoresEscape) {
  bool aindaNaTela = false;
  Dialogos::DefinirRespondedores(nullptr, [&aindaNaTela](QDialog& form) {
    auto& caixa = dynamic_cast<QMessageBox&>(form);
    Tecla(&caixa, Qt::Key_Escape);
    caixa.close();
    // A close that was merely queued would take effect here, before the visibility is read.
    QApplication::processEvents();
    aindaNaTela = caixa.isVisible();
    // The click on a button is what ends the box, and its answer is the one MessageBox returns.
    caixa.button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(MessageBox("Prossegue?", "Caixa", TBotoesMensagem::bmSimOuNao, TIconeMensagem::imAviso),
            TRespostaMensagem::rmSim);
  EXPECT_TRUE(aindaNaTela);
  Dialogos::DefinirRespondedores({}, {});
}

TEST(Dialogo, WhileTheModuleDrivesTheSaleMessagesGoToTheLog) {
  TAmbiente ambiente;
  ambiente.Inicia();
  // Together with the hook that reports the sale as visible, this sends KDialog to the log instead
  // of the screen.
  frmmodulo->Ajustes.ModuloExterno = true;
  Ganchos.VendaVisivel = [] { return true; };
  EXPECT_TRUE(KDialog("Falha X", "Erro", tdtErro, false, 0));
  // Nobody is there to answer, so a question counts as No, whereas the plain message above returns
  // true.
  EXPECT_FALSE(KDialog("Imprime?", "Pergunta", tdtPergunta, false, 0));
  EXPECT_TRUE(ambiente.Formularios.empty());
  ambiente.Formulario = [](QDialog& form) { Tecla(&form, Qt::Key_Return); };
  // The fourth argument set to true overrides this: the dialog opens even while the module drives
  // the sale, and needs a real answer.
  EXPECT_TRUE(KDialog("Grave", "Erro", tdtErro, true, 0));
  EXPECT_EQ(ambiente.Formularios, std::vector<std::string>{"frmDialog"});
  // The hook and the setting outlive this test's locals and are put back by hand.
  Ganchos.VendaVisivel = nullptr;
  frmmodulo->Ajustes.ModuloExterno = false;
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("] : KDIALOG: Título: Erro Texto: Falha X\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("KDIALOG: Pergunta respondida Não (módulo externo): Título: Pergunta Texto: Imprime?"),
            std::string::npos);
}

// ------------------------------------------------------------ main window

class PrincipalTest : public ::testing::Test {
protected:
  void Contingencia(int notas, const TDateTime data, int offline = 1) {
    TConnection& banco = ambiente.Banco();
    // One transaction around the whole batch, so that a hundred inserts are not committed one by
    // one.
    banco.StartTransaction();
    for (int i = 0; i < notas; ++i)
      ambiente.Executa("insert into cupom (codigo, cancelado, cod_caixa, offline, data) values (:c, 0, 1, :o, :d)",
                       {{"c", "N" + IntToStr(++ultima)}, {"o", offline}, {"d", Variant::FromDateTime(data)}});
    banco.Commit();
  }
  std::vector<std::string> Avisos() {
    std::vector<std::string> avisos;
    // Answers the warnings and collects their texts; any other form, such as the login, is ignored
    // by the cast.
    ambiente.Formulario = [&avisos](QDialog& form) {
      auto* d = dynamic_cast<TfrmDialog*>(&form);
      if (!d) return;
      avisos.push_back(d->windowTitle().toStdString() + ": " + d->lblmen->text().toStdString());
      EXPECT_FALSE(d->btnConfirmar->isEnabled());
      EXPECT_EQ(d->tmrespera->interval(), 10000);
      // Ends the waiting time by hand, since Enter has no effect while the button is held back.
      d->tmresperaTimer();
      Tecla(d, Qt::Key_Return);
    };
    frmPrincipal->FormShow();
    return avisos;
  }
  TAmbiente ambiente;
  // Number of the last document inserted. It goes on across calls, so codes do not repeat: after
  // N1 to N100 the next batch starts at N101.
  int ultima = 0;
};

TEST_F(PrincipalTest, AHundredPendingDocumentsShowInTheLabelOnly) {
  ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}, {"WEB", 0}});
  // Exactly on the limit: 100 documents show in the label, and it takes 101, as in the next test,
  // for the dialog to appear too.
  Contingencia(100, Date());
  Contingencia(3, IncDay(Date(), 1));   // later dates do not count
  Contingencia(5, Date(), 0);           // authorised ones neither
  ambiente.Inicia();
  frmmodulo->Ajustes.Fiscal = 1;
  EXPECT_TRUE(Avisos().empty());
  EXPECT_EQ(frmPrincipal->lblAlertaContingencia->text(), "Atenção! 100 notas estão em contingencia e sem enviar!");
  EXPECT_EQ(frmPrincipal->Panel1->text(), "Aplicativo Emissor de NFC-e ( Frente de Caixa)");
  EXPECT_TRUE(frmPrincipal->tmrWeb->isActive());
  EXPECT_TRUE(ambiente.Formularios.empty());  // no login: CAIXA_ALOGIN is set
}

TEST_F(PrincipalTest, MoreThanAHundredAlsoShowTheHeldBackWarning) {
  ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}});
  // Dated three days back: documents from earlier days count as well as today's.
  Contingencia(101, IncDay(Date(), -3));
  ambiente.Inicia();
  frmmodulo->Ajustes.Fiscal = 0;
  EXPECT_EQ(Avisos(), std::vector<std::string>{"Aviso: ATENÇÃO! 101 notas estão em contingencia e sem enviar!"});
  EXPECT_EQ(frmPrincipal->lblAlertaContingencia->text(), "Atenção! 101 notas estão em contingencia e sem enviar!");
  EXPECT_EQ(frmPrincipal->Panel1->text(), "Aplicativo Emissor de Comprovante ( Frente de Caixa)");
  EXPECT_FALSE(frmPrincipal->tmrWeb->isActive());
}

TEST_F(PrincipalTest, NoPendingDocumentsNoWarningAndTheLoginShows) {
  ambiente.LinhaParametros({{"CAIXA_ALOGIN", 0}});
  ambiente.Inicia();
  // The login also passes through the answer in Avisos, which skips it because it is not a
  // KDialog, so the list stays empty although a form was shown.
  EXPECT_TRUE(Avisos().empty());
  EXPECT_EQ(frmPrincipal->lblAlertaContingencia->text(), "");
  EXPECT_EQ(ambiente.Formularios, std::vector<std::string>{"frmsenha"});
}

TEST_F(PrincipalTest, ClosingAsksForConfirmation) {
  ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}});
  ambiente.Inicia();
  int fechamentos = 0;
  // Counts just the calls with model 0, so closing with another model would leave the count short.
  Ganchos.ECF_Fecha = [&](int modelo) { fechamentos += modelo == 0; };
  std::vector<std::string> perguntas;
  // Captured by reference below: changing it later changes the answer without installing a new
  // one.
  Qt::Key resposta = Qt::Key_Escape;
  ambiente.Formulario = [&](QDialog& form) {
    auto* d = dynamic_cast<TfrmDialog*>(&form);
    perguntas.push_back(d->windowTitle().toStdString() + ": " + d->lblmen->text().toStdString());
    Tecla(d, resposta);
  };
  frmPrincipal->show();
  // close returns false when the window refuses to close, here because the question was answered
  // with Escape.
  EXPECT_FALSE(frmPrincipal->close());
  EXPECT_TRUE(frmPrincipal->isVisible());
  resposta = Qt::Key_Return;
  EXPECT_TRUE(frmPrincipal->close());
  // The hook refers to a local counter, so it is removed before the test returns.
  Ganchos.ECF_Fecha = nullptr;
  EXPECT_EQ(perguntas, std::vector<std::string>(2, "DoriReduru: Confirma o fechamento do Sistema?"));
  EXPECT_EQ(fechamentos, 1);
}

// From the keyboard alone: Enter brings the login back after it was left,
// Escape asks to close the till.
TEST_F(PrincipalTest, EnterBringsTheLoginBackAndEscapeClosesTheTill) {
  ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}});
  ambiente.Inicia();
  std::vector<std::string> vistos;
  ambiente.Formulario = [&](QDialog& form) {
    vistos.push_back(form.objectName().toStdString());
    // The login is left at once, which returns control to the main window; the test is about what
    // the keys do there.
    if (auto* login = dynamic_cast<Tfrmsenha*>(&form)) Tecla(login->ed_codigo, Qt::Key_Escape);
    if (auto* d = dynamic_cast<TfrmDialog*>(&form)) {
      EXPECT_EQ(d->lblmen->text(), "Confirma o fechamento do Sistema?");
      Tecla(d, Qt::Key_Return);
    }
  };
  frmPrincipal->show();
  QApplication::setActiveWindow(frmPrincipal);
  QApplication::processEvents();
  EXPECT_EQ(frmPrincipal->statusBar()->currentMessage(), "(Enter) Vendas    (Esc) Sair");
  EXPECT_TRUE(vistos.empty());  // CAIXA_ALOGIN: no login at first
  // After the login the main window has the keyboard again.
  QTest::keyClick(frmPrincipal, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), frmPrincipal);
  // Key_Enter is the key of the numeric keypad and has a different code from the Key_Return used
  // above; both must bring up the login.
  QTest::keyClick(frmPrincipal, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_EQ(vistos, (std::vector<std::string>{"frmsenha", "frmsenha"}));
  // The question opens and is confirmed inside this call, so the window is already hidden when it
  // returns.
  QTest::keyClick(frmPrincipal, Qt::Key_Escape);
  EXPECT_EQ(vistos.back(), "frmDialog");
  EXPECT_FALSE(frmPrincipal->isVisible());
}

// ------------------------------------------------------------ small forms

TEST(Identificacao, TheDocumentIsFormattedAndValidated) {
  TAmbiente ambiente;
  ambiente.Inicia();
  struct Caso { QString digitado, cpf; bool aceito; };
  for (const Caso& caso : std::vector<Caso>{{"123a.456789-09", "123.456.789-09", true},
                                            {"11222333000181", "11.222.333/0001-81", true},
                                            {"12345678900", "123.456.789-00", false},
                                            {"112223330001", "11.222.333/0001-__", false},
                                            {"", "", true}}) {
    // The accepted CPF shows the check digits at work: for 123456789 the weighted sum 210 leaves 1
    // over 11, giving 0, and then 255 leaves 2, giving 9. Hence 09 passes and 00 does not. Twelve
    // digits are too many for a CPF and too few for a CNPJ, so the mask ends in blanks.
    ambiente.Mensagens.clear();
    ambiente.Formulario = [&](QDialog& form) {
      auto* f = dynamic_cast<TfrmIdentifica*>(&form);
      Digita(f->ed_cpf, caso.digitado);
      Digita(f->ed_nome, "Fulano");
      Digita(f->ed_endereco, "Rua A, 1");
      f->bt_ok->click();
      // An accepted document closes the form; a refused one keeps it open for correction. An empty
      // document is accepted.
      EXPECT_EQ(f->isVisible(), !caso.aceito) << caso.digitado.toStdString();
    };
    TfrmIdentifica form;
    ShowModal(form);
    // The document is checked formatted; one refused is never held.
    if (!caso.digitado.isEmpty())
      EXPECT_EQ(DocumentoFormatado(form.ed_cpf->text().toStdString()), caso.cpf.toStdString());
    // The consumer's CPF is kept with its punctuation, and stays empty after a refusal even though
    // the field still shows the text.
    EXPECT_EQ(form.Consumidor().CPF, caso.aceito ? caso.cpf.toStdString() : "");
    EXPECT_EQ(ambiente.Mostrou("Documento inválido!"), !caso.aceito);
    // The name depends on the document: in the last case "Fulano" is typed without one, the form
    // is accepted and the name is still discarded.
    EXPECT_EQ(form.Consumidor().Nome, caso.aceito && !caso.digitado.isEmpty() ? "Fulano" : "");
  }
}

// The fields that take only some characters leave alone the keys that type
// none: Tab moves to the next field and Delete deletes.
TEST(CamposFiltrados, TabAndDeleteKeepTheirWork) {
  TAmbiente ambiente;
  struct Caso {
    std::function<QDialog*()> cria;
    const char* campo;
    const char* seguinte;
  };
  for (const Caso& caso : std::vector<Caso>{{[] { return new Tfrmsenha; }, "ed_codigo", "ed_senha"},
                                            {[] { return new TfrmIdentifica; }, "ed_cpf", "ed_nome"}}) {
    // Created inside the loop, after the environment, so each case has a fresh form that is
    // destroyed before the next.
    std::unique_ptr<QDialog> form(caso.cria());
    std::string texto, foco;
    ambiente.Formulario = [&](QDialog& f) {
      QApplication::setActiveWindow(&f);
      auto* campo = f.findChild<QLineEdit*>(caso.campo);
      campo->setFocus();
      // With "123" typed and the cursor brought back by Home, Delete removes the 1 and leaves
      // "23".
      Digita(campo, "123");
      Tecla(campo, Qt::Key_Home);
      // As the X server gives it: with the DEL character as its text.
      QKeyEvent apaga(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
      // QTest would not necessarily give the key this text, so the event is built by hand. A
      // filter that looked at the text alone would take DEL for a forbidden character and swallow
      // the key.
      QApplication::sendEvent(campo, &apaga);
      texto = campo->text().toStdString();
      Tecla(campo, Qt::Key_Tab);
      // There may be no widget with the focus; the empty name then fails the comparison instead of
      // crashing the test.
      foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
    };
    ShowModal(*form);
    EXPECT_EQ(texto, "23") << caso.campo;
    EXPECT_EQ(foco, caso.seguinte) << caso.campo;
  }
}

TEST(Entrada, InputQueryWithAMaskKeepsOnlyTheTypedPositions) {
  TAmbiente ambiente;
  ambiente.Formulario = [](QDialog& form) {
    EXPECT_EQ(form.windowTitle(), "Consumidor");
    auto* edit = form.findChild<QLineEdit*>("Edit");
    edit->setFocus();
    // Typing in a masked field starts at the cursor, so it is put on the first position for the
    // digits to fill the mask from its beginning.
    edit->setCursorPosition(0);
    Digita(edit, "12345678909");
    EXPECT_EQ(edit->displayText(), "123.456.789-09");
    form.findChild<QPushButton*>("Ok")->click();
  };
  std::string valor = "antes";
  ASSERT_TRUE(InputQuery("Consumidor", "CPF:", "999.999.999-99;0;_", false, valor));
  // The 0 in the mask's second part leaves the literals out of the result: the field displays
  // 123.456.789-09, the caller gets the eleven digits, and the old "antes" is gone.
  EXPECT_EQ(valor, "12345678909");

  ambiente.Formulario = [](QDialog& form) {
    auto* edit = form.findChild<QLineEdit*>("Edit");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->text(), "antigo");
    form.findChild<QPushButton*>("Cancelar")->click();
  };
  // The current value is offered in the field, hidden by the password mode; Cancel must return
  // false and leave the variable untouched.
  valor = "antigo";
  EXPECT_FALSE(InputQuery("Senha", "Senha:", "", true, valor));
  EXPECT_EQ(valor, "antigo");
}

TEST(Avisos, StatusAndOperatorNotices) {
  TAmbiente ambiente;
  TfrmStatus::MensagemStatus("2", "Enviando NFC-e...");
  // The pointer is used on the next lines, so a missing window stops the test here.
  ASSERT_NE(frmStatus, nullptr);
  EXPECT_TRUE(frmStatus->isVisible());
  EXPECT_EQ(frmStatus->lblStatus->text(), "Enviando NFC-e...");
  // A second message while the window is open replaces the text shown; Fechar then resets the
  // global pointer to null.
  TfrmStatus::MensagemStatus("2", "Consultando");
  EXPECT_EQ(frmStatus->lblStatus->text(), "Consultando");
  TfrmStatus::Fechar();
  EXPECT_EQ(frmStatus, nullptr);

  TfrmMsg_Operador aviso;
  EXPECT_EQ(aviso.lb_msg->text(), "Aguarde");
  aviso.show();
  // The wait cursor is set for the whole application while the notice is visible. Qt keeps these
  // cursors on a stack, so null after hide shows that what was put there was also taken off.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  aviso.hide();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
