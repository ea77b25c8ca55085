// The sale screen driven as a cashier would: item entry, refusals, item
// cancellation and discount, the payment panel and its checks.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Caixa.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "sale/venda.h"

namespace {

class VendaTest : public ::testing::Test {
protected:
  TCaixa caixa;
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  // What a refusal left in the code field is typed over.
  void Item(TfrmVenda& v, const QString& texto) {
    v.ed_barra->selectAll();
    Digita(v.ed_barra, texto);
    Enter(v.ed_barra);
  }
  int64_t Linhas(const std::string& condicao = "") {
    return caixa.Valor("select count(*) from cupom_item_temp" + condicao).AsInteger();
  }
};

// Before the period's first sale the screen's last number is the period's
// first, which the till's opening kept: what the withdrawal's row names.
TEST_F(VendaTest, NumeroDoPeriodoAntesDaPrimeiraVenda) {
  caixa.Inicia();
  caixa.Executa("update config set CAIXA_COO_INICIAL = '00124'");
  TfrmVenda& v = caixa.Venda();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(v.Venda.Numero, "00124");
}

TEST_F(VendaTest, CenarioDoPrimeiroItemAoPainelDePagamento) {
  caixa.Parametro("AUTORIZA_DESC_ACRES", 0);  // item discounts need a supervisor
  TfrmVenda& v = Inicia();
  EXPECT_EQ(Mensagem(v), "             C A I X A    L I V R E");
  EXPECT_TRUE(v.ed_barra->hasFocus());

  // "3X<barcode>": one row with quantity 3 and the rounded total.
  Item(v, "3X7891234567895");
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(v.Venda.Numero, "000123");
  EXPECT_EQ(caixa.Valor("select numero from cupom_temp").AsString(), "000123");
  EXPECT_EQ(caixa.Valor("select PDV_ABERTO from parametros").AsString(), "SIM");
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  EXPECT_EQ(v.Venda.Itens[0].Tipo, tlItem);
  EXPECT_EQ(v.Venda.Itens[0].Item, "001");
  EXPECT_DOUBLE_EQ(v.Venda.Itens[0].Qtde, 3);
  EXPECT_EQ(v.Venda.Itens[0].Total, Currency(65.97));
  EXPECT_EQ(Linhas(), 1);
  EXPECT_DOUBLE_EQ(caixa.Valor("select qtde from cupom_item_temp").AsFloat(), 3);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom_item_temp").AsFloat(), 65.97);
  EXPECT_EQ(caixa.Valor("select codigo from cupom_item_temp").AsString(),
            "000000000000000CX001001000000000123001");
  EXPECT_EQ(Mensagem(v), "ARROZ TIPO 1 5KG");
  EXPECT_EQ(v.lb_total->text().toStdString(), "R$ 65,97");

  // A unit product is not sold in fractions.
  Item(v, "2,5X0789100000017");
  EXPECT_EQ(Mensagem(v), "PRODUTO UN NÃO PODE SER FRACIONADO.");
  EXPECT_EQ(v.Venda.Itens.Tamanho(), 1);
  EXPECT_EQ(Linhas(), 1);

  // A barcode keeps its leading zeros; a name is found ignoring case of
  // accented letters too.
  Item(v, "0789100000017");
  Item(v, "açúcar");
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 3);
  EXPECT_EQ(v.Venda.Itens[1].Produto, "FEIJÃO PRETO 1KG");
  EXPECT_EQ(v.Venda.Itens[2].Produto, "AÇÚCAR CRISTAL 1KG");
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(65.97 + 8.49 + 4.79));

  // F5 cancels item 2: its row becomes a cancelled item and a "C" row is kept.
  Tecla(v.ed_barra, Qt::Key_F5);
  ASSERT_TRUE(v.pn_cancelar_item->isVisible());
  Digita(v.ed_cancelar_item, "2");
  Enter(v.ed_cancelar_item);
  EXPECT_EQ(v.lb_cancelar_item->text().toStdString(), "Confirma?");
  v.bt_cancelar_item_sim->click();
  Processa();
  EXPECT_FALSE(v.pn_cancelar_item->isVisible());
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 4);
  EXPECT_EQ(v.Venda.Itens[1].Tipo, tlCancelado);
  EXPECT_EQ(v.Venda.Itens[1].Cancelado, 1);
  EXPECT_EQ(v.Venda.Itens[3].Tipo, tlCancelado);
  EXPECT_NE(v.Venda.Itens[3].Texto.find("Cancelamento do Item 0002"), std::string::npos);
  EXPECT_EQ(Linhas(" where codigo like '%002C' and cancelado = 1"), 1);
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(65.97 + 4.79));
  EXPECT_EQ(frmVenda->Venda.iTotal_Itens, 2);
  EXPECT_EQ(Mensagem(v), "INFORME O PRODUTO...");

  // A second cancellation of the same item, or an item that does not
  // exist, is refused, and the refusal stays on the line.
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "2");
  Enter(v.ed_cancelar_item);
  EXPECT_EQ(Mensagem(v), "ITEM JÁ CANCELADO!");
  EXPECT_TRUE(v.ed_cancelar_item->isVisible());
  Processa();
  EXPECT_EQ(Mensagem(v), "ITEM JÁ CANCELADO!");
  v.ed_cancelar_item->selectAll();
  Digita(v.ed_cancelar_item, "9");
  Enter(v.ed_cancelar_item);
  EXPECT_EQ(Mensagem(v), "ITEM NÃO ENCONTRADO!");
  EXPECT_TRUE(v.ed_cancelar_item->isVisible());
  Tecla(v.ed_cancelar_item, Qt::Key_Escape);
  EXPECT_FALSE(v.pn_cancelar_item->isVisible());

  // Ctrl+F5: a supervisor's password, then 10% off item 1.
  Tecla(v.ed_barra, Qt::Key_F5, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_senha_cancelar->isVisible());
  EXPECT_EQ(v.lb_cancelar->text().toStdString(), "Desc/Acresc");
  Digita(v.ed_senha, "9999");
  Enter(v.ed_senha);
  EXPECT_TRUE(v.pn_senha_cancelar->isVisible());
  EXPECT_EQ(Mensagem(v), "NÃO AUTORIZADO!");
  Digita(v.ed_senha, "4321");
  Enter(v.ed_senha);
  ASSERT_TRUE(v.pn_desc_acres_item->isVisible());
  Digita(v.ed_desc_acres_item, "1");
  Enter(v.ed_desc_acres_item);
  EXPECT_EQ(v.lb_desc_acres_item->text().toStdString(), "Valor R$");
  Enter(v.ed_desc_acres_item);  // 0 switches to percent
  EXPECT_EQ(v.lb_desc_acres_item->text().toStdString(), "Valor %");
  Digita(v.ed_desc_acres_item, "10");
  Enter(v.ed_desc_acres_item);
  EXPECT_EQ(v.lb_desc_acres_item->text().toStdString(), "Confirma? %");
  v.bt_desc_acres_item_sim->click();
  Processa();
  EXPECT_EQ(frmVenda->Venda.rTotal_Desconto, Currency(6.6));
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(65.97 + 4.79 - 6.6));
  EXPECT_EQ(v.lb_total->text().toStdString(), "R$ 64,16");
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom_item_temp where item = 1 and cancelado = 0").AsFloat(), 6.6);

  // F3: the amount to pay; cash above it shows the change.
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.MenuAtivo(), v.pop_fechamento);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 64.16);
  EXPECT_EQ(v.cb_forma1->currentText().toStdString(), "DINHEIRO");
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("100,00");
  Enter(v.ed_forma1);
  Processa();
  EXPECT_DOUBLE_EQ(v.ed_totalizador->Value(), 100);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), 35.84);
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());

  // A card with change is refused.
  v.cb_forma1->setCurrentIndex(1);
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_EQ(Mensagem(v).empty(), false);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_TRUE(v.bt_confirmar_fechamento->isEnabled());

  // Esc goes back to item entry with the items as they were.
  Tecla(v.bt_confirmar_fechamento, Qt::Key_Escape);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.MenuAtivo(), v.pop_principal);
  EXPECT_EQ(v.Venda.Itens.Tamanho(), 5);
}
}  // namespace

