// The input block holds the windows that were open when it began and lets
// a window opened since (a question) take the keyboard. What is typed into
// a held window is kept and typed, in order, once the till is free.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "Caixa.h"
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
