// The till opening, withdrawals and supplies through their forms.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Caixa.h"
#include "app/Aplicacao.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/caixa_abertura.h"
#include "backoffice/sangria.h"
#include "backoffice/suprimento.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "testing/CupsServer.h"

namespace {

// Every test on this fixture builds its own TCaixa, drives a form through it and then reads
// CONFIG, SEQUENCIA or NAO_FISCAL back. The print server is the part they share, through cups.
class MovimentoCaixa : public ::testing::Test {
protected:
  // GTEST_SKIP returns from SetUp at once and the test body does not run, so cups may stay null on
  // a machine without cupsd.
  void SetUp() override {
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    cups = std::make_unique<fake::CupsServer>();
    // JobsTaken is asked for this queue by name, so the name here and the one in the tests must
    // stay equal.
    cups->AddQueue("Bobina", true);
  }
  // Confirms the withdrawal or supply form with a value and a reason.
  static std::function<void(QDialog&)> Confirma(double valor, const std::string& motivo) {
    // The value and the reason are captured by copy, because the function runs later, when the
    // form opens, after Confirma has returned. The cast is unchecked: it may be registered just
    // for forms that derive from TfrmMovimentoCaixa, as frmSangria and frmSuprimento are used
    // here.
    return [valor, motivo](QDialog& f) {
      auto& m = static_cast<TfrmMovimentoCaixa&>(f);
      m.ed_valor->setValue(valor);
      m.edt_retirada->setText(QString::fromStdString(motivo));
      m.bt_ok->click();
    };
  }
  std::unique_ptr<fake::CupsServer> cups;
};

TEST_F(MovimentoCaixa, OpeningTakesTheNextDocumentNumber) {
  struct Caso {
    const char* numero;
    const char* coo;
    bool suprimento;
  };
  // The opening number is the counter plus one, padded to five digits: "123" gives "00124".
  // "99999" gives "100000", so a sixth digit is kept and the number does not wrap round or lose
  // its front.
  for (const Caso& caso : {Caso{"123", "00124", false}, Caso{"99999", "100000", true}}) {
    // A new till for each case, so the rows counted below come from that case alone.
    TCaixa caixa;
    caixa.Ambiente.Executa("update SEQUENCIA set NUMERO = :n", {{"n", caso.numero}});
    caixa.Inicia(Now());
    // Answers are looked up by the exact text of the question. In the second case the yes leads to
    // the supply form, which Confirma fills with 50; in the first the driver for it is registered
    // but no row may appear.
    caixa.RespostasKDialog["Deseja lançar algum suprimento?"] = caso.suprimento;
    caixa.Formularios["frmCaixa_Abertura"] = [](QDialog& f) { static_cast<TfrmCaixa_Abertura&>(f).bt_ok->click(); };
    caixa.Formularios["frmSuprimento"] = Confirma(50, "Fundo de Caixa");
    EXPECT_TRUE(TfrmCaixa_Abertura::Executar()) << caso.numero;
    EXPECT_EQ(caixa.Valor("select CAIXA_COO_INICIAL from CONFIG").AsString(), caso.coo);
    EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
    EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), caso.suprimento ? 1 : 0);
    // The counter is left for the period's first sale: no number is lost.
    EXPECT_EQ(caixa.Valor("select NUMERO from SEQUENCIA").AsString(), caso.numero);
  }
}

TEST_F(MovimentoCaixa, ATillWhoseCounterCannotBeReadStaysClosed) {
  TCaixa caixa;
  caixa.Inicia(Now());
  // Renaming the table makes the read of the counter fail while CONFIG can still be queried. It
  // comes after Inicia so that the till itself starts normally.
  caixa.Ambiente.Executa("alter table SEQUENCIA rename to SEQUENCIA_VELHA");
  caixa.Formularios["frmCaixa_Abertura"] = [](QDialog& f) { static_cast<TfrmCaixa_Abertura&>(f).bt_ok->click(); };
  EXPECT_FALSE(TfrmCaixa_Abertura::Executar());
  // The flag in memory and the row in CONFIG must agree, or the running till and the next start
  // would see different states.
  EXPECT_FALSE(frmmodulo->Ajustes.CaixaAberto);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  // The assertion stops the test before KDialogs[0] is read from an empty list.
  ASSERT_FALSE(caixa.KDialogs.empty());
  // rfind with position 0 matches at the start alone, so this is a "starts with" test and whatever
  // follows the sentence is left open.
  EXPECT_EQ(caixa.KDialogs[0].rfind("Não foi possível ler o contador de documentos.", 0), 0u) << caixa.KDialogs[0];
}

