// Restaurant tables and tabs at the sale screen, on a MariaDB back office of
// the test's own: a table or tab closed as the cashier does (Ctrl+E, Ctrl+C)
// through the real list and dialog, rung up, paid and cleared once; two
// tills on one table; the kitchen poll printing each new line once, past a
// failing printer and a back office out of reach; a table paid on ordering
// closed with no input.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <memory>

#include "Caixa.h"
#include "Documentos.h"
#include "app/main/Ligacoes.h"
#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "app/funcoes.h"
#include "app/tests/Ambiente.h"
#include "app/tests/EsperaNaTela.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/comanda.h"
#include "backoffice/mesas.h"
#include "backoffice/mesas_consumo.h"
#include "platform/IniFiles.h"
#include "sale/Cozinha.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"
#include "testing/CupsServer.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"
#include "testing/TestTools.h"

namespace {

// One tick of the kitchen poll, and its read of the back office answered.
void Tique(TfrmVenda& v) {
  v.tmr_consumo_mesaTimer();
  EsperaNaTela([&] { return !v.CozinhaLendo(); }, "a leitura da cozinha na retaguarda");
}

using R = TRespostaMensagem;

// With QUORSYS_TELAS naming a folder, the screens as the cashier saw them.
void Grava(QWidget& tela, const char* nome) {
  if (const char* pasta = std::getenv("QUORSYS_TELAS")) tela.grab().save(QString(pasta) + "/" + nome + ".png");
}

class MesasVenda : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("mesasvenda_");
    PreparaLoja(caixa);
    caixa.Parametro("BANCO_HOST", "localhost");
    caixa.Parametro("BANCO_CAMINHO_BASE", banco->Nome);
    caixa.Parametro("IMPRESSORA_COZINHA_PORTA", "");
    caixa.Parametro("IDENTIFICA_VENDEDOR", 1);
    caixa.Parametro("PERGUNTA_EMAIL", 1);
    caixa.Executa("update estoque set imp_alvo = 0");
    caixa.Executa("update estoque set imp_alvo = 1 where codigo = 1");
    TIniFile ini(caixa.Pasta + "cfg/cfg.ini");
    ini.WriteString("Retaguarda", "Socket", SocketMySQL());
    ini.WriteString("Retaguarda", "Usuario", "root");
    EsperaRetaguardaCozinha = std::chrono::milliseconds(0);
  }

  void TearDown() override {
    EsperaRetaguardaCozinha = std::chrono::milliseconds(30000);
    frmmodulo->Ajustes.PortaCozinha.clear();
    GanchosCaixa = {};
  }

  // The till started on its back office, with the restaurant's tables,
  // the hooks the program fills, and its sale screen shown.
  TfrmVenda& Inicia() {
    caixa.Inicia();
    // A new database starts with the tables on; the tests tick the poll.
    caixa.Parametro("HABILITA_MESA", habilitaMesa);
    EXPECT_TRUE(frmmodulo->Conexao_server.Connected());
    CriaRetaguarda(frmmodulo->Conexao_server);
    for (const auto& [codigo, nome] : std::vector<std::pair<std::string, std::string>>{
             {"000001", "ARROZ TIPO 1 5KG"}, {"000002", "FEIJÃO PRETO 1KG"}, {"000004", "AÇÚCAR CRISTAL 1KG"},
             {"000005", "ÁGUA MINERAL 500ML"}, {"000099", "PRATO SÓ DA RETAGUARDA"}})
      Retaguarda("insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra) values (:c, :p, 'UN', "
                 "'000', 18, '')",
                 {{"c", codigo}, {"p", nome}});
    Ganchos.Mesas = [](const std::string& mesa) { return TfrmMesas::Executar(mesa, frmVenda); };
    Ganchos.Comandas = [] { return TFComanda::Executar(frmVenda); };
    TfrmVenda& v = caixa.Venda();
    // The tests tick the kitchen poll themselves.
    pollLigado = v.tmr_consumo_mesa->isActive();
    v.tmr_consumo_mesa->stop();
    return v;
  }

  void Retaguarda(const std::string& sql, const std::map<std::string, Variant>& parametros = {}) {
    if (!frmmodulo->Conexao_server.Connected()) frmmodulo->ConectaRetaguarda();
    TQuery q(&frmmodulo->Conexao_server, sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
    q.ExecSQL();
  }
  int64_t ContaRetaguarda(const std::string& sql) {
    if (!frmmodulo->Conexao_server.Connected()) frmmodulo->ConectaRetaguarda();
    TQuery q(&frmmodulo->Conexao_server, sql);
    q.Open();
    return q.Fields(0).AsInteger();
  }
  void Mesa(int codigo, const std::string& ecf = "", const std::string& cer = "", const std::string& coo = "") {
    Retaguarda("insert into r000001 (codigo, data, hora, ecf, cer, coo) values (:c, :d, :h, :e, :r, :o)",
               {{"c", codigo}, {"d", Variant::FromDateTime(Date())}, {"h", Variant::FromDateTime(EncodeTime(20, 0, 0, 0))},
                {"e", ecf}, {"r", cer}, {"o", coo}});
  }
  struct TLinha {
    int Codigo, Mesa;
    std::string Produto;
    double Qtde, Unitario;
    int Cancelado = 0, Forma = 0, Impresso = 1, NaoAguarda = 0;
  };
  void Linha(const TLinha& l) {
    Retaguarda("insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado,"
               " forma_pagamento, impresso, nao_aguarda) values (:c, :m, :p, :q, :u, :t, :x, :f, :i, :n)",
               {{"c", l.Codigo}, {"m", l.Mesa}, {"p", l.Produto}, {"q", l.Qtde}, {"u", l.Unitario},
                {"t", l.Qtde * l.Unitario}, {"x", l.Cancelado}, {"f", l.Forma}, {"i", l.Impresso}, {"n", l.NaoAguarda}});
  }

  // The cashier's hand on the table list: the table of that number
  // concluded with F2 and confirmed.
  void EscolheMesa(int numero) {
    caixa.Formulario = [numero](QDialog& form) {
      auto* lista = dynamic_cast<TfrmMesas*>(&form);
      if (lista == nullptr) return;
      lista->Atualiza();
      for (int r = 0; r < lista->grid->rowCount(); ++r)
        if (lista->grid->item(r, 0)->text() == QString::number(numero)) lista->grid->selectRow(r);
      Grava(*lista, "mesas");
      QTest::keyClick(lista->grid, Qt::Key_F2);
    };
    caixa.Respostas = {R::rmSim};
  }
  // The tab dialog: each number typed and Enter, in turn.
  void DigitaComanda(std::vector<QString> numeros) {
    caixa.Formulario = [numeros](QDialog& form) {
      auto* dialogo = dynamic_cast<TFComanda*>(&form);
      if (dialogo == nullptr) return;
      for (const QString& n : numeros) {
        dialogo->ed_comanda->selectAll();
        QTest::keyClicks(dialogo->ed_comanda, n);
        QTest::keyClick(dialogo->ed_comanda, Qt::Key_Return);
        if (!dialogo->isVisible()) return;
      }
    };
  }

  std::string Log() const { return LeArquivoTexto(caixa.Pasta + "logPDV.txt"); }
  static size_t Vezes(const std::string& texto, const std::string& trecho) {
    size_t n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Campo(const std::string& sql) { return caixa.Valor(sql).AsString(); }

  std::unique_ptr<TBancoMySQL> banco;
  TCaixa caixa;
  int habilitaMesa = 0;
  bool pollLigado = false;
};

// ------------------------------------------------------------ closing a table or a tab

// Ctrl+E, the table chosen in the list: its lines rung up (the waiter's
// cancelled line registered and cancelled), paid by the cashier, recorded,
// and the table cleared on the back office with its check in the receipt.
TEST_F(MesasVenda, ATableClosedByTheCashier) {
  TfrmVenda& v = Inicia();
  Mesa(5, "01", "-1", "123");
  Linha({1, 5, "000001", 2, 21.99});
  Linha({2, 5, "000002", 1, 8.49, 1});
  Linha({3, 5, "000005", 3, 2.5});
  EscolheMesa(5);
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);

  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(51.48));
  EXPECT_EQ(v.Venda.iTotal_Itens, 2);
  EXPECT_EQ(v.ed_total_pagar->Value(), 51.48);
  EXPECT_TRUE(v.LancaMesa);
  EXPECT_EQ(v.MesaCodigo, 5);
  // Shown in the sale as registered, then cancelled.
  bool cancelado = false;
  for (int i = 0; i < v.Venda.Itens.Tamanho(); ++i)
    if (v.Venda.Itens[i].Item == "002" && v.Venda.Itens[i].Cancelado == 1) cancelado = true;
  EXPECT_TRUE(cancelado);
  Grava(v, "mesa-pagamento");
  // Nothing taken before the sale is confirmed.
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 5"), 3);

  v.ed_forma1->setFocus();
  Processa();
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(v.LancaMesa);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 51.48);
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 0"), 2);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 5"), 0);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 5"), 0);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000003 where mesa = 5"), 1);
  const std::string recibo = LeArquivoImpressora(caixa.PortaImpressora());
  EXPECT_NE(recibo.find("ECF: 001 - Conferência de Mesa - CER No. 00-1 - COO No. 000123 - Mesa: 000005"),
            std::string::npos)
      << recibo;
  // The next sale at the till is an ordinary one: no table is touched.
  Mesa(8);
  Linha({4, 8, "000001", 1, 21.99});
  Registra(v, {"2"});
  Paga(v, 0, 8.49);
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 8"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 8"), 1);
}

