// The input block holds the windows that were open when it began and lets
// a window opened since (a question) take the keyboard.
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
  EXPECT_EQ(tela.text().toStdString(), "");
  EXPECT_EQ(pergunta.text().toStdString(), "456");
  EXPECT_TRUE(EntradaBloqueada());
  BlockInput(false);
  EXPECT_FALSE(EntradaBloqueada());
  QTest::keyClicks(&tela, "789");
  EXPECT_EQ(tela.text().toStdString(), "789");
}

}  // namespace