TEST_F(MovimentoCaixa, CancellingTheOpeningEndsTheProgram) {
  TCaixa caixa;
  caixa.Inicia(Now());
  // The question says what each answer does.
  const std::string pergunta =
      "Isso irá cancelar a abertura, deseja continuar?\nConfirmar: sai do sistema sem abrir o caixa.\n"
      "Cancelar: volta à abertura do caixa.";
  // No: the screen stays; yes: the program ends, CONFIG untouched.
  caixa.RespostasKDialog[pergunta] = false;
  // One run of the form covers both answers. The lambda captures by reference so that it can
  // change the reply from no to yes between the two clicks while the form is still open.
  caixa.Formularios["frmCaixa_Abertura"] = [&](QDialog& f) {
    auto& a = static_cast<TfrmCaixa_Abertura&>(f);
    a.bt_cancelar->click();
    EXPECT_TRUE(a.isVisible());
    caixa.RespostasKDialog[pergunta] = true;
    a.bt_cancelar->click();
  };
  EXPECT_FALSE(TfrmCaixa_Abertura::Executar());
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  // Nothing in this test sets the counter, so "123" is the value the till starts with, unchanged
  // by the abandoned opening.
  EXPECT_EQ(caixa.Valor("select NUMERO from SEQUENCIA").AsString(), "123");
}

TEST_F(MovimentoCaixa, WithdrawalRowCounterAndReceipts) {
  // The till's number shows up twice in the row: as the number 12 in COD_CAIXA and padded to three
  // digits in "CX012".
  TCaixa caixa({{"COD_CAIXA", 12}});
  caixa.Inicia(Now());
  // These two are set after Inicia and before the form runs. They must come back in the row as GNF
  // "000007" and COD_SUP 9.
  sGNF = "000007";
  frmmodulo->Ajustes.Supervisor = 9;
  caixa.Formularios["frmSangria"] = Confirma(30, "TROCO PARA O CAIXA 2");
  TfrmSangria::Executar("00124");
  EXPECT_EQ(cups->JobsTaken("Bobina"), 1);
  TQuery q(&caixa.Banco(), "select * from NAO_FISCAL");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // The code joins the till "CX012", "SAN" and the counter as it stood before the withdrawal, 0.
  // The counter is then 1, so the second withdrawal below becomes "CX012SAN1".
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "CX012SAN0");
  EXPECT_EQ(q.FieldByName("ECF").AsString(), "CX012");
  EXPECT_EQ(q.FieldByName("INDICE").AsString(), "SA");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "SANGRIA");
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 30);
  EXPECT_EQ(q.FieldByName("COO").AsString(), "00124");
  EXPECT_EQ(q.FieldByName("GNF").AsString(), "000007");
  EXPECT_EQ(q.FieldByName("DENOMINACAO").AsString(), "CN");
  EXPECT_EQ(q.FieldByName("MOTIVO").AsString(), "TROCO PARA O CAIXA 2");
  EXPECT_EQ(q.FieldByName("COD_SUP").AsInteger(), 9);
  EXPECT_EQ(q.FieldByName("COD_CAIXA").AsInteger(), 12);
  EXPECT_EQ(q.FieldByName("COD_OPERADOR").AsInteger(), TCaixa::OPERADOR);
  EXPECT_EQ(q.FieldByName("CODVENDEDOR").AsInteger(), TCaixa::OPERADOR);
  EXPECT_TRUE(SameDate(q.FieldByName("DATA").AsDateTime(), Date()));
  EXPECT_EQ(caixa.Valor("select SANGRIA from SEQUENCIA").AsInteger(), 1);
  // Comparing the whole list proves that this one message was shown and no other question or
  // warning came with it.
  EXPECT_EQ(caixa.KDialogs, std::vector<std::string>{"Procedimento concluído com sucesso!"});

  // The next one takes the next code.
  TfrmSangria::Executar("00124");
  // max compares the codes as text, which gives the newest one here because both end in a single
  // digit.
  EXPECT_EQ(caixa.Valor("select max(CODIGO) from NAO_FISCAL").AsString(), "CX012SAN1");
}

