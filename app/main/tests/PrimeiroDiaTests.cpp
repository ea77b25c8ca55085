// A new shop's first day on the demo till the run command prepares, as a
// cashier works it from the keyboard: the first login opens the till with a
// change fund, two sales, a withdrawal, a supply, the X reading and the
// closing. Every printout is found as a PDF in the till folder, with the
// day's figures. And a whole day of every kind, with the shop's back office
// and a card TEF, whose reports all agree with the drawer worked out by
// hand.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/Ganchos.h"
#include "app/IntegracaoTEF.h"
#include "app/QuorSys.h"
#include "app/UDialog.h"
#include "app/main/Ligacoes.h"
#include "app/senha.h"
#include "app/senha_supervisor.h"
#include "app/tests/Ambiente.h"
#include "app/tests/EsperaNaTela.h"
#include "app/tests/Processo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/contasreceber.h"
#include "backoffice/contasreceber_banco.h"
#include "backoffice/contasreceber_pgto.h"
#include "backoffice/mesas.h"
#include "backoffice/movimento_caixa.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/meios_pagamento.h"
#include "sale/venda.h"
#include "sale/venda_troca.h"
#include "testing/PGWebFalsa.h"
#include "testing/TestTools.h"

namespace {

namespace fs = std::filesystem;

std::string TextoPDF(const std::string& arquivo) {
  const fake::ToolResult r = fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -");
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

std::vector<std::string> PDFs(const std::string& pasta) {
  std::vector<std::string> arquivos;
  std::error_code erro;
  for (const fs::directory_entry& e : fs::directory_iterator(pasta + "PDF", erro))
    if (e.path().extension() == ".pdf") arquivos.push_back(e.path().filename().string());
  std::sort(arquivos.begin(), arquivos.end());
  return arquivos;
}

std::vector<std::string> ComInicio(const std::vector<std::string>& arquivos, const std::string& inicio) {
  std::vector<std::string> achados;
  for (const std::string& a : arquivos)
    if (a.starts_with(inicio)) achados.push_back(a);
  return achados;
}

void Processa() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(1);
  }
}

// A key to the control with the focus, as the keyboard sends it.
void Tecla(QWidget& janela, int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
  QWidget* alvo = janela.focusWidget() ? janela.focusWidget() : &janela;
  QTest::keyClick(alvo, static_cast<Qt::Key>(tecla), mod);
  Processa();
}

void Escreve(QWidget& janela, const QString& texto) {
  QWidget* alvo = janela.focusWidget() ? janela.focusWidget() : &janela;
  QTest::keyClicks(alvo, texto);
  Processa();
}

void Registra(TfrmVenda& v, const std::vector<QString>& codigos) {
  for (const QString& codigo : codigos) {
    Escreve(v, codigo);
    Tecla(v, Qt::Key_Return);
  }
}

// On the payment panel, Enter passes the sale's discount where it is asked
// (not on a sale with an item discount), leaving the keyboard on the first
// form's list.
void SemDesconto(TfrmVenda& v) {
  if (v.ED_DESC_ACRE->hasFocus()) Tecla(v, Qt::Key_Return);
  EXPECT_TRUE(v.cb_forma1->hasFocus());
}

// F3 opens the payment panel.
void Pagamento(TfrmVenda& v) {
  Tecla(v, Qt::Key_F3);
  SemDesconto(v);
}

// On the payment panel, a form's list with the focus: the form `posicao`
// places down the list, Enter, the amount handed over, Enter.
void Forma(TfrmVenda& v, int posicao, const QString& valor) {
  for (int i = 0; i < posicao; ++i) Tecla(v, Qt::Key_Down);
  Tecla(v, Qt::Key_Return);
  Tecla(v, Qt::Key_A, Qt::ControlModifier);
  Escreve(v, valor);
  Tecla(v, Qt::Key_Return);
}

// Enter on CONFIRMAR, which the last amount took the keyboard to.
void Confirma(TfrmVenda& v) {
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus()) << (v.focusWidget() ? v.focusWidget()->objectName().toStdString() : "");
  Tecla(v, Qt::Key_Return);
}

// A sale rung up and paid in cash from the keyboard: the codes, F3, Enter
// (no discount), Enter (the first form, DINHEIRO), the amount handed over,
// Enter, Enter on CONFIRMAR.
void Vende(TfrmVenda& v, const std::vector<QString>& codigos, const QString& entregue) {
  Registra(v, codigos);
  Pagamento(v);
  Forma(v, 0, entregue);
  Confirma(v);
}

