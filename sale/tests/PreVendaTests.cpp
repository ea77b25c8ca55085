// Pre-sales from a MariaDB back office: the queue (F9) with its refresh,
// a pre-sale concluded into the sale and paid, cancelled from the queue or
// as the open sale, a pre-sale without items, the merge of pre-sales of two
// customers, two tills concluding one pre-sale, and the question after a
// failed connection, which the service-order and tab imports share.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "app/tests/Ambiente.h"
#include "app/tests/EsperaNaTela.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/PreVendasRetaguarda.h"
#include "sale/prevenda.h"
#include "sale/prevenda_conciliar.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"

namespace {

// The back office of the till the test started, as the pre-sale queue
// reaches it with no step under way.
TConnection& ConexaoDaFila() { return Retaguarda(frmmodulo->CaixaDaVenda().Retaguarda, TTrabalhoDoPasso()); }

// The pre-sale taken on that connection as a till takes it for a merge.
bool TomaParaConciliacao(TConnection& servidor, const std::string& codigo) {
  return TomaPreVenda(servidor, codigo, frmmodulo->Ajustes.Caixa);
}


struct TItemTeste {
  const char* Produto;
  double Qtde, Unitario, Desconto;
};

class PreVendas : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("prevenda_");
    PreparaLoja(caixa);
    TIniFile ini(caixa.Pasta + "cfg/cfg.ini");
    ini.WriteString("Retaguarda", "Socket", SocketMySQL());
    ini.WriteString("Retaguarda", "Usuario", "root");
    caixa.Parametro("BANCO_HOST", "localhost");
    caixa.Parametro("BANCO_CAMINHO_BASE", banco->Nome);
    caixa.Parametro("ATIVA_PRE_VENDA", 0);
    caixa.Executa("insert into cliente (codigo, nome, cpf, endereco, bairro, cidade, uf) values (2, 'JOANA D''ARC', "
                  "'123.456.789-09', 'RUA A, 1', 'CENTRO', 'SAO PAULO', 'SP')");
    AntesDeIniciar();
    caixa.Inicia();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    CriaRetaguarda(frmmodulo->Conexao_server);
    Servidor("insert into c000000 (codigo, sequencia) values ('000048', 500), ('000032', 9000)");
    Servidor("insert into c000007 (codigo, nome) values ('000001', 'CONSUMIDOR FINAL'), ('000002', 'JOANA D''ARC')");
    Servidor("insert into c000008 (codigo, nome) values ('000003', 'CARLOS VENDEDOR'), ('000004', 'BIA VENDEDORA')");
    Servidor("insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra, comissao) values "
             "('000001', 'ARROZ TIPO 1 5KG', 'UN', '000', 18, '7891234567895', 0), "
             "('000002', 'FEIJÃO PRETO 1KG', 'UN', '000', 18, '0789100000017', 0), "
             "('000005', 'ÁGUA MINERAL 500ML', 'UN', '000', 18, '7890000000058', 0), "
             "('000006', 'PRODUTO DE QUINZE', 'UN', '000', 18, '7891000100103', 0)");
    caixa.Formulario = [this](QDialog& form) {
      const auto f = Formularios.find(form.objectName().toStdString());
      if (f != Formularios.end()) f->second(form);
    };
    Supervisor();
  }

  // The supervisor types the password.
  void Supervisor() {
    Formularios["frmSenha_Supervisor"] = [](QDialog& form) {
      auto& s = static_cast<TfrmSenha_Supervisor&>(form);
      s.ed_senha->setText("4321");
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      s.ed_senhaKeyPress(&enter);
    };
  }

  void TearDown() override { Servidor2.reset(); }
  virtual void AntesDeIniciar() {}

  void Servidor(const std::string& sql, const std::map<std::string, Variant>& parametros = {}) {
    TQuery q(&ConexaoDaFila(), sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
    q.ExecSQL();
  }
  Variant ValorServidor(const std::string& sql) {
    TQuery q(&ConexaoDaFila(), sql);
    q.Open();
    return q.IsEmpty() ? Variant() : q.Fields(0).Value();
  }
  int Situacao(const std::string& codigo) {
    TQuery q(&ConexaoDaFila(), "select situacao from c000074 where codigo = :c");
    q.ParamByName("c").SetString(codigo);
    q.Open();
    return q.IsEmpty() ? -1 : static_cast<int>(q.Fields(0).AsInteger());
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }

  // A pre-sale of the customer and seller with its items, on the day given.
  void PreVenda(const std::string& codigo, const std::string& cliente, const std::vector<TItemTeste>& itens,
                int tipo = 0, int situacao = 1, const std::string& vendedor = "000003") {
    double total = 0;
    for (const TItemTeste& i : itens) total += i.Qtde * i.Unitario - i.Desconto;
    Servidor("insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao) "
             "values (:codigo, :data, :cliente, :vendedor, '000001', :total, :total2, :tipo, :situacao)",
             {{"codigo", codigo}, {"data", Variant::FromDateTime(Date())}, {"cliente", cliente},
              {"vendedor", vendedor}, {"total", total}, {"total2", total}, {"tipo", tipo}, {"situacao", situacao}});
    for (const TItemTeste& i : itens)
      Servidor("insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, "
               "acrescimo, unidade, codcliente, codvendedor, movimento, data) values (:item, :codigo, :codigo2, "
               ":produto, :qtde, :unitario, :total, :desconto, 0, 'UN', :cliente, :vendedor, 2, :data)",
               {{"item", codigo + "-" + IntToStr(++FItens)}, {"codigo", codigo}, {"codigo2", codigo},
                {"produto", std::string(i.Produto)}, {"qtde", i.Qtde}, {"unitario", i.Unitario},
                {"total", i.Qtde * i.Unitario - i.Desconto}, {"desconto", i.Desconto}, {"cliente", cliente},
                {"vendedor", vendedor}, {"data", Variant::FromDateTime(Date())}});
  }

  // Another till on the same back office.
  TConnection& OutroCaixa() {
    if (!Servidor2) {
      Servidor2 = std::make_unique<TConnection>();
      Servidor2->Open(frmmodulo->Conexao_server.Params());
    }
    return *Servidor2;
  }

  // The queue opened with F9 on the sale screen; `conduz` drives it.
  void Fila(TfrmVenda& v, const std::function<void(TfrmPre_Venda&)>& conduz) {
    Formularios["frmPre_Venda"] = [conduz](QDialog& form) {
      EXPECT_EQ(AtivaJanela(form), "");
      Processa();
      conduz(static_cast<TfrmPre_Venda&>(form));
      if (form.isVisible()) QTest::keyClick(static_cast<TfrmPre_Venda&>(form).grid_venda, Qt::Key_Escape);
    };
    Tecla(v.ed_barra, Qt::Key_F9);
    Processa();
  }

  static void Linha(TfrmPre_Venda& fila, const std::string& codigo) {
    for (int linha = 0; linha < fila.grid_venda->rowCount(); ++linha)
      if (fila.grid_venda->item(linha, 0)->text().toStdString() == codigo) fila.grid_venda->selectRow(linha);
  }
  static void Tecla(QWidget* alvo, int tecla) { ::Tecla(alvo, tecla); }
  // QUORSYS_CAPTURAS: a folder for the window's picture.
  static void Captura(QWidget& janela, const char* nome) {
    if (const char* pasta = std::getenv("QUORSYS_CAPTURAS"))
      janela.grab().save(QString(pasta) + "/" + nome + ".png");
  }

  std::unique_ptr<TBancoMySQL> banco;
  TCaixa caixa;
  std::map<std::string, std::function<void(QDialog&)>> Formularios;
  std::unique_ptr<TConnection> Servidor2;
  int FItens = 0;
};