namespace {

// Escape at "Confirma?" hides the panel; the answer given later to a panel
// applies to the item it showed, even after more items were rung up.
// A message longer than the message line is shown whole, in a smaller
// type; a short one keeps the line's own size.
// What the cashier types in a numeric field is money as written, to its
// last decimal (up to four), never through a double; a lone point is the
// decimal one, as these fields have always read it, and a text that is no
// amount counts nothing.
TEST(EditNumerico, DinheiroComoFoiDigitado) {
  const struct {
    const char* formato;
    const char* texto;
    const char* valor;
  } casos[] = {{"###,###,##0.00", "1.234,56", "1234.56"},  {"###,###,##0.00", "19,99", "19.99"},
               {"###,###,##0.00", "75.50", "75.5"},         {"###,###,##0.00", "1.234", "1.234"},
               {"R$ ###,###,##0.000", "R$ 0,285", "0.285"}, {"###,###,##0.000", "1.234.567,891", "1234567.891"},
               {"##0.00%", "12,5%", "12.5"},                {"###,###,##0.00", "12,", "12"},
               {"###,###,##0.00", "", "0"},                 {"###,###,##0.00", "abc", "0"},
               {"###,###,##0.00", "1,23456", "0"}};
  for (const auto& c : casos) {
    TEditNumerico campo(nullptr, c.formato);
    campo.setText(QString::fromUtf8(c.texto));
    EXPECT_EQ(campo.Dinheiro(), Currency::FromString(c.valor)) << c.formato << " " << c.texto;
  }
  // An amount shown reads back as itself.
  TEditNumerico campo(nullptr, "###,###,##0.000");
  campo.SetValue(Currency::FromString("1234567.285"));
  EXPECT_EQ(campo.text().toStdString(), "1.234.567,285");
  EXPECT_EQ(campo.Dinheiro(), Currency::FromString("1234567.285"));
}

// Amounts typed on the sale screen are taken as typed: a total typed for
// the quantity (the quantity that gives it at the price), an item discount
// of three decimals (rounded once to the sale's cents, its half to the
// even cent) and a payment written with its thousands.
TEST_F(VendaTest, ValoresDigitadosSaoDinheiro) {
  TfrmVenda& v = Inicia();
  struct TotalDigitavel {
    TotalDigitavel() { frmmodulo->Ajustes.MudaTotal = true; }
    ~TotalDigitavel() { frmmodulo->Ajustes.MudaTotal = false; }
  } digitavel;
  const std::pair<const char*, const char*> totais[] = {{"7891234567895", "65,97"}, {"2000003", "10,00"}};
  for (const auto& [codigo, total] : totais) {
    Item(v, codigo);
    ASSERT_FALSE(v.ed_total_item->isReadOnly()) << codigo;
    v.ed_total_item->setText(total);
    v.ed_total_itemKeyPress();
  }
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 2) << Mensagem(v);
  EXPECT_DOUBLE_EQ(v.Venda.Itens[0].Qtde, 3);
  EXPECT_EQ(v.Venda.Itens[0].Total, Currency::FromString("65.97"));
  EXPECT_DOUBLE_EQ(v.Venda.Itens[1].Qtde, 1.672);  // 5,98 x 1,672 = 9,99856
  EXPECT_EQ(v.Venda.Itens[1].Total, Currency::FromString("10"));