// The value typed into a withdrawal's or a supply's form, with its reason,
// and confirmed from the keyboard.
void Movimento(QDialog& f, const QString& valor, const QString& motivo) {
  auto& m = static_cast<TfrmMovimentoCaixa&>(f);
  m.ed_valor->setFocus();
  QTest::keyClick(m.ed_valor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(m.ed_valor, valor);
  if (!motivo.isEmpty()) {
    m.edt_retirada->setFocus();
    QTest::keyClick(m.edt_retirada, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m.edt_retirada, motivo);
  }
  m.bt_ok->setFocus();
  QTest::keyClick(m.bt_ok, Qt::Key_Space);
}

// The program's hooks wired, and nobody logged in yet.
struct LigadoSemLogin {
  LigadoSemLogin() {
    LigaGanchos();
    busuario_autenticado = false;
  }
  ~LigadoSemLogin() {
    Ganchos = {};
    GanchosCaixa = {};
    xBlockInput = nullptr;
    Dialogos::DefinirAntesDeMostrar({});
    ECFImpressoraFiscal = nullptr;
  }
};

// The operator's part in any day: the login (the second one ends the
// day), the messages (read and confirmed), the opening, the float and a
// supply of 50,00, a withdrawal of 30,00, the supervisor's password.
struct TOperadora {
  int Logins = 0, Suprimentos = 0;
  std::vector<std::string> Dialogos;  // the messages' texts

  // Whether the form was one of those.
  bool Atende(QDialog& form) {
    const std::string nome = form.objectName().toStdString();
    if (auto* login = dynamic_cast<Tfrmsenha*>(&form)) {
      if (++Logins > 1) {  // the login again: the day is over
        Application::Terminate();
        form.reject();
        return true;
      }
      QTest::keyClicks(login->ed_codigo, "ana");
      QTest::keyClick(login->ed_codigo, Qt::Key_Return);
      QTest::keyClicks(login->ed_senha, "12");
      QTest::keyClick(login->ed_senha, Qt::Key_Return);
    } else if (auto* d = dynamic_cast<TfrmDialog*>(&form)) {
      const std::string texto = d->lblmen->text().toStdString();
      Dialogos.push_back(texto);
      d->done(texto.find("desligar o computador") != std::string::npos ? QDialog::Rejected : QDialog::Accepted);
    } else if (nome == "frmCaixa_Abertura") {
      QTest::keyClick(&form, Qt::Key_Return);
    } else if (nome == "frmSuprimento") {
      const bool fundo = ++Suprimentos == 1;  // the opening's float, then a supply of the day
      Movimento(form, fundo ? "100" : "50", fundo ? "" : "MOEDAS");
    } else if (nome == "frmSangria") {
      Movimento(form, "30", "PAGAMENTO FRETE");
    } else if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form)) {
      s->ed_senha->setText("12");
      QTest::keyClick(s->ed_senha, Qt::Key_Return);
    } else {
      return false;
    }
    return true;
  }
};

// The demo till the run command prepares, in the till folder, with its
// first operator "ana" (password 12); the preparation's exit status.
int PreparaDemonstracao(const std::string& pasta) {
  fs::copy(std::string(QUORSYS_SOURCE_DIR) + "/caixa", pasta, fs::copy_options::recursive);
  return Executa(Programa(pasta), {{"-prepara", "-demo"}, {"QUORSYS_OPERADOR=ana", "QUORSYS_SENHA=12"}});
}

// The sale screen opens the till as it is shown; when it did not, the day
// is given up.
bool AbriuOCaixa(TfrmVenda& v, std::string& falha) {
  falha = FalhaDaEsperaNaTela([&] { return frmmodulo->Ajustes.CaixaAberto && v.ed_barra->hasFocus(); },
                              "o caixa aberto, com o teclado no campo do código",
                              [&] { return std::string("caixa aberto: ") + (frmmodulo->Ajustes.CaixaAberto ? "sim" : "não"); });
  if (frmmodulo->Ajustes.CaixaAberto) {
    falha.clear();
    return true;
  }
  Application::Terminate();
  return false;
}

