// Exchanges of goods and their vouchers: the exchange form as the cashier
// uses it (Shift+Ctrl+T, the sale's number, lines ticked, F2, the
// supervisor's password), the voucher worth what was paid for the lines,
// the sale left standing for the closing, the voucher's printout read back
// by zbarimg, the voucher typed into a sale (Shift+Ctrl+Y) as the only way
// to pay with TROCA, redeemed with that sale's records and given back when
// the sale is cancelled; and the voucher's records on each kind of local
// database.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "Caixa.h"
#include "Documentos.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "backoffice/fechamento_calculo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "sale/Troca.h"
#include "sale/venda.h"
#include "sale/venda_troca.h"

namespace {

// What zbarimg reads of the EAN-13 codes on the PDF's first page.
std::string EAN13DoPDF(const std::string& pdf) {
  fake::TempDir pasta;
  const fake::ToolResult ppm =
      fake::RunTool("pdftoppm -r 300 -png -f 1 -l 1 " + fake::ShellQuote(pdf) + " " + fake::ShellQuote(pasta.File("p")));
  if (ppm.ExitCode != 0) return "pdftoppm: " + ppm.Errors;
  const std::vector<std::string> pngs = Arquivos(pasta.Path(), ".png");
  if (pngs.empty()) return "sem página";
  return fake::RunTool("zbarimg -q --raw -Sdisable -Sean13.enable " + fake::ShellQuote(pngs[0])).Output;
}

std::string ComDigito(const std::string& ident) {
  for (char d = '0'; d <= '9'; ++d)
    if (ValidarGTIN(ident + d).empty()) return ident + d;
  return "";
}

class Troca : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('9', 'TROCA', 10)");
  }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Campo(const std::string& sql) { return caixa.Valor(sql).AsString(); }
  double Numero(const std::string& sql) { return caixa.Valor(sql).AsFloat(); }
  // A finished sale of these codes paid in cash; its number.
  std::string Vende(TfrmVenda& v, const std::vector<QString>& codigos, double pago) {
    Registra(v, codigos);
    Paga(v, 0, pago);
    EXPECT_FALSE(v.Venda.Aberta);
    return v.Venda.Numero;
  }
  // Shift+Ctrl+T, the sale's number, Enter; in the exchange form these rows
  // ticked and F2, the supervisor's password `senha` typed (Escape when
  // empty). Whether the form opened.
  bool Troca_(TfrmVenda& v, const std::string& numero, const std::vector<int>& linhas) {
    bool abriu = false;
    caixa.Formulario = [&](QDialog& f) {
      if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&f)) {
        ++supervisor;
        s->ed_senha->setText(QString::fromStdString(senha));
        QKeyEvent tecla(QEvent::KeyPress, senha.empty() ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
        s->ed_senhaKeyPress(&tecla);
        return;
      }
      auto* troca = dynamic_cast<Tfrmvenda_troca*>(&f);
      if (!troca) return;
      abriu = true;
      grade.clear();
      for (int r = 0; r < troca->grid_venda->rowCount(); ++r)
        grade.push_back(troca->grid_venda->item(r, 1)->text().toStdString() + "|" +
                        troca->grid_venda->item(r, 4)->text().toStdString());
      for (int r : linhas) troca->grid_venda->item(r, 0)->setCheckState(Qt::Checked);
      Captura(*troca, "troca");
      Tecla(troca->grid_venda, Qt::Key_F2);
      if (troca->isVisible()) troca->reject();  // refused: the cashier goes back
    };
    Tecla(v.ed_barra, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Mensagem(v), "DIGITE O NUMERO DO CUPOM...");
    Digita(v.ed_numero_cupom, QString::fromStdString(numero));
    Enter(v.ed_numero_cupom);
    caixa.Formulario = nullptr;
    return abriu;
  }
  // Shift+Ctrl+Y and the voucher's number typed into the open sale.
  void Voucher(TfrmVenda& v, const std::string& numero) {
    Tecla(v.ed_barra, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(v.pn_voucher_troca->isVisible());
    Digita(v.rz_voucher_troca, QString::fromStdString(numero));
    Captura(v, "voucher");
    Enter(v.rz_voucher_troca);
    Captura(v, "voucher_pagamento");
  }
  // The screens as the cashier sees them, where QUORSYS_CAPTURAS says.
  static void Captura(QWidget& tela, const char* nome) {
    static int n = 0;
    if (const char* pasta = std::getenv("QUORSYS_CAPTURAS"))
      tela.grab().save(QString(pasta) + "/" + QString::number(++n) + "_" + nome + ".png");
  }
  // The message line showed this text at some moment.
  bool Exibiu(const std::string& texto) {
    return fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt").find(texto) != std::string::npos;
  }
  std::string UltimoVoucher() { return Campo("select ident from troca order by codigo desc"); }
  // The closing of the day as the till computes it: its cash and the
  // cancelled payments of its summary.
  std::pair<double, std::string> Fechamento() {
    TCalculoFechamento c(caixa.Banco());
    c.dtinicio = Date() - 1;
    c.dtfim = Date() + 1.99;
    c.iuserCode = frmmodulo->Ajustes.Operador;
    c.Calcular();
    const std::string json = c.json_envio;
    const size_t inicio = json.find("\"cancelamentos\"");
    return {c.Total(tpDinheiro).ToDouble(), json.substr(inicio, json.find(']', inicio) - inicio + 1)};
  }
  TCaixa caixa;
  std::vector<std::string> grade;
  std::string senha = "4321";  // the supervisor's
  int supervisor = 0;          // times the supervisor was asked
};