// A line the sale refuses (here one without a price): nothing of the table
// is charged, the sale is given up and the table stays open.
TEST_F(MesasVenda, ATableWithALineTheSaleRefusesIsNotCharged) {
  TfrmVenda& v = Inicia();
  Mesa(5);
  Linha({1, 5, "000001", 1, 21.99});
  Linha({2, 5, "000005", 1, 0});
  EscolheMesa(5);
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_FALSE(v.LancaMesa);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 0);
  EXPECT_TRUE(caixa.Mostrou("Itens recusados pela venda (mesa 5, 1 de 2):\rÁGUA MINERAL 500ML: TOTAL NÃO PODE SER "
                            "ZERADO OU NEGATIVO!\rA venda foi cancelada e o documento continua em aberto na retaguarda."))
      << Log();
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 5"), 2);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 5"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000003"), 0);
}

// A table whose sale cannot open (no document number) is left as it was,
// and its check's line is not on the receipt of the next sale at the till.
TEST_F(MesasVenda, ATableWhoseSaleDoesNotOpenLeavesNothingToTheNextSale) {
  TfrmVenda& v = Inicia();
  Mesa(5, "01", "-1", "123");
  Linha({1, 5, "000001", 1, 21.99});
  caixa.Executa("delete from sequencia");
  EscolheMesa(5);
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Mensagem(v), "NÃO FOI POSSÍVEL LER O NÚMERO DO CUPOM!");
  EXPECT_FALSE(v.LancaMesa);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 5"), 1);

  caixa.Executa("insert into sequencia (numero) values ('122')");
  Registra(v, {"2"});
  Paga(v, 0, 8.49);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  const std::string recibo = LeArquivoImpressora(caixa.PortaImpressora());
  EXPECT_NE(recibo.find("8,49"), std::string::npos) << recibo;
  EXPECT_EQ(recibo.find("Conferência de Mesa"), std::string::npos) << recibo;
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 5"), 1);
}

