// The TEF operator screens, driven offscreen: menu choices, the timed
// message and the typed field with its validations.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "tef/telas/frExibeMensagem.h"
#include "tef/telas/frMenuTEF.h"
#include "tef/telas/frObtemCampo.h"

namespace {

// The items keep the order in which they are written, so a position in the braces is the index
// that ItemSelecionado gives back.
TStringList Lista(std::initializer_list<const char*> Itens) {
  TStringList l;
  for (const char* i : Itens) l.Add(i);
  return l;
}

TEST(MenuTEF, ADigitAnswersAtOnceWhenShortcutsAreOn) {
  TFormMenuTEF menu;
  menu.SetTitulo("TIPO DE CARTAO");
  menu.SetOpcoes(Lista({"1 - CREDITO", "2 - DEBITO", "3 - VOUCHER"}));
  menu.UsaTeclasDeAtalho = true;
  menu.show();
  // A row is chosen from the start: OK without a key pressed would answer with index 0.
  EXPECT_EQ(menu.ItemSelecionado(), 0);
  EXPECT_EQ(menu.windowTitle().toStdString(), "Selecione uma opção");
  // Shortcuts count from one and the index from zero, so the digit 2 gives 1. The key alone closes
  // the form, with no click on OK.
  QTest::keyClick(menu.lbOpcoes, Qt::Key_2);
  EXPECT_EQ(menu.result(), QDialog::Accepted);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(menu.ItemSelecionado(), 1);
}

TEST(MenuTEF, WithoutShortcutsKeysAndClicksOnlySelect) {
  TFormMenuTEF menu;
  menu.SetOpcoes(Lista({"CREDITO", "DEBITO"}));
  menu.show();
  QTest::keyClick(menu.lbOpcoes, Qt::Key_Down);
  // Down has moved from row 0 to row 1, and the digit must neither move it back nor close the
  // form. No option begins with a digit, so the list's own search by typed text finds nothing to
  // jump to.
  QTest::keyClick(menu.lbOpcoes, Qt::Key_1);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.ItemSelecionado(), 1);
  menu.btOK->click();
  EXPECT_EQ(menu.result(), QDialog::Accepted);
  // "Voltar" has its own result.
  menu.show();
  // The first showing ended in Accepted, so this button has to replace that result on the same
  // form.
  menu.btVoltar->click();
  EXPECT_EQ(menu.result(), mrVoltarTEF);
}

TEST(MenuTEF, TheDetailTakesHalfTheWidthOnlyWhenItHasText) {
  TFormMenuTEF menu;
  menu.SetOpcoes(Lista({"A"}));
  menu.show();
  EXPECT_FALSE(menu.mOpcao->isVisible());
  EXPECT_EQ(menu.lbOpcoes->width(), menu.Splitter1->width());
  menu.hide();
  // The text is set while the form is hidden and looked at after a new show, so nothing here
  // covers a detail that changes on a visible form.
  menu.mOpcao->setPlainText("DETALHE");
  menu.show();
  EXPECT_TRUE(menu.mOpcao->isVisible());
  // A form 600 wide expects 290. The margin allows for the splitter's handle and for the integer
  // division.
  EXPECT_NEAR(menu.mOpcao->width(), menu.width() / 2 - 10, menu.Splitter1->handleWidth() + 1);
}

TEST(ExibeMensagem, TheCountdownShowsWholeSecondsAndCloses) {
  TFormExibeMensagem tela;
  TDateTime agora = EncodeDateTime(2024, 1, 1, 10, 0, 0, 0);
  // The lambda holds agora by reference, so moving the variable moves the form's clock and the
  // test need not wait.
  tela.Agora = [&] { return agora; };
  const int altura = tela.height();
  tela.SetMensagem("PRIMEIRA\r\nSEGUNDA");
  EXPECT_GT(tela.height(), altura);
  // With 2500 ms, one second leaves 1500, shown as 1 because the fraction is dropped, not rounded.
  // The next leaves 500, which is no whole second, so the form closes before the full time has
  // passed.
  tela.TempoEspera = 2500;
  tela.show();
  EXPECT_TRUE(tela.tEspera->isActive());
  agora = IncMilliSecond(agora, 1000);
  // The tick is called by hand, as the test does not wait for the timer to fire.
  tela.tEsperaTimer();
  EXPECT_EQ(tela.btOk->text().toStdString(), "OK (1)");
  EXPECT_TRUE(tela.isVisible());
  agora = IncMilliSecond(agora, 1000);
  tela.tEsperaTimer();
  EXPECT_FALSE(tela.isVisible());
  EXPECT_EQ(tela.result(), QDialog::Accepted);
}

TEST(ExibeMensagem, WithoutTimeOrOnceTouchedItStays) {
  TFormExibeMensagem tela;
  tela.SetMensagem("AGUARDE");
  tela.show();
  EXPECT_FALSE(tela.tEspera->isActive());
  tela.hide();
  tela.TempoEspera = 5000;
  tela.show();
  EXPECT_TRUE(tela.tEspera->isActive());
  // A click on the message is enough to stop the countdown, and the button then carries no
  // seconds.
  QTest::mouseClick(tela.lMensagem, Qt::LeftButton);
  EXPECT_FALSE(tela.tEspera->isActive());
  EXPECT_EQ(tela.btOk->text().toStdString(), "OK");
}