// Three lines (the second product twice): the ticked lines give the
// voucher's value and are flagged, each alone; the others stay live.
struct TCasoTroca {
  const char* Nome;
  std::vector<int> Marcadas;
  double Valor;
  std::vector<int> Flags;  // cupom_item.cancelado by line
};

const TCasoTroca CasosTroca[] = {
    {"DuasDeTres", {0, 2}, 21.99 + 4.79, {1, 0, 1, 0}},
    {"UmaLinhaDeUmProdutoRepetido", {1}, 8.49, {0, 1, 0, 0}},
    {"AsDuasLinhasDoProdutoRepetido", {1, 3}, 8.49 * 2, {0, 1, 0, 1}},
};

void PrintTo(const TCasoTroca& c, std::ostream* os) { *os << c.Nome; }

class TrocaCasos : public Troca, public ::testing::WithParamInterface<TCasoTroca> {};

TEST_P(TrocaCasos, VoucherDasLinhasMarcadas) {
  const TCasoTroca& caso = GetParam();
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1", "2", "4", "2"}, 50);
  caixa.Dialogos.clear();
  ASSERT_TRUE(Troca_(v, IntToStr(StrToInt(numero)), caso.Marcadas));
  ASSERT_EQ(grade.size(), 4u);
  EXPECT_EQ(grade[0], "ARROZ TIPO 1 5KG|21,99");
  EXPECT_EQ(grade[3], "FEIJÃO PRETO 1KG|8,49");
  ASSERT_EQ(Conta("select count(*) from troca"), 1);
  EXPECT_NEAR(Numero("select valor from troca"), caso.Valor, 0.001);
  EXPECT_EQ(Campo("select cod_cupom from troca"), numero);
  EXPECT_EQ(Conta("select codigo from troca"), 1);
  EXPECT_TRUE(caixa.Valor("select data_resgate from troca").IsNull());
  const std::string ident = UltimoVoucher();
  EXPECT_EQ(ident.size(), 12u);
  EXPECT_TRUE(ident.find_first_not_of("0123456789") == std::string::npos) << ident;
  TQuery itens(&caixa.Banco(), "select cancelado from cupom_item order by item");
  itens.Open();
  std::vector<int> flags;
  for (; !itens.Eof(); itens.Next()) flags.push_back(static_cast<int>(itens.Fields(0).AsInteger()));
  EXPECT_EQ(flags, caso.Flags);
  // The sale stands, as it was recorded.
  EXPECT_EQ(Conta("select cancelado from cupom"), 0);
  EXPECT_EQ(Conta("select canc_ex from cupom"), 1);
  EXPECT_EQ(supervisor, 1);
  EXPECT_EQ(Mensagem(v), "INFORME O PRODUTO...");
  // The voucher's printout: its value and the EAN-13 of its number; the
  // one message of the exchange says so.
  std::string pdf;
  for (const std::string& a : Arquivos(caixa.Pasta + "PDF", ".pdf"))
    if (a.find(ident) != std::string::npos) pdf = a;
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(caixa.Dialogos.size(), 1u);
  EXPECT_EQ(QString::fromStdString(caixa.Dialogos[0]).replace('\n', '\r').toStdString(),
            "Troca da venda " + numero + " concluída.\rVoucher de troca nº " + ident + " de R$ " +
                FormatFloatBr(caso.Valor, "#,##0.00") + "\rGravado em PDF:\r" + pdf);
  if (const char* pasta = std::getenv("QUORSYS_CAPTURAS"))
    fake::WriteBinaryFile(std::string(pasta) + "/voucher_" + caso.Nome + ".pdf", fake::ReadBinaryFile(pdf));
  EXPECT_EQ(EAN13DoPDF(pdf), ComDigito(ident) + "\n");
  const std::string texto = fake::RunTool("pdftotext " + fake::ShellQuote(pdf) + " -").Output;
  EXPECT_NE(texto.find("VOUCHER DE TROCA"), std::string::npos) << texto;
  EXPECT_NE(texto.find("R$" + FormatFloatBr(caso.Valor, "#,##0.00")), std::string::npos) << texto;
  EXPECT_NE(texto.find("Número: " + numero), std::string::npos) << texto;
  EXPECT_NE(texto.find(FormatDateTime("dd/mm/yy ", Now())), std::string::npos) << texto;
}

INSTANTIATE_TEST_SUITE_P(Linhas, TrocaCasos, ::testing::ValuesIn(CasosTroca),
                         [](const ::testing::TestParamInfo<TCasoTroca>& i) { return std::string(i.param.Nome); });

