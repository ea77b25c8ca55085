// The item screen's commands: the fiscal menu during a sale, the
// sale-number panel (change and reprint), the printer-kind switch, the cash
// screens refused during a sale, the document managers.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <deque>

#include "Caixa.h"
#include "app/senha_supervisor.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/Ganchos.h"
#include "app/tests/EsperaNaTela.h"
#include "platform/CodePages.h"
#include "platform/IniFiles.h"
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
  EXPECT_EQ(v.Venda.NumeroVenda, "0077");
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
    EXPECT_EQ(static_cast<int>(frmmodulo->Ajustes.Impressora.Tipo), esperado);
  }
}

TEST_F(Menu, CaixaRecusadoDuranteAVenda) {
  int supervisores = 0;
  caixa.Formulario = [&](QDialog& form) { supervisores += form.objectName() == "frmSenha_Supervisor"; };
  int fechamentos = 0;
  Ganchos.MostrarCaixaFechamento = [&](bool, bool) { ++fechamentos; };
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  for (int tecla : {Qt::Key_S, Qt::Key_R, Qt::Key_F}) Tecla(v.ed_barra, tecla, Qt::ControlModifier);
  EXPECT_EQ(supervisores, 0);
  EXPECT_EQ(fechamentos, 0);
  // The operator closing opens even then.
  Tecla(v.ed_barra, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(fechamentos, 1);
}

// The till's closing (Ctrl+F) asks the supervisor first when the till says
// so, and the closing it opens knows: its close asks no other password. The
// operator's closing asks none here.
TEST_F(Menu, OFechamentoSabeQueOSupervisorJaAutorizou) {
  for (const int autoriza : {0, 1}) {
    SCOPED_TRACE(autoriza);
    caixa.Encerra();
    caixa.Parametro("AUTORIZA_FECHAMENTO", autoriza);
    int senhas = 0;
    caixa.Formulario = [&](QDialog& form) {
      auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form);
      if (!s) return;
      ++senhas;
      s->ed_senha->setText("4321");
      QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      s->ed_senhaKeyPress(&tecla);
    };
    std::vector<std::pair<bool, bool>> fechamentos;
    Ganchos.MostrarCaixaFechamento = [&](bool caixaInteiro, bool autorizado) {
      fechamentos.emplace_back(caixaInteiro, autorizado);
    };
    TfrmVenda& v = Inicia();
    Tecla(v.ed_barra, Qt::Key_F, Qt::ControlModifier);
    Tecla(v.ed_barra, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(senhas, autoriza == 0 ? 1 : 0);
    EXPECT_EQ(fechamentos, (std::vector<std::pair<bool, bool>>{{true, autoriza == 0}, {false, false}}));
  }
}

// The cash screens the sale screen steps aside for (closing, operator
// closing) end with Escape, and the cashier is back at the sale screen, still
// logged in: its modal loop goes on.
TEST_F(Menu, EscNoFechamentoVoltaATelaDeVenda) {
  Ganchos.MostrarCaixaFechamento = [](bool, bool) {
    QDialog fechamento;
    QTimer::singleShot(0, &fechamento, [&] { QTest::keyClick(&fechamento, Qt::Key_Escape); });
    fechamento.exec();
  };
  TfrmVenda& v = Inicia();
  for (QKeyCombination tecla : {Qt::ControlModifier | Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_F}) {
    bool voltou = false;
    QTimer::singleShot(0, &v, [&] {
      QTest::keyClick(v.ed_barra, tecla.key(), tecla.keyboardModifiers());
      QTimer::singleShot(0, &v, [&] {
        voltou = v.isVisible();
        v.done(QDialog::Accepted);
      });
    });
    v.exec();
    EXPECT_TRUE(voltou) << tecla.toCombined();
    v.show();
  }
  // A closing that ends the period closes the sale screen: its loop ends.
  Ganchos.MostrarCaixaFechamento = [&v](bool, bool) { v.close(); };
  bool seguiu = false;
  QTimer::singleShot(0, &v, [&] {
    QTest::keyClick(v.ed_barra, Qt::Key_F, Qt::ControlModifier);
    QTimer::singleShot(0, &v, [&] {
      seguiu = true;
      v.done(QDialog::Accepted);
    });
  });
  v.exec();
  EXPECT_FALSE(seguiu);
  EXPECT_FALSE(v.isVisible());
}

TEST_F(Menu, SairPerguntaAntes) {
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_F11);
  EXPECT_TRUE(caixa.Mostrou("Confirma a saída do sistema?"));
  EXPECT_TRUE(v.isVisible());
  caixa.RespostasDialogo = {true};
  Tecla(v.ed_barra, Qt::Key_F11);
  EXPECT_FALSE(v.isVisible());
}

