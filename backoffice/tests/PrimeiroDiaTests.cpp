// A till with no print server, as the demo till is: its printer is a file
// port. The day's printouts (the opening's change fund, a withdrawal, the X
// reading and the closing) are found as PDF files in the till folder, with
// the day's figures, and the operator is told where each one went.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QTableWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "Caixa.h"
#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/caixa_abertura.h"
#include "backoffice/UCaixa.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/menu_fiscal.h"
#include "backoffice/sangria.h"
#include "backoffice/suprimento.h"
#include "testing/TestTools.h"

namespace {

namespace fs = std::filesystem;

std::string TextoPDF(const std::string& arquivo) {
  const fake::ToolResult r = fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -");
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// The PDF files of the till folder whose names start with `tipo`.
std::vector<std::string> PDFs(const std::string& pasta, const std::string& tipo) {
  std::vector<std::string> arquivos;
  std::error_code erro;
  for (const fs::directory_entry& e : fs::directory_iterator(pasta + "PDF", erro))
    if (e.path().filename().string().starts_with(tipo + "-")) arquivos.push_back(e.path().string());
  std::sort(arquivos.begin(), arquivos.end());
  return arquivos;
}

// The value typed into the movement's form and confirmed with Enter.
std::function<void(QDialog&)> Digita(const std::string& valor, const std::string& motivo) {
  return [valor, motivo](QDialog& f) {
    auto& m = static_cast<TfrmMovimentoCaixa&>(f);
    QTest::keyClick(m.ed_valor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m.ed_valor, QString::fromStdString(valor));
    if (!motivo.empty()) m.edt_retirada->setText(QString::fromStdString(motivo));
    m.bt_ok->setFocus();
    QTest::keyClick(m.bt_ok, Qt::Key_Space);
  };
}

TEST(PrimeiroDia, WithAFilePortEveryPrintoutIsAPDFInTheTillFolder) {
  TCaixa caixa({{"HAB_2V_SANGRIA", 0}, {"IMP_FECHAMENTO", 0}, {"QTD_VIAS_FECHAMENTO", 1}});
  const std::string pasta = caixa.Ambiente.Pasta;
  caixa.Inicia(Date() + EncodeTime(0, 0, 1, 0));
  frmmodulo->Ajustes.Impressora.Porta = pasta + "impressora.txt";
  GanchosCaixa.IniciarPrincipal = [] {};

  // The opening with 100,00 of change fund.
  caixa.RespostasKDialog["Deseja lançar algum suprimento?"] = true;
  caixa.Formularios["frmCaixa_Abertura"] = [](QDialog& f) { QTest::keyClick(&f, Qt::Key_Return); };
  caixa.Formularios["frmSuprimento"] = Digita("100", "");
  ASSERT_TRUE(TfrmCaixa_Abertura::Executar());
  const std::vector<std::string> suprimento = PDFs(pasta, "Suprimento");
  ASSERT_EQ(suprimento, std::vector<std::string>{pasta + "PDF/Suprimento-CX001SUP0.pdf"});
  const std::string textoSuprimento = TextoPDF(suprimento[0]);
  EXPECT_NE(textoSuprimento.find("SUPRIMENTO"), std::string::npos) << textoSuprimento;
  EXPECT_NE(textoSuprimento.find("100,00"), std::string::npos) << textoSuprimento;
  EXPECT_NE(textoSuprimento.find("Fundo de Caixa"), std::string::npos) << textoSuprimento;
  // The boxes that said so.
  const auto caixasCom = [&caixa](const std::string& texto) {
    return std::count_if(caixa.KDialogs.begin(), caixa.KDialogs.end(),
                         [&texto](const std::string& t) { return t.find(texto) != std::string::npos; });
  };
  // One box ends the supply, where its receipt went with it: a second one
  // (the PDF's own, then the success) would take what the operator types
  // after answering the first.
  EXPECT_EQ(caixa.KDialogs.back(), "Procedimento concluído com sucesso!\nDocumento \"Suprimento\" gravado em PDF:\n" +
                                       suprimento[0]);
  EXPECT_EQ(caixasCom("sucesso"), 1);
  EXPECT_EQ(caixasCom(suprimento[0]), 1);

  // A withdrawal of 30,00: two copies asked, one file.
  caixa.Formularios["frmSangria"] = Digita("30", "TROCO");
  TfrmSangria::Executar("00124");
  ASSERT_EQ(PDFs(pasta, "Sangria"), std::vector<std::string>{pasta + "PDF/Sangria-CX001SAN0.pdf"});
  const std::string textoSangria = TextoPDF(pasta + "PDF/Sangria-CX001SAN0.pdf");
  EXPECT_NE(textoSangria.find("SANGRIA"), std::string::npos) << textoSangria;
  EXPECT_NE(textoSangria.find("30,00"), std::string::npos) << textoSangria;
  EXPECT_NE(textoSangria.find("TROCO"), std::string::npos) << textoSangria;
  EXPECT_EQ(caixa.KDialogs.back(), "Procedimento concluído com sucesso!\nDocumento \"Sangria\" gravado em PDF:\n" + pasta +
                                       "PDF/Sangria-CX001SAN0.pdf");
  EXPECT_EQ(caixasCom("sucesso"), 2);
  EXPECT_EQ(caixasCom(pasta + "PDF/Sangria-CX001SAN0.pdf"), 1);

  GravaVenda(caixa.Banco(), {"V1", Date(), Time(), 1, 1, 0, 0, 80, 0, 0, {{"DINHEIRO", 0, 80}}, {}});

  // The X reading, then the closing (F2).
  caixa.Formularios["frmCaixa_Fechamento"] = [](QDialog& f) {
    static_cast<TfrmCaixa_Fechamento&>(f).btnImpirmir->click();
    QTest::keyClick(&f, Qt::Key_F2);
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  const std::vector<std::string> leituras = PDFs(pasta, "LeituraX");
  ASSERT_EQ(leituras.size(), 1u);
  const std::vector<std::string> fechamentos = PDFs(pasta, "Fechamento");
  ASSERT_EQ(fechamentos, std::vector<std::string>{pasta + "PDF/Fechamento-5.pdf"});
  EXPECT_EQ(caixa.Valor("select CODIGO from FECHAMENTOS").AsInteger(), 5);
  for (const std::string& arquivo : {leituras[0], fechamentos[0]}) {
    const std::string texto = TextoPDF(arquivo);
    EXPECT_NE(texto.find("80,00"), std::string::npos) << arquivo << "\n" << texto;
    EXPECT_NE(texto.find("30,00"), std::string::npos) << arquivo << "\n" << texto;
    EXPECT_NE(texto.find("100,00"), std::string::npos) << arquivo << "\n" << texto;
  }
  EXPECT_NE(TextoPDF(leituras[0]).find("Leitura X de Caixa"), std::string::npos);
  EXPECT_NE(TextoPDF(fechamentos[0]).find("Fechamento de Caixa"), std::string::npos);

  // Each file named to the operator, and in the log.
  const std::string log = LeArquivoTexto(pasta + "logPDV.txt");
  for (const std::string& arquivo : {suprimento[0], pasta + "PDF/Sangria-CX001SAN0.pdf", leituras[0], fechamentos[0]}) {
    EXPECT_NE(log.find(arquivo), std::string::npos) << arquivo;
    EXPECT_NE(std::find_if(caixa.KDialogs.begin(), caixa.KDialogs.end(),
                           [&](const std::string& t) { return t.find("gravado em PDF") != std::string::npos && t.find(arquivo) != std::string::npos; }),
              caixa.KDialogs.end())
        << arquivo;
  }
  // Nothing was written to the receipt printer's file by the reports.
  EXPECT_FALSE(FileExists(pasta + "impressora.txt"));
}

// A closing that asks for no paper still keeps its report.
TEST(PrimeiroDia, AClosingWithNoCopiesKeepsItsReportAsAPDF) {
  TCaixa caixa({{"IMP_FECHAMENTO", 0}, {"QTD_VIAS_FECHAMENTO", 0}});
  caixa.Inicia(Date() + EncodeTime(0, 0, 1, 0));
  caixa.Ambiente.Executa("update CONFIG set CAIXA_SITUACAO = 'ABERTO'");
  frmmodulo->Ajustes.Impressora.Porta = "NaoExiste";  // never reached: nothing is printed
  GanchosCaixa.IniciarPrincipal = [] {};
  caixa.Formularios["frmCaixa_Fechamento"] = [](QDialog& f) { QTest::keyClick(&f, Qt::Key_F2); };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  const std::string arquivo = caixa.Ambiente.Pasta + "PDF/Fechamento-5.pdf";
  EXPECT_NE(TextoPDF(arquivo).find("Fechamento de Caixa"), std::string::npos);
  EXPECT_NE(LeArquivoTexto(caixa.Ambiente.Pasta + "logPDV.txt").find(arquivo), std::string::npos);
}

// The closing screen from the keyboard: Tab leaves the grid for the
// buttons, F9 is the X reading (shown on its button and in the menu), Esc
// leaves without closing.
TEST(PrimeiroDia, TheClosingScreenIsWorkedFromTheKeyboard) {
  TCaixa caixa({{"IMP_FECHAMENTO", 0}, {"QTD_VIAS_FECHAMENTO", 1}});
  const std::string pasta = caixa.Ambiente.Pasta;
  caixa.Inicia(Date() + EncodeTime(0, 0, 1, 0));
  caixa.Ambiente.Executa("update CONFIG set CAIXA_SITUACAO = 'ABERTO'");
  frmmodulo->Ajustes.Impressora.Porta = pasta + "impressora.txt";
  GravaVenda(caixa.Banco(), {"V1", Date(), Time(), 1, 1, 0, 0, 80, 0, 0, {{"DINHEIRO", 0, 80}}, {}});
  QString depoisDoTab, legenda, menu;
  bool visivel = false;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    auto& tela = static_cast<TfrmCaixa_Fechamento&>(f);
    tela.GridFechamento->setFocus();
    QTest::keyClick(tela.GridFechamento, Qt::Key_Tab);
    if (QWidget* foco = f.focusWidget()) {
      depoisDoTab = foco->objectName();
      visivel = foco->isVisible();
    }
    legenda = tela.btnImpirmir->text();
    for (QAction* a : tela.menu->actions().front()->menu()->actions()) menu += a->text() + "|";
    QTest::keyClick(&f, Qt::Key_F9);
    QTest::keyClick(&f, Qt::Key_Escape);
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_FALSE(depoisDoTab.isEmpty());
  EXPECT_NE(depoisDoTab, "GridFechamento");
  EXPECT_TRUE(visivel);
  EXPECT_EQ(legenda, "F9 | Leitura X");
  EXPECT_TRUE(menu.contains("Leitura X\tF9")) << menu.toStdString();
  const std::vector<std::string> leituras = PDFs(pasta, "LeituraX");
  ASSERT_EQ(leituras.size(), 1u);
  EXPECT_NE(TextoPDF(leituras[0]).find("80,00"), std::string::npos);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
}

// The closing's "Informações do ECF": with no fiscal printer to ask (the
// bridge answers nothing), each figure's box says so instead of showing
// nothing.
TEST(PrimeiroDia, TheClosingsFiscalPrinterFiguresSayThereIsNone) {
  TCaixa caixa({{"QTD_VIAS_FECHAMENTO", 1}});
  caixa.Inicia(Date() + EncodeTime(0, 0, 1, 0));
  caixa.Ambiente.Executa("update CONFIG set CAIXA_SITUACAO = 'ABERTO'");
  QStringList figuras;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    for (QAction* a : static_cast<TfrmCaixa_Fechamento&>(f).menu->actions()[1]->menu()->actions()) {
      figuras << a->text();
      a->trigger();
    }
    QTest::keyClick(&f, Qt::Key_Escape);
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_EQ(figuras, (QStringList{"Venda Bruta ", "Totalizador Geral"}));
  std::vector<std::string> textos;
  for (const TMensagem& m : caixa.Ambiente.Mensagens) textos.push_back(m.Texto);
  EXPECT_EQ(textos, std::vector<std::string>(2, "Não há impressora fiscal (ECF) a consultar."));
}

// F8's fiscal menu is no empty window: it says why there is no fiscal
// printer to query and prints the till's X reading on F9.
TEST(PrimeiroDia, TheFiscalMenuPrintsTheXReading) {
  TCaixa caixa({{"QTD_VIAS_FECHAMENTO", 1}});
  const std::string pasta = caixa.Ambiente.Pasta;
  caixa.Inicia(Date() + EncodeTime(0, 0, 1, 0));
  frmmodulo->Ajustes.Impressora.Porta = pasta + "impressora.txt";
  GravaVenda(caixa.Banco(), {"V1", Date(), Time(), 1, 1, 0, 0, 80, 0, 0, {{"DINHEIRO", 0, 80}}, {}});
  QString aviso;
  caixa.Formularios["frmMenu_Fiscal"] = [&](QDialog& f) {
    aviso = static_cast<TfrmMenu_Fiscal&>(f).lbAviso->text();
    QTest::keyClick(&f, Qt::Key_F9);
    QTest::keyClick(&f, Qt::Key_Escape);
  };
  MostraMenuFiscal(nullptr);
  EXPECT_TRUE(aviso.contains("não há impressora fiscal")) << aviso.toStdString();
  const std::vector<std::string> leituras = PDFs(pasta, "LeituraX");
  ASSERT_EQ(leituras.size(), 1u);
  const std::string texto = TextoPDF(leituras[0]);
  EXPECT_NE(texto.find("Leitura X de Caixa"), std::string::npos) << texto;
  EXPECT_NE(texto.find("80,00"), std::string::npos) << texto;
}

}  // namespace
