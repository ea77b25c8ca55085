// The closing screen's actions: who may close, what a closing changes for
// a till and for an operator, the report's copies, the blind count, the
// external module's files, another period, and the fuel totalizers.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <regex>

#include "Caixa.h"
#include "app/Aplicacao.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/conferencia.h"
#include "testing/CupsServer.h"
#include "testing/ProxyMySQL.h"
#include "testing/TestTools.h"

namespace {

namespace fs = std::filesystem;

// Runs the closing screen against a scratch till and a private print server, then reads the
// outcome from the till's database, its recorded messages, its log and the print queue. A test
// builds a TCaixa with its options, seeds it with Prepara, and registers handlers in
// caixa.Formularios under a form's name; Executar shows the screen and the handler acts on it as
// the cashier would. What can be seen only while the dialog is up is copied into locals by the
// handler and checked once Executar returns. The hooks in GanchosCaixa stand for the rest of the
// program, and two derived fixtures add MariaDB databases for stock and fuel.
class FechamentoTela : public ::testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from this SetUp alone, leaving cups null; a derived SetUp that calls this
    // one has to test IsSkipped() before it goes on.
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    cups = std::make_unique<fake::CupsServer>();
    // The queue's name has to match the printer port given in Prepara and the name the tests ask
    // the server about.
    cups->AddQueue("Bobina", true);
  }
  // A till opened yesterday at 20:00 with one cash sale of today.
  void Prepara(TCaixa& caixa) {
    // TDateTime counts in days, so 20:00 is 20/24 of a day added to yesterday's date. Opening on
    // the day before puts today's 10:00 sale after the opening.
    caixa.Inicia(Date() - 1 + EncodeTime(20, 0, 0, 0));
    frmmodulo->Ajustes.Impressora.Porta = "Bobina";
    // A known starting state: "ABERTO" at the end of a test means the closing left the till alone,
    // "FECHADO" that it went through.
    caixa.Ambiente.Executa("update CONFIG set CAIXA_SITUACAO = 'ABERTO'");
    GravaVenda(caixa.Banco(), {"V1", Date(), EncodeTime(10, 0, 0, 0), 1, 1, 0, 0, 80, 0, 0, {{"DINHEIRO", 0, 80}}, {}});
    // Both counters live in the fixture and start at 0, so a closing that was refused shows as
    // principal still being 0.
    GanchosCaixa.FecharVenda = [this] { ++vendaFechada; };
    GanchosCaixa.IniciarPrincipal = [this] { ++principal; };
  }
  // Opens the closing screen and presses F2 on it.
  static void Fecha(TCaixa& caixa, bool fecharCaixa = true) {
    // Assigning under the form's name replaces an earlier handler, so a test that needs its own
    // handler for the closing screen calls Executar itself instead of this helper.
    caixa.Formularios["frmCaixa_Fechamento"] = [](QDialog& f) {
      QTest::keyClick(&f, Qt::Key_F2);
    };
    TfrmCaixa_Fechamento::Executar(fecharCaixa);
  }
  std::unique_ptr<fake::CupsServer> cups;
  int vendaFechada = 0, principal = 0;
};

TEST_F(FechamentoTela, AnOperatorClosingTouchesOnlyTheOperator) {
  TCaixa caixa;
  Prepara(caixa);
  // Set to true first, so that finding it false afterwards is the closing's doing and not the
  // initial value.
  frmmodulo->Ajustes.CaixaAberto = true;
  const TDateTime antes = Now();
  Fecha(caixa, false);
  EXPECT_FALSE(frmmodulo->Ajustes.CaixaAberto);
  // One second of slack (1/86400 of a day), since a stored time may have lost its fraction:
  // started at 12:00:00.7 and stored as 12:00:00, it still passes the limit of 11:59:59.7.
  EXPECT_GE(caixa.Valor("select DATA_USUARIO from ADM where CODIGO = 1").AsDateTime(), antes - 1.0 / 86400);
  // Another user's row: an update that was not restricted to the operator closing would show here.
  EXPECT_TRUE(caixa.Valor("select DATA_USUARIO from ADM where CODIGO = 9").IsNull());
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
  // An operator's closing leaves no closing record; that belongs to the till's closing.
  EXPECT_EQ(caixa.Valor("select count(*) from FECHAMENTOS").AsInteger(), 0);
  EXPECT_EQ(caixa.KDialogs, std::vector<std::string>{"Procedimento concluído com sucesso!"});
  EXPECT_EQ(vendaFechada, 1);
  EXPECT_EQ(principal, 1);
}