// A line gives credit once: exchanging it again is refused with a message
// and writes nothing; the other lines can still be exchanged.
TEST_F(Troca, SegundaTrocaDaMesmaLinhaRecusada) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1", "2", "4"}, 40);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  ASSERT_EQ(Conta("select count(*) from troca"), 1);
  caixa.Dialogos.clear();
  supervisor = 0;
  ASSERT_TRUE(Troca_(v, numero, {0, 1}));
  EXPECT_TRUE(caixa.Mostrou("O item ARROZ TIPO 1 5KG da venda " + numero + " já foi trocado ou cancelado."));
  EXPECT_EQ(supervisor, 0);  // told before anyone is called
  EXPECT_EQ(Conta("select count(*) from troca"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 1);
  EXPECT_EQ(grade[0], "ARROZ TIPO 1 5KG (TROCADO)|21,99");
  // The rest of the sale, once.
  ASSERT_TRUE(Troca_(v, numero, {1, 2}));
  EXPECT_EQ(Conta("select count(*) from troca"), 2);
  EXPECT_NEAR(Numero("select valor from troca where codigo = 2"), 8.49 + 4.79, 0.001);
  EXPECT_EQ(Conta("select troca from sequencia"), 2);
}

// The exchange takes back goods, not the sale: its money was received, so
// the closing counts it as before, with nothing under the cancellations.
TEST_F(Troca, VendaTrocadaContinuaNoFechamento) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1", "2"}, 40);  // 30,48, change 9,52
  const auto antes = Fechamento();
  EXPECT_NEAR(antes.first, 30.48, 0.001);
  EXPECT_EQ(antes.second, "\"cancelamentos\": []");
  ASSERT_TRUE(Troca_(v, numero, {0}));
  EXPECT_EQ(Fechamento(), antes);
  EXPECT_EQ(Conta("select cancelado from cupom"), 0);
}

// What the customer paid for the lines, in cents: an item's own discount
// comes off, the sale's discount or surcharge is shared by the lines; a
// sale returned in parts gives back, in all, what it was paid.
struct TCasoValor {
  const char* Nome;
  std::vector<QString> Codigos;
  int ItemComDesconto;  // 0: none
  const char* DescontoItem;
  int Modo;  // of the sale's adjustment, -1: none
  const char* Ajuste;
  std::vector<std::vector<int>> Trocas;
  std::vector<double> Valores;
};

const TCasoValor CasosValor[] = {
    // 21,99 - 1,99 and 8,49
    {"DescontoNoItem", {"1", "2"}, 1, "1,99", -1, "", {{0}, {1}}, {20.00, 8.49}},
    // 3 x 15,00 - 1,00: 14,67 each rounded, the last one what is left
    {"DescontoDaVendaRepartido", {"6", "6", "6"}, 0, "", 1, "1,00", {{0}, {1}, {2}}, {14.67, 14.67, 14.66}},
    // 21,99 + 8,49 = 30,48 + 10% = 33,53 at once
    {"AcrescimoDaVenda", {"1", "2"}, 0, "", 2, "10", {{0, 1}}, {33.53}},
};

void PrintTo(const TCasoValor& c, std::ostream* os) { *os << c.Nome; }

class TrocaValores : public Troca, public ::testing::WithParamInterface<TCasoValor> {};