// ------------------------------------------------------------ the back office

// Only open pre-sales are listed (not quotes, not concluded or cancelled
// ones), with their customer's and seller's names; the items come with
// their products' names, barcodes and taxes.
TEST_F(PreVendas, AFilaListaSoPreVendasAbertas) {
  PreVenda("000010", "000002", {{"000001", 2, 21.99, 0}, {"000005", 3, 2.5, 0.5}});
  PreVenda("000011", "000001", {{"000002", 1, 8.49, 0}}, 9);
  PreVenda("000012", "000001", {{"000002", 1, 8.49, 0}}, 0, 2);
  PreVenda("000013", "000001", {{"000002", 1, 8.49, 0}}, 0, 3);
  PreVenda("000014", "000001", {{"000006", 1, 15, 0}}, 0, 1, "000004");
  const std::vector<TPreVenda> fila = PreVendasAbertas(ConexaoDaFila());
  ASSERT_EQ(fila.size(), 2u);
  EXPECT_EQ(fila[0].Codigo, "000010");
  EXPECT_EQ(fila[0].Cliente, "JOANA D'ARC");
  EXPECT_EQ(fila[0].Vendedor, "CARLOS VENDEDOR");
  EXPECT_DOUBLE_EQ(fila[0].Total.ToDouble(), 50.98);
  EXPECT_EQ(fila[1].Codigo, "000014");
  EXPECT_EQ(fila[1].Vendedor, "BIA VENDEDORA");

  const std::vector<TItemRetaguarda> itens = ItensPreVenda(ConexaoDaFila(), "000010");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[1].Codigo, 5);
  EXPECT_EQ(itens[1].Nome, "ÁGUA MINERAL 500ML");
  EXPECT_EQ(itens[1].Barra, "7890000000058");
  EXPECT_EQ(itens[1].CST, "000");
  EXPECT_DOUBLE_EQ(itens[1].Qtde, 3);
  EXPECT_DOUBLE_EQ(itens[1].Total.ToDouble(), 7);
  EXPECT_DOUBLE_EQ(itens[1].Desconto.ToDouble(), 0.5);
  EXPECT_EQ(ItensPreVenda(ConexaoDaFila(), "000010", Date()).size(), 2u);
  EXPECT_TRUE(ItensPreVenda(ConexaoDaFila(), "000010", Date() - 1).empty());
}