// A table's line the sale does not hold (refused, and the rest sold): the
// sale's recovery row keeps only the lines it holds, and its claim takes
// those; the refused line stays on the open table.
TEST_F(MesasVenda, ALineTheSaleDoesNotHoldStaysOnTheTable) {
  TfrmVenda& v = Inicia();
  Mesa(5);
  Linha({1, 5, "000001", 1, 21.99});
  Linha({2, 5, "000005", 1, 0});
  const std::optional<TConsumoMesa> consumo = LeConsumo(frmmodulo->Conexao_server, 5, false);
  ASSERT_TRUE(consumo && consumo->Linhas.size() == 2u);
  std::vector<TItemImportado> itens;
  for (const TLinhaMesa& l : consumo->Linhas)
    itens.push_back({{IsInteger(l.CodProduto), l.Produto, l.Unidade, l.Cst, l.CodBarra, l.Aliquota, l.Qtde,
                      Currency(l.Unitario), Currency(l.Total), Currency(), Currency()},
                     0,
                     l.Cancelado,
                     l.Codigo});
  ASSERT_TRUE(v.AbreVendaImportada({}));
  caixa.Respostas = {R::rmSim};
  ASSERT_TRUE(v.ImportaNaVenda({toMesa, "5", *consumo}, itens, true)) << Mensagem(v);
  EXPECT_TRUE(caixa.Mostrou("Deseja vender os demais itens?"));
  ASSERT_TRUE(v.Venda.Origem.Consumo);
  ASSERT_EQ(v.Venda.Origem.Consumo->Linhas.size(), 1u);
  EXPECT_EQ(v.Venda.Origem.Consumo->Linhas[0].Codigo, 1);
  const TOrigemVenda gravada = LeOrigem(frmmodulo->Conexao_pdv);
  EXPECT_EQ(gravada.Estado, eoLivre);
  ASSERT_TRUE(gravada.Consumo);
  EXPECT_EQ(gravada.Consumo->Linhas.size(), 1u);

  Paga(v, 0, 21.99);
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where codigo = 1"), 0);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where codigo = 2"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 5"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000003"), 0);
}