TEST_P(TrocaValores, VoucherValeOQueFoiPago) {
  const TCasoValor& caso = GetParam();
  TfrmVenda& v = Inicia();
  Registra(v, caso.Codigos);
  if (caso.ItemComDesconto) {
    Tecla(v.ed_barra, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(v.pn_desc_acres_item->isVisible());
    Digita(v.ed_desc_acres_item, QString::number(caso.ItemComDesconto));
    Enter(v.ed_desc_acres_item);
    Digita(v.ed_desc_acres_item, caso.DescontoItem);
    Enter(v.ed_desc_acres_item);
    v.bt_desc_acres_item_sim->click();
    Processa();
  }
  Tecla(v.ed_barra, Qt::Key_F3);
  if (caso.Modo >= 0) {
    v.cb_desc_acre->setCurrentIndex(caso.Modo);
    v.ED_DESC_ACRE->setFocus();
    v.ED_DESC_ACRE->setText(caso.Ajuste);
    Enter(v.ED_DESC_ACRE);
  }
  v.cb_forma1->setCurrentIndex(0);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("100,00");
  Enter(v.ed_forma1);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string numero = v.Venda.Numero;
  double soma = 0;
  for (size_t i = 0; i < caso.Trocas.size(); ++i) {
    ASSERT_TRUE(Troca_(v, numero, caso.Trocas[i]));
    EXPECT_NEAR(Numero("select valor from troca order by codigo desc"), caso.Valores[i], 0.001) << i;
    soma += caso.Valores[i];
  }
  EXPECT_NEAR(soma, Numero("select valor_total from cupom"), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Valores, TrocaValores, ::testing::ValuesIn(CasosValor),
                         [](const ::testing::TestParamInfo<TCasoValor>& i) { return std::string(i.param.Nome); });

// The supervisor authorises the voucher: given up or refused, nothing is
// written and the form stays for another try.
TEST_F(Troca, SupervisorAutorizaOVoucher) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1"}, 30);
  for (const char* recusada : {"", "999"}) {
    senha = recusada;
    supervisor = 0;
    ASSERT_TRUE(Troca_(v, numero, {0}));
    EXPECT_EQ(supervisor, 1);
    EXPECT_EQ(Conta("select count(*) from troca"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 0);
  }
  EXPECT_TRUE(caixa.Mostrou("Acesso não autorizado"));
  senha = "4321";
  ASSERT_TRUE(Troca_(v, numero, {0}));
  EXPECT_EQ(Conta("select count(*) from troca"), 1);
}

// Nothing ticked, a sale that does not exist, a cancelled sale: nothing is
// written and the cashier is told.
TEST_F(Troca, SemLinhasSemVendaOuVendaCanceladaNadaGrava) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1"}, 30);
  ASSERT_TRUE(Troca_(v, numero, {}));
  EXPECT_TRUE(caixa.Mostrou("Selecione os produtos que serão trocados."));
  EXPECT_FALSE(Troca_(v, "999", {0}));
  EXPECT_TRUE(Exibiu("CUPOM NÃO ENCONTRADO!"));
  EXPECT_EQ(Conta("select count(*) from troca"), 0);
  EXPECT_EQ(Conta("select cancelado from cupom"), 0);
  caixa.Executa("update cupom set cancelado = 1, nfce_cancelada = 'S'");
  EXPECT_FALSE(Troca_(v, numero, {0}));
  EXPECT_TRUE(Exibiu("CUPOM CANCELADO NÃO PODE SER TROCADO!"));
  EXPECT_EQ(Conta("select count(*) from troca"), 0);
}

TEST_F(Troca, ComandosForaDeHora) {
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Mensagem(v), "Sem venda Aberta");
  EXPECT_FALSE(v.pn_voucher_troca->isVisible());
  Registra(v, {"1"});
  Tecla(v.ed_barra, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Mensagem(v), "CUPOM ABERTO!");
  EXPECT_FALSE(v.pn_numero_cupom->isVisible());
}

// A voucher worth more than the sale pays it with change; it is taken for
// the sale as it is typed and redeemed by the sale's records, with that
// sale; typed again it is refused.
TEST_F(Troca, VoucherPagaAVendaComTrocoEResgataNaGravacao) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1", "2"}, 40);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  const std::string ident = UltimoVoucher();
  Registra(v, {"6"});
  Voucher(v, ident);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.cb_forma1->currentText().toStdString(), "TROCA");
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 21.99);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), 6.99);
  EXPECT_FALSE(v.cb_forma2->isVisible());
  // Taken for this sale as it was typed: no other sale takes it meanwhile.
  EXPECT_EQ(Campo("select cupom_resgate from troca"), codifica_cupom(frmmodulo->Ajustes.Serie, v.Venda.Numero));
  EXPECT_FALSE(VoucherAberto(caixa.Banco(), ident));
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta);
  const std::string cupom = Campo("select codigo from cupom where numero = '" + v.Venda.Numero + "'");
  EXPECT_FALSE(caixa.Valor("select data_resgate from troca").IsNull());
  EXPECT_EQ(Campo("select cupom_resgate from troca"), cupom);
  EXPECT_NEAR(Numero("select valor_final from troca"), 15, 0.001);
  EXPECT_EQ(Conta("select operador from troca"), frmmodulo->Ajustes.Operador);
  EXPECT_EQ(Campo("select forma from cupom_forma where cod_cupom = '" + cupom + "'"), "TROCA");
  EXPECT_NEAR(Numero("select valor_troco from cupom where codigo = '" + cupom + "'"), 6.99, 0.001);
  // Again, into another sale.
  Registra(v, {"6"});
  Voucher(v, ident);
  EXPECT_EQ(Mensagem(v), "Voucher não encontrado ou já resgatado.");
  EXPECT_FALSE(v.pn_fechamento->isVisible());
}