// An open pre-sale is listed whatever the back office left out of it: one
// made without a seller, one whose customer is not registered, one with no
// kind (a pre-sale: only 9 is a quote). Their names are empty.
TEST_F(PreVendas, AFilaListaPreVendaSemVendedorClienteOuTipo) {
  PreVenda("000020", "000002", {{"000001", 1, 24.9, 0}}, 0, 1, "");
  PreVenda("000021", "000099", {{"000002", 1, 8.49, 0}});
  PreVenda("000022", "000001", {{"000002", 1, 8.49, 0}});
  Servidor("update c000074 set tipo = null where codigo = '000022'");
  const std::vector<TPreVenda> fila = PreVendasAbertas(ConexaoDaFila());
  ASSERT_EQ(fila.size(), 3u);
  EXPECT_EQ(fila[0].Cliente, "JOANA D'ARC");
  EXPECT_EQ(fila[0].Vendedor, "");
  EXPECT_EQ(fila[1].Cliente, "");
  EXPECT_EQ(fila[1].Vendedor, "CARLOS VENDEDOR");
  EXPECT_EQ(fila[2].Codigo, "000022");
  // Listed, it can be sold: one with no kind is taken as any pre-sale.
  EXPECT_TRUE(PreVendaEmAberto(ConexaoDaFila(), "000022"));
  EXPECT_TRUE(TomaParaConciliacao(ConexaoDaFila(), "000022"));
  EXPECT_EQ(Situacao("000022"), 2);
}

// Two tills take one pre-sale at the same moment: one of them gets it.
TEST_F(PreVendas, DoisCaixasAoMesmoTempoSoUmTomaAPreVenda) {
  for (int i = 0; i < 20; ++i) PreVenda(Zerar(IntToStr(100 + i), 6), "000001", {{"000006", 1, 15, 0}});
  TConnection& outro = OutroCaixa();
  std::atomic<int> nossas{0}, deles{0};
  std::thread t([&] {
    for (int i = 0; i < 20; ++i) deles += TomaParaConciliacao(outro, Zerar(IntToStr(100 + i), 6));
  });
  for (int i = 0; i < 20; ++i) nossas += TomaParaConciliacao(frmmodulo->Conexao_server, Zerar(IntToStr(100 + i), 6));
  t.join();
  EXPECT_EQ(nossas + deles, 20);
  EXPECT_EQ(ValorServidor("select count(*) from c000074 where situacao = 2").AsInteger(), 20);
  EXPECT_FALSE(TomaParaConciliacao(outro, "000100"));
  EXPECT_FALSE(TomaParaConciliacao(frmmodulo->Conexao_server, "000100"));
}

// ------------------------------------------------------------ the sale screen

// F9, a pre-sale chosen with the arrows and concluded with F2: its items
// are the sale's, its seller and customer the sale's, the payment panel
// opens; paid, the sale is recorded once, with the pre-sale's customer, and
// the pre-sale stays concluded.
TEST_F(PreVendas, ConcluidaComF2ViraAVendaEEPaga) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  PreVenda("000011", "000002", {{"000001", 2, 21.99, 0}, {"000005", 3, 2.5, 0.5}}, 0, 1, "000004");
  TfrmVenda& v = caixa.Venda();
  int linhas = -1;
  Fila(v, [&](TfrmPre_Venda& fila) {
    linhas = fila.grid_venda->rowCount();
    fila.grid_venda->selectRow(0);
    QTest::keyClick(fila.grid_venda, Qt::Key_Down);
    Captura(fila, "prevenda_fila");
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  EXPECT_EQ(linhas, 2);
  EXPECT_TRUE(caixa.Mostrou("Confirma a impressão do cupom desta pré-venda?"));
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  Captura(v, "prevenda_venda");
  EXPECT_EQ(v.Venda.iTotal_Itens, 2);
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(50.98));
  EXPECT_EQ(v.Venda.Vendedor.Codigo, 4);
  EXPECT_EQ(v.Venda.Vendedor.Nome, "BIA VENDEDORA");
  // Kept with the recovery row, as a restart reads it back.
  EXPECT_EQ(caixa.Valor("select cod_vendedor from cupom_temp").AsInteger(), 4);
  EXPECT_EQ(caixa.Valor("select nome_vendedor from cupom_temp").AsString(), "BIA VENDEDORA");
  EXPECT_EQ(v.Venda.Cliente.ConsumidorNome, "JOANA D'ARC");
  EXPECT_EQ(v.lblconsumidor->text().toStdString(), "Consumidor: JOANA D'ARC");
  // Taken for this till at once: no other till can charge it now.
  EXPECT_EQ(Situacao("000011"), 2);
  EXPECT_FALSE(TomaParaConciliacao(OutroCaixa(), "000011"));

  v.cb_forma1->setCurrentIndex(0);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("50,98");
  Enter(v.ed_forma1);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  // The receipt's footer names the pre-sale.
  EXPECT_NE(fake::ReadBinaryFile(caixa.PortaImpressora()).find("PV0000000011"), std::string::npos);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_item"), 2);
  EXPECT_EQ(Conta("select cod_cliente from cupom"), 2);
  EXPECT_EQ(caixa.Valor("select nome from cupom_consumidor").AsString(), "JOANA D'ARC");
  EXPECT_EQ(Situacao("000011"), 2);
  EXPECT_EQ(Situacao("000010"), 1);
}

