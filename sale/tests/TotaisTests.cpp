// Promotions, the payment panel's amounts and the sale object.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Caixa.h"
#include "platform/CodePages.h"
#include <cmath>
#include "app/Estado.h"
#include "sale/TotaisVenda.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

namespace {

class TotaisTest : public ::testing::Test {
protected:
  void Promocao(const std::string& codigo, int tipoEntrada, const std::string& entrada, double qt, int tipoDesc,
                double desconto, double maiorQue = 0) {
    caixa.Executa("insert into promocao (codigo, ativo, tipo_entrada, entrada, qt_entrada, tipo_desc, desconto, "
                  "data_inicio, data_fim, c_maiorque, c_cli_ident) values (:c, 1, :te, :e, :q, :td, :d, :i, :f, :m, 0)",
                  {{"c", codigo}, {"te", tipoEntrada}, {"e", entrada}, {"q", qt}, {"td", tipoDesc}, {"d", desconto},
                   {"i", Variant::FromDateTime(Now() - 1)}, {"f", Variant::FromDateTime(Now() + 1)}, {"m", maiorQue}});
  }
  TfrmVenda& Inicia() {
    caixa.Produto("10", "ITEM DEZ", "10010", "UN", 5);
    caixa.Produto("20", "ITEM VINTE", "10020", "UN", 4);
    caixa.Inicia();
    return caixa.Venda();
  }
  void Item(TfrmVenda& v, const QString& texto) {
    v.ed_barra->selectAll();
    Digita(v.ed_barra, texto);
    Enter(v.ed_barra);
  }
  TCaixa caixa;
};

TEST_F(TotaisTest, Promocoes) {
  struct Caso {
    int tipoEntrada;
    const char* entrada;
    double qt;
    int tipoDesc;
    double desconto;
    double esperado;
  };
  const Caso casos[] = {
      {0, "10", 3, 2, 1, 10},     // three for the price of two: 7 units give 2 occurrences
      {0, "10", 3, 4, 12, 11},    // 2 × (35,00 / 2 − 12,00)
      {3, "10;2;20;1;", 0, 0, 1, 3},  // 7 of 10 and 3 of 20: 3 kits
      {3, "10;2;30;1;", 0, 0, 1, 0},  // a missing component: none
      {0, "10", 0, 0, 1, 0},      // a zero count is refused, never NaN
      {0, "dez", 3, 0, 1, 0},     // not a number: logged, skipped
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(n);
    caixa.Encerra();
    caixa.Executa("delete from promocao");
    caixa.Executa("delete from cupom_temp");
    caixa.Executa("delete from cupom_item_temp");
    caixa.Executa("delete from estoque where codigo in ('10', '20')");
    Promocao("P" + IntToStr(n++), c.tipoEntrada, c.entrada, c.qt, c.tipoDesc, c.desconto);
    TfrmVenda& v = Inicia();
    Item(v, "4X10010");
    Item(v, "3X10010");
    Item(v, "3X10020");
    EXPECT_EQ(frmVenda->Venda.rTotal_Desconto_Promo, Currency(c.esperado));
    EXPECT_FALSE(std::isnan(frmVenda->Venda.rTotal_Desconto_Promo.ToDouble()));
  }
  EXPECT_NE(fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt").find("Erro ao computar promoção P5, motivo: "), std::string::npos);
}

TEST_F(TotaisTest, PromocaoAcompanhaCancelamentoEPainel) {
  Promocao("P1", 0, "10", 3, 2, 1);
  TfrmVenda& v = Inicia();
  Item(v, "3X10010");
  Item(v, "1X10020");
  EXPECT_EQ(frmVenda->Venda.rTotal_Desconto_Promo, Currency(5));
  // Cancelling item 1 takes the promotion away at once.
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "1");
  Enter(v.ed_cancelar_item);
  v.bt_cancelar_item_sim->click();
  Processa();
  EXPECT_EQ(frmVenda->Venda.rTotal_Desconto_Promo, Currency(0));
  Tecla(v.ed_barra, Qt::Key_F3);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 4);
}