TEST_F(FechamentoTela, ClosingWithoutTheSupervisorChangesNothing) {
  TCaixa caixa;
  Prepara(caixa);
  // Answers the password request with a wrong password, so the closing started by F2 is refused
  // halfway.
  caixa.Formularios["frmSenha_Supervisor"] = [](QDialog& f) {
    auto& s = static_cast<TfrmSenha_Supervisor&>(f);
    s.ed_senha->setText("errada");
    QTest::keyClick(s.ed_senha, Qt::Key_Return);
  };
  bool aberta = false;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    QTest::keyClick(&f, Qt::Key_F2);
    // keyClick delivers the key synchronously, so the whole attempt, password dialog included, is
    // over by this line. A screen still visible means the closing was turned down.
    aberta = f.isVisible();
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_TRUE(aberta);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
  EXPECT_EQ(caixa.Valor("select count(*) from FECHAMENTOS").AsInteger(), 0);
  EXPECT_EQ(principal, 0);
}

// One password per closing: a closing the supervisor authorised as it
// opened is closed with F2 and no other; one that was not asks once. The
// screen opens on its figures: an Enter presses none of its buttons.
TEST_F(FechamentoTela, OnePasswordPerClosing) {
  for (const bool autorizado : {true, false}) {
    SCOPED_TRACE(autorizado);
    TCaixa caixa;
    Prepara(caixa);
    int senhas = 0;
    caixa.Formularios["frmSenha_Supervisor"] = [&](QDialog& f) {
      ++senhas;
      AutorizaSupervisor(f);
    };
    caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
      auto& tela = static_cast<TfrmCaixa_Fechamento&>(f);
      // The key below goes to whatever widget has the focus, so the focus is pinned to the grid
      // first; on a button, Enter could press it.
      EXPECT_EQ(tela.focusWidget(), tela.GridFechamento);
      QTest::keyClick(tela.focusWidget(), Qt::Key_Return);
      // Still no password asked: Enter did not start a closing.
      EXPECT_EQ(senhas, 0);
      if (tela.gbPeriodo->isVisible()) {
        // ADD_FAILURE records the failure without leaving the handler, so the screen is dismissed
        // and the handler left by hand before F2 is sent to the wrong view.
        ADD_FAILURE() << "Enter opened another period";
        f.reject();
        return;
      }
      QTest::keyClick(&f, Qt::Key_F2);
    };
    // The last argument tells the screen that the supervisor has already authorised this closing;
    // the expected count of password dialogs is 0 with it and 1 without.
    TfrmCaixa_Fechamento::Executar(true, nullptr, autorizado);
    EXPECT_EQ(senhas, autorizado ? 0 : 1);
    EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  }
}

// The closing report by e-mail, as the till asks (EMAIL_OP): not tried on a
// till with no e-mail server, and its failure told instead of a success.
TEST_F(FechamentoTela, TheClosingsEmailIsToldAsItWent) {
  // Falha is what the e-mail hook returns: an empty text means sent, any other text is the reason
  // that must reach the cashier. Enviados holds the titles expected to be passed to the hook, so a
  // failed sending is listed too.
  struct TCaso {
    bool Configurado;
    std::string Falha;
    std::vector<std::string> Enviados;
    std::string Aviso;
  };
  const std::vector<TCaso> casos = {
      {false, "", {}, "Procedimento concluído com sucesso!"},
      {true, "", {"Fechamento de Caixa"}, "Procedimento concluído com sucesso!"},
      {true, "servidor recusou a conexão", {"Fechamento de Caixa"},
       "O fechamento foi gravado, mas:\n- o relatório do fechamento não foi enviado por e-mail: servidor recusou a"
       " conexão"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Aviso);
    // IMP_FECHAMENTO works the other way round from EMAIL_OP: 0 asks for the closing report and 1
    // leaves it out, while "1" in EMAIL_OP asks for the e-mail.
    TCaixa caixa({{"IMP_FECHAMENTO", 0}, {"EMAIL_OP", "1"}});
    Prepara(caixa);
    std::vector<std::string> enviados;
    // These hooks refer to the loop's own variables, so they are set anew in each round, before
    // the screen opens.
    GanchosCaixa.EmailConfigurado = [&] { return c.Configurado; };
    GanchosCaixa.EnviarFEmail = [&](const std::string& titulo, const std::string&, const std::string&,
                                    const std::string&) {
      enviados.push_back(titulo);
      return c.Falha;
    };
    Fecha(caixa);
    EXPECT_EQ(enviados, c.Enviados);
    ASSERT_FALSE(caixa.KDialogs.empty());
    EXPECT_EQ(caixa.KDialogs[0], c.Aviso);
    // The PDF follows the configuration and not the outcome: it is there in the third case too,
    // where the server refused it, and absent when no sending was attempted.
    EXPECT_EQ(FileExists(caixa.Ambiente.Pasta + "Attach.pdf"), c.Configurado);
    // The closing stands in the three cases; a failed e-mail changes the message and does not undo
    // the record.
    EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
    if (!c.Configurado) {
      EXPECT_NE(LeArquivoTexto(caixa.Ambiente.Pasta + "logPDV.txt").find("nenhum servidor de e-mail configurado"),
                std::string::npos);
    }
  }
}

