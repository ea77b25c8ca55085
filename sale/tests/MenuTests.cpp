// The item screen's commands: the fiscal menu during a sale, the
// sale-number panel (change and reprint), the printer-kind switch, the cash
// screens refused during a sale, the document managers.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "platform/CodePages.h"
#include "sale/venda.h"
#include "testing/CupsServer.h"

namespace {

class Menu : public ::testing::Test {
protected:
  void SetUp() override { PreparaLoja(caixa); }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  std::string Display() { return fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt"); }
  TCaixa caixa;
};

TEST_F(Menu, MenuFiscalSoSemVendaAberta) {
  int menus = 0;
  Ganchos.MenuFiscal = [&] { ++menus; };
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_F8);
  EXPECT_EQ(menus, 1);
  Registra(v, {"6"});
  Tecla(v.ed_barra, Qt::Key_F8);
  EXPECT_EQ(menus, 1);
  EXPECT_NE(Display().find("DOCUMENTO SENDO EMITIDO!"), std::string::npos);
  EXPECT_EQ(Mensagem(v), "INFORME O PRODUTO...");
}

TEST_F(Menu, PainelDoNumeroDoCupom) {
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(Mensagem(v), "CUPOM NÃO ABERTO!");
  EXPECT_FALSE(v.pn_numero_cupom->isVisible());
  Registra(v, {"6"});
  Tecla(v.ed_barra, Qt::Key_Q, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_numero_cupom->isVisible());
  EXPECT_EQ(Mensagem(v), "ALTERAR NUMERO DO CUPOM...");
  Digita(v.ed_numero_cupom, "77");
  Enter(v.ed_numero_cupom);
  EXPECT_EQ(sNumero_Venda, "0077");
  EXPECT_FALSE(v.pn_numero_cupom->isVisible());
  EXPECT_EQ(Mensagem(v), "INFORME O PRODUTO...");
  // A reprint is refused while a sale is open.
  Tecla(v.ed_barra, Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Mensagem(v), "CUPOM ABERTO!");
}

TEST_F(Menu, TrocaDoTipoDeImpressoraEmCiclo) {
  caixa.Parametro("IMPRESSORA_TIPO", 0);
  TfrmVenda& v = Inicia();
  for (int esperado : {1, 2, 0}) {
    Tecla(v.ed_barra, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_EQ(caixa.Valor("select impressora_tipo from parametros").AsInteger(), esperado);
    EXPECT_EQ(static_cast<int>(TipoImpressora), esperado);
  }
}

TEST_F(Menu, CaixaRecusadoDuranteAVenda) {
  int supervisores = 0;
  caixa.Formulario = [&](QDialog& form) { supervisores += form.objectName() == "frmSenha_Supervisor"; };
  int fechamentos = 0;
  Ganchos.MostrarCaixaFechamento = [&](bool) { ++fechamentos; };
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  for (int tecla : {Qt::Key_S, Qt::Key_R, Qt::Key_F}) Tecla(v.ed_barra, tecla, Qt::ControlModifier);
  EXPECT_EQ(supervisores, 0);
  EXPECT_EQ(fechamentos, 0);
  // The operator closing opens even then.
  Tecla(v.ed_barra, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(fechamentos, 1);
}

TEST_F(Menu, NotasAbreOGerenciadorDoModoDoCaixa) {
  int comprovantes = 0;
  Ganchos.NotasComprovantes = [&] { ++comprovantes; };
  std::vector<std::string> telas;
  caixa.Formulario = [&](QDialog& form) { telas.push_back(form.objectName().toStdString()); };
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_N, Qt::ControlModifier);  // a receipt-only till
  EXPECT_EQ(comprovantes, 1);
  caixa.Executa("update parametros set ativa_n_fiscal = 1");
  Tecla(v.ed_barra, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(telas, std::vector<std::string>{"frmNotasconsumidor"});
}

TEST_F(Menu, ReimpressaoDoComprovantePeloNumero) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Bobina", true);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(bVenda);
  sPortaNaoFiscal.clear();  // the default queue
  Tecla(v.ed_barra, Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_TRUE(v.pn_numero_cupom->isVisible());
  EXPECT_EQ(Mensagem(v), "REIMPRIMIR CUPOM...");
  Digita(v.ed_numero_cupom, "123");
  Enter(v.ed_numero_cupom);
  EXPECT_FALSE(v.pn_numero_cupom->isVisible());
  EXPECT_NE(Display().find("REIMPRIMINDO CUPOM: 0123"), std::string::npos);
  const fake::CupsServer::Job job = cups.WaitForJob("Bobina");
  EXPECT_FALSE(job.Bytes.empty()) << cups.Log();
}

}  // namespace

namespace {

// The reprint follows the till's printer: this till's printer is a file, so
// the receipt is a PDF in the till folder, said once. A queue that is not
// there is said once too, in Portuguese, and the keyboard stays with the
// sale.
TEST_F(Menu, ReimpressaoSegueAImpressoraDoCaixa) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(bVenda);
  caixa.Dialogos.clear();
  Tecla(v.ed_barra, Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier);
  Digita(v.ed_numero_cupom, "123");
  Enter(v.ed_numero_cupom);
  const std::string pdf = caixa.Pasta + "PDF/Reimpressao-000123.pdf";
  EXPECT_TRUE(FileExists(pdf));
  ASSERT_EQ(caixa.Dialogos.size(), 1u);
  EXPECT_NE(caixa.Dialogos[0].find(pdf), std::string::npos) << caixa.Dialogos[0];

  sPortaNaoFiscal = "NaoExiste";
  caixa.Dialogos.clear();
  Tecla(v.ed_barra, Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier);
  Digita(v.ed_numero_cupom, "123");
  Enter(v.ed_numero_cupom);
  ASSERT_EQ(caixa.Dialogos.size(), 1u);
  EXPECT_EQ(caixa.Dialogos[0].rfind("Não foi possível reimprimir o cupom 0123:", 0), 0u) << caixa.Dialogos[0];
  EXPECT_NE(caixa.Dialogos[0].find("NaoExiste"), std::string::npos);
  EXPECT_FALSE(v.pn_numero_cupom->isVisible());
  EXPECT_TRUE(v.ed_barra->hasFocus());
  EXPECT_EQ(Mensagem(v), "INFORME O PRODUTO...");
}

}  // namespace