// Every line cancelled by the waiter: each registered and cancelled, the
// sale comes to nothing and ends cancelled, and the table is freed.
TEST_F(MesasVenda, ATableWithEveryLineCancelledEndsAsACancelledSale) {
  TfrmVenda& v = Inicia();
  Mesa(7);
  Linha({1, 7, "000004", 1, 4.79, 1});
  Linha({2, 7, "000005", 2, 2.5, 1});
  EscolheMesa(7);
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 0);
  EXPECT_EQ(FormatFloat("0.00", caixa.Valor("select valor_total from cupom").AsFloat()), "0,00");
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 7"), 0);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 7"), 0);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000003 where mesa = 7"), 1);
  EXPECT_FALSE(v.LancaMesa);
  // The next sale is the counter's: its receipt names no table.
  const size_t antes = LeArquivoImpressora(caixa.PortaImpressora()).size();
  Registra(v, {"2"});
  Paga(v, 0, 8.49);
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  const std::string recibo = LeArquivoImpressora(caixa.PortaImpressora()).substr(antes);
  EXPECT_NE(recibo.find("FEIJAO"), std::string::npos) << recibo;
  EXPECT_EQ(recibo.find("Mesa: "), std::string::npos) << recibo;
}

// Ctrl+C: a tab number 0 does nothing; the tab typed next is rung up and
// left on the payment panel for the cashier: a tab is never confirmed by
// itself, whatever its lines say.
TEST_F(MesasVenda, ATabIsRungUpAndWaitsForTheCashier) {
  TfrmVenda& v = Inicia();
  Mesa(1234);
  Linha({1, 1234, "000005", 2, 2.5, 0, 0, 1, 1});
  DigitaComanda({"0", "1234"});
  caixa.Respostas = {R::rmSim};
  Tecla(v.ed_barra, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_TRUE(v.LancaComanda);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(5));
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto, "Confirma a impressão do cupom para esta comanda?");

  // Given up: the tab stays open on the back office.
  v.bt_cancelar_fechamento->click();
  Processa();
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_FALSE(v.LancaComanda);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 1234"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 1234"), 1);
}