TEST_F(FechamentoTela, ARecordThatCannotBeWrittenLeavesTheTillOpen) {
  TCaixa caixa;
  Prepara(caixa);
  frmmodulo->Ajustes.CaixaAberto = true;
  // Takes closing number 5 beforehand, which makes the closing's own record fail on writing. The
  // sequence is compared with the same 5 below, to show that the failed attempt did not move it
  // on.
  caixa.Ambiente.Executa("insert into FECHAMENTOS (CODIGO, DATA, EX, WEB_EX) values (5, '2020-01-01 00:00:00', 0, 0)");
  bool aberta = false;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    QTest::keyClick(&f, Qt::Key_F2);
    aberta = f.isVisible();
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_TRUE(aberta);
  // The state in memory and the one in CONFIG must agree after the failure, or the till would be
  // open in one and closed in the other.
  EXPECT_TRUE(frmmodulo->Ajustes.CaixaAberto);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
  EXPECT_EQ(caixa.Valor("select FECHAMENTO from SEQUENCIA").AsInteger(), 5);
  ASSERT_EQ(caixa.KDialogs.size(), 1u);
  // rfind with position 0 compares the beginning only: the prefix is fixed, the database's own
  // message after it is left free.
  EXPECT_EQ(caixa.KDialogs[0].rfind("Erro ao gravar fechamento: ", 0), 0u) << caixa.KDialogs[0];
  EXPECT_NE(LeArquivoTexto(caixa.Ambiente.Pasta + "logPDV.txt").find("Erro ao gravar fechamento"), std::string::npos);
  EXPECT_EQ(principal, 0);
}

TEST_F(FechamentoTela, AClosingReportThatDoesNotPrintLeavesTheTillOpen) {
  TCaixa caixa({{"IMP_FECHAMENTO", 0}});
  Prepara(caixa);
  // Has to come after Prepara, which sets the port to the queue that exists. No queue was added
  // under this name, so the printing fails.
  frmmodulo->Ajustes.Impressora.Porta = "NaoExiste";
  bool aberta = false;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    QTest::keyClick(&f, Qt::Key_F2);
    aberta = f.isVisible();
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_TRUE(aberta);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
  // A report that fails leaves no closing record behind, so the cashier can mend the printer and
  // press F2 again without a duplicate.
  EXPECT_EQ(caixa.Valor("select count(*) from FECHAMENTOS").AsInteger(), 0);
  ASSERT_EQ(caixa.Ambiente.Mensagens.size(), 1u);
  EXPECT_NE(caixa.Ambiente.Mensagens[0].Texto.find("NaoExiste"), std::string::npos);
}

TEST_F(FechamentoTela, ReportCopiesAndTheXReading) {
  TCaixa caixa({{"IMP_FECHAMENTO", 0}, {"QTD_VIAS_FECHAMENTO", 2}});
  Prepara(caixa);
  fake::CupsServer::Job leitura;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    static_cast<TfrmCaixa_Fechamento&>(f).btnImpirmir->click();
    // Waiting here, before F2, takes the X reading's job out of the queue, so the next wait
    // returns the closing's job and the two cannot be confused.
    leitura = cups->WaitForJob("Bobina");
    QTest::keyClick(&f, Qt::Key_F2);
  };
  TfrmCaixa_Fechamento::Executar(true);
  // QTD_VIAS_FECHAMENTO is 2 here, yet the X reading comes out once: the number of copies applies
  // to the closing report alone.
  EXPECT_EQ(leitura.Copies, 1) << leitura.Title;
  EXPECT_EQ(leitura.Title, "Leitura X de Caixa");
  const fake::CupsServer::Job fechamento = cups->WaitForJob("Bobina");
  EXPECT_EQ(fechamento.Title, "Fechamento de Caixa");
  EXPECT_EQ(fechamento.Copies, 2);
  EXPECT_EQ(frmmodulo->Ajustes.ViasFechamento, 2);
  // No e-mail asked for: no PDF.
  EXPECT_FALSE(FileExists(caixa.Ambiente.Pasta + "Attach.pdf"));
}