// From the keyboard: the value, Enter, the reason, Enter confirms; the
// reason is recorded and printed. The supply's form is the same form.
TEST_F(MovimentoCaixa, EnterGoesFromTheValueToTheReasonWhichConfirms) {
  // Each case names the form to drive, the call that opens it, the PDF its receipt is written to
  // and the line expected in that PDF. One loop can therefore hold both forms to the same keyboard
  // behaviour.
  const struct {
    const char* forma;
    std::function<void()> executa;
    const char* arquivo;
    const char* linha;
  } casos[] = {{"frmSangria", [] { TfrmSangria::Executar("00124"); }, "PDF/Sangria-CX001SAN0.pdf", "Retirada TROCO DO CAIXA 2"},
               {"frmSuprimento", [] { TfrmSuprimento::Executar(); }, "PDF/Suprimento-CX001SUP0.pdf",
                "Entrada TROCO DO CAIXA 2"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.forma);
    TCaixa caixa;
    caixa.Inicia(Now());
    // The port is a file in the test's own folder, so this receipt does not go to the queue; its
    // text is read from the PDF in the same folder.
    frmmodulo->Ajustes.Impressora.Porta = caixa.Ambiente.Pasta + "impressora.txt";
    // Whether Enter on the value confirmed too early can be seen just between the two Enters. The
    // driver notes it here and it is checked once the form has closed.
    bool naoConfirmouNoValor = false;
    caixa.Formularios[caso.forma] = [&](QDialog& f) {
      auto& m = static_cast<TfrmMovimentoCaixa&>(f);
      QTest::keyClicks(m.ed_valor, "30,00");
      QTest::keyClick(m.ed_valor, Qt::Key_Return);
      // Both halves matter: the form must still be open and no row may have been written by the
      // first Enter.
      naoConfirmouNoValor = m.isVisible() && caixa.Valor("select count(*) from NAO_FISCAL").AsInteger() == 0;
      EXPECT_EQ(m.focusWidget(), m.edt_retirada);
      QTest::keyClicks(m.edt_retirada, "TROCO DO CAIXA 2");
      QTest::keyClick(m.edt_retirada, Qt::Key_Return);
    };
    caso.executa();
    EXPECT_TRUE(naoConfirmouNoValor);
    EXPECT_DOUBLE_EQ(caixa.Valor("select VALOR from NAO_FISCAL").AsFloat(), 30);
    EXPECT_EQ(caixa.Valor("select MOTIVO from NAO_FISCAL").AsString(), "TROCO DO CAIXA 2");
    // With "-" as its output pdftotext writes to standard output, which RunTool returns. -layout
    // keeps the words of a printed line together, so the label and the reason can be searched for
    // as one string.
    const std::string recibo =
        fake::RunTool("pdftotext -layout " + fake::ShellQuote(caixa.Ambiente.Pasta + caso.arquivo) + " -").Output;
    EXPECT_NE(recibo.find(caso.linha), std::string::npos) << recibo;
  }
}

TEST_F(MovimentoCaixa, NothingIsRecordedWithoutAValue) {
  TCaixa caixa;
  caixa.Inicia(Now());
  // Confirma builds the driver and the second pair of brackets runs it at once, so the test can
  // look at the form right after OK was refused.
  caixa.Formularios["frmSangria"] = [](QDialog& f) {
    Confirma(0, "X")(f);
    EXPECT_TRUE(f.isVisible());
  };
  TfrmSangria::Executar("00124");
  ASSERT_EQ(caixa.Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Texto, "Favor informar um valor MAIOR que ZERO!");
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Titulo, "Erro");
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);
  // A refused value must leave no trace: no row, no code used up from the counter and nothing
  // printed.
  EXPECT_EQ(caixa.Valor("select SANGRIA from SEQUENCIA").AsInteger(), 0);
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
}

TEST_F(MovimentoCaixa, ARowThatCannotBeWrittenLeavesTheCounterAlone) {
  TCaixa caixa;
  caixa.Inicia(Now());
  // A document of that code is already there.
  caixa.Ambiente.Executa("insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, DENOMINACAO)"
                         " values ('CX001SAN0', 'CX001', '2020-01-01 00:00:00', 'SA', 'SANGRIA', 1, '1899-12-30 10:00:00', 'CN')");
  // The counter still stands at 0, so this withdrawal asks for code CX001SAN0, which the row
  // inserted above already holds, and the insert fails.
  caixa.Formularios["frmSangria"] = [](QDialog& f) {
    Confirma(30, "X")(f);
    EXPECT_TRUE(f.isVisible());
  };
  TfrmSangria::Executar("00124");
  // The row and the counter go together: had the counter moved on without a row, a code would be
  // missing from the sequence.
  EXPECT_EQ(caixa.Valor("select SANGRIA from SEQUENCIA").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 1);
  ASSERT_EQ(caixa.Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Icone, TIconeMensagem::imErro);
  // The cashier sees an error box, while the log names the operation and the code that could not
  // be written.
  EXPECT_NE(LeArquivoTexto(caixa.Ambiente.Pasta + "logPDV.txt").find("Erro ao gravar SANGRIA CX001SAN0"), std::string::npos);
}