TEST_F(MesasVenda, TheListIsNotOpenedOverAnOpenSale) {
  TfrmVenda& v = Inicia();
  Mesa(5);
  Linha({1, 5, "000001", 1, 21.99});
  Registra(v, {"2"});
  ASSERT_TRUE(v.Venda.Aberta);
  bool mostrou = false;
  caixa.Formulario = [&mostrou](QDialog&) { mostrou = true; };
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(mostrou);
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_FALSE(v.LancaMesa);
  Tecla(v.ed_barra, Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(mostrou);
  EXPECT_EQ(v.Comando("Comandas")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_TRUE(v.Comando("Cancelamento")->shortcut().isEmpty());
}

// Two tills (or a till and a waiter) on one table: the table taken to the
// payment here is sold elsewhere or changed meanwhile; the confirmation
// tells the cashier, sells nothing and leaves the back office as it is.
TEST_F(MesasVenda, ATableSoldOrChangedElsewhereIsNotChargedAgain) {
  struct TCaso {
    const char* Nome;
    const char* Outro;  // what the other till or the waiter does
    const char* Aviso;
    int LinhasDepois;
  };
  const std::vector<TCaso> casos = {
      {"sold at another till", "delete from r000002 where cod_mesa = 5",
       "A mesa 5 já foi concluída em outro caixa.", 0},
      {"a line cancelled by the waiter", "update r000002 set cancelado = 1 where codigo = 1",
       "O consumo da mesa 5 foi alterado em outro terminal. Conclua a mesa outra vez.", 2},
  };
  TfrmVenda& v = Inicia();
  for (const TCaso& c : casos) {
    Retaguarda("delete from r000001");
    Retaguarda("delete from r000002");
    Mesa(5);
    Linha({1, 5, "000001", 1, 21.99});
    Linha({2, 5, "000005", 2, 2.5});
    EscolheMesa(5);
    Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(v.pn_fechamento->isVisible()) << c.Nome;
    Retaguarda(c.Outro);
    caixa.Mensagens.clear();
    const int64_t vendas = Conta("select count(*) from cupom where cancelado = 0");
    v.bt_confirmar_fechamento->click();
    Processa();
    EXPECT_FALSE(v.Venda.Aberta) << c.Nome;
    EXPECT_FALSE(v.LancaMesa) << c.Nome;
    ASSERT_EQ(caixa.Mensagens.size(), 1u) << c.Nome;
    EXPECT_EQ(caixa.Mensagens[0].Texto, std::string(c.Aviso) + "\rA venda foi cancelada.") << c.Nome;
    EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), vendas) << c.Nome;
    EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 5"), c.LinhasDepois) << c.Nome;
    EXPECT_EQ(ContaRetaguarda("select count(*) from r000003"), 0) << c.Nome;
  }
}

// The back office does not answer as the sale is confirmed: nothing is
// charged until it does; then the sale goes through and the table is freed.
TEST_F(MesasVenda, NoTableIsChargedWhileTheBackOfficeIsOutOfReach) {
  TfrmVenda& v = Inicia();
  Mesa(5);
  Linha({1, 5, "000001", 1, 21.99});
  EscolheMesa(5);
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  caixa.Parametro("BANCO_CAMINHO_BASE", "mesas_sem_base");
  frmmodulo->Conexao_server.Close();
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_NE(Log().find("A mesa 5 não foi tomada na retaguarda"), std::string::npos) << Log();

  caixa.Parametro("BANCO_CAMINHO_BASE", banco->Nome);
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 5"), 0);
}

