// The service orders on a MariaDB and on a Firebird back office: the list and its DAV numbers
// (given once, also by two tills at once), the lines a sale takes from an
// order, the hand-over to the sale screen, the cancellation through a sale,
// and the DAV printed on an emulated fiscal printer (testing/ecf).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "Caixa.h"
#include "app/DatabaseManager.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/OrdemServico.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/os.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"

namespace {

// The emulated BEMAFI32: what its functions answer and the calls it got.
class TECF {
public:
  // RTLD_NOW resolves the library's symbols at once, so one that cannot be used fails here with
  // dlerror's text and not in the middle of a test.
  TECF() : FHandle(dlopen((std::string(QUORSYS_FAKE_ECF_DIR) + "/libBEMAFI32.so").c_str(), RTLD_NOW)) {
    if (!FHandle) throw std::runtime_error(dlerror());
    FResposta = reinterpret_cast<void (*)(const char*, int, const char*, int)>(dlsym(FHandle, "FakeEcf_Resposta"));
    FChamadas = reinterpret_cast<int (*)(char*, int)>(dlsym(FHandle, "FakeEcf_Chamadas"));
    // The library keeps its answers and its list of calls in its own memory, which every TECF
    // alive shares. Clearing them here gives a new object a clean start, and is why the tests
    // create one between two reports.
    reinterpret_cast<void (*)()>(dlsym(FHandle, "FakeEcf_Limpa"))();
    // The library paths are global, so the former ones are kept for the destructor. The path set
    // next is the file opened above: the loader gives the program the same copy, and what the
    // program calls can be read from here.
    antes = BibliotecasECF;
    BibliotecasECF.Bematech = std::string(QUORSYS_FAKE_ECF_DIR) + "/libBEMAFI32.so";
    // These answers come back in the records of a printed report: "004321" as COO, "000045" as GNF
    // and "000007" as GRG.
    Responde("Bematech_FI_NumeroCupom", 1, "004321");
    Responde("Bematech_FI_NumeroOperacoesNaoFiscais", 1, "000045");
    Responde("Bematech_FI_ContadorRelatoriosGerenciaisMFD", 1, "000007");
  }
  // The paths are restored before the handle is released. When one TECF is created inside the life
  // of another, they go back to what the outer one had set.
  ~TECF() {
    BibliotecasECF = antes;
    dlclose(FHandle);
  }
  // The length is passed along with the bytes, so an answer does not depend on a terminating zero.
  void Responde(const std::string& funcao, int retorno, const std::string& bytes = "") {
    FResposta(funcao.c_str(), retorno, bytes.data(), static_cast<int>(bytes.size()));
  }
  // The report's lines, in order, as UTF-8.
  std::vector<std::string> Linhas() {
    std::vector<char> buffer(1 << 20);
    // The program sends the printer text in code page 1252. It is converted to UTF-8 here so that
    // accented lines can be compared with the literals in the tests.
    const std::string chamadas = CodePageToUtf8(std::string(buffer.data(), FChamadas(buffer.data(), buffer.size())), 1252);
    const std::string marca = "Bematech_FI_RelatorioGerencial(";
    std::vector<std::string> linhas;
    // Each printed line is logged as the function's name, its argument and a closing bracket. The
    // argument carries its own newline, so "AB" is logged as "AB\n)\n" after the opening bracket
    // and the text up to that mark is "AB".
    for (size_t p = chamadas.find(marca); p != std::string::npos; p = chamadas.find(marca, p + 1)) {
      const size_t inicio = p + marca.size();
      linhas.push_back(chamadas.substr(inicio, chamadas.find("\n)\n", inicio) - inicio));
    }
    return linhas;
  }
  // The raw log, not converted, is enough for finding the name of a called function, which is
  // plain ASCII.
  std::string Chamadas() {
    std::vector<char> buffer(1 << 20);
    return std::string(buffer.data(), FChamadas(buffer.data(), buffer.size()));
  }

private:
  void* FHandle;
  void (*FResposta)(const char*, int, const char*, int);
  int (*FChamadas)(char*, int);
  TBibliotecasECF antes;
};

// The starting state of an order, for a short list such as {"000007", "ABERTA", 230.5}. Ordem
// writes an empty Dav or DavAnterior as NULL, which is how an order without numbers looks.
struct TOrdemInicial {
  std::string Codigo;
  std::string Situacao = "ABERTA";
  double Total = 0;
  std::string Dav = "";
  std::string DavAnterior = "";
  int DavImpresso = 0;
};

// A till logged in, its back office a MariaDB database of its own (or a
// Firebird file) with the service orders' tables, one customer, one
// attendant, two products.
class OrdemServico : public ::testing::TestWithParam<bool> {
public:
  bool Firebird() const { return GetParam(); }
  void SetUp() override {
    if (Firebird()) {
      // The Firebird back office is prepared inside the till's own environment, so the till is
      // created first. With MariaDB it is the other way round, because the till's settings need
      // the database's name.
      caixa = std::make_unique<TCaixa>();
      TConnection conexao;
      CriaRetaguardaFirebird(caixa->Ambiente, conexao);
    } else {
      if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
      banco = std::make_unique<TBancoMySQL>("os_");
      caixa = std::make_unique<TCaixa>(
          std::map<std::string, Variant>{{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}});
      banco->Configura(caixa->Ambiente);
    }
    // The tests start from here: the first DAV number given is 9000000015.
    caixa->Ambiente.Executa("update SEQUENCIA set OS = 15");
    caixa->Inicia(HOJE + EncodeTime(7, 0, 0, 0));
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    // On MariaDB the tables are created through the connection that Inicia has just opened; on
    // Firebird they were made before the till started.
    if (!Firebird()) CriaRetaguarda(frmmodulo->Conexao_server);
    Executa("insert into c000007 (codigo, nome, cpf) values ('000001', 'JOANA D''ARC DA SILVA', '123.456.789-09')");
    Executa("insert into c000008 (codigo, nome) values ('000003', 'CARLOS TÉCNICO')");
    Executa("insert into c000025 (codigo, produto, codbarra, cst, aliquota) values ('000010', 'CORREIA DENTADA',"
            " '7890000000010', '000', 18)");
    Executa("insert into c000025 (codigo, produto, codbarra, cst, aliquota) values ('000011', 'ÓLEO 1L',"
            " '7890000000011', '060', 0)");
  }
  // These two are globals that outlive the till, so a number read from the printer in one test
  // must not reach the next.
  void TearDown() override {
    sGNF.clear();
    sGRG.clear();
  }