// The X reading's discount and surcharge lines show the period's amounts as
// money, as its total does: "-1,00" beside a total of -1,00, "0,00" (no
// minus) when the period's sales gave none.
TEST_F(FechamentoTela, TheXReadingShowsTheDiscountsAsAmounts) {
  struct TCaso {
    double Desconto;
    const char *Descontos, *Total;
  };
  for (const TCaso& caso : {TCaso{1, "-1,00", "-1,00"}, TCaso{0, "0,00", "0,00"}}) {
    SCOPED_TRACE(caso.Descontos);
    TCaixa caixa;
    Prepara(caixa);
    // A second sale of today carrying the case's discount; the surcharge after it stays 0, which
    // is why "Acrescimo" is expected as "0,00" in both cases.
    GravaVenda(caixa.Banco(), {"V2", Date(), EncodeTime(11, 0, 0, 0), 1, 1, 0, 0, 9, caso.Desconto, 0,
                               {{"DINHEIRO", 0, 9}}, {}});
    std::string leitura;
    caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
      static_cast<TfrmCaixa_Fechamento&>(f).btnImpirmir->click();
      leitura = cups->WaitForJob("Bobina").Bytes;
      // The reading is all that is needed, so the screen is left without a closing.
      f.reject();
    };
    TfrmCaixa_Fechamento::Executar(true);
    fake::TempDir pasta;
    fake::WriteBinaryFile(pasta.File("leitura.pdf"), leitura);
    // The job's bytes are a PDF. The -layout option keeps a label and its value on the same text
    // line, which the pattern below depends on.
    const fake::ToolResult texto = fake::RunTool("pdftotext -layout " + fake::ShellQuote(pasta.File("leitura.pdf")) + " -");
    ASSERT_EQ(texto.ExitCode, 0) << texto.Errors;
    // The value on the last line of the label (the discounts' "Total"
    // follows the sales' one).
    auto valor = [&](const std::string& rotulo) {
      // The label must open its line and the value must end it. The newline after the value is
      // looked at but not consumed, since the next match needs it as its own beginning; otherwise
      // the second of two adjacent lines would be missed.
      const std::regex linha("(^|\\n) *" + rotulo + " +(\\S*) *(?=\\n|$)");
      // Stands in the result when the label is absent, so the failed comparison names the missing
      // line instead of showing an empty text.
      std::string ultimo = "(sem a linha " + rotulo + ")";
      for (auto m = std::sregex_iterator(texto.Output.begin(), texto.Output.end(), linha); m != std::sregex_iterator(); ++m)
        ultimo = (*m)[2].str();
      return ultimo;
    };
    EXPECT_EQ(valor("Descontos"), caso.Descontos) << texto.Output;
    EXPECT_EQ(valor("Acrescimo"), "0,00") << texto.Output;
    EXPECT_EQ(valor("Total"), caso.Total) << texto.Output;
  }
}

TEST_F(FechamentoTela, WithoutTheClosingReportNothingIsPrinted) {
  // E-mail is asked for as well, to show that leaving out the report also leaves out its PDF: with
  // IMP_FECHAMENTO at 1 there is nothing to attach.
  TCaixa caixa({{"IMP_FECHAMENTO", 1}, {"EMAIL_OP", "1"}, {"SOLICITA_DES", 1}});
  Prepara(caixa);
  Fecha(caixa);
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
  EXPECT_FALSE(FileExists(caixa.Ambiente.Pasta + "Attach.pdf"));
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  // SOLICITA_DES other than 0: the program ends without the shutdown question,
  // and says so.
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(caixa.KDialogs, (std::vector<std::string>{"Procedimento concluído com sucesso!",
                                                      "Caixa fechado. O sistema será encerrado."}));
  // The main screen is not started again, since the program is ending.
  EXPECT_EQ(principal, 0);
}

TEST_F(FechamentoTela, TheBlindCountShowsItsDivergences) {
  // TIPO_Z 3 puts the blind count before the closing screen, and IMP_PRODUTOS 0 adds the products
  // section that the last check finds after the divergences.
  TCaixa caixa({{"TIPO_Z", 3}, {"IMP_PRODUTOS", 0}});
  Prepara(caixa);
  caixa.Formularios["frm_conf"] = [](QDialog& f) {
    auto& c = static_cast<Tfrm_conf&>(f);
    // Counted less expected: 75,50 against the 80,00 sale gives -4,50, and 10 on credit card
    // against no card sale gives +10,00.
    c.ed_tipo[tpDinheiro]->setText("75,50");
    c.ed_tipo[tpCartaoCredito]->setText("10");
    c.bt_gravar->click();
  };
  std::vector<std::string> linhas;
  bool gradeVisivel = true;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    auto& tela = static_cast<TfrmCaixa_Fechamento&>(f);
    // With the count in use the grid is hidden, but Calculo still builds its lines; the checks
    // therefore read them from there and not from the widget.
    gradeVisivel = tela.GridFechamento->isVisible();
    for (const TLinhaFechamento& l : tela.Calculo.GridFechamento) linhas.push_back(l.Forma + "|" + l.Valor);
    EXPECT_EQ(tela.Calculo.Divergencia(tpDinheiro), Currency::FromString("-4.5"));
    EXPECT_EQ(tela.Calculo.Divergencia(tpCartaoCredito), Currency(10));
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_FALSE(gradeVisivel);
  // Lines after the heading are checked by position: one for each form that differs, an empty one,
  // then the next section. A form without a divergence has no line, so credit card follows cash
  // directly.
  const auto divergencias = std::find(linhas.begin(), linhas.end(), "Divergencias|");
  ASSERT_NE(divergencias, linhas.end());
  EXPECT_EQ(*(divergencias + 1), "Dinheiro R$ |-4,50");
  EXPECT_EQ(*(divergencias + 2), "Cartão de Crédito R$ |10,00");
  EXPECT_EQ(*(divergencias + 3), "|");
  EXPECT_EQ(*(divergencias + 4), "Produtos|");
}