TEST_F(TotaisTest, PainelDePagamento) {
  TfrmVenda& v = Inicia();
  Item(v, "10X10010");  // 50,00
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.ED_DESC_ACRE->hasFocus());
  // 10% off: 45,00.
  Digita(v.ED_DESC_ACRE, "10");
  Enter(v.ED_DESC_ACRE);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 45);
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 45);
  EXPECT_EQ(frmVenda->Venda.rTotal_Desconto, Currency(5));
  // Form 1 short: form 2 with the next form and the rest, then form 3.
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("30,00");
  Enter(v.ed_forma1);
  ASSERT_TRUE(v.cb_forma2->isVisible());
  EXPECT_EQ(v.cb_forma2->currentText().toStdString(), "CARTAO CREDITO");
  EXPECT_DOUBLE_EQ(v.ed_forma2->Value(), 15);
  // The same form twice is refused.
  v.cb_forma2->setCurrentIndex(0);
  v.ed_forma2->setFocus();
  Processa();
  EXPECT_NE(fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt").find("Meio de Pagamento já utilizado!"),
            std::string::npos);
  EXPECT_TRUE(v.cb_forma2->hasFocus());
  v.cb_forma2->setCurrentIndex(2);
  v.ed_forma2->setFocus();
  Processa();
  v.ed_forma2->setText("10,00");
  Enter(v.ed_forma2);
  ASSERT_TRUE(v.cb_forma3->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_forma3->Value(), 5);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), -5);
  // Short: CONFIRMAR refuses.
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_EQ(v.ConfereValores(), "Troco não pode ser negativo!");
  // A surcharge of R$ 2,50 (F6 three times from percent discount).
  v.ED_DESC_ACRE->setEnabled(true);
  v.ED_DESC_ACRE->setFocus();
  Processa();
  for (int i = 0; i < 3; ++i) Tecla(v.ED_DESC_ACRE, Qt::Key_F6);
  EXPECT_EQ(v.cb_desc_acre->currentIndex(), 3);
  v.ED_DESC_ACRE->setText("2,50");
  Enter(v.ED_DESC_ACRE);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 52.5);
  EXPECT_EQ(frmVenda->Venda.rTotal_Acrescimo, Currency(2.5));
  // A discount that would take the whole sale is refused.
  v.cb_desc_acre->setCurrentIndex(1);
  v.ED_DESC_ACRE->setFocus();
  Processa();
  v.ED_DESC_ACRE->setText("60,00");
  Enter(v.ED_DESC_ACRE);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 50);
}

// Two forms that pay the sale to the cent, whatever two doubles make of
// their sum: no third form is asked for, and CONFIRMAR takes them.
TEST_F(TotaisTest, DuasFormasExatasAoCentavo) {
  caixa.Produto("30", "ITEM TRINTA", "10030", "UN", 1.32);
  caixa.Produto("40", "ITEM QUARENTA", "10040", "UN", 30.45);
  TfrmVenda& v = Inicia();
  struct Caso {
    const char* Item;
    const char* Forma1;
    double Forma2;
  };
  const Caso casos[] = {{"2X10030", "0,01", 2.63}, {"2X10040", "20,30", 40.60}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Item);
    Item(v, c.Item);
    Tecla(v.ed_barra, Qt::Key_F3);
    Enter(v.ED_DESC_ACRE);
    v.ed_forma1->setFocus();
    Processa();
    v.ed_forma1->setText(c.Forma1);
    Enter(v.ed_forma1);
    ASSERT_TRUE(v.cb_forma2->isVisible());
    EXPECT_DOUBLE_EQ(v.ed_forma2->Value(), c.Forma2);
    v.ed_forma2->setFocus();
    Processa();
    Enter(v.ed_forma2);
    EXPECT_FALSE(v.cb_forma3->isVisible());
    EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());
    EXPECT_EQ(v.ed_troco->Value(), 0);
    EXPECT_EQ(v.ConfereValores(), "");
    v.bt_cancelar_fechamentoClick();
    v.Cancela_cupom_aberto();
    Processa();
  }
}