  // Values are bound as parameters, which lets names with quotes and NULLs through unchanged.
  void Executa(const std::string& sql, const std::map<std::string, Variant>& parametros = {}) {
    TQuery q(&frmmodulo->Conexao_server, sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
    q.ExecSQL();
  }
  // The result is an empty Variant both for a NULL column and for a query that finds no row.
  Variant Retaguarda(const std::string& sql) {
    TQuery q(&frmmodulo->Conexao_server, sql);
    q.Open();
    return q.IsEmpty() ? Variant() : q.Fields(0).Value();
  }
  Variant Local(const std::string& sql) { return caixa->Valor(sql); }

  void Ordem(const TOrdemInicial& o) {
    // The one total fills both subtotal and total, with no discount. The separate figures for
    // services and products stay 0, and a test that prints them sets them itself.
    Executa(
        "insert into c000051 (codigo, codcliente, codatendente, situacao, data, subtotal, desconto, total, dav_atual,"
        " dav, dav_impresso, marca, modelo, serial, servico_subtotal, servico_desconto, servico_total,"
        " produto_subtotal, produto_desconto, produto_total) values (:codigo, '000001', '000003', :situacao, :data,"
        " :total, 0, :total, :dav, :anterior, :impresso, 'BOSCH', 'GSB 13 RE', 'SN-778', 0, 0, 0, 0, 0, 0)",
        {{"codigo", o.Codigo},
         {"situacao", o.Situacao},
         {"data", Variant::FromDateTime(HOJE)},
         {"total", o.Total},
         {"dav", o.Dav.empty() ? Variant() : Variant(o.Dav)},
         {"anterior", o.DavAnterior.empty() ? Variant() : Variant(o.DavAnterior)},
         {"impresso", o.DavImpresso}});
  }
  // The service code is fixed at '12' for every line; the printed report shows it as 000012.
  void Servico(const std::string& codigo, const std::string& os, const std::string& servico, double valor) {
    Executa("insert into c000053 (codigo, codos, codcliente, codservico, servico, valor) values (:c, :os, '000001',"
            " '12', :s, :v)",
            {{"c", codigo}, {"os", os}, {"s", servico}, {"v", valor}});
  }
  void Produto(const std::string& codigo, const std::string& os, const std::string& produto, double qtde,
               double unitario, double desconto) {
    // The tax data and the barcode are copied from the product's record, so the order's line
    // agrees with the product it names.
    TQuery q(&frmmodulo->Conexao_server, "select cst, aliquota, codbarra from c000025 where codigo = :p");
    q.ParamByName("p").SetString(produto);
    q.Open();
    // The line's total is net of its discount: 2 at 35.90 less 5.00 is stored as 66.80.
    Executa("insert into c000032 (codigo, codnota, codproduto, codcliente, movimento, qtde, unitario, total, desconto,"
            " acrescimo, unidade, cst, aliquota, codbarra) values (:c, :os, :p, '000001', 0, :q, :u, :t, :d, 0, 'UN',"
            " :cst, :aliquota, :barra)",
            {{"c", codigo}, {"os", os}, {"p", produto}, {"q", qtde}, {"u", unitario}, {"t", qtde * unitario - desconto},
             {"d", desconto}, {"cst", q.FieldByName("cst").Value()}, {"aliquota", q.FieldByName("aliquota").Value()},
             {"barra", q.FieldByName("codbarra").Value()}});
  }

  // Members are destroyed in reverse order, so the till goes before the database that its
  // connection uses.
  std::unique_ptr<TBancoMySQL> banco;
  std::unique_ptr<TCaixa> caixa;
};

// ------------------------------------------------------------ the list and the DAV numbers

TEST_P(OrdemServico, EachOpenOrderIsListedAndNumberedOnce) {
  // The orders are inserted out of sequence on purpose: the list has to come out by code, and the
  // numbers are given in that same order.
  Ordem({"000007", "ABERTA", 230.5});
  // A situation that carries more text after "ABERTA" still counts as open, so this order is
  // listed and numbered too.
  Ordem({"000005", "ABERTA AGUARD. PEÇA", 80});
  Ordem({"000006", "FECHADA", 99});
  Ordem({"000008", "CANCELADA", 10});
  // An order that already has a number keeps it, and the counter is not used for it.
  Ordem({"000009", "ABERTA", 12, "9000000003"});
  TfrmOS tela;
  tela.Atualiza();
  ASSERT_EQ(tela.grid->rowCount(), 3);
  struct TLinha {
    const char *Numero, *Dav, *Valor;
  };
  // 000005 comes first and takes 15, 000007 takes 16, and 000009 shows the number it came with.
  const TLinha esperadas[] = {
      {"000005", "9000000015", "80,00"}, {"000007", "9000000016", "230,50"}, {"000009", "9000000003", "12,00"}};
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(tela.grid->item(l, 0)->text().toStdString(), esperadas[l].Numero);
    EXPECT_EQ(tela.grid->item(l, 1)->text().toStdString(), esperadas[l].Dav);
    EXPECT_EQ(tela.grid->item(l, 2)->text().toStdString(), DateToStr(HOJE));
    EXPECT_EQ(tela.grid->item(l, 3)->text().toStdString(), "JOANA D'ARC DA SILVA");
    EXPECT_EQ(tela.grid->item(l, 4)->text().toStdString(), esperadas[l].Valor);
    EXPECT_EQ(tela.grid->item(l, 5)->text().toStdString(), "CARLOS TÉCNICO");
    EXPECT_EQ(tela.grid->item(l, 6)->text().toStdString(), "000001");
    EXPECT_EQ(tela.grid->item(l, 7)->text().toStdString(), "000003");
  }
  // Columns 6 and 7 hold the customer's and the attendant's codes, there for the program and not
  // for the cashier.
  for (int c = 6; c < tela.grid->columnCount(); ++c) EXPECT_TRUE(tela.grid->isColumnHidden(c)) << c;
  EXPECT_EQ(Retaguarda("select dav_atual from c000051 where codigo = '000005'").AsString(), "9000000015");
  EXPECT_EQ(Retaguarda("select dav_atual from c000051 where codigo = '000007'").AsString(), "9000000016");
  EXPECT_TRUE(Retaguarda("select dav_atual from c000051 where codigo = '000006'").IsNull());
  // The till's DAV records of the two numbers given, and the counter moved on.
  EXPECT_EQ(Local("select count(*) from DAV").AsInteger(), 2);
  TQuery q(&caixa->Banco(), "select * from DAV where NUMERO = '9000000016'");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "9000000016");
  EXPECT_EQ(q.FieldByName("ECF").AsString(), frmmodulo->Ajustes.Serie);
  // COO stays empty until the DAV is printed and the report's number is known.
  EXPECT_EQ(q.FieldByName("COO").AsString(), "");
  EXPECT_EQ(q.FieldByName("TITULO").AsString(), "OS");
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 230.5);
  EXPECT_DOUBLE_EQ(q.FieldByName("DATA").AsDateTime(), frmmodulo->Ajustes.Data);
  // Three orders are listed but two needed a number, so the counter goes from 15 to 17.
  EXPECT_EQ(Local("select OS from SEQUENCIA").AsInteger(), 17);

  // Refreshed: the same numbers, nothing recorded again; a new order takes
  // the next number.
  tela.Atualiza();
  EXPECT_EQ(Local("select count(*) from DAV").AsInteger(), 2);
  EXPECT_EQ(Local("select OS from SEQUENCIA").AsInteger(), 17);
  Ordem({"000010", "ABERTA", 5});
  tela.Atualiza();
  ASSERT_EQ(tela.grid->rowCount(), 4);
  EXPECT_EQ(tela.grid->item(3, 1)->text().toStdString(), "9000000017");
}