// The paper receipt of a pre-sale names its customer as the receipt's PDF
// does: the footer's customer block (name, address, city, CPF), and the
// same name and CPF on the PDF.
TEST_F(PreVendas, ReciboNomeiaOClienteComoOPDF) {
  PreVenda("000011", "000002", {{"000006", 1, 15, 0}});
  TfrmVenda& v = caixa.Venda();
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  const std::string numero = v.Venda.NumeroVenda;
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string papel = fake::ReadBinaryFile(caixa.PortaImpressora());
  for (const char* linha : {"Cliente: JOANA D'ARC", "Enderec: RUA A, 1", "Cida/UF: SAO PAULO SP",
                            "CPF....: 123.456.789-09"})
    EXPECT_NE(papel.find(linha), std::string::npos) << linha << "\n" << papel;
  const std::string pdf = TextoDoPDF(caixa.Pasta + "PDF/CP" + numero + ".pdf");
  for (const char* texto : {"JOANA D'ARC", "123.456.789-09"}) EXPECT_NE(pdf.find(texto), std::string::npos) << texto << "\n" << pdf;
}

// The till stops with the pre-sale's sale open: started again, the sale
// goes on with the pre-sale's customer, who is recorded with it.
TEST_F(PreVendas, ClienteDaPreVendaVoltaComAVendaRecuperada) {
  PreVenda("000011", "000002", {{"000001", 2, 21.99, 0}, {"000005", 3, 2.5, 0.5}});
  Fila(caixa.Venda(), [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  ASSERT_TRUE(caixa.Venda().Venda.Aberta);
  caixa.Encerra();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(v.Venda.Cliente.Nome, "JOANA D'ARC");
  EXPECT_EQ(v.lblconsumidor->text().toStdString(), "Consumidor: JOANA D'ARC");
  Paga(v, 0, 50.98);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select cod_cliente from cupom"), 2);
  EXPECT_EQ(caixa.Valor("select nome from cupom_consumidor").AsString(), "JOANA D'ARC");
  EXPECT_EQ(Situacao("000011"), 2);
}

// Another till concluded the pre-sale after this queue listed it: F2 tells
// the cashier, no sale opens, and the queue no longer lists it.
TEST_F(PreVendas, ConcluidaPorOutroCaixaNaoAbreVenda) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  PreVenda("000011", "000001", {{"000001", 1, 21.99, 0}});
  TfrmVenda& v = caixa.Venda();
  int depois = -1;
  Fila(v, [&](TfrmPre_Venda& fila) {
    fila.grid_venda->selectRow(0);
    ASSERT_TRUE(TomaParaConciliacao(OutroCaixa(), "000010"));
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
    depois = fila.grid_venda->rowCount();
    EXPECT_TRUE(fila.isVisible());
  });
  EXPECT_TRUE(caixa.Mostrou("A pré-venda nº 000010 já foi concluída ou cancelada em outro caixa!"));
  EXPECT_EQ(depois, 1);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
}

// Each till concludes its pre-sale: one sale per pre-sale, never two for
// one. The second till's queue had it listed, and is told.
TEST_F(PreVendas, DoisCaixasUmaPreVendaUmaVenda) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  TfrmVenda& v = caixa.Venda();
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  ASSERT_TRUE(v.Venda.Aberta);
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  // The other till's cashier concludes the same pre-sale from a queue that
  // still lists it.
  EXPECT_FALSE(TomaParaConciliacao(OutroCaixa(), "000010"));
  Fila(v, [&](TfrmPre_Venda& fila) { EXPECT_EQ(fila.grid_venda->rowCount(), 0); });
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Situacao("000010"), 2);
}

// A sale open on the screen: F9 refuses, nothing listed.
TEST_F(PreVendas, ComVendaAbertaF9Recusa) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  ASSERT_TRUE(v.Venda.Aberta);
  bool mostrada = false;
  Fila(v, [&](TfrmPre_Venda&) { mostrada = true; });
  EXPECT_FALSE(mostrada);
  EXPECT_EQ(Situacao("000010"), 1);
}

// A till whose setting turns pre-sales off has no F9.
TEST_F(PreVendas, DesligadaNoCaixaSemF9) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  caixa.Parametro("ATIVA_PRE_VENDA", 1);
  TfrmVenda& v = caixa.Venda();
  EXPECT_FALSE(v.findChild<QAction*>("menu_Prevenda")->isVisible());
  bool mostrada = false;
  Fila(v, [&](TfrmPre_Venda&) { mostrada = true; });
  EXPECT_FALSE(mostrada);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Situacao("000010"), 1);
}

// The imported sale given up on the screen (F4): its own record is
// cancelled and the pre-sale with it.
TEST_F(PreVendas, VendaAbertaCanceladaCancelaAPreVenda) {
  PreVenda("000010", "000001", {{"000006", 2, 15, 0}});
  TfrmVenda& v = caixa.Venda();
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  ASSERT_TRUE(v.Venda.Aberta);
  Tecla(v.ed_forma1, Qt::Key_Escape);
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 0);
  EXPECT_EQ(Situacao("000010"), 3);
}

// F4 in the queue with the supervisor: a sale opened with the pre-sale's
// items and cancelled at once; the pre-sale is cancelled. Without the
// supervisor nothing happens.
TEST_F(PreVendas, CanceladaNaFilaComSupervisor) {
  PreVenda("000010", "000002", {{"000006", 1, 15, 0}, {"000001", 1, 21.99, 0}});
  TfrmVenda& v = caixa.Venda();
  Formularios["frmSenha_Supervisor"] = [](QDialog&) {};
  Fila(v, [&](TfrmPre_Venda& fila) { QTest::keyClick(fila.grid_venda, Qt::Key_F4); });
  EXPECT_EQ(Situacao("000010"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);

  Supervisor();
  int depois = -1;
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F4);
    depois = fila.grid_venda->rowCount();
  });
  EXPECT_TRUE(caixa.Mostrou("Confirma o cancelamento desta pré-venda?"));
  EXPECT_EQ(depois, 0);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Situacao("000010"), 3);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 1);
  EXPECT_EQ(Conta("select qtde_item from cupom"), 2);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 36.99);
}