// Back on form 1 once a second form was offered, an amount that pays the
// sale alone leaves the second form out of the change and of what was
// paid (the panel's figures, which the sale records): 30,00 on 20,40 gives
// 9,60 back, not 10,00.
TEST_F(TotaisTest, DeVoltaAPrimeiraFormaASegundaSai) {
  caixa.Produto("50", "ITEM VINTE E QUARENTA", "10050", "UN", 20.40);
  TfrmVenda& v = Inicia();
  Item(v, "10050");
  Tecla(v.ed_barra, Qt::Key_F3);
  Enter(v.ED_DESC_ACRE);
  Enter(v.cb_forma1);
  QTest::keyClick(v.ed_forma1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(v.ed_forma1, "20,00");
  Enter(v.ed_forma1);
  ASSERT_TRUE(v.cb_forma2->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_forma2->Value(), 0.40);
  Enter(v.cb_forma2);
  // The cashier clicks form 1's amount and types what was handed over.
  QTest::mouseClick(v.ed_forma1, Qt::LeftButton);
  Processa();
  QTest::keyClick(v.ed_forma1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(v.ed_forma1, "30,00");
  Enter(v.ed_forma1);
  EXPECT_FALSE(v.cb_forma2->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_totalizador->Value(), 30);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), 9.60);
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  EXPECT_EQ(v.ConfereValores(), "");
}

// The places the sale's money is shown with as an item is looked up: three
// only on a till that checks them (setting 1), when the 4th and 5th
// characters of the item's total ("1,234": "34") read as a number above
// zero; too short, zero or any other setting: two.
TEST(CasasExibidas, PeloTotalDoItem) {
  const struct {
    double Total;
    int Confere, Esperado;
  } casos[] = {
      {1.234, 1, 3},   // "34"
      {1.005, 1, 3},   // "05"
      {12.345, 1, 3},  // "34"
      {12345, 1, 3},   // "45"
      {100.5, 1, 3},   // ",5" reads as 0,5
      {1.23, 1, 2},    // "1,23": too short
      {12.3, 1, 2},    // "12,3"
      {0, 1, 2},       // "0"
      {10000, 1, 2},   // "00" is zero
      {1.2001, 1, 2},  // "00" is zero
      {1.234, 0, 2},   {12345, 0, 2}, {1.234, 5, 2}, {12345, 5, 2},
  };
  for (const auto& c : casos)
    EXPECT_EQ(CasasExibidasDoItem(Currency(c.Total), c.Confere), c.Esperado) << c.Total << " / " << c.Confere;
}

TEST(VendaObjeto, GravaELe) {
  fake::TempDir pasta;
  TVenda venda(pasta.File("venda.ini"));
  venda.Ler();
  EXPECT_EQ(venda.NumOperacao, 0);
  EXPECT_EQ(venda.Status, stsLivre);
  EXPECT_EQ(venda.Pagamentos().Count(), 0);
  venda.NumOperacao = 7;
  venda.ValorInicial = Currency(100);
  TPagamento& p = venda.Pagamentos().New();
  p.TipoPagamento = "03";
  p.ValorPago = Currency(60.5);
  p.NSU = "123";
  p.Rede = "REDE";
  p.Confirmada = true;
  TPagamento& q = venda.Pagamentos().New();
  q.TipoPagamento = "03";
  q.ValorPago = Currency(60.5);
  q.NSU = "123";
  q.Rede = "REDE";
  q.Cancelada = true;
  venda.Gravar();
  TVenda lida(pasta.File("venda.ini"));
  lida.Ler();
  EXPECT_EQ(lida.NumOperacao, 7);
  ASSERT_EQ(lida.Pagamentos().Count(), 2);
  EXPECT_EQ(lida.Pagamentos().Objects(0).NSU, "123");
  EXPECT_TRUE(lida.Pagamentos().Objects(0).Confirmada);
  EXPECT_DOUBLE_EQ(lida.TotalPago().ToDouble(), 60.5);  // the cancelled one left out
  EXPECT_DOUBLE_EQ(lida.Troco().ToDouble(), -39.5);
  EXPECT_TRUE(lida.Pagamentos().CancelarPagamento("REDE", "123", Currency(60.5)));
  EXPECT_TRUE(lida.Pagamentos().Objects(1).Cancelada);
  EXPECT_FALSE(lida.Pagamentos().ConfirmarPagamento("REDE", "124", Currency(60.5)));
  EXPECT_EQ(DescricaoTipoPagamento("03"), "Cartão de Crédito");
  EXPECT_EQ(DescricaoTipoPagamento("3"), "");
  EXPECT_NE(fake::ReadBinaryFile(pasta.File("venda.ini")).find("[Pagto001]"), std::string::npos);
}