// The count is read as reais and cents, thousands and all, and kept to the
// cent: 1.234,56 counted for cash sales of 80,00 and 1.154,56, and 0,30 for
// card sales of 0,10 and 0,20, give no divergence; a withdrawal of 0,30
// counted as 0,20 gives -0,10. An entry that is not an amount is told above
// the count, which stays open with the keyboard in that entry until it is
// mended.
TEST_F(FechamentoTela, TheBlindCountReadsReaisAndCents) {
  TCaixa caixa({{"TIPO_Z", 3}, {"IMP_PRODUTOS", 0}});
  Prepara(caixa);
  const TDateTime hoje = Date();
  GravaVenda(caixa.Banco(), {"V2", hoje, EncodeTime(10, 5, 0, 0), 1, 1, 0, 0, 1154.56, 0, 0,
                             {{"DINHEIRO", 0, 1154.56}}, {}});
  // Amounts picked for their rounding: as doubles, 0.1 + 0.2 is slightly more than 0.3, so a sum
  // not kept in Currency would show a false divergence against the 0,30 counted.
  GravaVenda(caixa.Banco(), {"V3", hoje, EncodeTime(10, 10, 0, 0), 1, 1, 0, 0, 0.1, 0, 0,
                             {{"CARTAO CREDITO", 2, 0.1}}, {}});
  GravaVenda(caixa.Banco(), {"V4", hoje, EncodeTime(10, 15, 0, 0), 1, 1, 0, 0, 0.2, 0, 0,
                             {{"CARTAO CREDITO", 2, 0.2}}, {}});
  caixa.Ambiente.Executa(
      "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, DENOMINACAO, CODVENDEDOR)"
      " values ('CX001SAN0', 'CX001', :d, 'SA', 'SANGRIA', 0.3, :h, 'CN', 1)",
      {{"d", Variant::FromDateTime(hoje)}, {"h", Variant::FromDateTime(EncodeTime(11, 0, 0, 0))}});
  bool recusou = false;
  caixa.Formularios["frm_conf"] = [&](QDialog& f) {
    auto& c = static_cast<Tfrm_conf&>(f);
    c.ed_tipo[tpDinheiro]->setText("1.234,56");
    c.ed_tipo[tpCartaoCredito]->setText("0,30");
    // Three digits after the comma are neither cents nor thousands, so this entry must be refused
    // while the valid ones beside it are kept.
    c.ed_tipo[tpValeRefeicao]->setText("12,345");
    c.ed_sangria->setText("0,20");
    c.bt_gravar->click();
    // Read between the two clicks: the count must still be open with the focus in the refused
    // entry. The entry is then mended and the second click lets the count through.
    recusou = c.isVisible() && c.focusWidget() == c.ed_tipo[tpValeRefeicao];
    c.ed_tipo[tpValeRefeicao]->setText("0");
    c.bt_gravar->click();
  };
  std::vector<std::string> linhas;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    auto& tela = static_cast<TfrmCaixa_Fechamento&>(f);
    for (const TLinhaFechamento& l : tela.Calculo.GridFechamento) linhas.push_back(l.Forma + "|" + l.Valor);
    EXPECT_EQ(tela.Calculo.Total(tpDinheiro), Currency::FromString("1234.56"));
    EXPECT_EQ(tela.Calculo.Divergencia(tpDinheiro), Currency());
    EXPECT_EQ(tela.Calculo.Divergencia(tpCartaoCredito), Currency());
    EXPECT_EQ(tela.Calculo.conf_sangria, Currency::FromString("-0.1"));
  };
  TfrmCaixa_Fechamento::Executar(true);
  EXPECT_TRUE(recusou);
  ASSERT_EQ(caixa.Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Texto,
            "O valor contado em Vale Refeição não é um valor em reais: \"12,345\".\rDigite reais e centavos, como "
            "1.234,56.");
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Titulo, "Atenção");
  const auto divergencias = std::find(linhas.begin(), linhas.end(), "Divergencias|");
  ASSERT_NE(divergencias, linhas.end());
  // The three lines right after the heading: the withdrawal, counted 0,20 against 0,30, then the
  // empty line and the next section. Cash or card appearing here would mean a false divergence.
  EXPECT_EQ(std::vector<std::string>(divergencias + 1, divergencias + 4),
            (std::vector<std::string>{"Sangria R$ |-0,10", "|", "Produtos|"}));
}