// A pre-sale cancelled in the queue is no part of the cashier's next sale:
// its number is not on that sale's receipt.
TEST_F(PreVendas, CanceladaNaoVaiParaOCupomSeguinte) {
  PreVenda("000010", "000002", {{"000006", 1, 15, 0}});
  TfrmVenda& v = caixa.Venda();
  Supervisor();
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F4);
  });
  ASSERT_EQ(Situacao("000010"), 3);
  ASSERT_FALSE(v.Venda.Aberta);
  Registra(v, {"6"});
  Tecla(v.ed_barra, Qt::Key_F3);
  v.F1Click();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  EXPECT_EQ(fake::ReadBinaryFile(caixa.PortaImpressora()).find("PV0000000010"), std::string::npos);
}

// F2 on a pre-sale without items offers its cancellation: No leaves it
// open, Yes (with the supervisor) cancels it.
TEST_F(PreVendas, SemItensOfereceOCancelamento) {
  PreVenda("000010", "000001", {});
  TfrmVenda& v = caixa.Venda();
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmNao};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  EXPECT_TRUE(caixa.Mostrou("Não itens lançados para esta pré-venda! Deseja fazer o cancelamento?"));
  EXPECT_EQ(Situacao("000010"), 1);
  EXPECT_FALSE(v.Venda.Aberta);
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  EXPECT_EQ(Situacao("000010"), 3);
  EXPECT_FALSE(v.Venda.Aberta);
}

// The queue's refresh appends new pre-sales and leaves the listed ones as
// they are, also one another till concluded meanwhile.
TEST_F(PreVendas, AtualizacaoSoAcrescenta) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  TfrmVenda& v = caixa.Venda();
  std::vector<std::string> codigos;
  Fila(v, [&](TfrmPre_Venda& fila) {
    EXPECT_EQ(fila.tm_Atualiza->interval(), 10000);
    EXPECT_TRUE(fila.tm_Atualiza->isActive());
    ASSERT_TRUE(TomaParaConciliacao(OutroCaixa(), "000010"));
    PreVenda("000011", "000002", {{"000001", 1, 21.99, 0}});
    fila.tm_AtualizaTimer();
    for (int linha = 0; linha < fila.grid_venda->rowCount(); ++linha)
      codigos.push_back(fila.grid_venda->item(linha, 0)->text().toStdString());
  });
  EXPECT_EQ(codigos, (std::vector<std::string>{"000010", "000011"}));
  // Left, the queue refreshes no more.
  TfrmPre_Venda fila(v);
  fila.show();
  Processa();
  EXPECT_TRUE(fila.tm_Atualiza->isActive());
  fila.hide();
  EXPECT_FALSE(fila.tm_Atualiza->isActive());
}

// Two pre-sales of two customers merged: both customers listed, the first
// checked; checking the other unchecks it. A quantity changed to 2 at 3.50
// with a discount of 1 totals 6; an unchecked item is left out. The new
// pre-sale takes the checked customer, the merged ones are cancelled, and
// the new one is rung up at once.
TEST_F(PreVendas, ConciliacaoDeDoisClientes) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}, {"000005", 1, 3.5, 1}});
  PreVenda("000011", "000002", {{"000001", 1, 21.99, 0}});
  TfrmVenda& v = caixa.Venda();
  std::vector<std::string> clientes, marcados;
  std::string totalAntes, totalQtde, totalFim, qtdeFim, totalLinha;
  Formularios["frmPrevenda_conciliar"] = [&](QDialog& form) {
    auto& c = static_cast<TfrmPrevenda_conciliar&>(form);
    EXPECT_EQ(AtivaJanela(form), "");
    for (int linha = 0; linha < c.grid_cliente->rowCount(); ++linha) {
      clientes.push_back(c.grid_cliente->item(linha, 2)->text().toStdString());
      if (c.grid_cliente->item(linha, 0)->checkState() == Qt::Checked)
        marcados.push_back(c.grid_cliente->item(linha, 1)->text().toStdString());
    }
    totalAntes = c.ed_total->text().toStdString();
    c.grid_cliente->setFocus();
    c.grid_cliente->setCurrentCell(1, 0);
    QTest::keyClick(c.grid_cliente, Qt::Key_Space);
    c.grid_produto->setFocus();
    c.grid_produto->setCurrentCell(1, 3);
    // F2 opens the quantity's editor; the cashier types 2 and Enter.
    QTest::keyClick(c.grid_produto, Qt::Key_F2);
    QLineEdit* editor = c.grid_produto->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Return);
    Processa();
    totalLinha = c.grid_produto->item(1, 6)->text().toStdString();
    totalQtde = c.ed_total->text().toStdString();
    c.grid_produto->setCurrentCell(2, 0);
    QTest::keyClick(c.grid_produto, Qt::Key_Space);
    qtdeFim = c.ed_qtde->text().toStdString();
    totalFim = c.ed_total->text().toStdString();
    Captura(form, "prevenda_conciliacao");
    c.bt_ok->setFocus();
    QTest::keyClick(c.bt_ok, Qt::Key_Space);
  };
  Fila(v, [&](TfrmPre_Venda& fila) {
    for (int linha : {0, 1}) {
      fila.grid_venda->selectRow(linha);
      QTest::keyClick(fila.grid_venda, Qt::Key_Space);
    }
    QTest::keyClick(fila.grid_venda, Qt::Key_F5);
  });
  EXPECT_EQ(clientes, (std::vector<std::string>{"CONSUMIDOR FINAL", "JOANA D'ARC"}));
  EXPECT_EQ(marcados, (std::vector<std::string>{"000001"}));
  EXPECT_EQ(totalAntes, "39,49");
  EXPECT_EQ(totalLinha, "6,00");
  EXPECT_EQ(totalQtde, "42,99");
  EXPECT_EQ(qtdeFim, "2");
  EXPECT_EQ(totalFim, "21,00");

  // The new pre-sale, of the checked customer, with the checked items.
  EXPECT_EQ(ValorServidor("select codcliente from c000074 where codigo = '000500'").AsString(), "000002");
  EXPECT_DOUBLE_EQ(ValorServidor("select total from c000074 where codigo = '000500'").AsFloat(), 21);
  EXPECT_EQ(ValorServidor("select codcaixa from c000074 where codigo = '000500'").AsString(), "000099");
  EXPECT_EQ(ValorServidor("select count(*) from c000075 where numeronota = '000500'").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(
      ValorServidor("select qtde from c000075 where numeronota = '000500' and codproduto = '000005'").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(
      ValorServidor("select total from c000075 where numeronota = '000500' and codproduto = '000005'").AsFloat(), 6);
  // The merged ones cancelled through their sales; the new one on the screen.
  EXPECT_EQ(Situacao("000010"), 3);
  EXPECT_EQ(Situacao("000011"), 3);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 2);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Situacao("000500"), 2);
  EXPECT_EQ(v.Venda.Origem.Rodape(), "PV0000000500");
  EXPECT_EQ(v.Venda.iTotal_Itens, 2);
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(21));
}