// Warnings go to Avisos instead of a message box, so a refused OK can be checked without anyone
// closing a window. Each test gets a new fixture, hence an untouched field and no earlier
// warnings.
class ObtemCampo : public ::testing::Test {
protected:
  void SetUp() override {
    Campo.OnAviso = [this](const std::string& Texto) { Avisos.push_back(Texto); };
  }
  TFormObtemCampo Campo;
  std::vector<std::string> Avisos;
};

TEST_F(ObtemCampo, AMaskGivesTheLengthsAndTheAnswerWithoutItsLiterals) {
  // The mask has ten @ places, which give both lengths; brackets and dash are not counted.
  Campo.SetMascara("(@@)@@@@-@@@@");
  Campo.show();
  EXPECT_EQ(Campo.TamanhoMinimo, 10);
  EXPECT_EQ(Campo.TamanhoMaximo, 10);
  QTest::keyClicks(Campo.edtResposta, "1199");
  EXPECT_EQ(Campo.edtResposta->text().toStdString(), "(11)99");
  EXPECT_EQ(Campo.Resposta(), "1199");
  // Too short: Enter does nothing and OK is refused with the minimum.
  QTest::keyClick(Campo.edtResposta, Qt::Key_Return);
  EXPECT_TRUE(Campo.isVisible());
  Campo.btOk->click();
  EXPECT_TRUE(Campo.isVisible());
  EXPECT_EQ(Avisos, std::vector<std::string>{"O Tamanho Mínimo para este campo e: 10"});
  // Four digits are in and six places are left, so 876543 is taken and 2, 1 and 9 find no room.
  QTest::keyClicks(Campo.edtResposta, "876543219");  // one too many: dropped
  EXPECT_EQ(Campo.Resposta(), "1199876543");
  EXPECT_EQ(Campo.edtResposta->text().toStdString(), "(11)9987-6543");
  Campo.btOk->click();
  EXPECT_FALSE(Campo.isVisible());
  EXPECT_EQ(Campo.result(), QDialog::Accepted);
}

TEST_F(ObtemCampo, AMoneyFieldFillsFromTheRight) {
  // The kind is set before show, and the first text is already formatted as money.
  Campo.TipoCampo = tcoCurrency;
  Campo.show();
  EXPECT_EQ(Campo.edtResposta->text().toStdString(), "R$ 0,00");
  std::vector<std::string> vistos;
  // Each digit enters as the last cent and pushes the others left: 1, then 12, then 123 cents.
  for (char c : std::string("123")) {
    QTest::keyClick(Campo.edtResposta, c);
    vistos.push_back(Campo.edtResposta->text().toStdString());
  }
  EXPECT_EQ(vistos, (std::vector<std::string>{"R$ 0,01", "R$ 0,12", "R$ 1,23"}));
  // The answer has a decimal point and no thousands separators, unlike the text on the screen.
  EXPECT_EQ(Campo.Resposta(), "1.23");
  QTest::keyClicks(Campo.edtResposta, "4567");
  EXPECT_EQ(Campo.edtResposta->text().toStdString(), "R$ 12.345,67");
  QTest::keyClick(Campo.edtResposta, Qt::Key_A);
  EXPECT_EQ(Campo.Resposta(), "12345.67");
}

TEST_F(ObtemCampo, KindsFilterTheKeys) {
  struct Caso {
    TTipoCampo Tipo;
    const char* Digitado;
    const char* Resposta;
  };
  for (const Caso& c : {Caso{tcoAlfa, "x5y-", "XY"}, Caso{tcoAlfaNum, "a1-b", "A1B"}, Caso{tcoNumeric, "1a2.", "12"},
                        Caso{tcoString, "a1-b", "a1-b"}}) {
    // A form for each case, so that what one case typed does not stay in the next. Letters come
    // out in capitals for tcoAlfa and tcoAlfaNum, while tcoString keeps the text as typed.
    TFormObtemCampo campo;
    campo.TipoCampo = c.Tipo;
    campo.show();
    QTest::keyClicks(campo.edtResposta, c.Digitado);
    EXPECT_EQ(campo.Resposta(), c.Resposta) << c.Digitado;
  }
}

TEST_F(ObtemCampo, TheMaximumStopsTypingHiddenTypingShowsNoText) {
  Campo.TamanhoMaximo = 4;
  Campo.SetOcultar(true);
  Campo.show();
  QTest::keyClicks(Campo.edtResposta, "123456");
  // Hiding changes only what is displayed; the answer still holds the real digits, cut at four by
  // the maximum.
  EXPECT_EQ(Campo.Resposta(), "1234");
  EXPECT_EQ(Campo.edtResposta->echoMode(), QLineEdit::Password);
  Campo.SetResposta("123456");  // set from outside: OK refuses it
  Campo.btOk->click();
  EXPECT_EQ(Avisos, std::vector<std::string>{"O Tamanho Maximo para este campo e: 4"});
  Campo.btCancel->click();
  EXPECT_EQ(Campo.result(), QDialog::Rejected);
}

}  // namespace