TEST_F(FechamentoTela, TheModulesFilesAndCountersAreReset) {
  TCaixa caixa({{"MODULO_ATIVADO", 0}, {"MODULO_NUMPED", 37}});
  const std::string pasta = caixa.Ambiente.Pasta + "quorsys_module/";
  // A nested folder with a file in it shows how deep the clearing goes: files are removed at both
  // levels, while the folders themselves stay.
  fs::create_directories(pasta + "Comandos/velhos");
  fake::WriteBinaryFile(pasta + "Peds.txt", "1;2;3");
  fake::WriteBinaryFile(pasta + "Comandos/8.txt", "8");
  fake::WriteBinaryFile(pasta + "Comandos/velhos/9.txt", "9");
  Prepara(caixa);
  Fecha(caixa);
  EXPECT_FALSE(fs::exists(pasta + "Peds.txt"));
  EXPECT_TRUE(fs::is_directory(pasta + "Comandos/velhos"));
  EXPECT_TRUE(fs::is_empty(pasta + "Comandos/velhos"));
  EXPECT_FALSE(fs::exists(pasta + "Comandos/8.txt"));
  // The order number restarts at 1, from 37, whereas the batch counter below goes to 0.
  EXPECT_EQ(caixa.Valor("select MODULO_NUMPED from PARAMETROS").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select MODULO_LAVRENCA_NUMBAT from PARAMETROS").AsInteger(), 0);
}

TEST_F(FechamentoTela, AnotherPeriodCanBeSeenButNotClosed) {
  TCaixa caixa;
  Prepara(caixa);
  // Ten days back, well before the till's opening, so this sale can appear only through the period
  // filter and today's 80,00 must not.
  GravaVenda(caixa.Banco(), {"V2", Date() - 10, EncodeTime(15, 0, 0, 0), 1, 1, 0, 0, 7, 0, 0, {{"PIX", 10, 7}}, {}});
  caixa.Ambiente.Executa("insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, DENOMINACAO)"
                         " values ('X1', 'CX001', :d, 'SA', 'SANGRIA', 3, :h, 'CN')",
                         {{"d", Variant::FromDateTime(Date() - 10)}, {"h", Variant::FromDateTime(EncodeTime(9, 0, 0, 0))}});
  std::vector<std::string> linhas, outros;
  caixa.Formularios["frmCaixa_Fechamento"] = [&](QDialog& f) {
    auto& tela = static_cast<TfrmCaixa_Fechamento&>(f);
    tela.btnOutroPeriodo->click();
    EXPECT_FALSE(tela.btfechar->isVisible());
    EXPECT_TRUE(tela.gbPeriodo->isVisible());
    // The same day at both ends still has to take in the whole day: the withdrawal is at 09:00 and
    // the sale at 15:00.
    tela.dtpDe->setDate(QDate::currentDate().addDays(-10));
    tela.dtpAte->setDate(QDate::currentDate().addDays(-10));
    tela.btnFiltrar->click();
    for (int r = 0; r < tela.GridFechamento->rowCount(); ++r)
      linhas.push_back(tela.GridFechamento->item(r, 2)->text().toStdString() + "|" +
                       tela.GridFechamento->item(r, 3)->text().toStdString());
    for (int r = 0; r < tela.grid_outros->rowCount(); ++r)
      outros.push_back(tela.grid_outros->item(r, 1)->text().toStdString() + "|" +
                       tela.grid_outros->item(r, 2)->text().toStdString());
    // F2 does nothing on a filtered view.
    QTest::keyClick(&f, Qt::Key_F2);
  };
  TfrmCaixa_Fechamento::Executar(true);
  // The number in brackets counts the sales of that form, and the amount follows it.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "PIX|(1) 7,00"), linhas.end());
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "SANGRIA (-)|-3,00"), linhas.end());
  EXPECT_EQ(std::find(linhas.begin(), linhas.end(), "DINHEIRO (+)|(1) 80,00"), linhas.end());
  // The withdrawal is shown as -3,00 among the totals, where it is subtracted, but as 3,00 in its
  // own list.
  EXPECT_EQ(outros, std::vector<std::string>{"SANGRIA|3,00"});
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
}