// A sale with a voucher typed in, cut off with the sale open: at the
// restart ("Sim") F3 pays it with the voucher's TROCA and the rest in the
// next form, as before the stop; the voucher typed again says it is in this
// sale already; confirmed, the voucher is redeemed once, by that sale.
TEST_F(Troca, VoucherDaVendaRecuperadaContinuaNoPagamento) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"4", "2"}, 20);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  const std::string ident = UltimoVoucher();
  Registra(v, {"6"});
  Voucher(v, ident);
  ASSERT_DOUBLE_EQ(v.ed_forma1->Value(), 4.79);
  caixa.Encerra();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  TfrmVenda& r = Inicia();
  ASSERT_TRUE(r.Venda.Aberta);
  Tecla(r.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(r.pn_fechamento->isVisible());
  EXPECT_EQ(r.cb_forma1->currentText().toStdString(), "TROCA");
  EXPECT_DOUBLE_EQ(r.ed_forma1->Value(), 4.79);
  ASSERT_TRUE(r.cb_forma2->isVisible());
  EXPECT_EQ(r.cb_forma2->currentText().toStdString(), "DINHEIRO");
  EXPECT_DOUBLE_EQ(r.ed_forma2->Value(), 15 - 4.79);
  // Typed again: it is this sale's already, and the panel shows it.
  r.bt_cancelar_fechamentoClick();
  Voucher(r, ident);
  EXPECT_TRUE(Exibiu("Voucher já está nesta venda."));
  ASSERT_TRUE(r.pn_fechamento->isVisible());
  EXPECT_EQ(r.cb_forma1->currentText().toStdString(), "TROCA");
  EXPECT_DOUBLE_EQ(r.ed_forma2->Value(), 15 - 4.79);
  r.ed_forma2->setFocus();
  Processa();
  Enter(r.ed_forma2);
  r.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(r.Venda.Aberta) << Mensagem(r);
  const std::string cupom = Campo("select codigo from cupom where numero = '" + r.Venda.Numero + "'");
  EXPECT_EQ(Campo("select cupom_resgate from troca"), cupom);
  EXPECT_FALSE(caixa.Valor("select data_resgate from troca").IsNull());
  EXPECT_NEAR(Numero("select valor from cupom_forma where forma = 'TROCA' and cod_cupom = '" + cupom + "'"), 4.79,
              0.001);
  EXPECT_NEAR(Numero("select valor from cupom_forma where forma = 'DINHEIRO' and cod_cupom = '" + cupom + "'"),
              15 - 4.79, 0.001);
  EXPECT_NEAR(Numero("select valor_pago from cupom where codigo = '" + cupom + "'"), 15, 0.001);
}

// One worth less opens form 2 with the remainder; the sale given up leaves
// the voucher open.
TEST_F(Troca, VoucherMenorQueAVendaAbreASegundaForma) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"4", "2"}, 20);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  Registra(v, {"6"});
  Voucher(v, UltimoVoucher());
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 4.79);
  ASSERT_TRUE(v.cb_forma2->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_forma2->Value(), 15 - 4.79);
  v.bt_cancelar_fechamentoClick();
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_TRUE(caixa.Valor("select data_resgate from troca").IsNull());
}

// The 13 digits a scanner reads of the printout find the voucher; a wrong
// check digit does not.
TEST_F(Troca, CodigoLidoDoVoucherComDigito) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"2"}, 10);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  const std::string ident = UltimoVoucher();
  std::string errado = ComDigito(ident);
  errado.back() = errado.back() == '9' ? '0' : static_cast<char>(errado.back() + 1);
  Registra(v, {"6"});
  Voucher(v, errado);
  EXPECT_EQ(Mensagem(v), "Voucher não encontrado ou já resgatado.");
  Voucher(v, ComDigito(ident));
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.cb_forma1->currentText().toStdString(), "TROCA");
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 8.49);
  EXPECT_EQ(NumeroDoVoucher(ComDigito(ident)), ident);
  EXPECT_EQ(NumeroDoVoucher(errado), errado);
}

// Without a payment form TROCA the panel closes and the voucher stays open.
TEST_F(Troca, SemFormaTrocaOPainelFecha) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"2"}, 10);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  // The till's payment forms, which the panel offers, without TROCA.
  std::erase_if(frmmodulo->tbForma_Pgto, [](const TFormaPgto& f) { return f.Nome == "TROCA"; });
  Registra(v, {"6"});
  Voucher(v, UltimoVoucher());
  EXPECT_TRUE(Exibiu("Forma de pagamento TROCA não encontrada."));
  // The refusal stays on the line until the cashier's next key.
  EXPECT_EQ(Mensagem(v), "Forma de pagamento TROCA não encontrada.");
  Tecla(v.ed_barra, Qt::Key_Shift);
  EXPECT_EQ(Mensagem(v), "INFORME O PRODUTO...");
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_TRUE(v.Venda.Pagamento.Voucher.Ident.empty());
  EXPECT_TRUE(caixa.Valor("select data_resgate from troca").IsNull());
}

// A sale totalling 0 takes no voucher: the panel does not open, the voucher
// stays open.
TEST_F(Troca, VendaZeradaNaoResgata) {
  caixa.Produto("8", "BRINDE", "7891000100127", "UN", 0.0);
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"2"}, 10);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  Registra(v, {"8"});
  ASSERT_TRUE(v.Venda.Aberta);
  ASSERT_EQ(v.Venda.rTotal_Venda, Currency(0));
  Voucher(v, UltimoVoucher());
  EXPECT_TRUE(Exibiu("CUPOM ESTÁ ZERADO!"));
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_TRUE(caixa.Valor("select data_resgate from troca").IsNull());
}