// The merge refuses fewer than two pre-sales, an empty total and no customer.
TEST_F(PreVendas, ConciliacaoRecusas) {
  PreVenda("000010", "000001", {{"000006", 1, 15, 0}});
  PreVenda("000011", "000002", {{"000001", 1, 21.99, 0}});
  TfrmVenda& v = caixa.Venda();
  Fila(v, [&](TfrmPre_Venda& fila) {
    QTest::keyClick(fila.grid_venda, Qt::Key_Space);
    QTest::keyClick(fila.grid_venda, Qt::Key_F5);
  });
  EXPECT_TRUE(caixa.Mostrou("Favor selecionar mais de uma pré-venda!"));

  TfrmPrevenda_conciliar c(v.Caixa);
  c.Adiciona(PreVendasAbertas(ConexaoDaFila())[0], ItensPreVenda(ConexaoDaFila(), "000010"));
  c.grid_produto->item(0, 0)->setCheckState(Qt::Unchecked);
  c.bt_okClick();
  EXPECT_TRUE(caixa.Mostrou("Total está ZERADO!"));
  c.grid_produto->item(0, 0)->setCheckState(Qt::Checked);
  c.grid_cliente->item(0, 0)->setCheckState(Qt::Unchecked);
  c.bt_okClick();
  EXPECT_TRUE(caixa.Mostrou("Favor selecionar um cliente!"));
  EXPECT_FALSE(c.Conciliada());
  EXPECT_EQ(ValorServidor("select count(*) from c000074").AsInteger(), 2);
}

// A merged item's total: unit price x quantity - discount.
TEST(PreVendaConciliada, TotalDoItem) {
  const struct {
    double Unitario, Qtde, Desconto, Total;
  } casos[] = {{3.5, 2, 1, 6}, {3.5, 1, 0, 3.5}, {1.99, 3, 0.5, 5.47}, {10, 0.5, 0, 5}};
  for (const auto& c : casos)
    EXPECT_DOUBLE_EQ(TotalItemConciliado(Currency(c.Unitario), c.Qtde, Currency(c.Desconto)).ToDouble(), c.Total)
        << c.Unitario << " x " << c.Qtde;
}

// ------------------------------------------------------------ NFC-e

// The texts of every element of that name in the document, in order.
std::vector<std::string> Tags(const std::string& xml, const std::string& tag) {
  std::vector<std::string> textos;
  const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
  for (size_t p = xml.find(abre); p != std::string::npos; p = xml.find(abre, p + 1)) {
    const size_t inicio = p + abre.size();
    textos.push_back(xml.substr(inicio, xml.find(fecha, inicio) - inicio));
  }
  return textos;
}

double Numero(const std::string& texto) { return StringToFloatDef(texto, -1); }

class PreVendasNFCe : public PreVendas {
protected:
  PreVendasNFCe() : sefaz(nfeteste::CPastaSchemas) {}
  void AntesDeIniciar() override {
    PreparaNFCe(caixa, sefaz);
    // The pre-sale's customer is the document's: a whole address.
    caixa.Executa("insert into MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) values (3550308, 'SAO PAULO', 'SP')");
    caixa.Executa("update cliente set end_num = '1', cep = '01001-000' where codigo = 2");
  }
  fake::SefazNFe sefaz;
};

