// The input block holds the windows that were open when it began and lets
// a window opened since (a question) take the keyboard. What is typed into
// a held window is kept and typed, in order, once the till is free.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include "Caixa.h"
#include "app/Dialogos.h"
#include "app/tests/EsperaNaTela.h"
#include "sale/BloqueioEntrada.h"

namespace {

TEST(Bloqueio, SoAsJanelasAbertasAntesFicamBloqueadas) {
  QLineEdit tela;
  tela.show();
  Processa();
  BlockInput(true);
  QLineEdit pergunta;
  pergunta.show();
  Processa();
  QTest::keyClicks(&tela, "123");
  QTest::keyClicks(&pergunta, "456");
  Processa();
  EXPECT_EQ(tela.text().toStdString(), "");
  EXPECT_EQ(pergunta.text().toStdString(), "456");
  EXPECT_TRUE(EntradaBloqueada());
  BlockInput(false);
  EXPECT_FALSE(EntradaBloqueada());
  // Typed before the held keys had their turn: behind them.
  QTest::keyClicks(&tela, "789");
  Processa();
  EXPECT_EQ(tela.text().toStdString(), "123789");
}

// A work holds the input from its start; what it lets in meanwhile (the
// card payment's Esc) is acted on at once, what was held waits for its end,
// and a work inside it does not end the wait.
TEST(Bloqueio, OTrabalhoGuardaAsTeclasAteAcabar) {
  QLineEdit tela;
  tela.show();
  Processa();
  {
    const TTrabalhoCaixa trabalho;
    QTest::keyClicks(&tela, "12");
    {
      const TTrabalhoCaixa dentro;
      QTest::keyClicks(&tela, "3");
    }
    EXPECT_TRUE(EntradaBloqueada());
    Processa();
    EXPECT_EQ(tela.text().toStdString(), "");
    BlockInput(false);
    QTest::keyClicks(&tela, "x");
    Processa();
    EXPECT_EQ(tela.text().toStdString(), "x");
    BlockInput(true);
    QTest::keyClicks(&tela, "4");
  }
  EXPECT_FALSE(EntradaBloqueada());
  Processa();
  EXPECT_EQ(tela.text().toStdString(), "x1234");
}

}  // namespace

namespace {

// A window of two fields and a button, as a screen that works on what is
// typed into it, with the message answerer and the notice observer of a
// test in place.
class BloqueioComMensagens : public ::testing::Test {
protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&tela);
    layout->addWidget(codigo);
    layout->addWidget(outro);
    layout->addWidget(botao);
    QObject::connect(botao, &QPushButton::clicked, [this] {
      if (!RecusaTeclaRetida()) ++confirmacoes;
    });
    tela.show();
    ASSERT_EQ(AtivaJanela(tela), "");
    codigo->setFocus();
    Processa();
    Dialogos::DefinirRespondedores(
        [this](const TMensagem& m) {
          mensagens.push_back(m.Texto);
          return TRespostaMensagem::rmOk;
        },
        {}, [this](const TMensagem& m) { avisos.push_back(m.Texto); });
  }
  void TearDown() override { Dialogos::DefinirRespondedores({}, {}); }
  // Each key typed into the field that has the focus, as the window system
  // hands it over.
  void Digita(const QString& texto) {
    for (const QChar c : texto) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }

  QWidget tela;
  QLineEdit* codigo = new QLineEdit;
  QLineEdit* outro = new QLineEdit;
  QPushButton* botao = new QPushButton("Confirmar");
  int confirmacoes = 0;
  std::vector<std::string> mensagens, avisos;
};