// The products of use and consumption below their minimum stock, mailed by
// a till closing, read on the back office off the screen's thread: with the
// back office answering they are mailed; stopped, the screen keeps running
// while the till waits, the closing goes on and the failure is only logged.
class EstoqueMinimo : public FechamentoTela {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    FechamentoTela::SetUp();
    // The base's skip returned only from its own SetUp; without this check the database would be
    // built for a test that will not run.
    if (IsSkipped()) return;
    banco = std::make_unique<TBancoMySQL>("estoque_");
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = SocketMySQL();
    p.UserName = "root";
    p.Database = banco->Nome;
    TConnection c;
    c.Open(p);
    CriaRetaguarda(c);
    c.ExecSQL("create table c000100 (codproduto varchar(6), tipo varchar(40), estoque_atual double precision,"
              " estoqueminimo double precision)");
    c.ExecSQL("insert into c000025 (codigo, produto) values ('000001', 'COPO DESCARTAVEL'), ('000002', 'GUARDANAPO')");
    // Of the two products only the first is below its minimum, 3 against 10; the second, 50
    // against 10, has to stay out of the e-mail.
    c.ExecSQL("insert into c000100 values ('000001', '07 - Material de Uso e Consumo', 3, 10),"
              " ('000002', '07 - Material de Uso e Consumo', 50, 10)");
  }
  void TearDown() override {
    // Runs after a skipped SetUp too, when there is no proxy yet. Traffic still held is let go
    // before the members are destroyed.
    if (proxy) proxy->Continua();
  }
  // The till, its back office through the proxy, giving up after
  // `segundos`.
  void Prepara(TCaixa& caixa, int segundos) {
    // This overload hides the base's Prepara, hence the qualified call below. The proxy's socket
    // is set after banco->Configura so that it has the last word, and both come before the base's
    // Prepara, which starts the till.
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Ambiente.Pasta + "retaguarda.sock");
    banco->Configura(caixa.Ambiente);
    caixa.Ambiente.Configura("Retaguarda", "Socket", proxy->Socket());
    caixa.Ambiente.Configura("Retaguarda", "TempoLimite", std::to_string(segundos));
    FechamentoTela::Prepara(caixa);
    GanchosCaixa.EmailConfigurado = [] { return true; };
    GanchosCaixa.EnviarFEmail = [this](const std::string& titulo, const std::string& corpo, const std::string&,
                                       const std::string&) {
      enviados.emplace_back(titulo, corpo);
      return std::string();
    };
  }
  // A read that goes through: longer than a loaded machine takes for it.
  static constexpr int TEMPO_FOLGADO = 30;
  // A read meant to meet the stop: its connecting before the stop covered
  // on a loaded machine.
  static constexpr int PRESSA = 3;
  std::unique_ptr<TBancoMySQL> banco;
  // Declared after banco and so destroyed before it: the proxy goes first, then the database
  // behind it.
  std::unique_ptr<fake::ProxyMySQL> proxy;
  std::vector<std::pair<std::string, std::string>> enviados;
};

TEST_F(EstoqueMinimo, TheProductsBelowTheirMinimumAreMailed) {
  TCaixa caixa({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}, {"ENVIA_EST", 0}});
  Prepara(caixa, TEMPO_FOLGADO);
  Fecha(caixa);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  // One message whose body lists the products, each on a line that begins with a line break.
  const std::vector<std::pair<std::string, std::string>> esperados = {
      {"Estoque Minimo Atingido", "\r\nProduto: COPO DESCARTAVEL atingiu o estoque minimo, Estoque Atual: 3"}};
  EXPECT_EQ(enviados, esperados);
}

TEST_F(EstoqueMinimo, AStoppedBackOfficeIsOnlyLoggedAndTheScreenKeepsRunning) {
  TCaixa caixa({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}, {"ENVIA_EST", 0}});
  Prepara(caixa, PRESSA);
  const std::string log = caixa.Ambiente.Pasta + "logPDV.txt";
  // Ticks of the screen's thread while the read is held, before its
  // failure is logged.
  int esperando = 0;
  // The timer ticks only while the screen's thread runs its event loop. If the closing waited for
  // the back office on that thread, the count would stay at 0.
  QTimer relogio;
  relogio.setInterval(20);
  QObject::connect(&relogio, &QTimer::timeout, [&] {
    // Both conditions bound the count to the wait itself: the statement is held by the proxy and
    // its failure is not yet in the log. Ticks before or after it prove nothing.
    if (proxy->Parado() && LeArquivoTexto(log).find("Estoque mínimo: ") == std::string::npos) ++esperando;
  });
  relogio.start();
  // Needs the proxy made by Prepara. It stops at the statement that reads the products, so the
  // connection is already made and it is the read that runs into the time limit.
  proxy->ParaEm("from c000025");
  Fecha(caixa);
  EXPECT_TRUE(proxy->Parado());
  // At 20 ms a tick, more than 10 ticks is over 200 ms of a live screen, far less than the 3
  // seconds the read may last, which leaves room for a slow machine.
  EXPECT_GT(esperando, 10);
  EXPECT_NE(LeArquivoTexto(log).find("Estoque mínimo: "), std::string::npos);
  EXPECT_TRUE(enviados.empty());
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  ASSERT_FALSE(caixa.KDialogs.empty());
  EXPECT_EQ(caixa.KDialogs[0], "Procedimento concluído com sucesso!");
}