TEST(PrimeiroDia, ADemoTillGoesThroughAWholeDayWithEveryPrintoutAsAPDF) {
  TAmbiente ambiente;
  const std::string pasta = ambiente.Pasta;
  ASSERT_EQ(PreparaDemonstracao(pasta), 0);

  LigadoSemLogin ligado;
  ambiente.Respostas = {TRespostaMensagem::rmSim};  // "Deseja realizar a sua abertura?"
  int leituras = 0;
  TOperadora operadora;
  std::vector<std::string>& kdialogs = operadora.Dialogos;
  std::string falha;
  ambiente.Formulario = [&](QDialog& form) {
    if (operadora.Atende(form)) return;
    if (form.objectName() == "frmCaixa_Fechamento") {
      ++leituras;
      Tecla(form, Qt::Key_F9);
      Tecla(form, Qt::Key_F2);
    } else if (auto* v = dynamic_cast<TfrmVenda*>(&form)) {
      if (!AbriuOCaixa(*v, falha)) return;
      Vende(*v, {"1", "2X4"}, "100");  // 24,90 + 2 × 17,90 = 60,70
      Vende(*v, {"cafe"}, "20");       // 17,90, found by its name without the accent
      Tecla(*v, Qt::Key_R, Qt::ControlModifier);
      Tecla(*v, Qt::Key_S, Qt::ControlModifier);
      Tecla(*v, Qt::Key_F, Qt::ControlModifier);
      if (v->isVisible()) {
        falha = "a tela de venda ficou aberta depois do fechamento";
        Application::Terminate();
      }
    }
  };
  EXPECT_EQ(QuorSys({}), 0);
  ambiente.Formulario = nullptr;
  ASSERT_EQ(falha, "");
  EXPECT_EQ(operadora.Logins, 1);
  EXPECT_EQ(leituras, 1);
  // The program's end after the closing is announced.
  EXPECT_NE(std::find(kdialogs.begin(), kdialogs.end(), "Caixa fechado. O sistema será encerrado."), kdialogs.end());

  // The sales, the movements and the closing in the till's records.
  {
    TQuery q(&ambiente.Banco(), "select count(*), sum(valor_total) from cupom");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_NEAR(q.Fields(1).AsFloat(), 78.60, 0.001);
    q.SetSQL("select caixa_situacao from config where codigo = 1");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "FECHADO");
  }

  // Every printout of the day as a PDF in the till folder, named by kind.
  const std::vector<std::string> pdfs = PDFs(pasta);
  std::string lista;
  for (const std::string& a : pdfs) lista += a + "\n";
  const std::vector<std::string> suprimento = ComInicio(pdfs, "Suprimento-");
  ASSERT_EQ(suprimento.size(), 2u) << lista;
  EXPECT_NE(TextoPDF(pasta + "PDF/" + suprimento[0]).find("100,00"), std::string::npos);
  EXPECT_NE(TextoPDF(pasta + "PDF/" + suprimento[1]).find("50,00"), std::string::npos);
  const std::vector<std::string> sangria = ComInicio(pdfs, "Sangria-");
  ASSERT_EQ(sangria.size(), 1u) << lista;
  const std::string textoSangria = TextoPDF(pasta + "PDF/" + sangria[0]);
  EXPECT_NE(textoSangria.find("30,00"), std::string::npos) << textoSangria;
  EXPECT_NE(textoSangria.find("PAGAMENTO FRETE"), std::string::npos) << textoSangria;
  const std::vector<std::string> leitura = ComInicio(pdfs, "LeituraX-");
  const std::vector<std::string> fechamento = ComInicio(pdfs, "Fechamento-");
  ASSERT_EQ(leitura.size(), 1u) << lista;
  ASSERT_EQ(fechamento.size(), 1u) << lista;
  for (const std::string& arquivo : {leitura[0], fechamento[0]}) {
    const std::string texto = TextoPDF(pasta + "PDF/" + arquivo);
    for (const char* valor : {"78,60", "30,00", "150,00"})
      EXPECT_NE(texto.find(valor), std::string::npos) << arquivo << " " << valor << "\n" << texto;
  }
  EXPECT_NE(TextoPDF(pasta + "PDF/" + leitura[0]).find("Leitura X de Caixa"), std::string::npos);
  EXPECT_NE(TextoPDF(pasta + "PDF/" + fechamento[0]).find("Fechamento de Caixa"), std::string::npos);
  // The receipts of the two sales, each with its total.
  std::vector<std::string> recibos;
  for (const std::string& a : pdfs)
    if (!a.starts_with("Suprimento-") && !a.starts_with("Sangria-") && !a.starts_with("LeituraX-") &&
        !a.starts_with("Fechamento-"))
      recibos.push_back(a);
  ASSERT_EQ(recibos.size(), 2u) << lista;
  std::string textoRecibos;
  for (const std::string& r : recibos) textoRecibos += TextoPDF(pasta + "PDF/" + r);
  EXPECT_NE(textoRecibos.find("60,70"), std::string::npos) << textoRecibos;
  EXPECT_NE(textoRecibos.find("17,90"), std::string::npos) << textoRecibos;

  // Each report named to the operator and in the log; nothing in English.
  const std::string log = LeArquivoTexto(pasta + "logPDV.txt");
  for (const std::vector<std::string>* grupo : {&suprimento, &sangria, &leitura, &fechamento})
    for (const std::string& arquivo : *grupo) EXPECT_NE(log.find(pasta + "PDF/" + arquivo), std::string::npos) << arquivo;
  for (const std::string& texto : kdialogs)
    for (const char* ingles : {"error", "Error", "failed", "not found", "cannot"})
      EXPECT_EQ(texto.find(ingles), std::string::npos) << texto;
  for (const TMensagem& m : ambiente.Mensagens)
    for (const char* ingles : {"error", "Error", "failed", "not found", "cannot"})
      EXPECT_EQ(m.Texto.find(ingles), std::string::npos) << m.Texto;
}