TEST_P(OrdemServico, AnEmptyCounterStartsAtOneAndATillWithoutItsRowIsTold) {
  // A NULL counter counts as not started yet, and the first number given is 1. A missing row is a
  // different case, for which ReservaNumeroDAV throws, as the last check shows.
  frmmodulo->Conexao_pdv.ExecSQL("update SEQUENCIA set OS = null");
  EXPECT_EQ(ReservaNumeroDAV(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, frmmodulo->Conexao_server), "9000000001");
  EXPECT_EQ(ReservaNumeroDAV(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, frmmodulo->Conexao_server), "9000000002");
  // The number is "9000" followed by the counter padded to six digits. A longer counter is not
  // cut: 15 gives 9000000015, and 1234567 gives the eleven characters of 90001234567.
  EXPECT_EQ(NumeroDAV(1234567), "90001234567");
  frmmodulo->Conexao_pdv.ExecSQL("delete from SEQUENCIA");
  EXPECT_THROW(ReservaNumeroDAV(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, frmmodulo->Conexao_server), EDatabaseError);
}

// Another till, on a local database of its own, numbered the order between
// this till's reading and writing; or gave from its own counter the number
// this till's counter holds to another order.
TEST_P(OrdemServico, TwoTillsNumberingAtOnceGiveDistinctNumbersOnce) {
  Ordem({"000021", "ABERTA", 50});
  Ordem({"000022", "ABERTA", 60});
  TfrmOS tela;
  // This reading is the snapshot that the test depends on: both orders are still without a number
  // in it, although the next statement gives one of them a number.
  const std::vector<TOrdemServico> lidas = OrdensAbertas(frmmodulo->Conexao_server);
  ASSERT_EQ(lidas.size(), 2u);
  Executa("update c000051 set dav_atual = '9000000015' where codigo = '000021'");
  // 000021: the other till's number stands and this till records nothing;
  // 000022: this till's 9000000015 is taken, so it gets the next one.
  EXPECT_EQ(NumeraDAV(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, frmmodulo->Conexao_server, lidas[0]), "9000000015");
  EXPECT_EQ(Local("select count(*) from DAV").AsInteger(), 0);
  // The result is 17 and not 16, so a number passed over while 000021 was being handled is not
  // given back. Numbers are distinct, but the sequence may have gaps.
  EXPECT_EQ(NumeraDAV(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, frmmodulo->Conexao_server, lidas[1]), "9000000017");
  EXPECT_EQ(Retaguarda("select dav_atual from c000051 where codigo = '000022'").AsString(), "9000000017");
  EXPECT_EQ(Local("select NUMERO from DAV").AsString(), "9000000017");
  tela.Atualiza();
  EXPECT_EQ(Retaguarda("select count(distinct dav_atual) from c000051").AsInteger(), 2);
  // The refresh finds both orders numbered, so no second DAV record is written.
  EXPECT_EQ(Local("select count(*) from DAV").AsInteger(), 1);
  // An order gone from the back office gets no number.
  TOrdemServico sumida;
  sumida.Codigo = "000099";
  // An empty text is the sign that no number was given, and no DAV record may be left behind for
  // it.
  EXPECT_EQ(NumeraDAV(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, frmmodulo->Conexao_server, sumida), "");
  EXPECT_EQ(Local("select count(*) from DAV").AsInteger(), 1);
}

// Two tills sharing one local database (on a MariaDB server, beside the
// back office): each number of the counter goes to one till only.
class ContadorCompartilhado : public OrdemServico {};

TEST_P(ContadorCompartilhado, TwoTillsOnOneCounterNeverTakeTheSameNumber) {
  // This database plays the local one of both tills, while the fixture's own remains the back
  // office.
  TBancoMySQL compartilhado("os_pdv_");
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  p.Socket = SocketMySQL();
  p.UserName = "root";
  p.Database = compartilhado.Nome;
  {
    // The block closes this connection once the tables and the counter's row exist, before the
    // threads open theirs.
    TConnection c;
    c.Open(p);
    TDatabaseManager(c).Update();
    c.ExecSQL("insert into SEQUENCIA (NUMERO, OS) values ('1', 15)");
  }
  TConnectionParams r = p;
  r.Database = banco->Nome;
  constexpr int CADA = 40;
  // Each thread writes to its own element of these arrays, and they are read after both joins, so
  // they need no lock.
  std::vector<std::string> numeros[2];
  std::string erros[2];
  // An exception that left a thread would end the whole program, so it is kept as text and checked
  // after the joins.
  auto caixaNumera = [&](int i) {
    try {
      // Each thread opens its own pair of connections, as two separate tills would; the counter's
      // row is then the point where they meet.
      TConnection pdv, servidor;
      pdv.Open(p);
      servidor.Open(r);
      for (int n = 0; n < CADA; ++n) numeros[i].push_back(ReservaNumeroDAV(TTrabalhoDoPasso(), pdv, servidor));
    } catch (const std::exception& e) {
      erros[i] = e.what();
    }
  };
  std::thread a(caixaNumera, 0), b(caixaNumera, 1);
  a.join();
  b.join();
  EXPECT_EQ(erros[0], "");
  EXPECT_EQ(erros[1], "");
  std::set<std::string> todos(numeros[0].begin(), numeros[0].end());
  todos.insert(numeros[1].begin(), numeros[1].end());
  // A set drops duplicates, so 80 entries mean that none of the 2 x 40 numbers was given twice.
  EXPECT_EQ(todos.size(), 2u * CADA);
  EXPECT_EQ(*todos.begin(), "9000000015");
  // The last one is 15 + 80 - 1 = 94. With 80 distinct numbers between 15 and 94 there is no gap
  // either. All have the same length, so the set's text order is also their numeric order.
  EXPECT_EQ(*todos.rbegin(), NumeroDAV(15 + 2 * CADA - 1));
}

// ------------------------------------------------------------ the lines a sale takes

struct TCasoItens {
  // One case says which services and products an order has and which lines the sale must get from
  // it, in order.
  const char* Nome;
  std::vector<double> Servicos;
  bool Produtos;
  std::vector<std::tuple<int, double, double, double, double>> Linhas;  // code, qtde, price, total, discount
};