// A table closed into an NFC-e authorised at the fake authority: the
// document's items and totals are the table's lines, the cancelled one
// left out.
TEST_F(MesasVenda, ATableClosedIntoAnNFCe) {
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  PreparaNFCe(caixa, sefaz);
  TfrmVenda& v = Inicia();
  Mesa(5);
  Linha({1, 5, "000001", 2, 21.99});
  Linha({2, 5, "000002", 1, 8.49, 1});
  Linha({3, 5, "000005", 3, 2.5});
  EscolheMesa(5);
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_fechamento->isVisible()) << Mensagem(v);
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where nfce_num = 41 and offline = 0 and cancelado = 0"), 1);
  const std::vector<std::string> autorizadas = Arquivos(PastaNFCe(caixa) + "Transmitidas", "-nfe.xml");
  ASSERT_EQ(autorizadas.size(), 1u);
  const std::string xml = fake::ReadBinaryFile(autorizadas[0]);
  const fake::ToolResult schema = fake::RunTool("xmllint --noout --schema " +
                                                fake::ShellQuote(nfeteste::CPastaSchemas + "/procNFe_v4.00.xsd") +
                                                " " + fake::ShellQuote(autorizadas[0]));
  EXPECT_EQ(schema.ExitCode, 0) << schema.Errors;
  EXPECT_EQ(Vezes(xml, "<det nItem="), 2u) << xml;
  for (const char* esperado :
       {"<cProd>1</cProd>", "<qCom>2.0000</qCom>", "<vUnCom>21.99", "<vProd>43.98</vProd>",
        "<cProd>5</cProd>", "<xProd>AGUA MINERAL 500ML</xProd>", "<qCom>3.0000</qCom>", "<vProd>7.50</vProd>", "<vNF>51.48</vNF>", "<vPag>51.48</vPag>"})
    EXPECT_NE(xml.find(esperado), std::string::npos) << esperado << "\n" << xml;
  EXPECT_EQ(xml.find("FEIJÃO"), std::string::npos);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000001 where codigo = 5"), 0);
}

// ------------------------------------------------------------ the kitchen

// The kitchen's tickets go to its own printer, or to the till's while the
// shop names none.
TEST(PortaCozinha, ThatOfTheKitchenOrTheTillsOwn) {
  TAjustesVenda ajustes;
  ajustes.Impressora.Porta = "/dev/usb/lp0";
  EXPECT_EQ(PortaCozinha(ajustes), "/dev/usb/lp0");
  ajustes.PortaCozinha = "cozinha";
  EXPECT_EQ(PortaCozinha(ajustes), "cozinha");
}

// The kitchen's printer as a queue of the test's print server, the till's
// own printer a file (its tickets become PDFs).
class CozinhaMesas : public MesasVenda {
protected:
  void SetUp() override {
    MesasVenda::SetUp();
    if (IsSkipped()) return;
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não instalado";
    cups = std::make_unique<fake::CupsServer>();
  }
  void TearDown() override {
    MesasVenda::TearDown();
    cups.reset();
  }
  TfrmVenda& IniciaComCozinha(const std::string& fila) {
    caixa.Parametro("IMPRESSORA_COZINHA_PORTA", fila);
    TfrmVenda& v = Inicia();
    frmmodulo->Ajustes.PortaCozinha = fila;
    return v;
  }
  std::string PDF(const std::string& nome) {
    return fake::RunTool("pdftotext -layout " + fake::ShellQuote(caixa.Pasta + "PDF/" + nome) + " -").Output;
  }
  int64_t Impresso(int codigo) {
    return ContaRetaguarda("select impresso from r000002 where codigo = " + std::to_string(codigo));
  }
  std::unique_ptr<fake::CupsServer> cups;
};