// Blanks of pdftotext's layout squeezed to one: a line reads as its label
// and its figure.
std::string Compacto(const std::string& texto) {
  std::string r;
  for (char c : texto)
    if (c != ' ' || (!r.empty() && r.back() != ' ')) r += c;
  return r;
}

// An amount in cents as the reports write it.
std::string Reais(int64_t centavos) { return FormatFloatBr(static_cast<double>(centavos) / 100, "#,##0.00"); }

// A shop's whole day on the demo till, with its back office (MariaDB) for
// the receivables and the tables and a card TEF (the fake PayGo Web): a
// float, sales in cash, by card, by card and cash with change, one with an
// item discount, an exchange and its voucher redeemed in a later sale with
// change, a supply, a withdrawal, an instalment paid in part in cash and
// another into a bank account, a table closed into a sale, reprints, the
// payment-means report, the X reading and the closing. The cash in the
// drawer is worked out by hand from what went into it and out of it; every
// report says the same, and every reprint its own sale's figures.
TEST(PrimeiroDia, EveryFigureOfAWholeDayAgreesWithTheDrawer) {
  if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TAmbiente ambiente;
  const std::string pasta = ambiente.Pasta;
  ASSERT_EQ(PreparaDemonstracao(pasta), 0);

  // The shop's back office: the till open there, a customer with two
  // instalments, a bank account, table 5 with its consumption (a line the
  // waiter cancelled among it).
  TBancoMySQL retaguarda("primeirodia_");
  retaguarda.Configura(ambiente);
  TConnection& r = retaguarda.Raiz;
  r.ExecSQL("use " + retaguarda.Nome);
  CriaRetaguarda(r);
  const std::string hoje = FormatDateTime("yyyy-mm-dd", Date());
  for (const std::string& sql : std::vector<std::string>{
           "insert into c000000 (codigo, sequencia) values ('000042', 7), ('000044', 31), ('000049', 900)",
           "insert into c000001 (codigo, contasreceber_carencia, contasreceber_juros_dinheiro, contasreceber_valorjuros,"
           " contasreceber_taxajuros, contasreceber_multa, contasreceber_desconto_permitir,"
           " contasreceber_desconto_percent, plano_recebto_crediario) values ('000001', 0, 0, 0, 0, 0, 2, 5, '1.01.003')",
           "insert into c000045 (codigo, situacao, data) values ('000001', 1, '" + hoje + "')",
           "insert into c000007 (codigo, nome, endereco, bairro, cidade, uf, cpf, limite, situacao) values ('000001',"
           " 'JOANA SAURO', 'RUA DAS FLORES, 10', 'CENTRO', 'LONDRINA', 'PR', '123.456.789-09', 1500, 3)",
           "insert into c000041 (codigo, conta, banco, agencia, titular) values ('000001', '12345-6', 'BANCO DO BRASIL',"
           " '0001', 'LOJA')",
           "insert into c000049 (codigo, codcliente, codvenda, data_emissao, data_vencimento, valor_original,"
           " valor_atual, valor_pago, documento, tipo, situacao, filtro) values"
           " ('0000201/01', '000001', '0000201', '" + hoje + "', date_add('" + hoje + "', interval 5 day), 100, 100, 0,"
           " 'CREDIARIO', 'CARTEIRA', 1, 0),"
           " ('0000202/01', '000001', '0000202', '" + hoje + "', date_add('" + hoje + "', interval 10 day), 60, 60, 0,"
           " 'CREDIARIO', 'CARTEIRA', 1, 0)",
           "insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra) values"
           " ('000001', 'ARROZ TIPO 1 5KG', 'UN', '000', 18, ''), ('000002', 'FEIJÃO PRETO 1KG', 'UN', '000', 18, ''),"
           " ('000008', 'ÁGUA MINERAL 500ML', 'UN', '060', 0, '')",
           "insert into r000001 (codigo, data, hora, ecf, cer, coo) values (5, '" + hoje + "', '12:00:00', '', '', '')",
           "insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado, forma_pagamento,"
           " impresso, nao_aguarda) values (1, 5, '000008', 2, 2.5, 5, 0, 0, 1, 0), (2, 5, '000001', 1, 24.9, 24.9, 0,"
           " 0, 1, 0), (3, 5, '000002', 1, 8.49, 8.49, 1, 0, 1, 0)"})
    r.ExecSQL(sql);
  ambiente.Executa("update parametros set banco_host = 'localhost', banco_caminho_base = :base, hab_tef = 0",
                   {{"base", Variant(retaguarda.Nome)}});
  // Cards through the fake PayGo Web library, which approves the two of the day.
  const fake::PGWebFalsa tef(pasta + "TEF/PGWeb");
  ambiente.Configura("TEF", "Biblioteca", fake::PGWebFalsa::PastaBiblioteca() + "/" + fake::PGWebFalsa::NomeBiblioteca());
  ambiente.Configura("TEF", "DiretorioTrabalho", "TEF/PGWeb");
  tef.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");

  LigadoSemLogin ligado;
  ambiente.Respostas = {TRespostaMensagem::rmSim};  // "Deseja realizar a sua abertura?"
  int leituras = 0;
  TOperadora operadora;
  std::vector<std::string>& kdialogs = operadora.Dialogos;
  std::string falha, consumoDaLista;
  // What the step of the day under way does with the forms it opens.
  std::function<void(QDialog&)> etapa;
  std::vector<std::string> numeros;  // of the sales, in order
  std::vector<std::string> formasDoFechamento;
  ambiente.Formulario = [&](QDialog& form) {
    if (operadora.Atende(form)) return;
    if (auto* f = dynamic_cast<TfrmCaixa_Fechamento*>(&form)) {
      // Its payment forms' page, then the X reading and the closing.
      ++leituras;
      f->btnFormas->click();
      for (int l = 0; l < f->grid_forma->rowCount(); ++l)
        formasDoFechamento.push_back(f->grid_forma->item(l, 1)->text().toStdString() + " " +
                                     f->grid_forma->item(l, 2)->text().toStdString());
      Tecla(form, Qt::Key_F9);
      Tecla(form, Qt::Key_F2);
    } else if (auto* v = dynamic_cast<TfrmVenda*>(&form)) {
      if (!AbriuOCaixa(*v, falha)) return;
      // The card receipts' copies printed without the pauses for tearing them off.
      IntegracaoTEF().PausaDestaqueVia = 0;
      IntegracaoTEF().VexoTEFD1.EsperaMensagemRelatorio = 0;
      IntegracaoTEF().VexoTEFD1.EsperaMinimaMensagemFinal = 0;
      auto vendida = [&] {
        EXPECT_FALSE(v->Venda.Aberta) << v->lb_produto->text().toStdString();
        numeros.push_back(v->Venda.Numero);
      };
      Vende(*v, {"1", "2X4"}, "100");  // 1: 24,90 + 2 × 17,90 = 60,70, 39,30 back
      vendida();
      Vende(*v, {"cafe"}, "20");  // 2: 17,90, 2,10 back
      vendida();
      // 3: 12,90 + 4,79 = 17,69 by credit card (the second form of the list).
      Registra(*v, {"9", "3"});
      Pagamento(*v);
      Forma(*v, 1, "17,69");
      Confirma(*v);
      vendida();
      // 4: 24,90 + 17,90 = 42,80: 20,00 by debit card, 50,00 in cash, 27,20 back.
      Registra(*v, {"1", "4"});
      Pagamento(*v);
      Forma(*v, 2, "20");
      Forma(*v, 0, "50");
      Confirma(*v);
      vendida();
      // 5: the coffee with 1,90 off (Ctrl+F5, the manager's password, item
      // 1, the amount, Space on "Sim") and a water: 16,00 + 2,50 = 18,50,
      // paid 20,00, 1,50 back.
      Registra(*v, {"4", "8"});
      Tecla(*v, Qt::Key_F5, Qt::ControlModifier);
      Escreve(*v, "12");
      Tecla(*v, Qt::Key_Return);
      Escreve(*v, "1");
      Tecla(*v, Qt::Key_Return);
      Escreve(*v, "1,90");
      Tecla(*v, Qt::Key_Return);
      Tecla(*v, Qt::Key_Space);
      Pagamento(*v);
      Forma(*v, 0, "20");
      Confirma(*v);
      vendida();
      // The coffee of sale 5 brought back: a voucher of what was paid for it.
      etapa = [&](QDialog& f) {
        auto* troca = dynamic_cast<Tfrmvenda_troca*>(&f);
        if (!troca) return;
        troca->grid_venda->item(0, 0)->setCheckState(Qt::Checked);
        Tecla(*troca, Qt::Key_F2);
      };
      Tecla(*v, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
      Escreve(*v, QString::fromStdString(numeros[4]));
      Tecla(*v, Qt::Key_Return);
      etapa = nullptr;
      const std::string legenda = "Voucher de troca nº ";
      std::string voucher;
      for (const std::string& t : kdialogs)
        if (const size_t p = t.find(legenda); p != std::string::npos) voucher = t.substr(p + legenda.size(), 12);
      if (voucher.size() != 12) {
        falha = "a troca não deu o voucher";
        Application::Terminate();
        return;
      }
      // 6: 12,90 paid with the voucher of 16,00 (Shift+Ctrl+Y, which takes
      // the keyboard to CONFIRMAR): 3,10 back in cash.
      Registra(*v, {"9"});
      Tecla(*v, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
      Escreve(*v, QString::fromStdString(voucher));
      Tecla(*v, Qt::Key_Return);
      Confirma(*v);
      vendida();
      // A supply and a withdrawal, each under the supervisor's password.
      Tecla(*v, Qt::Key_S, Qt::ControlModifier);
      Tecla(*v, Qt::Key_R, Qt::ControlModifier);
      // Receivables (Ctrl+B, the customer's code; on the grid Space ticks an
      // instalment and Enter receives it): the first instalment, 100,00,
      // paid 40,00 in cash; the second, 60,00, into the bank account.
      int pagamentos = 0;
      etapa = [&](QDialog& f) {
        if (auto* cr = dynamic_cast<Tfrmcontasreceber*>(&f)) {
          QTest::keyClicks(cr->edit1, "1");
          QTest::keyClick(cr->edit1, Qt::Key_Return);
          for (int linha : {0, 1}) {
            cr->grid->setFocus();
            cr->grid->setCurrentCell(linha, 1);
            QTest::keyClick(cr->grid, Qt::Key_Space);
            QTest::keyClick(cr->grid, Qt::Key_Return);
            Processa();
          }
          QTest::keyClick(cr->grid, Qt::Key_Escape);
          QTest::keyClick(cr->edit1, Qt::Key_Escape);
        } else if (auto* pgto = dynamic_cast<Tfrmcontasreceber_pgto*>(&f)) {
          if (++pagamentos == 1) {
            for (QDoubleSpinBox* m : {pgto->rchequeav, pgto->rchequeap, pgto->rcartao, pgto->rboleto}) m->setValue(0);
            pgto->rdinheiro->setValue(40);
            pgto->MeiosExit();
          } else {
            pgto->rbanco->click();
          }
          pgto->bt_gravar->click();
        } else if (auto* banco = dynamic_cast<Tfrmcontasreceber_banco*>(&f)) {
          banco->econta->setText("12345-6");
          banco->econtaExit();
          banco->bt_gravar->click();
        }
      };
      Tecla(*v, Qt::Key_B, Qt::ControlModifier);
      etapa = nullptr;
      EXPECT_EQ(pagamentos, 2);
      // Table 5 (Ctrl+E, F2 on its row, "Sim" to its receipt): 2 × 2,50 +
      // 24,90 = 29,90, the waiter's cancelled line left out; 50,00 in cash,
      // 20,10 back.
      etapa = [&](QDialog& f) {
        auto* lista = dynamic_cast<TfrmMesas*>(&f);
        if (!lista) return;
        lista->Atualiza();
        for (int l = 0; l < lista->grid->rowCount(); ++l)
          if (lista->grid->item(l, 0)->text() == "5") {
            lista->grid->selectRow(l);
            consumoDaLista = lista->grid->item(l, 3)->text().toStdString();
          }
        QTest::keyClick(lista->grid, Qt::Key_F2);
      };
      ambiente.Respostas.push_back(TRespostaMensagem::rmSim);
      Tecla(*v, Qt::Key_E, Qt::ControlModifier);
      etapa = nullptr;
      EXPECT_TRUE(v->pn_fechamento->isVisible());
      SemDesconto(*v);
      Forma(*v, 0, "50");
      Confirma(*v);
      vendida();
      // Reprints (Shift+Ctrl+P and the sale's number) of every sale.
      for (const std::string& numero : numeros) {
        Tecla(*v, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        Escreve(*v, QString::fromStdString(numero));
        Tecla(*v, Qt::Key_Return);
      }
      // The payment-means report of the day, from the options' menu: Enter
      // on both dates (the second runs "Ok" and closes the dialog).
      etapa = [&](QDialog& f) {
        auto* m = dynamic_cast<TfrmMeios_Pagamento*>(&f);
        if (!m) return;
        QTest::keyClick(m->ed_data_ini, Qt::Key_Return);
        QTest::keyClick(m->ed_data_fim, Qt::Key_Return);
      };
      for (QAction* a : v->pop_principal->actions())
        if (a->text() == "Meios de Pagamento") a->trigger();
      Processa();
      etapa = nullptr;
      // The X reading and the closing.
      Tecla(*v, Qt::Key_F, Qt::ControlModifier);
      if (v->isVisible()) {
        falha = "a tela de venda ficou aberta depois do fechamento";
        Application::Terminate();
      }
    } else if (etapa) {
      etapa(form);
    }
  };
  EXPECT_EQ(QuorSys({}), 0);
  ambiente.Formulario = nullptr;
  ASSERT_EQ(falha, "");
  EXPECT_EQ(leituras, 1);
  ASSERT_EQ(numeros.size(), 7u);

  EXPECT_EQ(consumoDaLista, "29,90");  // the table list's figure is the sale's
  EXPECT_EQ(kdialogs.back(), "Caixa fechado. O sistema será encerrado.");
  // No question but the opening's and the table's receipt (no printing
  // that failed on the way).
  std::vector<std::string> perguntas;
  for (const TMensagem& m : ambiente.Mensagens) perguntas.push_back(m.Texto);
  EXPECT_EQ(perguntas, (std::vector<std::string>{"C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?",
                                                 "Confirma a impressão do cupom para esta mesa?"}));
  // Each card confirmed, none left pending; each instalment as paid.
  EXPECT_EQ(tef.Chamadas("PW_iConfirmation|").size(), 2u);
  EXPECT_TRUE(tef.Pendentes().empty());
  {
    TQuery q(&r, "select valor_pago, situacao from c000049 order by codigo");
    q.Open();
    EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), 40);
    EXPECT_EQ(q.Fields(1).AsInteger(), 1);
    q.Next();
    EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), 60);
    EXPECT_EQ(q.Fields(1).AsInteger(), 2);
  }

  // The day's sales as the cashier rang them up, in cents: each one's total,
  // what was handed over by each means, and the change handed back.
  struct TVendaDoDia {
    int64_t Total;
    std::vector<std::pair<std::string, int64_t>> Formas;
    int64_t Troco;
  };
  const std::vector<TVendaDoDia> dia = {
      {24'90 + 2 * 17'90, {{"Dinheiro", 100'00}}, 39'30},
      {17'90, {{"Dinheiro", 20'00}}, 2'10},
      {12'90 + 4'79, {{"Cartão de Crédito", 17'69}}, 0},
      {24'90 + 17'90, {{"Cartão de Débito", 20'00}, {"Dinheiro", 50'00}}, 27'20},
      {17'90 - 1'90 + 2'50, {{"Dinheiro", 20'00}}, 1'50},
      {12'90, {{"TROCA", 16'00}}, 3'10},
      {2 * 2'50 + 24'90, {{"Dinheiro", 50'00}}, 20'10},
  };
  // The drawer by hand: the float, the supply, the withdrawal, the cash of
  // the sales (what was handed over in cash less every change handed back,
  // the voucher's too) and the instalment's cash; the bank's payment and
  // the cards never reach it.
  const int64_t fundo = 100'00, suprimento = 50'00, sangria = 30'00, parcelaEmDinheiro = 40'00, parcelaNoBanco = 60'00;
  int64_t totalDasVendas = 0, troco = 0;
  std::map<std::string, int64_t> porForma;
  for (const TVendaDoDia& v : dia) {
    totalDasVendas += v.Total;
    troco += v.Troco;
    for (const auto& [forma, valor] : v.Formas) porForma[forma] += valor;
  }
  const int64_t trocoDoVoucher = dia[5].Troco;  // of a sale that took no cash
  const int64_t dinheiroDasVendas = porForma["Dinheiro"] - (troco - trocoDoVoucher);
  const int64_t dinheiroNaGaveta = dinheiroDasVendas - trocoDoVoucher;
  const int64_t totalEmDinheiro = fundo + suprimento - sangria + dinheiroNaGaveta + parcelaEmDinheiro;

  // The sales' records, their receipts and their reprints: each with its
  // own total, means and change.
  for (size_t i = 0; i < dia.size(); ++i) {
    const TVendaDoDia& v = dia[i];
    SCOPED_TRACE("venda " + numeros[i]);
    TQuery q(&ambiente.Banco(), "select valor_total, valor_troco from cupom where numero = :numero");
    q.ParamByName("numero").SetString(numeros[i]);
    q.Open();
    EXPECT_EQ(std::llround(q.Fields(0).AsFloat() * 100), v.Total);
    EXPECT_EQ(std::llround(q.Fields(1).AsFloat() * 100), v.Troco);
    std::string pagamento = "Valor a Pagar R$ " + Reais(v.Total) + "\nFORMA DE PAGAMENTO VALOR PAGO\n";
    for (const auto& [forma, valor] : v.Formas) pagamento += forma + " " + Reais(valor) + "\n";
    if (v.Troco) pagamento += "Troco R$ " + Reais(v.Troco) + "\n";
    pagamento += " ";  // the next line is no payment
    for (const std::string& arquivo : {"CP" + numeros[i] + ".pdf", "Reimpressao-" + numeros[i] + ".pdf"}) {
      const std::string texto = Compacto(TextoPDF(pasta + "PDF/" + arquivo));
      EXPECT_NE(texto.find(pagamento), std::string::npos) << arquivo << "\n" << pagamento << "\n" << texto;
    }
  }

  // The voucher is worth what was paid for the coffee; each instalment's
  // receipt says what came in.
  const std::vector<std::string> voucher = ComInicio(PDFs(pasta), "Troca-");
  ASSERT_EQ(voucher.size(), 1u);
  EXPECT_NE(TextoPDF(pasta + "PDF/" + voucher[0]).find("R$" + Reais(17'90 - 1'90)), std::string::npos);
  const std::vector<std::string> recebimentos = ComInicio(PDFs(pasta), "Recebimento-");
  ASSERT_EQ(recebimentos.size(), 2u);
  EXPECT_NE(TextoPDF(pasta + "PDF/" + recebimentos[0]).find("Valor Recebido: R$ " + Reais(parcelaEmDinheiro)),
            std::string::npos);
  EXPECT_NE(TextoPDF(pasta + "PDF/" + recebimentos[1]).find("Valor Recebido: R$ " + Reais(parcelaNoBanco)),
            std::string::npos);

  // The closing and the X reading before it: each means, the sales, the
  // drawer's movements and the cash in the drawer as worked out above.
  const std::vector<std::string> linhas = {
      "CARTAO CREDITO (1) " + Reais(porForma["Cartão de Crédito"]),
      "CARTAO DEBITO (1) " + Reais(porForma["Cartão de Débito"]),
      "DINHEIRO (+) (5) " + Reais(dinheiroDasVendas),
      "TROCA (1) " + Reais(porForma["TROCA"]),
      "TROCO (-) " + Reais(-trocoDoVoucher),
      "Total " + Reais(totalDasVendas),
      "RECEBIMENTO - BANCO " + Reais(parcelaNoBanco),
      "RECEBIMENTO - DINHEIRO " + Reais(parcelaEmDinheiro),
      "SANGRIA (-) " + Reais(-sangria),
      "SUPRIMENTO (+) " + Reais(fundo + suprimento),
      "DINHEIRO (+) " + Reais(dinheiroNaGaveta),
      "TOTAL EM DINHEIRO " + Reais(totalEmDinheiro)};
  // Its payment forms' page: by form, what stayed of it (the voucher's
  // change off), so that its rows add up to the sales.
  EXPECT_EQ(formasDoFechamento,
            (std::vector<std::string>{"CARTAO CREDITO " + Reais(porForma["Cartão de Crédito"]),
                                      "CARTAO DEBITO " + Reais(porForma["Cartão de Débito"]),
                                      "DINHEIRO " + Reais(dinheiroDasVendas), "TROCA " + Reais(porForma["TROCA"]),
                                      "TROCO " + Reais(-trocoDoVoucher)}));
  const std::vector<std::string> fechamento = ComInicio(PDFs(pasta), "Fechamento-");
  const std::vector<std::string> leitura = ComInicio(PDFs(pasta), "LeituraX-");
  ASSERT_EQ(fechamento.size(), 1u);
  ASSERT_EQ(leitura.size(), 1u);
  for (const std::string& arquivo : {fechamento[0], leitura[0]}) {
    const std::string texto = Compacto(TextoPDF(pasta + "PDF/" + arquivo));
    for (const std::string& linha : linhas)
      EXPECT_NE(texto.find("\n" + linha + "\n"), std::string::npos) << arquivo << ": " << linha << "\n" << texto;
  }

  // The payment-means report: what the drawer holds by means, the same cash.
  const std::vector<std::string> meios = ComInicio(PDFs(pasta), "MeiosPagamento-");
  ASSERT_EQ(meios.size(), 1u);
  const std::string texto = Compacto(TextoPDF(pasta + "PDF/" + meios[0]));
  const std::string data = " " + FormatDateTime("dd/mm/yyyy", Date()) + " ";
  for (const std::string& linha : std::vector<std::string>{
           "BANCO RECEBIMENTO" + data + Reais(parcelaNoBanco),
           "CARTAO CREDITO CUPOM NAO FISCAL" + data + Reais(porForma["Cartão de Crédito"]),
           "CARTAO DEBITO CUPOM NAO FISCAL" + data + Reais(porForma["Cartão de Débito"]),
           "DINHEIRO CUPOM NAO FISCAL" + data + Reais(dinheiroDasVendas),
           "DINHEIRO RECEBIMENTO" + data + Reais(parcelaEmDinheiro),
           "SANGRIA SANGRIA" + data + Reais(-sangria),
           "SUPRIMENTO SUPRIMENTO" + data + Reais(fundo + suprimento),
           "TROCA CUPOM NAO FISCAL" + data + Reais(porForma["TROCA"]),
           "TROCO CUPOM NAO FISCAL" + data + Reais(-trocoDoVoucher),
           "DINHEIRO NO CAIXA...............: R$ " + Reais(totalEmDinheiro)})
    EXPECT_NE(texto.find(linha), std::string::npos) << linha << "\n" << texto;
}

}  // namespace