// An exchange cut off after its voucher was written, before its printout:
// trying it again is refused and says how to print the voucher, which F3 of
// the exchange prints from the sale's open vouchers.
TEST_F(Troca, VoucherGravadoSemImpressaoSaiOutraVezComF3) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1", "2"}, 40);
  const std::optional<TVendaTroca> venda = VendaParaTroca(caixa.Banco(), numero, false);
  ASSERT_TRUE(venda);
  const TVoucherTroca voucher = EmiteVoucherTroca(caixa.Banco(), *venda, {venda->Itens[0].Codigo});
  auto impressos = [&] {
    std::vector<std::string> pdfs;
    for (const std::string& a : Arquivos(caixa.Pasta + "PDF", ".pdf"))
      if (a.find(voucher.Ident) != std::string::npos) pdfs.push_back(a);
    return pdfs;
  };
  ASSERT_TRUE(impressos().empty());
  caixa.Dialogos.clear();
  ASSERT_TRUE(Troca_(v, numero, {0}));
  EXPECT_TRUE(caixa.Mostrou("já foi trocado ou cancelado.\rO voucher em aberto desta venda é impresso outra vez com F3."));
  bool impresso = false;
  caixa.Formulario = [&](QDialog& f) {
    auto* troca = dynamic_cast<Tfrmvenda_troca*>(&f);
    if (!troca) return;
    Tecla(troca->grid_venda, Qt::Key_F3);
    impresso = true;
    troca->reject();
  };
  Tecla(v.ed_barra, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  Digita(v.ed_numero_cupom, QString::fromStdString(numero));
  Enter(v.ed_numero_cupom);
  caixa.Formulario = nullptr;
  ASSERT_TRUE(impresso);
  const std::vector<std::string> pdfs = impressos();
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_EQ(EAN13DoPDF(pdfs[0]), ComDigito(voucher.Ident) + "\n");
  EXPECT_EQ(Conta("select count(*) from troca"), 1);
  // A sale with no open voucher says so.
  caixa.Executa("update troca set data_resgate = :d", {{"d", Variant::FromDateTime(Now())}});
  caixa.Dialogos.clear();
  caixa.Formulario = [](QDialog& f) {
    if (auto* troca = dynamic_cast<Tfrmvenda_troca*>(&f)) {
      troca->ReimprimeVoucherClick();
      troca->reject();
    }
  };
  Tecla(v.ed_barra, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  Digita(v.ed_numero_cupom, QString::fromStdString(numero));
  Enter(v.ed_numero_cupom);
  caixa.Formulario = nullptr;
  EXPECT_TRUE(caixa.Mostrou("A venda " + numero + " não tem voucher de troca em aberto."));
}

// A voucher redeemed into a sale that is then cancelled is open again, and
// pays another sale.
TEST_F(Troca, VendaCanceladaDevolveOVoucher) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"1"}, 30);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  const std::string ident = UltimoVoucher();
  Registra(v, {"6"});
  Voucher(v, ident);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(caixa.Valor("select data_resgate from troca").IsNull());
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  EXPECT_TRUE(caixa.Valor("select data_resgate from troca").IsNull());
  EXPECT_TRUE(caixa.Valor("select cupom_resgate from troca").IsNull());
  Registra(v, {"6"});
  Voucher(v, ident);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 21.99);
}

// The voucher's TROCA takes the voucher's value, which the cashier cannot
// type over; another amount put there is refused at CONFIRMAR, nothing
// redeemed.
TEST_F(Troca, ValorDaTrocaEODoVoucher) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"2"}, 10);
  ASSERT_TRUE(Troca_(v, numero, {0}));
  Registra(v, {"6"});
  Voucher(v, UltimoVoucher());
  EXPECT_TRUE(v.ed_forma1->isReadOnly());
  v.ed_forma1->setFocus();
  QTest::keyClick(v.ed_forma1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(v.ed_forma1, "15,00");
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 8.49);
  for (double outro : {15.0, 5.0}) {
    v.ed_forma1->SetValue(outro);
    v.bt_confirmar_fechamento->click();
    Processa();
    EXPECT_TRUE(v.Venda.Aberta);
    EXPECT_TRUE(Exibiu("Valor da TROCA diferente do voucher!"));
    // Held by the open sale only: no sale record redeemed it.
    EXPECT_EQ(Campo("select cupom_resgate from troca"), codifica_cupom(frmmodulo->Ajustes.Serie, v.Venda.Numero));
    EXPECT_EQ(Conta("select count(*) from cupom where codigo = '" + codifica_cupom(frmmodulo->Ajustes.Serie, v.Venda.Numero) + "'"), 0);
  }
  // Form 1 changed to cash and back: TROCA is the voucher's value again.
  v.cb_forma1->setCurrentIndex(0);
  EXPECT_FALSE(v.ed_forma1->isReadOnly());
  v.cb_forma1->setCurrentIndex(v.cb_forma1->findText("TROCA"));
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 8.49);
  EXPECT_TRUE(v.ed_forma1->isReadOnly());
}