  Tecla(v.ed_barra, Qt::Key_F5, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_desc_acres_item->isVisible());
  Digita(v.ed_desc_acres_item, "1");
  Enter(v.ed_desc_acres_item);
  Digita(v.ed_desc_acres_item, "0,285");
  Enter(v.ed_desc_acres_item);
  ASSERT_EQ(v.lb_desc_acres_item->text().toStdString(), "Confirma? R$");
  v.bt_desc_acres_item_sim->click();
  Processa();
  EXPECT_EQ(v.Venda.Itens[0].Desconto, Currency::FromString("0.28"));
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency::FromString("75.69"));

  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->selectAll();
  Digita(v.ed_forma1, "1.234,56");
  Enter(v.ed_forma1);
  EXPECT_EQ(v.Venda.Pagamento.Valor(1), Currency::FromString("1234.56"));
  EXPECT_EQ(v.Venda.Pagamento.Troco, Currency::FromString("1158.87"));
  EXPECT_EQ(v.ed_troco->text().toStdString(), "1.158,87");
}

TEST_F(VendaTest, AMessageWiderThanTheLineIsShownWhole) {
  TfrmVenda& v = Inicia();
  for (const char* texto : {"OUTRO CAIXA OU TERMINAL ESTÁ USANDO A COMANDA 1234! CONFIRME NOVAMENTE.",
                            "A RETAGUARDA NÃO RESPONDEU! A VENDA CONTINUA ABERTA.", "Venda Aberta!"}) {
    v.Imprime_display(texto, Qt::red);
    const QFontMetrics medida(v.lb_produto->font());
    EXPECT_LE(medida.horizontalAdvance(QString::fromUtf8(texto)), v.lb_produto->width() - 16) << texto;
    EXPECT_GE(v.lb_produto->font().pointSize(), 12) << texto;
  }
  EXPECT_EQ(v.lb_produto->font().pointSize(), 23);
}