TEST_F(MovimentoCaixa, SupplyRowsItsCashLineAndOneReceipt) {
  TCaixa caixa({{"HAB_2V_SANGRIA", 0}});
  caixa.Inicia(Now());
  // The text before the semicolon is the value, with a decimal comma, and the text after it the
  // reason: 150.75 and "TROCO INICIAL". No form driver is registered, as the command fills the
  // form itself.
  TfrmSuprimento::ComandoModulo("150,75;TROCO INICIAL");
  EXPECT_EQ(cups->JobsTaken("Bobina"), 1);
  TQuery q(&caixa.Banco(), "select * from NAO_FISCAL");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "CX001SUP0");
  EXPECT_EQ(q.FieldByName("INDICE").AsString(), "SU");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "SUPRIMENTO");
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 150.75);
  EXPECT_EQ(q.FieldByName("MOTIVO").AsString(), "TROCO INICIAL");
  EXPECT_EQ(q.FieldByName("COO").AsString(), "");
  // Without a till code in the settings, a GNF or a supervisor, the columns must be NULL and not 0
  // or an empty text.
  EXPECT_TRUE(q.FieldByName("COD_CAIXA").IsNull());
  EXPECT_TRUE(q.FieldByName("GNF").IsNull());
  EXPECT_TRUE(q.FieldByName("COD_SUP").IsNull());
  // Timed by the printer's clock: here the computer's.
  EXPECT_LE(SecondsBetween(TimeOf(q.FieldByName("HORA").AsDateTime()), Time()), 5);
  // A supply also writes a cash payment under its own code, so that totals by payment form include
  // the money put in the till. CODIGO and COD_CUPOM are both the movement's code.
  q.SetSQL("select * from CUPOM_FORMA");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "CX001SUP0");
  EXPECT_EQ(q.FieldByName("COD_CUPOM").AsString(), "CX001SUP0");
  EXPECT_EQ(q.FieldByName("FORMA").AsString(), "DINEHIRO");
  EXPECT_EQ(q.FieldByName("TIPO").AsString(), "SUPRIMENTO");
  EXPECT_EQ(q.FieldByName("FORMA_TIPO").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("PRESTACAO").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select SUPRIMENTO from SEQUENCIA").AsInteger(), 1);
}

TEST(HoraDoRelogio, TheComputersWhenThePrinterGivesNone) {
  // A fiscal printer's clock through model 0 answers "ERRO".
  ECFImpressoraFiscal = [] { return true; };
  const TDateTime hora = HoraDoRelogio();
  // The hook is global, so it is taken away before the assertions and no later test meets it.
  ECFImpressoraFiscal = nullptr;
  EXPECT_LE(SecondsBetween(hora, Time()), 2);
  // A TDateTime counts days in its whole part and holds the time in its fraction, noon being 0.5.
  // Below 1 means a time of day with no date in it.
  EXPECT_LT(hora, 1);
  EXPECT_LE(SecondsBetween(HoraDoRelogio(), Time()), 2);
}

TEST_F(MovimentoCaixa, ModuleCommandsTakeValueAndReason) {
  TCaixa caixa;
  caixa.Inicia(Now());
  TfrmSangria::ComandoModulo("50,00;TROCO", "00124");
  EXPECT_DOUBLE_EQ(caixa.Valor("select VALOR from NAO_FISCAL").AsFloat(), 50);
  EXPECT_EQ(caixa.Valor("select MOTIVO from NAO_FISCAL").AsString(), "TROCO");
  // A value of 0 is refused, and the form is closed all the same.
  TfrmSangria::ComandoModulo("0;NADA", "00124");
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 1);
  EXPECT_TRUE(caixa.Ambiente.Mostrou("Favor informar um valor MAIOR que ZERO!"));
}

// The module learns whether the movement was recorded; pieces after the
// reason are not part of it.
TEST_F(MovimentoCaixa, ModuleCommandsTellWhetherTheyRecorded) {
  TCaixa caixa;
  caixa.Inicia(Now());
  // The command splits at semicolons: "20,00" is the value, "TROCO" the reason, and "PEDIDO 12" is
  // dropped.
  EXPECT_TRUE(TfrmSuprimento::ComandoModulo("20,00;TROCO;PEDIDO 12"));
  EXPECT_EQ(caixa.Valor("select MOTIVO from NAO_FISCAL").AsString(), "TROCO");
  EXPECT_FALSE(TfrmSangria::ComandoModulo("0;NADA", "00124"));
  // The reason may be left out: "5" alone is recorded, with an empty reason.
  EXPECT_TRUE(TfrmSangria::ComandoModulo("5", "00124"));
  // The supply of 20 and the withdrawal of 5 are the two rows; the refused 0 in between added
  // none.
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
  EXPECT_EQ(caixa.Valor("select MOTIVO from NAO_FISCAL where DESCRICAO = 'SANGRIA'").AsString(), "");
}