// TROCA chosen by hand, without a voucher, in any form: refused as it is
// chosen and at CONFIRMAR, whatever the amount; the sale stays open and
// nothing is paid with it. Nor is it offered for the rest of a payment.
TEST_F(Troca, TrocaSemVoucherRecusada) {
  TfrmVenda& v = Inicia();
  Registra(v, {"5"});  // 2,50
  Tecla(v.ed_barra, Qt::Key_F3);
  const int troca = v.cb_forma1->findText("TROCA");
  ASSERT_GE(troca, 1);
  v.cb_forma1->setCurrentIndex(troca);
  v.cb_forma1->setFocus();
  Enter(v.cb_forma1);
  EXPECT_TRUE(Exibiu("TROCA SOMENTE COM VOUCHER (CTRL+SHIFT+Y)!"));
  EXPECT_TRUE(v.cb_forma1->hasFocus());
  EXPECT_FALSE(v.ed_forma1->isReadOnly());
  // Typed all the same, 50,00 on 2,50: no change out of the drawer.
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("50,00");
  Enter(v.ed_forma1);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), 47.50);
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_TRUE(v.Venda.Aberta);
  // The rest of a payment whose form comes before TROCA goes to the first
  // form of the list; TROCA put there all the same is refused.
  v.cb_forma1->setCurrentIndex(troca - 1);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("1,00");
  Enter(v.ed_forma1);
  ASSERT_TRUE(v.cb_forma2->isVisible());
  EXPECT_EQ(v.cb_forma2->currentText().toStdString(), "DINHEIRO");
  v.cb_forma2->setCurrentIndex(troca);
  v.ed_forma2->SetValue(1.50);
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_TRUE(v.Venda.Aberta);
  // Quick payment with TROCA's position.
  Tecla(v.ed_forma1, Qt::Key_F1 + troca);
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_forma"), 0);
}