// Escape in the login of the operator change changes nothing and says
// nothing changed hands.
TEST_F(Menu, TrocaDeOperadorDesistidaNaoDizQueTrocou) {
  TfrmVenda& v = Inicia();
  busuario_autenticado = true;  // the login that opened the screen
  frmmodulo->Ajustes.NomeOperador = "ANA";
  v.lb_operador->setText("ANA");
  int logins = 0;
  caixa.Formulario = [&](QDialog& form) {
    logins += form.objectName() == "frmsenha";
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Escape);
  };
  Tecla(v.ed_barra, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(logins, 1);
  EXPECT_FALSE(caixa.Mostrou("Troca efetuada com sucesso!"));
  EXPECT_EQ(v.lb_operador->text(), "ANA");
  EXPECT_TRUE(v.ed_barra->hasFocus());
}

// The file signature's open dialog asks for a text file and does nothing
// with the one chosen.
TEST_F(Menu, AssinarArquivoSoPedeOArquivo) {
  TfrmVenda& v = Inicia();
  const std::string arquivo = caixa.Pasta + "assinar.txt";
  fake::WriteBinaryFile(arquivo, "texto\r\n");
  std::vector<std::string> vistos;
  caixa.Formulario = [&](QDialog& form) {
    auto* dialogo = dynamic_cast<QFileDialog*>(&form);
    ASSERT_NE(dialogo, nullptr);
    vistos.push_back(dialogo->windowTitle().toStdString());
    vistos.push_back(dialogo->nameFilters().join(";").toStdString());
    dialogo->selectFile(QString::fromStdString(arquivo));
    form.accept();
  };
  v.Assinararquivo1Click();
  EXPECT_EQ(vistos, (std::vector<std::string>{"Assinar arquivo", "Arquivo Texto (*.txt)"}));
  EXPECT_EQ(fake::ReadBinaryFile(arquivo), "texto\r\n");
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// The TEF administrative menu on a till without the card client: said in
// Portuguese, with where the library goes, not in the loader's words.
TEST_F(Menu, ModoAdministrativoSemClienteDeCartoes) {
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("TEF", "Biblioteca", caixa.Pasta + "TEF/PGWebLib.so");
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_T, Qt::ControlModifier);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  const std::string texto = caixa.Mensagens[0].Texto;
  EXPECT_NE(texto.find("O cliente de cartões (PayGo Web) não está instalado"), std::string::npos) << texto;
  EXPECT_NE(texto.find("[TEF] de cfg/cfg.ini"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("PW_iInit"), std::string::npos) << texto;
}

// On a touch till the product found with F2 starts the product loop: the
// product screen comes back after each item until it is left with none.
TEST_F(Menu, PesquisaDeProdutosVoltaNoCaixaTouch) {
  caixa.Parametro("HAB_TOUCH", 0);
  std::deque<int> escolhas = {6, 6, 0};
  int telas = 0;
  Ganchos.ProdutoConsulta = [&](const std::string&) {
    ++telas;
    const int codigo = escolhas.front();
    escolhas.pop_front();
    return codigo;
  };
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_F2);
  EsperaNaTela([&] { return telas == 3; }, "a terceira pesquisa de produtos", [&] {
    return "pesquisas: " + std::to_string(telas);
  });
  Processa();
  EXPECT_EQ(telas, 3);
  EXPECT_EQ(v.Venda.iTotal_Itens, 2);
  EXPECT_FALSE(v.ManterTelaProd);
}