// A message shown while the till works drops what was typed before it and
// what is typed until the work ends; the cashier is told which keys.
TEST_F(BloqueioComMensagens, UmaMensagemDescartaAsTeclasRetidas) {
  {
    const TTrabalhoCaixa trabalho;
    Digita("12");
    MessageBox("Recusado", "Erro");
    Digita("3");
    BlockInput(false);
    Digita("4");
  }
  Processa();
  EXPECT_EQ(codigo->text().toStdString(), "");
  EXPECT_EQ(mensagens, std::vector<std::string>{"Recusado"});
  EXPECT_EQ(avisos,
            std::vector<std::string>{"As teclas digitadas enquanto o caixa trabalhava foram descartadas: 1234"});
  // Free again: what is typed now goes in.
  Digita("5");
  EXPECT_EQ(codigo->text().toStdString(), "5");
}

// A form the work opened meanwhile goes on taking its keys after a
// message dropped the screen's, also once the work blocked and released the
// input again with the form open.
TEST_F(BloqueioComMensagens, UmFormularioAbertoNoTrabalhoSegueComAsSuasTeclas) {
  const TTrabalhoCaixa trabalho;
  QLineEdit formulario;
  formulario.show();
  Processa();
  MessageBox("Atenção", "Aviso");
  BlockInput(true);
  BlockInput(false);
  QTest::keyClicks(&formulario, "12");
  QTest::keyClicks(codigo, "3");
  Processa();
  EXPECT_EQ(formulario.text().toStdString(), "12");
  EXPECT_EQ(codigo->text().toStdString(), "");
}

// Keys aimed at a field go there in order once the till is free, whatever
// the work let in meanwhile; with nothing typed, the focus stays where the
// work left it.
TEST_F(BloqueioComMensagens, TeclasApontadasVaoAoCampoEmOrdem) {
  {
    const TTrabalhoCaixa trabalho;
    Digita("12");
    ApontaTeclasRetidas(outro);
    BlockInput(false);
    Digita("3");
    codigo->setFocus();
  }
  Processa();
  EXPECT_EQ(outro->text().toStdString(), "123");
  EXPECT_EQ(codigo->text().toStdString(), "");
  {
    const TTrabalhoCaixa trabalho;
    ApontaTeclasRetidas(codigo);
    outro->setFocus();
  }
  Processa();
  EXPECT_EQ(tela.focusWidget(), outro);
  EXPECT_TRUE(avisos.empty());
}

// A key typed while the till worked does not confirm: the button refuses
// it and the keys after it; the cashier's own press confirms.
TEST_F(BloqueioComMensagens, TeclaRetidaNaoConfirma) {
  botao->setFocus();
  {
    const TTrabalhoCaixa trabalho;
    QTest::keyClick(botao, Qt::Key_Space);
    QTest::keyClick(botao, Qt::Key_1);
  }
  Processa();
  EXPECT_EQ(confirmacoes, 0);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], "As teclas digitadas enquanto o caixa trabalhava foram descartadas: [SPACE] 1");
  QTest::keyClick(botao, Qt::Key_Space);
  EXPECT_EQ(confirmacoes, 1);
}

// A window that takes only some keys while the till works takes them at
// once; the others wait for the work's end, even while it lets input in.
TEST_F(BloqueioComMensagens, SoAsTeclasLivresPassamDuranteOTrabalho) {
  int escapes = 0;
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &tela);
  QObject::connect(esc, &QShortcut::activated, [&escapes] { ++escapes; });
  {
    const TTrabalhoCaixa trabalho;
    BlockInput(false);
    const TTeclasLivres livres(&tela, {Qt::Key_Escape});
    Digita("1");
    QTest::keyClick(codigo, Qt::Key_Escape);
    Processa();
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(codigo->text().toStdString(), "");
  }
  Processa();
  EXPECT_EQ(codigo->text().toStdString(), "1");
}

}  // namespace

namespace {

// Keys as the window system hands them over, each with its time on the
// window system's clock: the text typed into `alvo` (what has the focus
// when none), one key `passo` ms after the other from `instante`, which is
// left at the time of the next key ("\r" is Enter).
void DigitaNoInstante(QWidget* alvo, const QString& texto, unsigned long& instante, unsigned long passo = 30) {
  for (const QChar c : texto) {
    QWidget* destino = alvo ? alvo : QApplication::focusWidget();
    const int codigo = c == '\r' ? Qt::Key_Return : c.toUpper().unicode();
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent tecla(tipo, codigo, Qt::NoModifier, QString(c));
      tecla.setTimestamp(instante);
      QApplication::sendEvent(destino, &tecla);
    }
    instante += passo;
  }
}

