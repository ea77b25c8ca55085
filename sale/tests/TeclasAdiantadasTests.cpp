// A cashier types ahead and a scanner sends a whole code at once: keys that
// come while the till works (an item registered, a sale confirmed) are kept
// and acted on, in the order typed, once it is free.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "sale/venda.h"

namespace {

// Keys as the window system hands them: to the window, which gives each to
// what has the focus when it is handled. Posted now, they are handled the
// first time the till lets pending events run, that is, while it works.
void TeclasQueChegam(TfrmVenda& v, const std::vector<int>& teclas) {
  for (const int tecla : teclas) {
    QString texto;
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9) texto = QChar('0' + (tecla - Qt::Key_0));
    if (tecla == Qt::Key_Return) texto = "\r";
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(v.windowHandle(), new QKeyEvent(tipo, tecla, Qt::NoModifier, texto));
  }
}

class TeclasAdiantadas : public ::testing::Test {
protected:
  void SetUp() override { PreparaLoja(caixa); }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  TCaixa caixa;
};

// F3 pressed right after the Enter of the sale's first item, then the
// discount skipped and 50 in cash: the item is registered, the payment
// opens over it, and the amount goes into the payment, not the code field.
TEST_F(TeclasAdiantadas, F3LogoAposOEnterDoItemAbreOPagamento) {
  TfrmVenda& v = Inicia();
  Registra(v, {});
  Digita(v.ed_barra, "6");
  TeclasQueChegam(v, {Qt::Key_F3, Qt::Key_Return, Qt::Key_Return, Qt::Key_5, Qt::Key_0, Qt::Key_Return});
  Enter(v.ed_barra);
  ASSERT_TRUE(bVenda) << Mensagem(v);
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  ASSERT_TRUE(v.pn_fechamento->isVisible()) << Mensagem(v);
  EXPECT_EQ(v.MenuAtivo(), v.pop_fechamento);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 15);
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 50);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), 35);
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  EXPECT_EQ(v.ed_barra->text().toStdString(), "");
  EXPECT_FALSE(caixa.Mostrou("PRODUTO NÃO ENCONTRADO"));
}

// A code scanned while CONFIRMAR works becomes the next sale's first item.
TEST_F(TeclasAdiantadas, CodigoLidoDuranteAConfirmacaoAbreAProximaVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  ASSERT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  TeclasQueChegam(v, {Qt::Key_6, Qt::Key_Return});
  v.bt_confirmar_fechamento->click();
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 1);
  ASSERT_TRUE(bVenda) << Mensagem(v);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  EXPECT_EQ(v.Venda.Itens[0].Codigo, 6);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 1);
  EXPECT_NE(caixa.Valor("select numero from cupom_temp").AsString(), caixa.Valor("select numero from cupom").AsString());
}

}  // namespace