// A pre-sale concluded and paid on an NFC-e till: the authorised document
// lists the pre-sale's items with their quantities, prices and discounts,
// its total is the pre-sale's, and the pre-sale is closed in the back office.
TEST_F(PreVendasNFCe, ConcluidaNumaNFCeAutorizada) {
  PreVenda("000010", "000002", {{"000006", 2, 15, 1}, {"000005", 3, 2.5, 0}});
  TfrmVenda& v = caixa.Venda();
  Fila(v, [&](TfrmPre_Venda& fila) {
    caixa.Respostas = {TRespostaMensagem::rmSim};
    QTest::keyClick(fila.grid_venda, Qt::Key_F2);
  });
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  v.cb_forma1->setCurrentIndex(0);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText("40,00");
  Enter(v.ed_forma1);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string chave = caixa.Valor("select chave_nfce from cupom").AsString();
  ASSERT_EQ(sefaz.DocumentStatus(chave), 100);
  const std::string xml = fake::ReadBinaryFile(PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) +
                                               "/" + chave + "-nfe.xml");
  const std::vector<TItemRetaguarda> itens = ItensPreVenda(ConexaoDaFila(), "000010");
  const std::vector<std::string> Codigos = Tags(xml, "cProd"), qtdes = Tags(xml, "qCom"), precos = Tags(xml, "vUnCom");
  ASSERT_EQ(Codigos.size(), itens.size()) << xml;
  ASSERT_EQ(qtdes.size(), itens.size()) << xml;
  double descontos = 0;
  for (size_t i = 0; i < itens.size(); ++i) {
    EXPECT_EQ(Codigos[i], IntToStr(itens[i].Codigo));
    EXPECT_DOUBLE_EQ(Numero(qtdes[i]), itens[i].Qtde);
    EXPECT_DOUBLE_EQ(Numero(precos[i]), itens[i].Preco.ToDouble());
    descontos += itens[i].Desconto.ToDouble();
  }
  const double total = ValorServidor("select total from c000074 where codigo = '000010'").AsFloat();
  // Its customer is the sale's, but no recipient of the document: nobody
  // identified one.
  EXPECT_EQ(xml.find("<dest>"), std::string::npos) << xml;
  EXPECT_EQ(Conta("select cod_cliente from cupom"), 2);
  EXPECT_EQ(caixa.Valor("select nome from cupom_consumidor").AsString(), "JOANA D'ARC");
  ASSERT_FALSE(Tags(xml, "vNF").empty()) << xml;
  EXPECT_DOUBLE_EQ(Numero(Tags(xml, "vNF")[0]), total);
  EXPECT_DOUBLE_EQ(total, 36.5);
  EXPECT_DOUBLE_EQ(Numero(Tags(xml, "vDesc").back()), descontos);
  EXPECT_EQ(Situacao("000010"), 2);
  EXPECT_FALSE(TomaParaConciliacao(OutroCaixa(), "000010"));
}