const std::string DESCARTADAS = "As teclas digitadas enquanto o caixa trabalhava foram descartadas: ";

// A typing cut by a refusal is dropped whole: what of it comes after the
// till is free is dropped too, and told with the rest once the typing
// ended; the cashier's next typing, after a pause, goes in.
TEST_F(BloqueioComMensagens, ARecusaDescartaADigitacaoInteira) {
  unsigned long instante = 1000;
  {
    const TTrabalhoCaixa trabalho;
    DigitaNoInstante(nullptr, "16\r3X", instante);
    DescartaTeclasRetidas();
  }
  Processa();
  DigitaNoInstante(nullptr, "15\r", instante);
  EXPECT_EQ(codigo->text().toStdString(), "");
  instante += kDigitacaoContinua;
  DigitaNoInstante(nullptr, "17", instante);
  EsperaNaTela([&] { return !avisos.empty(); }, "o aviso das teclas descartadas");
  EXPECT_EQ(codigo->text().toStdString(), "17");
  EXPECT_EQ(avisos, std::vector<std::string>{DESCARTADAS + "16 [ENTER] 3X15 [ENTER]"});
}

// A message shown while the till works drops the keys held: the start of
// their typing, which the field took before the till began to work, goes
// out of the field with them, and the cashier is told the whole typing.
TEST_F(BloqueioComMensagens, OInicioDaDigitacaoSaiDoCampoComORestoDela) {
  unsigned long instante = 1000;
  DigitaNoInstante(nullptr, "1", instante);
  ASSERT_EQ(codigo->text().toStdString(), "1");
  {
    const TTrabalhoCaixa trabalho;
    DigitaNoInstante(nullptr, "6\r", instante);
    MessageBox("Recusado", "Erro");
  }
  Processa();
  EXPECT_EQ(codigo->text().toStdString(), "");
  EsperaNaTela([&] { return !avisos.empty(); }, "o aviso das teclas descartadas");
  EXPECT_EQ(avisos, std::vector<std::string>{DESCARTADAS + "16 [ENTER]"});
  // Typed with no break since: still that typing, dropped.
  DigitaNoInstante(nullptr, "2", instante);
  EXPECT_EQ(codigo->text().toStdString(), "");
  instante += kDigitacaoContinua;
  DigitaNoInstante(nullptr, "3", instante);
  EXPECT_EQ(codigo->text().toStdString(), "3");
}

// A window shown after the drop (a message, a question) is not answered by
// the rest of the typing it cut, whichever window the keys reach: only a
// key after a pause, the cashier's, acts on it.
TEST_F(BloqueioComMensagens, ORestoDaDigitacaoNaoRespondeAJanelaMostradaDepois) {
  QLineEdit pergunta;
  int respostas = 0;
  QObject::connect(&pergunta, &QLineEdit::returnPressed, [&respostas] { ++respostas; });
  unsigned long instante = 1000;
  {
    const TTrabalhoCaixa trabalho;
    DigitaNoInstante(nullptr, "16", instante);
    DescartaTeclasRetidas();
    pergunta.show();
    Processa();
    DigitaNoInstante(&pergunta, "\r3\r", instante);
  }
  Processa();
  EXPECT_EQ(respostas, 0);
  EXPECT_EQ(pergunta.text().toStdString(), "");
  instante += kDigitacaoContinua;
  DigitaNoInstante(&pergunta, "\r", instante);
  EXPECT_EQ(respostas, 1);
  EsperaNaTela([&] { return !avisos.empty(); }, "o aviso das teclas descartadas");
  EXPECT_EQ(avisos, std::vector<std::string>{DESCARTADAS + "16 [ENTER] 3 [ENTER]"});
}

}  // namespace