// With SOLICITA_ID_CUPOM 0 the number of the paper document is asked when
// the sale opens, and the sale goes on with it.
TEST_F(Menu, NumeroDoCupomDePapelPedidoNaAbertura) {
  caixa.Parametro("SOLICITA_ID_CUPOM", 0);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Processa();
  ASSERT_TRUE(v.pn_numero_cupom->isVisible());
  EXPECT_TRUE(v.ed_numero_cupom->hasFocus());
  EXPECT_EQ(Mensagem(v), "ALTERAR NUMERO DO CUPOM...");
  Digita(v.ed_numero_cupom, "77");
  Enter(v.ed_numero_cupom);
  EXPECT_EQ(v.Venda.NumeroVenda, "0077");
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_FALSE(v.pn_numero_cupom->isVisible());
  EXPECT_TRUE(v.ed_barra->hasFocus());
}

// Numeric fields take only numbers: a letter is refused and said, never
// counted as 0.
TEST_F(Menu, CamposNumericosSoAceitamNumeros) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.ED_DESC_ACRE->hasFocus());
  const QString antes = v.ED_DESC_ACRE->text();
  QTest::keyClicks(v.ED_DESC_ACRE, "abc");
  EXPECT_EQ(v.ED_DESC_ACRE->text(), antes);
  EXPECT_EQ(Mensagem(v), "DIGITE SOMENTE NÚMEROS!");
  v.ED_DESC_ACRE->selectAll();
  QTest::keyClicks(v.ED_DESC_ACRE, "5");
  EXPECT_DOUBLE_EQ(v.ED_DESC_ACRE->Value(), 5);
}

// The payment panel from the keyboard: Enter in the discount goes to the
// first payment form, Enter there to its amount, Enter after the amount to
// CONFIRMAR; F11 steps back, from CONFIRMAR to the amount, to the form, to
// the discount. The focus is always on a control of the panel the operator
// sees, marked as such.
TEST_F(Menu, PainelDePagamentoPeloTeclado) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  auto focoVisivel = [&](const char* passo) {
    QWidget* foco = v.focusWidget();
    ASSERT_TRUE(foco) << passo;
    EXPECT_TRUE(foco->isVisible()) << passo << " " << foco->objectName().toStdString();
    EXPECT_TRUE(v.pn_fechamento->isAncestorOf(foco)) << passo << " " << foco->objectName().toStdString();
  };
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.ED_DESC_ACRE->hasFocus());
  Enter(v.ED_DESC_ACRE);
  EXPECT_TRUE(v.cb_forma1->hasFocus());
  const QImage marcada = v.cb_forma1->grab().toImage();
  Enter(v.cb_forma1);
  EXPECT_TRUE(v.ed_forma1->hasFocus());
  EXPECT_NE(v.cb_forma1->grab().toImage(), marcada);  // the mark goes with the focus
  Digita(v.ed_forma1, "50");
  Enter(v.ed_forma1);
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  Tecla(v.bt_confirmar_fechamento, Qt::Key_F11);
  EXPECT_TRUE(v.ed_forma1->hasFocus());
  focoVisivel("F11 em CONFIRMAR");
  Tecla(v.ed_forma1, Qt::Key_F11);
  EXPECT_TRUE(v.cb_forma1->hasFocus());
  focoVisivel("F11 no valor");
  Tecla(v.cb_forma1, Qt::Key_F11);
  EXPECT_TRUE(v.ED_DESC_ACRE->hasFocus());
  focoVisivel("F11 na forma");
  EXPECT_TRUE(v.Venda.Aberta);
}