// The card operation's amounts are kept in the file as their exact decimal
// (with the system's separator, as the file always had them) and read back
// exactly, to the ten-thousandth of an amount past fifteen digits; the total
// paid is rounded to cents from the exact sum, its half to the even cent. A
// file written with a longer decimal is read to the ten-thousandth, one
// with no number as 0.
TEST(VendaObjeto, ValoresExatosNoArquivo) {
  fake::TempDir pasta;
  TVenda venda(pasta.File("venda.ini"));
  venda.ValorInicial = Currency::FromString("987654321098.7654");
  TPagamento& p = venda.Pagamentos().New();
  p.ValorPago = Currency::FromString("0.145");
  p.Saque = Currency::FromString("10.05");
  p.Desconto = Currency::FromString("0.01");
  venda.Pagamentos().New().ValorPago = Currency::FromString("0.15");
  EXPECT_EQ(venda.TotalPago(), Currency::FromString("0.3"));  // 0,295 to the even cent
  venda.Gravar();
  const std::string texto = fake::ReadBinaryFile(pasta.File("venda.ini"));
  EXPECT_NE(texto.find(std::string("ValorInicial=987654321098") + FormatSettings.DecimalSeparator + "7654"),
            std::string::npos)
      << texto;
  TVenda lida(pasta.File("venda.ini"));
  lida.Ler();
  EXPECT_EQ(lida.ValorInicial, venda.ValorInicial);
  ASSERT_EQ(lida.Pagamentos().Count(), 2);
  EXPECT_EQ(lida.Pagamentos().Objects(0).ValorPago, Currency::FromString("0.145"));
  EXPECT_EQ(lida.Pagamentos().Objects(0).Saque, Currency::FromString("10.05"));
  EXPECT_EQ(lida.Pagamentos().Objects(0).Desconto, Currency::FromString("0.01"));
  EXPECT_EQ(lida.TotalPago(), Currency::FromString("0.3"));

  const std::string d(1, FormatSettings.DecimalSeparator);
  WriteFileBytes(pasta.File("venda.ini"), "[Valores]\nValorInicial=12" + d + "34567\nTotalDesconto=nada\n");
  lida.Ler();
  EXPECT_EQ(lida.ValorInicial, Currency::FromString("12.3457"));
  EXPECT_EQ(lida.TotalDesconto, Currency());
}

TEST(VendaObjeto, StatusGravaSoQuandoMuda) {
  fake::TempDir pasta;
  CriarVenda(pasta.File("venda.ini"));
  SetStatusVenda(stsLivre);
  EXPECT_FALSE(FileExists(pasta.File("venda.ini")));
  SetStatusVenda(stsIniciada);
  EXPECT_TRUE(FileExists(pasta.File("venda.ini")));
  DeleteFile(pasta.File("venda.ini"));
  SetStatusVenda(stsIniciada);
  SetStatusVenda(stsLivre);
  EXPECT_FALSE(FileExists(pasta.File("venda.ini")));
}

}  // namespace