class PainelItemTest : public VendaTest {
protected:
  void SetUp() override {
    v = &Inicia();
    Item(*v, "7891234567895");
    Item(*v, "0789100000017");
  }
  void PerguntaCancelamento(const QString& numero) {
    Tecla(v->ed_barra, Qt::Key_F5);
    ASSERT_TRUE(v->pn_cancelar_item->isVisible());
    Digita(v->ed_cancelar_item, numero);
    Enter(v->ed_cancelar_item);
    ASSERT_EQ(v->lb_cancelar_item->text().toStdString(), "Confirma?");
  }
  void PerguntaDesconto(const QString& numero, const QString& valor) {
    Tecla(v->ed_barra, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(v->pn_desc_acres_item->isVisible());
    Digita(v->ed_desc_acres_item, numero);
    Enter(v->ed_desc_acres_item);
    Digita(v->ed_desc_acres_item, valor);
    Enter(v->ed_desc_acres_item);
    ASSERT_EQ(v->lb_desc_acres_item->text().toStdString(), "Confirma? R$");
  }
  TfrmVenda* v = nullptr;
};

TEST_F(PainelItemTest, EscNoConfirmaEscondeOsPaineis) {
  PerguntaCancelamento("1");
  ASSERT_TRUE(v->bt_cancelar_item_sim->hasFocus());
  Tecla(v->bt_cancelar_item_sim, Qt::Key_Escape);
  EXPECT_FALSE(v->pn_cancelar_item->isVisible());
  EXPECT_EQ(Mensagem(*v), "INFORME O PRODUTO...");

  PerguntaDesconto("2", "1");
  ASSERT_TRUE(v->bt_desc_acres_item_sim->hasFocus());
  Tecla(v->bt_desc_acres_item_sim, Qt::Key_Escape);
  EXPECT_FALSE(v->pn_desc_acres_item->isVisible());
  EXPECT_EQ(Mensagem(*v), "INFORME O PRODUTO...");
  EXPECT_EQ(frmVenda->Venda.iTotal_Itens, 2);
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(21.99 + 8.49));
}

TEST_F(PainelItemTest, SimCancelaOItemMostrado) {
  PerguntaCancelamento("1");
  Item(*v, "7890000000041");
  v->bt_cancelar_item_sim->click();
  Processa();
  EXPECT_FALSE(v->pn_cancelar_item->isVisible());
  EXPECT_EQ(v->Venda.Itens[0].Cancelado, 1);
  EXPECT_EQ(v->Venda.Itens[2].Cancelado, 0);
  EXPECT_EQ(Linhas(" where codigo like '%001C' and cancelado = 1"), 1);
  EXPECT_EQ(Linhas(" where cancelado = 1"), 1);
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(8.49 + 4.79));
}

TEST_F(PainelItemTest, SimDaDescontoNoItemMostrado) {
  PerguntaDesconto("1", "2");
  Item(*v, "7890000000041");
  v->bt_desc_acres_item_sim->click();
  Processa();
  EXPECT_FALSE(v->pn_desc_acres_item->isVisible());
  EXPECT_EQ(v->Venda.Itens[0].Desconto, Currency(2));
  EXPECT_EQ(v->Venda.Itens[2].Desconto, Currency(0));
  EXPECT_EQ(caixa.Valor("select item from cupom_item_temp where cancelado = 2").AsInteger(), 1);
  EXPECT_EQ(frmVenda->Venda.rTotal_Venda, Currency(21.99 + 8.49 + 4.79 - 2));
}

}  // namespace