TEST_F(MovimentoCaixa, AReceiptThatDoesNotPrintIsAskedAgain) {
  TCaixa caixa;
  caixa.Inicia(Now());
  // No queue of this name was added, so printing the receipt fails at each attempt.
  frmmodulo->Ajustes.Impressora.Porta = "NaoExiste";
  int perguntas = 0;
  caixa.Formularios["frmSangria"] = Confirma(30, "X");
  // The till's own driver is copied into the capture before it is replaced. Forms not handled
  // here, the withdrawal form among them, are still passed on to it.
  caixa.Ambiente.Formulario = [&, driver = caixa.Ambiente.Formulario](QDialog& f) {
    // The name is tested first, so the count goes up for the question dialog alone and other forms
    // do not disturb it.
    if (f.objectName() == "frmDialog" && ++perguntas == 1) {
      // The first failure: try again (once more it fails), then give up.
      static_cast<QDialog&>(f).done(QDialog::Accepted);
      return;
    }
    driver(f);
  };
  TfrmSangria::Executar("00124");
  // Recorded all the same; the receipt was given up.
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 1);
  EXPECT_GE(perguntas, 2);
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
}

// Amounts whose doubles lie below their cents (0,29 is 0.2899...; 1.234,56
// is 1234.5599...): each withdrawal and supply is recorded, and read back,
// to the cent on the till's SQLite and Firebird databases, the module's
// value read as typed, with its thousands.
class MovimentoNosBancos : public MovimentoCaixa, public ::testing::WithParamInterface<bool> {};

TEST_P(MovimentoNosBancos, AmountsAreRecordedToTheCent) {
  TCaixa caixa({}, GetParam());
  caixa.Inicia(Now());
  // The module's text is read in more than one notation: in "1.234,56" the point separates
  // thousands, while in "0.07" it is the decimal sign.
  const std::vector<std::string> valores = {"0,29", "19,99", "1.234,56", "0,30", "0.07"};
  for (const std::string& valor : valores) {
    EXPECT_TRUE(TfrmSangria::ComandoModulo(valor + ";RETIRADA", "00124")) << valor;
    EXPECT_TRUE(TfrmSuprimento::ComandoModulo(valor + ";ENTRADA")) << valor;
  }
  for (const char* descricao : {"SANGRIA", "SUPRIMENTO"}) {
    TQuery q(&caixa.Banco(), "select VALOR from NAO_FISCAL where DESCRICAO = :d");
    q.ParamByName("d").SetString(descricao);
    std::vector<Currency> lidos;
    // The values are read as Currency, not as doubles, so a cent lost on the way in or out shows
    // up as a difference.
    for (q.Open(); !q.Eof(); q.Next()) lidos.push_back(q.FieldByName("VALOR").AsCurrency());
    std::vector<Currency> esperados;
    for (const std::string& valor : valores) esperados.push_back(*ValorDigitado(valor));
    // The query has no order, so both lists are sorted before they are compared.
    std::sort(lidos.begin(), lidos.end());
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(lidos, esperados) << descricao;
  }
  // The supplies' cash lines must add up exactly: 0.29 + 19.99 + 1234.56 + 0.30 + 0.07 = 1255.21.
  TQuery formas(&caixa.Banco(), "select sum(VALOR) from CUPOM_FORMA where TIPO = 'SUPRIMENTO'");
  formas.Open();
  EXPECT_EQ(formas.Fields(0).AsCurrency(), Currency::FromString("1255.21"));
  // A value that is not reais and cents records nothing.
  EXPECT_THROW(TfrmSangria::ComandoModulo("12,345;X", "00124"), EConvertError);
  // Five values, each withdrawn and supplied once, make ten rows; the value with three decimals
  // threw before it added one.
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 10);
}

// The parameter goes to TCaixa as its second argument: false runs the test on SQLite, true on
// Firebird.
INSTANTIATE_TEST_SUITE_P(Bancos, MovimentoNosBancos, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Firebird" : "SQLite");
                         });

}  // namespace