// The fuel station's totalizers, from the pump automation's database.
class Encerrantes : public FechamentoTela {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    FechamentoTela::SetUp();
    if (IsSkipped()) return;
    posto = std::make_unique<TBancoMySQL>("posto_");
    // The table names carry the database's name because Raiz was not told to use that database.
    posto->Raiz.ExecSQL("create table " + posto->Nome + ".bicos (bico integer, hexa varchar(3), combustivel varchar(50))");
    posto->Raiz.ExecSQL("create table " + posto->Nome +
                        ".abastecimentos (id integer primary key, canal varchar(3), encerrante varchar(20),"
                        " Total_R double, Total_lt double)");
    posto->Raiz.ExecSQL("insert into " + posto->Nome + ".bicos values (1, '01', 'GASOLINA'), (2, '02', 'DIESEL')");
    // Nozzle 01 goes from 9 to 17.5 with 50 + 60 = 110 reais and 8.5 + 9 = 17.5 litres; nozzle 02
    // goes from 500 to 520. The readings are text, and as text "17.5" sorts before "9".
    posto->Raiz.ExecSQL("insert into " + posto->Nome +
                        ".abastecimentos values (1, '01', '9', 50, 8.5), (2, '02', '500', 100, 20),"
                        " (3, '01', '17.5', 60, 9), (4, '02', '520', 10, 2)");
  }
  // Points the till at the pumps' database; called once Prepara has started the till and before
  // the closing that reads it.
  void Conecta() {
    frmmodulo->ParametrosPosto.Dialect = TSqlDialect::sdMySQL;
    frmmodulo->ParametrosPosto.Socket = SocketMySQL();
    frmmodulo->ParametrosPosto.UserName = "root";
    frmmodulo->ParametrosPosto.Database = posto->Nome;
  }
  std::unique_ptr<TBancoMySQL> posto;
};

TEST_F(Encerrantes, TheFirstClosingTakesTheInitialReadingsFromThePumps) {
  // IMP_ENC 0 asks for the totalizers' report, which is the one job expected at the end; the next
  // test leaves the option out and expects none.
  TCaixa caixa({{"HAB_POSTO", 0}, {"IMP_ENC", 0}});
  Prepara(caixa);
  Conecta();
  Fecha(caixa);
  TQuery q(&caixa.Banco(), "select * from ENCERRANTES order by BICO");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  // With no earlier closing to continue from, the initial reading comes from the nozzle's first
  // fuelling, and the amounts are the sums over its fuellings.
  EXPECT_EQ(q.FieldByName("ENC_INICIAL").AsString(), "9");
  EXPECT_EQ(q.FieldByName("ENC_FINAL").AsString(), "17.5");
  EXPECT_DOUBLE_EQ(q.FieldByName("REAIS").AsFloat(), 110);
  EXPECT_DOUBLE_EQ(q.FieldByName("LITROS").AsFloat(), 17.5);
  EXPECT_EQ(q.FieldByName("COMBUSTIVEL").AsString(), "GASOLINA");
  EXPECT_EQ(q.FieldByName("HEXA").AsString(), "01");
  EXPECT_EQ(q.FieldByName("OPERADOR").AsString(), caixa.NomeOperador);
  q.Next();
  EXPECT_EQ(q.FieldByName("ENC_INICIAL").AsString(), "500");
  EXPECT_EQ(q.FieldByName("ENC_FINAL").AsString(), "520");
  // Their report.
  EXPECT_EQ(cups->JobsTaken("Bobina"), 1);
}

TEST_F(Encerrantes, LaterClosingsStartFromTheHighestFinalReading) {
  TCaixa caixa({{"HAB_POSTO", 0}});
  // Readings of earlier closings of nozzle 1: 10 is above 9 as a number.
  caixa.Ambiente.Executa("insert into ENCERRANTES (BICO, ENC_FINAL) values (1, '9')");
  caixa.Ambiente.Executa("insert into ENCERRANTES (BICO, ENC_FINAL) values (1, '10')");
  Prepara(caixa);
  Conecta();
  Fecha(caixa);
  // The two rows inserted above take the first two IDs, so ID > 2 leaves the rows written by this
  // closing.
  TQuery q(&caixa.Banco(), "select BICO, ENC_INICIAL, ENC_FINAL from ENCERRANTES where ID > 2 order by BICO");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("ENC_INICIAL").AsString(), "10");
  q.Next();
  // A nozzle without readings of its own starts empty.
  EXPECT_EQ(q.FieldByName("ENC_INICIAL").AsString(), "");
  EXPECT_EQ(q.FieldByName("ENC_FINAL").AsString(), "520");
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
}

}  // namespace