// Every key of the item screen is on its bottom bar, F5 and Ctrl+F5 too.
TEST_F(Menu, AsTeclasDaVendaEstaoNaBarra) {
  TfrmVenda& v = Inicia();
  for (const char* nome : {"F1", "F2", "F3", "F4", "F5", "CtrlF5", "F6", "F11"}) {
    auto* tecla = v.findChild<QPushButton*>(QString("lbl_tecla_") + nome);
    ASSERT_TRUE(tecla) << nome;
    EXPECT_TRUE(tecla->isVisible()) << nome;
    EXPECT_TRUE(tecla->text().startsWith(QString(nome).replace("Ctrl", "Ctrl+"))) << tecla->text().toStdString();
    EXPECT_LE(tecla->geometry().right(), 1024) << nome;
  }
  Registra(v, {"6"});
  Tecla(v.ed_barra, Qt::Key_F5);
  EXPECT_TRUE(v.pn_cancelar_item->isVisible());
}

TEST_F(Menu, NotasAbreOGerenciadorDoModoDoCaixa) {
  int comprovantes = 0;
  Ganchos.NotasComprovantes = [&] { ++comprovantes; };
  std::vector<std::string> telas;
  caixa.Formulario = [&](QDialog& form) { telas.push_back(form.objectName().toStdString()); };
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_N, Qt::ControlModifier);  // a receipt-only till
  EXPECT_EQ(comprovantes, 1);
  caixa.Parametro("ATIVA_N_FISCAL", 1);
  Tecla(v.ed_barra, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(telas, std::vector<std::string>{"frmNotasconsumidor"});
}

// "Modo Contingencia" (F1's list) on a till that issues no NFC-e (its
// receipts, or the SAT's CF-e) changes nothing and says so, its label as
// it was; on an NFC-e till it forces contingency for the program's run,
// the label "EM CONTINGENCIA" in red.
TEST_F(Menu, ModoContingenciaSoNumCaixaDeNFCe) {
  TfrmVenda& v = Inicia();
  auto modo = [&] {
    for (QAction* a : v.actions())
      if (a->text() == "Modo Contingencia") a->trigger();
  };
  const QString rotulo = v.lbModo->text();
  for (const bool sat : {false, true}) {
    SCOPED_TRACE(sat ? "SAT" : "comprovantes");
    caixa.Parametro("ATIVA_N_FISCAL", sat ? frmmodulo->Ajustes.Fiscal : frmmodulo->Ajustes.Fiscal + 1);
    caixa.Parametro("NFCE_SAT", sat ? 1 : 0);
    modo();
    EXPECT_NE(Display().find("ESTE CAIXA NÃO EMITE NFC-E: NÃO HÁ MODO CONTINGÊNCIA!"), std::string::npos);
    EXPECT_EQ(v.lbModo->text(), rotulo);
    EXPECT_FALSE(v.Caixa.Contingencia->Forcada);
  }
  caixa.Parametro("NFCE_SAT", 0);
  modo();
  EXPECT_EQ(v.lbModo->text().toStdString(), "EM CONTINGENCIA");
  EXPECT_TRUE(v.Caixa.Contingencia->Forcada);
}

TEST_F(Menu, ReimpressaoDoComprovantePeloNumero) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Bobina", true);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta);
  frmmodulo->Ajustes.Impressora.Porta.clear();  // the default queue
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
  ASSERT_FALSE(v.Venda.Aberta);
  caixa.Dialogos.clear();
  Tecla(v.ed_barra, Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier);
  Digita(v.ed_numero_cupom, "123");
  Enter(v.ed_numero_cupom);
  const std::string pdf = caixa.Pasta + "PDF/Reimpressao-000123.pdf";
  EXPECT_TRUE(FileExists(pdf));
  ASSERT_EQ(caixa.Dialogos.size(), 1u);
  EXPECT_NE(caixa.Dialogos[0].find(pdf), std::string::npos) << caixa.Dialogos[0];

  frmmodulo->Ajustes.Impressora.Porta = "NaoExiste";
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