TEST_P(OrdemServico, TheLinesOfAnOrder) {
  // Services are merged into one line, code 999999, whose quantity is the amount and whose price
  // is 1.00: 100 + 50 becomes 150 at 1.00. Products keep a line each, with the discount already
  // taken from the total: 2 x 35.90 - 5.00 = 66.80.
  const std::vector<TCasoItens> casos = {
      {"services of 150,00 as quantity 150 at 1,00", {100, 50}, false, {{999999, 150, 1, 150, 0}}},
      {"no services: only the products", {}, true, {{10, 2, 35.9, 66.8, 5}, {11, 1.5, 42, 63, 0}}},
      {"services adding up to 0: no services' line", {0}, true, {{10, 2, 35.9, 66.8, 5}, {11, 1.5, 42, 63, 0}}},
      {"both: the services first", {80.25}, true,
       {{999999, 80.25, 1, 80.25, 0}, {10, 2, 35.9, 66.8, 5}, {11, 1.5, 42, 63, 0}}},
      {"neither", {}, false, {}},
  };
  int n = 0;
  for (const TCasoItens& caso : casos) {
    // The cases are numbered from 000001, so the fourth, with services and products, is order
    // 000004; it is read again after the loop.
    const std::string os = Zerar(IntToStr(++n), 6);
    Ordem({os, "ABERTA", 1});
    int s = 0;
    for (double v : caso.Servicos) Servico(os + "S" + IntToStr(++s), os, "MÃO DE OBRA", v);
    if (caso.Produtos) {
      Produto(os + "P1", os, "000010", 2, 35.9, 5);
      Produto(os + "P2", os, "000011", 1.5, 42, 0);
    }
    const std::vector<TItemOrdemServico> itens = ItensOrdemServico(frmmodulo->Conexao_server, os);
    // The size is asserted first, as the loop below reads the expected lines by the same index.
    ASSERT_EQ(itens.size(), caso.Linhas.size()) << caso.Nome;
    for (size_t i = 0; i < itens.size(); ++i) {
      const auto& [codigo, qtde, preco, total, desconto] = caso.Linhas[i];
      EXPECT_EQ(itens[i].Codigo, codigo) << caso.Nome;
      EXPECT_DOUBLE_EQ(itens[i].Qtde, qtde) << caso.Nome;
      // Money is compared as Currency, which is exact, while the quantity is a double and gets a
      // tolerant comparison.
      EXPECT_EQ(itens[i].Preco, Currency(preco)) << caso.Nome;
      EXPECT_EQ(itens[i].Total, Currency(total)) << caso.Nome;
      EXPECT_EQ(itens[i].Desconto, Currency(desconto)) << caso.Nome;
    }
  }
  // The services' line and a product's line as the sale takes them.
  const std::vector<TItemOrdemServico> itens = ItensOrdemServico(frmmodulo->Conexao_server, "000004");
  EXPECT_EQ(itens[0].Nome, "PRESTAC.DE SERVICO MUNICIPAL");
  EXPECT_EQ(itens[0].Unidade, "UN");
  EXPECT_EQ(itens[0].CST, "041");
  EXPECT_EQ(itens[0].Barra, "9999999999999");
  EXPECT_EQ(itens[0].Codigo, 999999);
  EXPECT_DOUBLE_EQ(itens[0].Aliquota, 0);
  EXPECT_EQ(itens[1].Nome, "CORREIA DENTADA");
  EXPECT_EQ(itens[1].CST, "000");
  EXPECT_EQ(itens[1].Barra, "7890000000010");
  EXPECT_DOUBLE_EQ(itens[1].Aliquota, 18);
  EXPECT_EQ(itens[1].Acrescimo, Currency());
  // A code with quotes is a value, never SQL (within the column's width,
  // which Firebird holds a compared value to).
  EXPECT_TRUE(ItensOrdemServico(frmmodulo->Conexao_server, "0'or'1'").empty());
}

// ------------------------------------------------------------ conclude (F2)

struct TCasoConcluir {
  // Lanca tells whether the order must be handed to the sale. Mensagens is the full list of texts
  // the cashier may see, in order.
  const char* Nome;
  std::vector<double> Servicos;
  int Linha;  // -1: none selected
  std::deque<TRespostaMensagem> Respostas;
  std::vector<std::string> Mensagens;
  bool Lanca;
};

TEST_P(OrdemServico, ConcludingHandsTheOrderToTheSaleOrSaysWhy) {
  const std::string semItens = "Não itens ou serviços lançados para esta O.S.! Deseja fazer o cancelamento?";
  const std::string confirma = "Confirma a impressão do cupom para esta O.s.?";
  const std::vector<TCasoConcluir> casos = {
      {"nothing selected", {150}, -1, {}, {"Favor selecionar uma ordem de serviço!"}, false},
      {"confirmed", {150}, 0, {TRespostaMensagem::rmSim}, {confirma}, true},
      {"not confirmed", {150}, 0, {TRespostaMensagem::rmNao}, {confirma}, false},
      {"no items, the cancellation declined", {}, 0, {TRespostaMensagem::rmNao}, {semItens}, false},
      // Nothing to charge: the sale would refuse a total of 0,00 and could
      // only be cancelled; the cancellation is offered at once instead.
      {"services of 0,00 only: no items to charge", {0, 0}, 0, {TRespostaMensagem::rmNao}, {semItens}, false},
  };
  // The window is gone at the end of each round, so the order handed over is copied out here and
  // looked at after the loop.
  std::optional<TOrdemServicoEntregue> entregue;
  for (const TCasoConcluir& caso : casos) {
    // The order is made anew for each case, but the counter is not set back, so every listing
    // takes the next number.
    Executa("delete from c000051");
    Executa("delete from c000053");
    Ordem({"000031", "ABERTA", 150});
    int n = 0;
    for (double valor : caso.Servicos) Servico("31" + IntToStr(++n), "000031", "REVISÃO", valor);
    TfrmOS tela;
    tela.Atualiza();
    if (caso.Linha < 0) tela.grid->setCurrentCell(-1, -1);
    else tela.grid->selectRow(caso.Linha);
    caixa->Ambiente.Mensagens.clear();
    caixa->Ambiente.Respostas = caso.Respostas;
    tela.Concluir();
    std::vector<std::string> textos;
    for (const TMensagem& m : caixa->Ambiente.Mensagens) textos.push_back(m.Texto);
    EXPECT_EQ(textos, caso.Mensagens) << caso.Nome;
    // Two signs tell the caller that an order was chosen, the order itself and the accepted
    // dialog; they must agree in every case.
    EXPECT_EQ(tela.Entregue().has_value(), caso.Lanca) << caso.Nome;
    if (tela.Entregue()) entregue = tela.Entregue();
    EXPECT_EQ(tela.result() == QDialog::Accepted, caso.Lanca) << caso.Nome;
    // Concluding just hands the order over, so its situation has not changed at this point.
    EXPECT_EQ(Retaguarda("select situacao from c000051").AsString(), "ABERTA") << caso.Nome;
  }
  ASSERT_TRUE(entregue);
  EXPECT_EQ(entregue->Codigo, "000031");
  // The customer's code '000001' is handed on as the number 1.
  EXPECT_EQ(entregue->Cliente, 1);
  // Each round listed the order anew: the confirmed one had the second number.
  EXPECT_EQ(entregue->Dav, "9000000016");

  // An empty list: nothing at all; an order another till charged meanwhile.
  Executa("delete from c000051");
  // With no rows listed, all three commands return without a message. That differs from a list
  // with rows and none selected, where the cashier is told to choose one.
  TfrmOS vazia;
  vazia.Atualiza();
  caixa->Ambiente.Mensagens.clear();
  vazia.Concluir();
  vazia.Cancelar();
  vazia.Imprimir();
  EXPECT_TRUE(caixa->Ambiente.Mensagens.empty());
  Ordem({"000032", "ABERTA", 10});
  Servico("32", "000032", "REVISÃO", 10);
  TfrmOS tela;
  tela.Atualiza();
  tela.grid->selectRow(0);
  // The order is closed after it was listed, so the window shows an old state. Concluir has to
  // look at the back office again and not rely on the grid.
  Executa("update c000051 set situacao = 'FECHADA'");
  tela.Concluir();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("A O.S. 000032 não está mais em aberto!"));
  EXPECT_FALSE(tela.Entregue());
  // The list was refreshed along with the message, so the closed order can't be chosen again.
  EXPECT_EQ(tela.grid->rowCount(), 0);
}