// The sale-screen's reprint leaves a cancelled receipt alone; a receipt
// cancelled from the sale screen is flagged cancelled as the managers flag it.
TEST_F(Troca, ComprovanteCanceladoNaoReimprimeEFicaMarcado) {
  TfrmVenda& v = Inicia();
  const std::string numero = Vende(v, {"6"}, 15);
  EXPECT_TRUE(v.reimprime_cupom_fechado(numero));
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_FALSE(v.reimprime_cupom_fechado(numero));
  Tecla(v.ed_barra, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  Digita(v.ed_numero_cupom, QString::fromStdString(numero));
  Enter(v.ed_numero_cupom);
  EXPECT_TRUE(Exibiu("NÃO PODE SER REIMPRESSO!"));
}

// ------------------------------------------------------------ the records on each local database

enum class TBanco { SQLite, Firebird, MariaDB };

class TrocaBancos : public ::testing::TestWithParam<TBanco> {
protected:
  void SetUp() override {
    if (GetParam() == TBanco::MariaDB) {
      const char* socket = std::getenv("QUORSYS_TEST_MYSQL_SOCKET");
      if (!socket) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
      TConnectionParams p;
      p.Dialect = TSqlDialect::sdMySQL;
      p.Socket = socket;
      p.UserName = "root";
      raiz.Open(p);
      nome = "troca_" + IntToStr(getpid());
      raiz.ExecSQL("create database " + nome);
      p.Database = nome;
      c.Open(p);
    } else {
      TConnectionParams p = ConfiguracaoLocal::BancoLocal(GetParam() == TBanco::Firebird);
      p.CreateDatabase = true;
      c.Open(p);
    }
    TDatabaseManager(c).Update();
    c.ExecSQL("insert into SEQUENCIA (numero) values ('1')");
    c.ExecSQL("insert into ESTOQUE (codigo, nome, preco_venda, iat, ippt, situacao, fcp_percent, sem_gtin)"
              " values ('1', 'CAMISA', 40, 'A', 'T', 0, 0, 0)");
    c.ExecSQL("insert into CUPOM (codigo, numero, cancelado, cod_caixa, nfce_cancelada) values ('V1', '000010', 0, 1, 'N')");
    for (int i = 1; i <= 2; ++i)
      c.ExecSQL("insert into CUPOM_ITEM (codigo, item, cod_produto, unidade, qtde, valor_unitario, valor_subtotal,"
                " valor_desconto, valor_acrescimo, valor_total, cst, aliquota, cod_totalizador, cancelado, cod_cupom)"
                " values ('V1-" + IntToStr(i) + "', " + IntToStr(i) + ", 1, 'UN', 1, 35, 35, 0, 0, 35, '000', 0, 'T', 0, 'V1')");
  }
  void TearDown() override {
    if (c.Connected()) c.Close();
    if (!nome.empty()) raiz.ExecSQL("drop database " + nome);
  }
  Variant Valor(const std::string& sql) {
    TQuery q(&c, sql);
    q.Open();
    return q.IsEmpty() ? Variant() : q.Fields(0).Value();
  }
  TCaixa caixa{"", false};  // the till's folder, where the SQLite and Firebird files go
  TConnection raiz, c;
  std::string nome;
};

TEST_P(TrocaBancos, ChaveDoContadorResgateEDevolucao) {
  // A voucher of an older till, before the counter: the keys go on after it.
  c.ExecSQL("insert into TROCA (codigo, ident, cod_cupom, valor) values (41, '000000000041', '000009', 5)");
  std::optional<TVendaTroca> venda = VendaParaTroca(c, "10", false);
  ASSERT_TRUE(venda);
  ASSERT_EQ(venda->Itens.size(), 2u);
  EXPECT_EQ(venda->Itens[0].Nome, "CAMISA");
  EXPECT_EQ(venda->Itens[0].Preco, Currency(40));
  EXPECT_EQ(venda->Itens[0].Valor, Currency(35));
  const TVendaTroca lida = *venda;
  const TVoucherTroca primeiro = EmiteVoucherTroca(c, *venda, {"V1-1"});
  EXPECT_EQ(primeiro.Codigo, 42);
  EXPECT_EQ(primeiro.Valor, Currency(35));
  venda = VendaParaTroca(c, "10", false);
  ASSERT_TRUE(venda);
  EXPECT_FALSE(venda->Cancelada);  // flagged by its exchange, not cancelled
  EXPECT_TRUE(venda->Itens[0].Trocado);
  EXPECT_EQ(RecusaDaTroca(*venda, {"V1-1", "V1-2"}), "O item CAMISA da venda 000010 já foi trocado ou cancelado.");
  EXPECT_EQ(RecusaDaTroca(*venda, {"V1-2"}), "");
  // The sale as read before: the line flagged meanwhile refuses it all the same.
  EXPECT_THROW(EmiteVoucherTroca(c, lida, {"V1-1", "V1-2"}), Exception);
  EXPECT_EQ(Valor("select count(*) from TROCA").AsInteger(), 2);
  EXPECT_EQ(Valor("select cancelado from CUPOM_ITEM where codigo = 'V1-2'").AsInteger(), 0);
  const TVoucherTroca segundo = EmiteVoucherTroca(c, *venda, {"V1-2"});
  EXPECT_EQ(segundo.Codigo, 43);
  EXPECT_NE(segundo.Ident, primeiro.Ident);
  EXPECT_EQ(Valor("select troca from SEQUENCIA").AsInteger(), 43);

  // Taken by the open sale "A2" when typed: no other sale takes it. The
  // sale is paid by the first voucher instead.
  EXPECT_TRUE(TomaVoucher(c, segundo.Ident, "A2", 30, 3));
  EXPECT_FALSE(VoucherAberto(c, segundo.Ident));
  EXPECT_FALSE(TomaVoucher(c, segundo.Ident, "B9", 30, 4));
  EXPECT_EQ(VoucherDaVenda(c, "A2")->Ident, segundo.Ident);
  // Redeemed in the sale's transaction (recorded as "V2"): undone with it.
  const std::vector<TFormaVenda> formas = {{"TROCA", 35, 1, primeiro.Ident}, {"DINHEIRO", 5, 2}};
  c.StartTransaction();
  ResgataVouchers(c, formas, "A2", "V2", 40, 3);
  c.Rollback();
  EXPECT_EQ(Valor("select cupom_resgate from TROCA where codigo = 43").AsString(), "A2");
  c.StartTransaction();
  ResgataVouchers(c, formas, "A2", "V2", 40, 3);
  c.Commit();
  EXPECT_FALSE(VoucherAberto(c, primeiro.Ident));
  EXPECT_FALSE(VoucherDaVenda(c, "A2"));  // the one it did not use is open again
  EXPECT_EQ(Valor("select operador from TROCA where codigo = 42").AsInteger(), 3);
  EXPECT_DOUBLE_EQ(Valor("select valor_final from TROCA where codigo = 42").AsFloat(), 40);
  EXPECT_EQ(Valor("select cupom_resgate from TROCA where codigo = 42").AsString(), "V2");
  ASSERT_TRUE(VoucherAberto(c, segundo.Ident));
  ReabreVouchers(c, "V2");
  const std::optional<TVoucherTroca> aberto = VoucherAberto(c, ComDigito(primeiro.Ident));
  ASSERT_TRUE(aberto);
  EXPECT_EQ(aberto->Codigo, 42);
  EXPECT_EQ(aberto->Valor, Currency(35));
  // Text that is no number finds nothing.
  EXPECT_FALSE(VoucherAberto(c, "' or 1=1 --"));
}

TEST_P(TrocaBancos, SemRegistroDeSequenciaNadaGrava) {
  c.ExecSQL("delete from SEQUENCIA");
  const std::optional<TVendaTroca> venda = VendaParaTroca(c, "000010", false);
  ASSERT_TRUE(venda);
  EXPECT_THROW(EmiteVoucherTroca(c, *venda, {"V1-1"}), Exception);
  EXPECT_EQ(Valor("select count(*) from TROCA").AsInteger(), 0);
  EXPECT_EQ(Valor("select cancelado from CUPOM_ITEM where codigo = 'V1-1'").AsInteger(), 0);
  EXPECT_EQ(Valor("select cancelado from CUPOM").AsInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bancos, TrocaBancos, ::testing::Values(TBanco::SQLite, TBanco::Firebird, TBanco::MariaDB),
                         [](const ::testing::TestParamInfo<TBanco>& i) {
                           return std::string(i.param == TBanco::SQLite     ? "SQLite"
                                              : i.param == TBanco::Firebird ? "Firebird"
                                                                            : "MariaDB");
                         });

}  // namespace
