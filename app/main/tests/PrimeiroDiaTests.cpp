// A new shop's first day on the demo till the run command prepares, as a
// cashier works it from the keyboard: the first login opens the till with a
// change fund, two sales, a withdrawal, a supply, the X reading and the
// closing. Every printout is found as a PDF in the till folder, with the
// day's figures.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/QuorSys.h"
#include "app/UDialog.h"
#include "app/main/Ligacoes.h"
#include "app/senha.h"
#include "app/senha_supervisor.h"
#include "app/tests/Ambiente.h"
#include "app/tests/Processo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/movimento_caixa.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/venda.h"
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

// A sale rung up and paid in cash from the keyboard: the codes, F3, Enter
// (no discount), Enter (the first form, DINHEIRO), the amount handed over,
// Enter, Enter on CONFIRMAR.
void Vende(TfrmVenda& v, const std::vector<QString>& codigos, const QString& entregue) {
  for (const QString& codigo : codigos) {
    Escreve(v, codigo);
    Tecla(v, Qt::Key_Return);
  }
  Tecla(v, Qt::Key_F3);
  Tecla(v, Qt::Key_Return);
  Tecla(v, Qt::Key_Return);
  Tecla(v, Qt::Key_A, Qt::ControlModifier);
  Escreve(v, entregue);
  Tecla(v, Qt::Key_Return);
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  Tecla(v, Qt::Key_Return);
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
    QTest::keyClicks(m.edt_retirada, motivo);
  }
  m.bt_ok->setFocus();
  QTest::keyClick(m.bt_ok, Qt::Key_Space);
}

struct Ligado {
  Ligado() { LigaGanchos(); }
  ~Ligado() {
    Ganchos = {};
    GanchosCaixa = {};
    xBlockInput = nullptr;
    ECFImpressoraFiscal = nullptr;
  }
};

TEST(PrimeiroDia, ADemoTillGoesThroughAWholeDayWithEveryPrintoutAsAPDF) {
  TAmbiente ambiente;
  const std::string pasta = ambiente.Pasta;
  fs::copy(std::string(QUORSYS_SOURCE_DIR) + "/caixa", pasta, fs::copy_options::recursive);
  const std::string programa = Programa(pasta);
  ASSERT_EQ(Executa(programa, {{"-prepara", "-demo"}, {"QUORSYS_OPERADOR=ana", "QUORSYS_SENHA=12"}}), 0);

  Ligado ligado;
  busuario_autenticado = false;
  ambiente.Respostas = {TRespostaMensagem::rmSim};  // "Deseja realizar a sua abertura?"
  int logins = 0, suprimentos = 0, leituras = 0;
  std::vector<std::string> kdialogs;
  std::string falha;
  ambiente.Formulario = [&](QDialog& form) {
    const std::string nome = form.objectName().toStdString();
    if (auto* login = dynamic_cast<Tfrmsenha*>(&form)) {
      if (++logins > 1) {  // the login again: the day is over
        Application::Terminate();
        form.reject();
        return;
      }
      QTest::keyClicks(login->ed_codigo, "ana");
      QTest::keyClick(login->ed_codigo, Qt::Key_Return);
      QTest::keyClicks(login->ed_senha, "12");
      QTest::keyClick(login->ed_senha, Qt::Key_Return);
    } else if (auto* d = dynamic_cast<TfrmDialog*>(&form)) {
      const std::string texto = d->lblmen->text().toStdString();
      kdialogs.push_back(texto);
      d->done(texto.find("desligar o computador") != std::string::npos ? QDialog::Rejected : QDialog::Accepted);
    } else if (nome == "frmCaixa_Abertura") {
      QTest::keyClick(&form, Qt::Key_Return);
    } else if (nome == "frmSuprimento") {
      const bool fundo = ++suprimentos == 1;  // the opening's change fund, then a supply of the day
      Movimento(form, fundo ? "100" : "50", fundo ? "" : "MOEDAS");
    } else if (nome == "frmSangria") {
      Movimento(form, "30", "PAGAMENTO FRETE");
    } else if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form)) {
      s->ed_senha->setText("12");
      QTest::keyClick(s->ed_senha, Qt::Key_Return);
    } else if (nome == "frmCaixa_Fechamento") {
      ++leituras;
      Tecla(form, Qt::Key_F9);
      Tecla(form, Qt::Key_F2);
    } else if (auto* v = dynamic_cast<TfrmVenda*>(&form)) {
      // The screen opens the till as it is shown.
      for (int i = 0; i < 2000 && !(bCaixa_aberto && v->ed_barra->hasFocus()); ++i) QTest::qWait(5);
      if (!bCaixa_aberto) {
        falha = "o caixa não foi aberto";
        Application::Terminate();
        return;
      }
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
  EXPECT_EQ(logins, 1);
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

}  // namespace