// ------------------------------------------------------------ cancel (F4)

// The sale screen's operations, recorded: each line handed to the sale,
// and the order the sale cancelled.
struct TVendaGravada {
  // The hooks hold this object's address, so it must not be copied or moved while they are set.
  // Where a test needs it just at times, it is built in place inside an optional.
  TVendaGravada() {
    // Abre is read when the hook is called, so a test may still change the answer after the object
    // was created.
    GanchosCaixa.Abre_Venda = [this](const TOrdemServicoEntregue& ordem) {
      Aberta = true;
      Cliente = ordem.Cliente;
      return Abre;
    };
    // It stands in for the sale that cancels an order: it notes the lines and the code, then marks
    // the order as cancelled in the back office. Without that update the list would go on showing
    // the order.
    GanchosCaixa.CancelaOrdemServico = [this](const std::string& codigo, const std::vector<TItemOrdemServico>& itens) {
      for (const TItemOrdemServico& i : itens)
        Itens.push_back({i.Codigo, i.Nome, i.Unidade, i.CST, i.Barra, i.Qtde, i.Preco.ToDouble(), i.Total.ToDouble(),
                         i.Desconto.ToDouble()});
      Cancelada = true;
      OrdemCancelada = StrToIntDef(codigo, 0);
      // What the sale screen does with it.
      TQuery q(&frmmodulo->Conexao_server, "update c000051 set situacao = 'CANCELADA' where codigo = :codigo");
      q.ParamByName("codigo").SetString(codigo);
      q.ExecSQL();
      return true;
    };
  }
  // The hooks are cleared so that no later test calls into a destroyed object. A cleared hook is
  // also how a till with no sale screen looks.
  ~TVendaGravada() {
    GanchosCaixa.Abre_Venda = nullptr;
    GanchosCaixa.CancelaOrdemServico = nullptr;
  }
  struct TItem {
    int Codigo;
    std::string Nome, Unidade, CST, Barra;
    double Qtde, Preco, Total, Desconto;
  };
  bool Abre = true, Aberta = false, Cancelada = false;
  int OrdemCancelada = 0, Cliente = 0;
  std::vector<TItem> Itens;
};

TEST_P(OrdemServico, ServicesOf150CancelledAsQuantity150At1) {
  Ordem({"000041", "ABERTA", 150});
  Servico("41a", "000041", "REVISÃO", 100);
  Servico("41b", "000041", "LIMPEZA", 50);
  TVendaGravada venda;
  TfrmOS tela;
  tela.Atualiza();
  tela.grid->selectRow(0);
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim};
  tela.Cancelar();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Confirma o cancelamento desta o.s.?"));
  ASSERT_TRUE(venda.Cancelada);
  // The two services of 100 and 50 arrive as a single line, the same one a charged order would
  // have.
  ASSERT_EQ(venda.Itens.size(), 1u);
  const TVendaGravada::TItem& s = venda.Itens[0];
  EXPECT_EQ(s.Codigo, 999999);
  EXPECT_EQ(s.Nome, "PRESTAC.DE SERVICO MUNICIPAL");
  EXPECT_EQ(s.Unidade, "UN");
  EXPECT_EQ(s.CST, "041");
  EXPECT_EQ(s.Barra, "9999999999999");
  EXPECT_DOUBLE_EQ(s.Qtde, 150);
  EXPECT_DOUBLE_EQ(s.Preco, 1);
  EXPECT_DOUBLE_EQ(s.Total, 150);
  EXPECT_EQ(venda.OrdemCancelada, 41);
  EXPECT_FALSE(tela.Entregue());
  // The grid is already empty before the explicit refresh below, so Cancelar brings the list up to
  // date itself.
  EXPECT_EQ(tela.grid->rowCount(), 0);
  EXPECT_EQ(Retaguarda("select situacao from c000051").AsString(), "CANCELADA");
  tela.Atualiza();
  EXPECT_EQ(tela.grid->rowCount(), 0);
}

TEST_P(OrdemServico, AnOrderWithoutItemsConcludedOffersItsCancellation) {
  Ordem({"000042", "ABERTA", 0});
  TVendaGravada venda;
  TfrmOS tela;
  tela.Atualiza();
  tela.grid->selectRow(0);
  // Yes to the offer, then to the cancellation once the supervisor allowed it.
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmSim};
  tela.Concluir();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Não itens ou serviços lançados para esta O.S.! Deseja fazer o cancelamento?"));
  EXPECT_TRUE(venda.Aberta);
  // The sale is opened and cancelled even though there is no line to put in it.
  EXPECT_TRUE(venda.Itens.empty());
  EXPECT_TRUE(venda.Cancelada);
  EXPECT_EQ(Retaguarda("select situacao from c000051").AsString(), "CANCELADA");
  // The order went through the cancellation, so the window must not report it as chosen for
  // charging.
  EXPECT_NE(tela.result(), QDialog::Accepted);
}

// AbreVenda is the answer of the hook that opens the sale, while Ligada says whether the hooks
// exist at all. A null Mensagem means that nothing may be shown.
struct TCasoCancelar {
  const char* Nome;
  bool Supervisor;
  std::deque<TRespostaMensagem> Respostas;
  bool AbreVenda;
  bool Ligada;
  const char* Mensagem;  // the last one shown
};

TEST_P(OrdemServico, ACancellationThatStopsLeavesTheOrderOpen) {
  const std::vector<TCasoCancelar> casos = {
      {"no supervisor", false, {}, true, true, nullptr},
      {"not confirmed", true, {TRespostaMensagem::rmNao}, true, true, "Confirma o cancelamento desta o.s.?"},
      {"the sale does not open", true, {TRespostaMensagem::rmSim}, false, true, "Erro ao abrir o cupom fiscal"},
      {"no sale screen", true, {TRespostaMensagem::rmSim}, true, false, "Erro ao abrir o cupom fiscal"},
  };
  // One order serves all the cases, because none of them may change it.
  Ordem({"000043", "ABERTA", 20});
  Produto("43", "000043", "000011", 1, 20, 0);
  for (const TCasoCancelar& caso : casos) {
    // The optional limits the hooks to this round: its destructor removes them, so the last case,
    // which creates none, runs without a sale screen.
    std::optional<TVendaGravada> venda;
    if (caso.Ligada) venda.emplace();
    if (venda) venda->Abre = caso.AbreVenda;
    // The supervisor's dialog is either authorised or dismissed. The first branch is made a
    // std::function because the two branches of the conditional need a common type.
    caixa->Formularios["frmSenha_Supervisor"] =
        caso.Supervisor ? std::function<void(QDialog&)>(AutorizaSupervisor) : [](QDialog& f) { f.reject(); };
    TfrmOS tela;
    tela.Atualiza();
    tela.grid->selectRow(0);
    caixa->Ambiente.Mensagens.clear();
    caixa->Ambiente.Respostas = caso.Respostas;
    tela.Cancelar();
    if (caso.Mensagem) {
      ASSERT_FALSE(caixa->Ambiente.Mensagens.empty()) << caso.Nome;
      EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto, caso.Mensagem) << caso.Nome;
    } else {
      EXPECT_TRUE(caixa->Ambiente.Mensagens.empty()) << caso.Nome;
    }
    if (venda) {
      // The lines must not have been handed on before the step that stopped the cancellation.
      EXPECT_TRUE(venda->Itens.empty()) << caso.Nome;
      EXPECT_FALSE(venda->Cancelada) << caso.Nome;
    }
    EXPECT_FALSE(tela.Entregue()) << caso.Nome;
    EXPECT_EQ(tela.grid->rowCount(), 1) << caso.Nome;
    EXPECT_EQ(Retaguarda("select situacao from c000051").AsString(), "ABERTA") << caso.Nome;
  }
  // Nothing selected.
  TfrmOS tela;
  tela.Atualiza();
  // A current cell of -1, -1 leaves no row selected although the list is not empty.
  tela.grid->setCurrentCell(-1, -1);
  tela.Cancelar();
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto, "Favor selecionar uma o.s.!");
}