TEST_F(CozinhaMesas, EachNewLinePrintsOnceWhereItsProductSays) {
  cups->AddQueue("cozinha");
  TfrmVenda& v = IniciaComCozinha("cozinha");
  Mesa(5);
  Linha({1, 5, "000001", 2, 21.99, 0, 0, 0});   // the kitchen's printer
  Linha({2, 5, "000005", 1.5, 2.5, 0, 0, 0});   // the till's own
  Linha({3, 5, "000099", 1, 30, 0, 0, 0});      // unknown to the till
  Linha({4, 5, "000002", 1, 8.49, 0, 0, 1});    // printed before
  Linha({7, 5, "000004", 1, 4.5, 1, 0, 0});     // cancelled by the waiter: not cooked
  Tique(v);
  EXPECT_TRUE(v.tmr_consumo_mesa->isActive());
  EXPECT_EQ(cups->JobsTaken("cozinha"), 1);
  EXPECT_FALSE(cups->WaitForJob("cozinha").Bytes.empty());
  const std::string ticket = PDF("Cozinha-5-2.pdf");
  EXPECT_NE(ticket.find("MESA 5"), std::string::npos) << ticket;
  EXPECT_NE(ticket.find("1,5 x ÁGUA MINERAL 500ML"), std::string::npos) << ticket;
  EXPECT_EQ(Impresso(1), 1);
  EXPECT_EQ(Impresso(2), 1);
  EXPECT_EQ(Impresso(3), 0);
  EXPECT_FALSE(FileExists(caixa.Pasta + "PDF/Cozinha-5-3.pdf"));
  EXPECT_FALSE(FileExists(caixa.Pasta + "PDF/Cozinha-5-4.pdf"));
  EXPECT_FALSE(FileExists(caixa.Pasta + "PDF/Cozinha-5-7.pdf"));

  // Ticks again: nothing printed twice; a new line prints once.
  Tique(v);
  Linha({5, 5, "000001", 1, 21.99, 0, 0, 0});
  Tique(v);
  Tique(v);
  EXPECT_EQ(cups->JobsTaken("cozinha"), 2);
  EXPECT_EQ(Impresso(5), 1);
  EXPECT_EQ(Impresso(3), 0);
  EXPECT_EQ(Vezes(Log(), "produto 99 da mesa 5"), 1u) << Log();

  // Nothing while a sale is open.
  Linha({6, 5, "000001", 1, 21.99, 0, 0, 0});
  Registra(v, {"2"});
  ASSERT_TRUE(v.Venda.Aberta);
  Tique(v);
  EXPECT_EQ(cups->JobsTaken("cozinha"), 2);
  EXPECT_EQ(Impresso(6), 0);
}

// The kitchen's printer fails: its lines stay unprinted, the others print,
// the failure is logged once, and once the printer is back each ticket
// prints once.
TEST_F(CozinhaMesas, APrinterFailureLeavesTheLinesForLater) {
  TfrmVenda& v = IniciaComCozinha("cozinha");
  Mesa(5);
  Linha({1, 5, "000001", 2, 21.99, 0, 0, 0});
  Linha({2, 5, "000005", 1, 2.5, 0, 0, 0});
  for (int i = 0; i < 3; ++i) Tique(v);
  EXPECT_TRUE(v.tmr_consumo_mesa->isActive());
  EXPECT_EQ(Impresso(1), 0);
  EXPECT_EQ(Impresso(2), 1);
  EXPECT_EQ(Vezes(Log(), "Erro ao imprimir mesa: "), 1u) << Log();

  cups->AddQueue("cozinha");
  Tique(v);
  Tique(v);
  EXPECT_EQ(cups->JobsTaken("cozinha"), 1);
  EXPECT_EQ(Impresso(1), 1);
}

// The back office out of reach: the poll goes on, logs it once, and prints
// what waited once it answers again.
TEST_F(CozinhaMesas, ABackOfficeOutageIsLoggedOnceAndTheTicketsWait) {
  cups->AddQueue("cozinha");
  TfrmVenda& v = IniciaComCozinha("cozinha");
  Mesa(5);
  Linha({1, 5, "000001", 2, 21.99, 0, 0, 0});
  caixa.Parametro("BANCO_CAMINHO_BASE", "mesas_sem_base");
  frmmodulo->Conexao_server.Close();
  for (int i = 0; i < 3; ++i) {
    Tique(v);
    EXPECT_TRUE(v.tmr_consumo_mesa->isActive());
  }
  EXPECT_EQ(Vezes(Log(), "Impressão de mesa: a retaguarda não responde à cozinha: "), 1u) << Log();
  EXPECT_EQ(cups->JobsTaken("cozinha"), 0);
  EXPECT_TRUE(caixa.Mensagens.empty());

  caixa.Parametro("BANCO_CAMINHO_BASE", banco->Nome);
  Tique(v);
  EXPECT_EQ(cups->JobsTaken("cozinha"), 1);
  EXPECT_EQ(Impresso(1), 1);
  EXPECT_NE(Log().find("a retaguarda respondeu outra vez"), std::string::npos) << Log();
}