// The NFC-e names as its recipient the customer the cashier identifies
// (Ctrl+I), not the one a pre-sale brings; a restart keeps which it is.
TEST_F(PreVendasNFCe, SoOClienteIdentificadoPeloCaixaEODestinatario) {
  Ganchos.LocalizaCliente = [] { return ClientePorCodigo(frmmodulo->Conexao_pdv, 2); };
  struct TDesliga {
    ~TDesliga() { Ganchos.LocalizaCliente = nullptr; }
  } desliga;
  for (const bool identifica : {false, true}) {
    SCOPED_TRACE(identifica ? "identificado" : "da pré-venda");
    const std::string codigo = identifica ? "000011" : "000010";
    PreVenda(codigo, "000002", {{"000006", 1, 15, 0}});
    TfrmVenda& v = caixa.Venda();
    ASSERT_EQ(AtivaJanela(v), "");
    Fila(v, [&](TfrmPre_Venda& fila) {
      caixa.Respostas = {TRespostaMensagem::rmSim};
      QTest::keyClick(fila.grid_venda, Qt::Key_F2);
    });
    ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
    if (identifica) {
      ::Tecla(v.ed_forma1, Qt::Key_Escape);
      ASSERT_FALSE(v.pn_fechamento->isVisible());
      ::Tecla(v.ed_barra, Qt::Key_I, Qt::ControlModifier);
    }
    caixa.Encerra();
    caixa.Respostas = {TRespostaMensagem::rmSim};
    caixa.Inicia();
    TfrmVenda& w = caixa.Venda();
    ASSERT_TRUE(w.Venda.Aberta);
    EXPECT_EQ(w.lblconsumidor->text().toStdString(), "Consumidor: JOANA D'ARC");
    Paga(w, 0, 15);
    ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
    const std::string chave = caixa.Valor("select chave_nfce from cupom order by codigo desc").AsString();
    ASSERT_EQ(sefaz.DocumentStatus(chave), 100);
    const std::string xml = fake::ReadBinaryFile(PastaNFCe(caixa) + "Transmitidas/" +
                                                 FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml");
    EXPECT_EQ(Tags(xml, "CPF"), identifica ? std::vector<std::string>{"12345678909"} : std::vector<std::string>{})
        << xml;
    EXPECT_EQ(caixa.Valor("select cod_cliente from cupom order by codigo desc").AsInteger(), 2);
  }
}

// A pre-sale of BIA VENDEDORA (4) concluded on a till that asks for no
// seller (IDENTIFICA_VENDEDOR 1) and on one that asks (0: the cashier picks
// CARLOS SOUZA, 7, at the prompt as the sale opens): the pre-sale's seller
// is the sale's, and the screen shows her. The till stops with the sale on
// the payment panel, or once its NFC-e is authorised; the next start goes
// on with the sale (its screen showing her under the live sale's header)
// or finishes it with its NFC-e: recorded and printed as hers.
TEST_F(PreVendasNFCe, VendedorDaPreVendaGravadoAposAVolta) {
  Ganchos.Vendedor = [](int& codigo, std::string& nome) {
    codigo = 7;
    nome = "CARLOS SOUZA";
    return true;
  };
  struct TParada {};
  int n = 0;
  for (const int identifica : {1, 0})
    for (const bool aposANota : {false, true}) {
      SCOPED_TRACE("IDENTIFICA_VENDEDOR " + IntToStr(identifica) + (aposANota ? ", após a NFC-e" : ", no pagamento"));
      const std::string codigo = Zerar(IntToStr(20 + ++n), 6);
      PreVenda(codigo, "000001", {{"000006", 1, 15, 0}}, 0, 1, "000004");
      caixa.Parametro("IDENTIFICA_VENDEDOR", identifica);
      TfrmVenda& v = caixa.Venda();
      Fila(v, [&](TfrmPre_Venda& fila) {
        Linha(fila, codigo);
        caixa.Respostas = {TRespostaMensagem::rmSim};
        QTest::keyClick(fila.grid_venda, Qt::Key_F2);
      });
      ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
      EXPECT_EQ(v.lbvendedor->text().toStdString(), "Vendedor: BIA VENDEDORA");
      const std::string cabecalho = v.grid_topo->item(3, 0)->text().toStdString();
      const size_t impresso = fake::ReadBinaryFile(caixa.PortaImpressora()).size();
      if (aposANota) {
        ObservadorPassos = [](const std::string& passo) {
          if (passo == PASSO_DOCUMENTO_EMITIDO) throw TParada{};
        };
        try {
          Paga(v, 0, 15);
        } catch (const TParada&) {
        }
        ObservadorPassos = nullptr;
        ASSERT_EQ(Conta("select doc_etapa from cupom_temp"), 2);
      }
      caixa.Encerra();

      caixa.Respostas = {TRespostaMensagem::rmSim};
      caixa.Inicia();
      TfrmVenda& w = caixa.Venda();
      if (!aposANota) {
        ASSERT_TRUE(w.Venda.Aberta);
        EXPECT_EQ(w.lbvendedor->text().toStdString(), "Vendedor: BIA VENDEDORA");
        EXPECT_EQ(w.grid_topo->item(3, 0)->text().toStdString(), cabecalho);
        Paga(w, 0, 15);
      }
      ASSERT_FALSE(w.Venda.Aberta) << Mensagem(w);
      EXPECT_EQ(Conta("select cod_vendedor from cupom order by codigo desc"), 4);
      EXPECT_EQ(Conta("select count(*) from cupom where offline = 0 and nfce_num > 0"), n);
      const std::string papel = fake::ReadBinaryFile(caixa.PortaImpressora()).substr(impresso);
      EXPECT_NE(papel.find("Vendedor 004 - BIA VENDEDORA"), std::string::npos) << papel;
    }
}

// ------------------------------------------------------------ without a back office

// The pre-sale's question after a failed connection, with its cause, is the
// one the service-order and tab imports ask too; No gives up.
TEST(ImportacoesSemRetaguarda, PerguntamComoAPreVenda) {
  TCaixa caixa;
  PreparaLoja(caixa);
  caixa.Parametro("ATIVA_PRE_VENDA", 0);
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "OrdensServico", "1");
  caixa.Inicia();
  int listas = 0;
  Ganchos.OrdemServico = [&] {
    ++listas;
    return std::optional<TOrdemServicoEntregue>();
  };
  Ganchos.Comandas = [&] {
    ++listas;
    return std::optional<TConsumoMesa>();
  };
  TfrmVenda& v = caixa.Venda();
  const std::pair<const char*, std::function<void()>> importacoes[] = {
      {"pré-venda", [&] { Tecla(v.ed_barra, Qt::Key_F9); }},
      {"ordem de serviço", [&] { v.Menu_os->trigger(); }},
      {"comanda", [&] { Tecla(v.ed_barra, Qt::Key_C, Qt::ControlModifier); }},
  };
  for (const auto& [nome, abre] : importacoes) {
    caixa.Mensagens.clear();
    caixa.Respostas = {TRespostaMensagem::rmNao};
    abre();
    ASSERT_EQ(caixa.Mensagens.size(), 1u) << nome;
    // The cause in Portuguese; the database client's words in the log.
    EXPECT_EQ(caixa.Mensagens[0].Texto,
              "Erro na conexão com o banco de dados do servidor!\rA retaguarda não respondeu.\rDeseja tentar outra vez?");
    EXPECT_EQ(caixa.Mensagens[0].Titulo, "Erro") << nome;
  }
  EXPECT_EQ(listas, 0);
  EXPECT_FALSE(v.Venda.Aberta);
}

}  // namespace