// ------------------------------------------------------------ the DAV print (F5)

class ImpressaoDAV : public OrdemServico {
public:
  void SetUp() override {
    OrdemServico::SetUp();
    // A skip in the base SetUp ends that function alone, not this one. Without this return, the
    // inserts below would run with no back office.
    if (IsSkipped()) return;
    Ordem({"000051", "ABERTA", 185.4});
    // The figures agree with one another: 120 + 70.40 = 190.40, and less the discount of 5.00 that
    // is 185.40. Each of them appears in the printed totals.
    Executa("update c000051 set subtotal = 190.4, desconto = 5, servico_subtotal = 120, servico_desconto = 0,"
            " servico_total = 120, produto_subtotal = 70.4, produto_desconto = 5, produto_total = 65.4");
    Servico("51a", "000051", "TROCA DE ESCOVAS DO MOTOR", 120);
    Produto("51a", "000051", "000010", 2, 35.2, 5);
  }
  // The refresh is what gives the order its DAV number and fills the grid, so it must come before
  // the row is selected. Model 1 is used for the emulated printer and model 0 for none.
  std::unique_ptr<TfrmOS> Tela(int modelo) {
    auto tela = std::make_unique<TfrmOS>();
    tela->ModeloECF = modelo;
    tela->Atualiza();
    tela->grid->selectRow(0);
    return tela;
  }
  TECF ecf;
};

TEST_P(ImpressaoDAV, TheDavIsPrintedAndRecorded) {
  auto tela = Tela(1);
  tela->Imprimir();
  const std::vector<std::string> linhas = ecf.Linhas();
  // The rule is 48 characters, the width the report's centred headings and rows are laid out to.
  const std::string traco(48, '-');
  const std::vector<std::string> esperadas = {
      "DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO",
      "  N Ã O   É   D O C U M E N T O   F I S C A L   ",
      "N Ã O   É   V Á L I D O   C O M O   R E C I B O ",
      "         E   C O M O   G A R A N T I A          ",
      "           D E   M E R C A D O R I A            ",
      "   N Ã O   C O M P R O V A   P A G A M E N T O  ",
      std::string(48, ' '),
      "Identificação do Destinatario                   ",
      traco,
      "Nome: JOANA D'ARC DA SILVA                      ",
      "CPF/CNPJ: 123.456.789-09                        ",
      "Identificação do Equipamento                    ",
      traco,
      "Marca.: BOSCH",
      "Modelo: GSB 13 RE",
      "No.Fabricação: SN-778",
      traco,
      "DAV: 9000000015                           ",
      "Nº do Documento Fiscal: xxxxxx",
      traco,
      "     S E R V I Ç O S    E X E C U T A D O S     ",
      traco,
      "Item Codigo Descricao",
      "                    Qtde Un.  Vl.Unit    V.Total",
      traco,
      "001 000012 TROCA DE ESCOVAS DO MOTOR            ",
      "                       1UN    120,000     120,00",
      traco,
      "                            Subtotal:     120,00",
      "                            Desconto:       0,00",
      "                               Total:     120,00",
      traco,
      "  M E R C A D O R I A S    U T I L I Z A D A S  ",
      traco,
      "Item Codigo        Descricao",
      "                    Qtde Un.  Vl.Unit    Vl.Item",
      traco,
      "001 0000000000010 CORREIA DENTADA               ",
      "                   2,000UN     35,200      65,40",
      "              Desconto:  -    5,00",
      traco,
      "                            Subtotal:      70,40",
      "                            Desconto:       5,00",
      "                               Total:      65,40",
      traco,
      "    T O T A L I Z A Ç Ã O    D A    O . S .     ",
      traco,
      "                            Subtotal:     190,40",
      "                            Desconto:       5,00",
      "                               Total:     185,40",
      traco,
  };
  // The whole report is compared at once, so a missing, additional or moved line fails as well as
  // a changed one.
  EXPECT_EQ(linhas, esperadas);
  EXPECT_NE(ecf.Chamadas().find("Bematech_FI_FechaRelatorioGerencial()"), std::string::npos);
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Número do DAV: 9000000015"));

  TQuery q(&caixa->Banco(), "select * from NAO_FISCAL");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // The code is the printer's serial padded to 20 digits, then "001", then the COO padded to 12:
  // 004321 becomes 000000004321. Two reports with the same COO would therefore share a code.
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), Zerar(frmmodulo->Ajustes.Serie, 20) + "001" + "000000004321");
  EXPECT_EQ(q.FieldByName("INDICE").AsString(), "RG");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "RELATÓRIO GERENCIAL");
  EXPECT_EQ(q.FieldByName("DENOMINACAO").AsString(), "RG");
  EXPECT_EQ(q.FieldByName("COO").AsString(), "004321");
  EXPECT_EQ(q.FieldByName("GNF").AsString(), "000045");
  EXPECT_EQ(q.FieldByName("GRG").AsString(), "000007");
  EXPECT_TRUE(q.FieldByName("CDC").IsNull());
  // The DAV the list recorded now carries the report's number.
  EXPECT_EQ(Local("select count(*) from DAV").AsInteger(), 1);
  // The record made when the order was listed is updated with the report's COO; the count of 1
  // above shows that no second one was added.
  EXPECT_EQ(Local("select COO from DAV where NUMERO = '9000000015'").AsString(), "004321");
  EXPECT_EQ(Retaguarda("select dav_impresso from c000051").AsInteger(), 1);
  EXPECT_EQ(Retaguarda("select dav_atual from c000051").AsString(), "9000000015");
  // A first print has no earlier number to keep, so this column stays NULL.
  EXPECT_TRUE(Retaguarda("select dav from c000051").IsNull());
  // The counter moved once, for the listing. The first print uses that number and takes no other.
  EXPECT_EQ(Local("select OS from SEQUENCIA").AsInteger(), 16);
}

// A reprint takes a new number; the earlier ones follow the current one.
struct TCasoReimpressao {
  const char* Nome;
  std::string Anterior;
  std::string Linha;    // the previous-documents line, empty: none
  std::string Gravado;  // dav afterwards
};