// A line paid on ordering: its ticket printed, and its table sold and
// confirmed with the payment form of its last line, with no input.
TEST_F(CozinhaMesas, ATablePaidOnOrderingIsClosedWithNoInput) {
  cups->AddQueue("cozinha");
  TfrmVenda& v = IniciaComCozinha("cozinha");
  Mesa(6);
  Linha({1, 6, "000001", 1, 21.99, 0, 2, 0});
  Linha({2, 6, "000005", 2, 2.5, 0, 0, 0, 1});
  Tique(v);
  EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_TRUE(caixa.Mensagens.empty());
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 1);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 26.99);
  EXPECT_EQ(Campo("select forma from cupom_forma"), "DINHEIRO");
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where cod_mesa = 6"), 0);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000003 where mesa = 6"), 1);
  EXPECT_EQ(cups->JobsTaken("cozinha"), 1);
  EXPECT_TRUE(FileExists(caixa.Pasta + "PDF/Cozinha-6-2.pdf"));
  EXPECT_TRUE(v.tmr_consumo_mesa->isActive());
}

// Every document of the till takes its number from one sequence: kitchen
// tickets take none, a table check two (its own and its report's), and the
// sales around them follow on. The check is the till's last document until
// the next sale.
TEST_F(MesasVenda, TheTableCheckTakesTwoNumbersOfTheDocumentSequence) {
  TfrmVenda& v = Inicia();
  LigaGerencialAoCaixa();
  GanchosCaixa.UltimoDocumento = [&v](const std::string& numero) { v.Venda.DocumentoImpresso(numero); };
  Registra(v, {"2"});
  Paga(v, 0, 8.49);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);

  Mesa(5);
  Linha({1, 5, "000001", 2, 21.99, 0, 0, 0});
  Linha({2, 5, "000005", 1, 2.5, 0, 0, 0});
  Tique(v);
  EXPECT_EQ(ContaRetaguarda("select count(*) from r000002 where impresso = 1"), 2);
  {
    TfrmMesas lista;
    lista.Atualiza();
    lista.grid->selectRow(0);
    lista.Conferencia();
  }
  EXPECT_EQ(Campo("select GERENCIAL from SEQUENCIA"), "");
  const std::string conferencia = v.Venda.Numero;
  EscolheMesa(5);
  v.activateWindow();
  Processa();
  Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(v.pn_fechamento->isVisible()) << Mensagem(v);
  v.ed_forma1->setFocus();
  Processa();
  v.bt_confirmar_fechamento->click();
  Processa();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  Registra(v, {"2"});
  Paga(v, 0, 8.49);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);

  TQuery q(&caixa.Banco(), "select NUMERO from CUPOM order by CODIGO");
  std::vector<int> numeros;
  for (q.Open(); !q.Eof(); q.Next()) numeros.push_back(IsInteger(q.Fields(0).AsString()));
  ASSERT_EQ(numeros.size(), 3u);
  EXPECT_EQ(IsInteger(conferencia), numeros[0] + 1);
  EXPECT_EQ(IsInteger(v.Venda.Numero), numeros[2]);
  EXPECT_EQ(IsInteger(sGNF), numeros[0] + 2);
  EXPECT_EQ(numeros[1], numeros[0] + 3);
  EXPECT_EQ(numeros[2], numeros[1] + 1);
}

TEST_F(MesasVenda, TheKitchenPollRunsEverySecondOnATillWithTables) {
  habilitaMesa = 1;
  TfrmVenda& v = Inicia();
  EXPECT_TRUE(pollLigado);
  EXPECT_EQ(v.tmr_consumo_mesa->interval(), 1000);
}

TEST_F(MesasVenda, NoKitchenPollOnATillWithoutTables) {
  Inicia();
  EXPECT_FALSE(pollLigado);
}

}  // namespace