TEST_P(ImpressaoDAV, AReprintTakesANewNumberAndKeepsTheEarlierOnes) {
  const std::string prefixo = "Nº do(s) Documento(s) Anterior(es): ";
  const std::vector<TCasoReimpressao> casos = {
      {"with an earlier number", "9000000002", prefixo + "9000000009, 9000000002", "9000000009,9000000002"},
      {"without", "", prefixo + "9000000009", "9000000009"},
      {"the earlier one is the current one", "9000000009", prefixo + "9000000009", "9000000009,9000000009"},
  };
  // The order already has a number when it is listed, so listing takes none and each reprint gets
  // the next: 15, 16 and 17.
  int n = 15;
  for (const TCasoReimpressao& caso : casos) {
    // The state is set again in each round, because the print before it stored its own number as
    // the current one.
    Executa("update c000051 set dav_atual = '9000000009', dav_impresso = 1, dav = :anterior",
            {{"anterior", caso.Anterior.empty() ? Variant() : Variant(caso.Anterior)}});
    // This clears the log shared with the fixture's ecf, so ecf.Linhas() below returns this
    // round's report alone.
    TECF limpo;
    limpo.Responde("Bematech_FI_NumeroCupom", 1, Zerar(IntToStr(n), 6));  // each report its own
    auto tela = Tela(1);
    tela->Imprimir();
    const std::string numero = NumeroDAV(n++);
    const std::vector<std::string> linhas = ecf.Linhas();
    // The assertion guards the fixed positions read next.
    ASSERT_GT(linhas.size(), 20u) << caso.Nome;
    EXPECT_EQ(linhas[17], PadRight("DAV: " + numero, 42)) << caso.Nome;
    EXPECT_EQ(linhas[18], caso.Linha) << caso.Nome;
    EXPECT_EQ(Retaguarda("select dav_atual from c000051").AsString(), numero) << caso.Nome;
    // The number being replaced goes to the front of the stored list. In the third case it is
    // stored twice, while the printed line names it once.
    EXPECT_EQ(Retaguarda("select dav from c000051").AsString(), caso.Gravado) << caso.Nome;
    EXPECT_EQ(Local("select count(*) from DAV where NUMERO = '" + numero + "' and TITULO = 'OS'").AsInteger(), 1)
        << caso.Nome;
  }
  // A first print of an order with earlier numbers lists them alone.
  Executa("update c000051 set dav_atual = '9000000020', dav_impresso = 0, dav = '9000000002'");
  TECF limpo;
  Tela(1)->Imprimir();
  // The order counts as not printed, so 9000000020 is still its current number and is not listed
  // among the earlier ones.
  EXPECT_EQ(ecf.Linhas()[18], prefixo + "9000000002");
  EXPECT_EQ(Retaguarda("select dav from c000051").AsString(), "9000000002");
}

// Without a fiscal printer (model 0) every call answers "ERRO": the cashier
// is asked whether to try again, and a No ends the print with nothing
// recorded.
TEST_P(ImpressaoDAV, WithoutAFiscalPrinterTheCashierIsAskedAndNothingIsRecorded) {
  auto tela = Tela(0);
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
  tela->Imprimir();
  const std::string pergunta = "Erro no ECF!\rMensagem: ERRO\rDeseja tentar outra vez?";
  // The yes leads to one more attempt, which fails in the same way, and the no ends the print: two
  // questions in all.
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 2u);
  for (const TMensagem& m : caixa->Ambiente.Mensagens) {
    EXPECT_EQ(m.Texto, pergunta);
    EXPECT_EQ(m.Titulo, "Erro");
    EXPECT_EQ(m.Botoes, TBotoesMensagem::bmSimNao);
    EXPECT_EQ(m.Icone, TIconeMensagem::imErro);
  }
  EXPECT_EQ(Local("select count(*) from NAO_FISCAL").AsInteger(), 0);
  // The DAV record exists since the order was listed, but without a report it keeps its empty COO.
  EXPECT_EQ(Local("select COO from DAV").AsString(), "");
  EXPECT_EQ(Retaguarda("select dav_impresso from c000051").AsInteger(), 0);
  EXPECT_EQ(tela->grid->rowCount(), 1);

  // A printer that fails as the report closes: asked again, nothing recorded.
  caixa->Ambiente.Mensagens.clear();
  // Here the lines are printed and the failure comes at the very end. The records must wait for
  // the closing to succeed, since a report left unfinished may not count as printed.
  ecf.Responde("Bematech_FI_FechaRelatorioGerencial", 0);
  auto outra = Tela(1);
  outra->Imprimir();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto.rfind("Erro no ECF!\rMensagem: ", 0), 0u);
  EXPECT_EQ(Local("select count(*) from NAO_FISCAL").AsInteger(), 0);
  EXPECT_EQ(Retaguarda("select dav_impresso from c000051").AsInteger(), 0);

  // A till that cannot number a reprint: the report is closed, not left
  // open on the printer, and the list goes on refreshing.
  Executa("update c000051 set dav_impresso = 1");
  // A new object removes the failing answer set above, so that closing the report works again.
  TECF limpo;
  auto reimpressao = Tela(1);
  // The order has a number already, so listing it works without the counter. The reprint needs a
  // new number, and this is where it fails.
  caixa->Ambiente.Executa("delete from SEQUENCIA");
  EXPECT_THROW(reimpressao->Imprimir(), EDatabaseError);
  EXPECT_NE(limpo.Chamadas().find("Bematech_FI_FechaRelatorioGerencial()"), std::string::npos);
  // The refresh timer has to run again even though the print ended with an exception.
  EXPECT_TRUE(reimpressao->Timer1->isActive());
  EXPECT_EQ(Local("select count(*) from NAO_FISCAL").AsInteger(), 0);

  // Nothing selected.
  caixa->Ambiente.Mensagens.clear();
  outra->grid->setCurrentCell(-1, -1);
  outra->Imprimir();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto, "Favor selecionar uma O.S.!");
}

// A line the printer refuses, wherever it stands: a section's heading,
// followed by lines it prints, or the first line of a product whose next
// ones it prints; and the line after it.
struct TLinhaRecusada {
  // Seguinte is the line that must follow the refused one on paper once the cashier has given it
  // up.
  const char* Nome;
  std::string Linha;
  std::string Pergunta;  // what the cashier is asked, before the printer's answer
  std::string Seguinte;
};

// The printer's refusal is not passed over by the answer of a line after
// it: the cashier is asked, and the line printed again while asked for.
// Told, the cashier may go on without it (No): the report goes on from the
// line after it, as after any line given up.
TEST_P(ImpressaoDAV, ALineThePrinterRefusesIsAskedAbout) {
  // The question depends on where the line stands: a heading is asked about with one text and a
  // product's line with another.
  const TLinhaRecusada casos[] = {
      {"the services' heading", "Item Codigo Descricao", ERRO_RELATORIO,
       "                    Qtde Un.  Vl.Unit    V.Total"},
      {"a product's first line", "001 0000000000010 CORREIA DENTADA               ", ERRO_ECF,
       "                   2,000UN     35,200      65,40"},
  };
  // Counts the reports recorded so far. It gives each report its own coupon number, and so its own
  // code in NAO_FISCAL, and is the row count expected after each round.
  int gravados = 0;
  for (const TLinhaRecusada& caso : casos) {
    TECF limpo;
    limpo.Responde("Bematech_FI_NumeroCupom", 1, Zerar(IntToStr(gravados + 1), 6));  // each report its own
    // The answer is tied to the function and to this exact argument, newline included, so the
    // other lines still print. The code -6 reaches the cashier as the printer being off or
    // disconnected.
    limpo.Responde("Bematech_FI_RelatorioGerencial:" + caso.Linha + "\n", -6);
    caixa->Ambiente.Mensagens.clear();
    caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
    Tela(1)->Imprimir();
    // Asked, tried again, asked; then the DAV's number, told once recorded.
    ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 3u) << caso.Nome;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(caixa->Ambiente.Mensagens[i].Texto,
                caso.Pergunta + "\rMensagem: Impressora Desligada ou Desconectada!\rDeseja tentar outra vez?")
          << caso.Nome;
    // The second round is a reprint with another number, so just the start of the message is
    // compared.
    EXPECT_EQ(caixa->Ambiente.Mensagens[2].Texto.rfind("Número do DAV: ", 0), 0u) << caso.Nome;
    const std::vector<std::string> linhas = limpo.Linhas();
    // The printer was sent the line twice, once at first and once after the yes; the no added no
    // third attempt.
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), caso.Linha), 2) << caso.Nome;
    // find_end searches for a sequence of one element, this line, and so returns its last
    // occurrence, the attempt that was given up.
    const auto recusada = std::find_end(linhas.begin(), linhas.end(), &caso.Linha, &caso.Linha + 1);
    // The assertion makes sure that there is a line after it before recusada[1] is read.
    ASSERT_LT(recusada + 1, linhas.end()) << caso.Nome;
    EXPECT_EQ(recusada[1], caso.Seguinte) << caso.Nome;
    EXPECT_EQ(Local("select count(*) from NAO_FISCAL").AsInteger(), ++gravados) << caso.Nome;
  }
}

// ------------------------------------------------------------ the window

TEST_P(OrdemServico, TheSelectionSurvivesTheRefreshWhileTheRowsRemain) {
  for (const char* c : {"000061", "000062", "000063"}) Ordem({c, "ABERTA", 10});
  TfrmOS tela;
  tela.Atualiza();
  // The last row is chosen on purpose: it stays selected while there are three rows, but with two
  // left there is no row 2 and nothing is selected. The selection does not jump to another order.
  tela.grid->selectRow(2);
  tela.Atualiza();
  EXPECT_EQ(tela.LinhaAtual(), 2);
  EXPECT_TRUE(tela.Timer1->isActive());
  // The list refreshes itself every 5000 ms, so a selection lost at each refresh would leave the
  // cashier little time to act.
  EXPECT_EQ(tela.Timer1->interval(), 5000);
  Executa("update c000051 set situacao = 'FECHADA' where codigo = '000063'");
  tela.Atualiza();
  EXPECT_EQ(tela.LinhaAtual(), -1);

  EXPECT_EQ(tela.windowTitle().toStdString(), "Ordens de Serviço");
  EXPECT_EQ(tela.lbConcluir->text().toStdString(), "F2 - Concluir");
  EXPECT_EQ(tela.lbCancelar->text().toStdString(), "F4 - Cancelar");
  EXPECT_EQ(tela.lbImprimir->text().toStdString(), "F5 - Imprimir DAV");
  EXPECT_EQ(tela.lbMenuFiscal->text().toStdString(), "F8 - Menu Fiscal");
  const std::pair<QAction*, const char*> teclas[] = {{tela.acConcluir, "F2"},   {tela.acCancelar, "F4"},
                                                     {tela.acImprimir, "F5"},   {tela.acMenuFiscal, "F8"},
                                                     {tela.acRetornar, "Esc"}};
  for (const auto& [acao, tecla] : teclas) EXPECT_EQ(acao->shortcut().toString().toStdString(), tecla);
  tela.acMenuFiscal->trigger();
  EXPECT_EQ(caixa->Ambiente.Formularios.back(), "frmMenu_Fiscal");
}

// The window as the sale screen opens it: listed when shown, an order
// chosen with the arrows and charged with F2; Esc leaves another time
// without handing anything over. QUORSYS_CAPTURAS: a folder for its picture.
TEST_P(OrdemServico, TheCashierChargesAnOrderFromTheWindow) {
  Ordem({"000071", "ABERTA", 150});
  Ordem({"000072", "ABERTA", 65.4});
  Ordem({"000073", "ABERTA", 1234.56});
  Servico("72", "000072", "REVISÃO", 30);
  Produto("72", "000072", "000011", 1, 35.4, 0);
  // Starts at -1, which no grid returns, so a window that was never shown can't pass for an empty
  // list.
  int linhas = -1;
  caixa->Formularios["frmOS"] = [&](QDialog& form) {
    auto& os = static_cast<TfrmOS&>(form);
    // The window must be active before keys are sent, or the shortcuts would not reach it; an
    // empty text means that it is.
    EXPECT_EQ(AtivaJanela(form), "");
    linhas = os.grid->rowCount();
    // From the first row, one press of Down reaches 000072, which F2 then charges.
    os.grid->selectRow(0);
    QTest::keyClick(os.grid, Qt::Key_Down);
    if (const char* pasta = std::getenv("QUORSYS_CAPTURAS"))
      form.grab().save(QString(pasta) + "/ordens_servico" + (Firebird() ? "_fb" : "") + ".png");
    QTest::keyClick(os.grid, Qt::Key_F2);
  };
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim};
  const std::optional<TOrdemServicoEntregue> ordem = TfrmOS::Executar();
  EXPECT_EQ(linhas, 3);
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Confirma a impressão do cupom para esta O.s.?"));
  ASSERT_TRUE(ordem);
  EXPECT_EQ(ordem->Codigo, "000072");
  // The orders are numbered as they are listed, so the second one has 9000000016.
  EXPECT_EQ(ordem->Dav, "9000000016");
  // The sale screen charges it with these lines.
  const std::vector<TItemOrdemServico> itens = ItensOrdemServico(frmmodulo->Conexao_server, "000072");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[0].Nome, "PRESTAC.DE SERVICO MUNICIPAL");
  EXPECT_EQ(itens[1].Nome, "ÓLEO 1L");

  caixa->Formularios["frmOS"] = [](QDialog& form) {
    EXPECT_EQ(AtivaJanela(form), "");
    QTest::keyClick(static_cast<TfrmOS&>(form).grid, Qt::Key_Escape);
  };
  // Leaving with Esc gives an empty optional, which is how the caller knows that there is no order
  // to charge.
  EXPECT_FALSE(TfrmOS::Executar());
}

// Puts the database's name in place of the parameter's index in the name of each test.
std::string NomeDoBanco(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Firebird" : "MariaDB"; }

INSTANTIATE_TEST_SUITE_P(Retaguarda, OrdemServico, ::testing::Bool(), NomeDoBanco);
INSTANTIATE_TEST_SUITE_P(Retaguarda, ImpressaoDAV, ::testing::Bool(), NomeDoBanco);
// This suite runs with false alone: it needs the fixture's MariaDB database, and banco stays null
// in the Firebird setup.
INSTANTIATE_TEST_SUITE_P(Retaguarda, ContadorCompartilhado, ::testing::Values(false), NomeDoBanco);

}  // namespace
