// The lookups and capture dialogs of the sale screen, and the stock
// write-off, through their forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "Caixa.h"
#include "app/Estado.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/baixa.h"
#include "backoffice/cliente.h"
#include "backoffice/cliente_consulta.h"
#include "backoffice/consulta_estoque.h"
#include "backoffice/placa.h"
#include "backoffice/preco_consulta.h"
#include "backoffice/produto_consulta.h"
#include "backoffice/tabela_preco.h"
#include "backoffice/vendedor.h"
#include "backoffice/vendedor_consulta.h"
#include "backoffice/xloc_cliente.h"

namespace {

// Inserts a product with 10 in stock, size M and colour AZUL, values that the stock and reference
// tests rely on. A situacao of 0 is an active product and 1 an inactive one.
void Produto(TAmbiente& a, const std::string& codigo, const std::string& nome, const std::string& barra,
             const std::string& referencia, double preco, int situacao = 0, const std::string& grupo = "000001") {
  a.Executa("insert into ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, PRECO_VENDA, UNIDADE, SITUACAO, IAT, IPPT,"
            " FCP_PERCENT, SEM_GTIN, GRUPO, ESTOQUE, TAMANHO, COR, CSOSN, CFOP) values (:c, :n, :b, :r, :p, 'UN', :s,"
            " 'A', 'T', 0, 0, :g, 10, 'M', 'AZUL', '102', '5102')",
            {{"c", codigo}, {"n", nome}, {"b", barra}, {"r", referencia}, {"p", preco}, {"s", situacao}, {"g", grupo}});
}

// googletest builds a new fixture for each test, so rows changed in one test do not reach the
// next. The tests share a pattern: register a handler under the form's objectName, call the form's
// Executar, which runs the handler while the form is open, then check what came back. A failed
// ASSERT inside a handler leaves just that handler, and the test carries on after Executar.
class Consultas : public ::testing::Test {
protected:
  // The rows go in before caixa.Inicia, so the program's objects start over a filled database. The
  // data holds deliberate clashes that the tests depend on, so a changed name, code or barcode
  // here can alter the results of several tests.
  void SetUp() override {
    TAmbiente& a = caixa.Ambiente;
    Produto(a, "000123", "AÇAÍ NA TIGELA 500ML", "4321", "AC500", 18.5);
    Produto(a, "000124", "ACUCAR REFINADO 1KG", "7890000000017", "AC1", 5);
    // Inactive, but with a name that matches the same searches as product 000123, so a search that
    // let inactive products in would list two.
    Produto(a, "000125", "AÇAÍ VELHO", "777", "ZZ", 9, 1);
    // Its group 000002 gets no row in GRUPO, which leaves one group for the touch view to show.
    Produto(a, "000126", "BISCOITO DE POLVILHO DOCE ESPECIAL", "55", "BP", 3.5, 0, "000002");
    // The promotion ends today, which checks that the last day still counts: the price in force is
    // 15 and not 18.5.
    a.Executa("update ESTOQUE set PRECO_PROMOCAO = 15, INICIO_PROMOCAO = :i, FINAL_PROMOCAO = :f where CODIGO = '000123'",
              {{"i", Variant::FromDateTime(Date() - 1)}, {"f", Variant::FromDateTime(Date())}});
    a.Executa("insert into GRUPO (CODIGO, GRUPO) values ('000001', 'SOBREMESAS')");
    // RIO DE JANEIRO is the one city registered, so customer 2, from NITEROI, has no city code to
    // be found.
    a.Executa("insert into MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) values (3304557, 'RIO DE JANEIRO', 'RJ')");
    Cliente(1, "JOSÉ DA SILVA", "529.982.247-25", "RIO DE JANEIRO", "21 99999-1234");
    // The name begins with 12, the code of the next customer, so the text 12 could mean either of
    // them.
    Cliente(2, "12 IRMÃOS LTDA", "11.222.333/0001-81", "NITEROI", "21 3333-0000");
    // The highest customer code, which makes 13 the next one for the quick registration.
    Cliente(12, "MARIA DAS DORES", "", "RIO DE JANEIRO", "");
    // Two sellers share a first name, so that a search by it is ambiguous; they are inserted out
    // of name order.
    for (const auto& [codigo, nome] : std::vector<std::pair<std::string, std::string>>{
             {"000012", "ANA PAULA"}, {"000013", "ANA MARIA"}, {"000014", "CARLOS ANDRÉ"}})
      a.Executa("insert into VENDEDORES (CODIGO, NOME) values (:c, :n)", {{"c", codigo}, {"n", nome}});
    caixa.Inicia(Now());
    frmmodulo->Ajustes.Data = Date();
  }
  // Inserts an active customer with a limit of 500 and 120 still available; the customer search
  // shows the latter. The city is plain text and need not exist in MUNICIPIOS.
  void Cliente(int codigo, const std::string& nome, const std::string& cpf, const std::string& cidade,
               const std::string& telefone) {
    caixa.Ambiente.Executa(
        "insert into CLIENTE (CODIGO, NOME, CPF, CIDADE, UF, TELEFONE1, ENDERECO, BAIRRO, LIMITE, DISPONIVEL, EMAIL,"
        " SITUACAO) values (:c, :n, :cpf, :cid, 'RJ', :t, 'RUA A, 10', 'CENTRO', 500, 120, 'CLI@EX.COM', 1)",
        {{"c", codigo}, {"n", nome}, {"cpf", cpf}, {"cid", cidade}, {"t", telefone}});
  }
  // The codes the product search lists for a text.
  std::vector<std::string> Lista(TfrmProduto_consulta& f, const std::string& texto) {
    // setText replaces the previous search, so calls can follow one another on the same open form.
    f.ed_pesquisa->setText(QString::fromStdString(texto));
    // The search runs within the key press, which is why the grid can be read right after it.
    QTest::keyClick(f.ed_pesquisa, Qt::Key_Return);
    std::vector<std::string> codigos;
    for (int r = 0; r < f.grid->rowCount(); ++r) codigos.push_back(f.grid->item(r, 0)->text().toStdString());
    return codigos;
  }
  TCaixa caixa;
};

// The searches run one after another in a single opening of the form, and the last one leaves the
// product that Enter then chooses.
TEST_F(Consultas, TheProductSearchFindsByCodeBarcodeReferenceAndName) {
  caixa.Formularios["frmProduto_consulta"] = [&](QDialog& d) {
    auto& f = static_cast<TfrmProduto_consulta&>(d);
    // The grid shows codes padded with zeros on the left, unlike the six digits stored by SetUp.
    const std::string acai = "00000000000123", acucar = "00000000000124";
    // A short number: barcode, then code; never an inactive product.
    EXPECT_EQ(Lista(f, "4321"), std::vector<std::string>{acai});
    // No product has 123 as its barcode, so the search goes on to the code.
    EXPECT_EQ(Lista(f, "123"), std::vector<std::string>{acai});
    // 777 is the barcode of the inactive product 000125.
    EXPECT_TRUE(Lista(f, "777").empty());
    // A reference from its beginning, in the order of references.
    EXPECT_EQ(Lista(f, "ac"), (std::vector<std::string>{acucar, acai}));
    // A name, without regard to case or accents; 8 characters or more are
    // never a barcode.
    EXPECT_EQ(Lista(f, "acai na"), std::vector<std::string>{acai});
    // Accents are ignored on both sides: here the typed text has them and the stored name does
    // not, the reverse of the search before.
    EXPECT_EQ(Lista(f, "açúcar"), std::vector<std::string>{acucar});
    EXPECT_TRUE(Lista(f, "7890000000017").empty());
    // The price in force: the promotion's.
    EXPECT_EQ(Lista(f, "AÇAÍ"), std::vector<std::string>{acai});
    // The promotion's 15 replaces the normal price of 18.5.
    EXPECT_EQ(f.grid->item(0, 4)->text().toStdString(), "15,00");
    EXPECT_EQ(f.grid->item(0, 1)->text().toStdString(), "4321");
    // Enter on the product chooses it.
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.Codigo(), 123);
  };
  // The form's Codigo, checked inside the handler, is also what Executar returns.
  EXPECT_EQ(TfrmProduto_consulta::Executar(), 123);
}

// A search without results changes the title for a while and then restores it and empties the
// field. The text given to Executar is searched as the form opens, before the handler types
// anything.
TEST_F(Consultas, NothingFoundIsShownForAMoment) {
  // Must be set before the form opens; with 2 the second column shows reference, size and colour
  // where the previous test found the barcode.
  frmmodulo->Ajustes.ColunaConsultaProdutos = 2;
  caixa.Formularios["frmProduto_consulta"] = [&](QDialog& d) {
    auto& f = static_cast<TfrmProduto_consulta&>(d);
    EXPECT_EQ(f.grid->rowCount(), 1);  // the preset text was searched at once
    EXPECT_EQ(f.grid->horizontalHeaderItem(1)->text().toStdString(), "Ref/Tam/Cor");
    EXPECT_EQ(f.grid->item(0, 1)->text().toStdString(), "BP/M/AZUL");
    EXPECT_TRUE(Lista(f, "XYZ").empty());
    EXPECT_EQ(f.lbTitulo->text().toStdString(), "Nenhum produto encontrado!");
    // The title comes back by itself after some time, so the test waits for it while the form
    // keeps running. An empty result means the wait succeeded.
    EXPECT_EQ(FalhaDaEsperaNaTela([&] { return f.lbTitulo->text() == "Pesquisa de produtos"; },
                                  "o título da pesquisa de volta", [&] { return f.lbTitulo->text().toStdString(); }),
              "");
    EXPECT_TRUE(f.ed_pesquisa->text().isEmpty());
  };
  // Nothing was chosen in the form, which gives 0.
  EXPECT_EQ(TfrmProduto_consulta::Executar("biscoito"), 0);
  // The setting is reached through the global frmmodulo and not through the fixture, so it is put
  // back by hand.
  frmmodulo->Ajustes.ColunaConsultaProdutos = 0;
}

// A search that finds many products lists the first of them by name and
// the next ones as the grid is scrolled to its end; references likewise, by
// reference, colour and size.
TEST_F(Consultas, AManyProductSearchListsThemAPageAtATime) {
  TAmbiente& a = caixa.Ambiente;
  // 250 active products named PÃO 000 .. PÃO 249 (inserted backwards, with
  // the reference of the same number) and inactive ones between them.
  for (int i = 249; i >= 0; --i) {
    // Zero padding makes text order equal to number order: 7 becomes 007 and sorts before 010.
    const std::string n = Zerar(IntToStr(i), 3);
    // Upper and lower case alternate, so an order that took case into account would separate even
    // from odd numbers.
    Produto(a, IntToStr(1000 + i), (i % 2 ? "PÃO " : "pão ") + n, "", "PAO" + n, 1);
    // Runs for 0, 50, 100, 150 and 200. These five share name beginnings and references with
    // active products, so letting them in would shift the rows and counts checked below.
    if (i % 50 == 0) Produto(a, IntToStr(2000 + i), "PÃO " + n + " VELHO", "", "PAO" + n, 1, 1);
  }
  auto nomes = [](TfrmProduto_consulta& f) {
    std::vector<std::string> v;
    for (int r = 0; r < f.grid->rowCount(); ++r) v.push_back(f.grid->item(r, 2)->text().toStdString());
    return v;
  };
  // Without processEvents the scroll bar would still have the range from before the new rows, and
  // moving to that maximum would not reach the end. Reaching the end is what loads the next page.
  auto fimDaGrade = [](TfrmProduto_consulta& f) {
    QApplication::processEvents();  // the grid lays its rows out
    f.grid->verticalScrollBar()->setValue(f.grid->verticalScrollBar()->maximum());
  };
  caixa.Formularios["frmProduto_consulta"] = [&](QDialog& d) {
    auto& f = static_cast<TfrmProduto_consulta&>(d);
    // By reference: no accents in them; the name is not looked at.
    EXPECT_EQ(Lista(f, "pao").size(), 100u);
    EXPECT_EQ(f.grid->item(0, 0)->text().toStdString(), "00000000001000");
    EXPECT_EQ(f.grid->item(99, 0)->text().toStdString(), "00000000001099");
    // The first scroll brings the rows from 100 to 200 and the second brings the last 50, which
    // makes 250.
    fimDaGrade(f);
    fimDaGrade(f);
    ASSERT_EQ(f.grid->rowCount(), 250);
    EXPECT_EQ(f.grid->item(249, 0)->text().toStdString(), "00000000001249");
    // One more scroll at the real end must neither repeat rows nor add others.
    fimDaGrade(f);
    EXPECT_EQ(f.grid->rowCount(), 250);

    // By name, accents and case aside, in that order too: the active ones.
    ASSERT_EQ(Lista(f, "pão 1").size(), 100u);
    std::vector<std::string> esperados;
    // Even numbers were stored in lower case, so the expected list starts with pão 100, PÃO 101.
    for (int i = 100; i < 200; ++i) esperados.push_back((i % 2 ? "PÃO " : "pão ") + IntToStr(i));
    EXPECT_EQ(nomes(f), esperados);
    // The matches, 100 to 199, fill exactly one page, so the form has a full page and yet nothing
    // to load after it.
    fimDaGrade(f);
    EXPECT_EQ(f.grid->rowCount(), 100);  // nothing more
    // Moving down to the last row brings the next page.
    ASSERT_EQ(Lista(f, "PAO ").size(), 100u);
    // The keyboard path to the next page: making row 99 current loads 100 more without the scroll
    // bar being moved.
    f.grid->setCurrentCell(99, 2);
    EXPECT_EQ(f.grid->rowCount(), 200);
    // Esc is sent to the grid and then to the search field, leaving without a choice, hence the 0
    // below.
    QTest::keyClick(f.grid, Qt::Key_Escape);
    QTest::keyClick(f.ed_pesquisa, Qt::Key_Escape);
  };
  EXPECT_EQ(TfrmProduto_consulta::Executar(), 0);
}

// The touch view goes from a group to its products. Unlike the typed search it includes inactive
// ones, so the counts differ from those of the other tests for the same data.
TEST_F(Consultas, TouchViewListsAGroupsProductsInactiveToo) {
  frmmodulo->Ajustes.Touch = true;
  caixa.Formularios["frmProduto_consulta"] = [&](QDialog& d) {
    auto& f = static_cast<TfrmProduto_consulta&>(d);
    ASSERT_EQ(f.lvGrupos->count(), 1);
    EXPECT_EQ(f.lvGrupos->item(0)->text().toStdString(), "SOBREMESAS");
    f.lvGruposClick(1);
    // Products 000123, 000124 and 000125 belong to this group; 000126 is in group 000002 and stays
    // out.
    ASSERT_EQ(f.lvProdutos->count(), 3);
    EXPECT_EQ(f.lvProdutos->item(2)->text().toStdString(), "AÇAÍ VELHO");
    // The first item is product 000124: accents count in this order, so ACUCAR comes before both
    // names that start with AÇAÍ. The signal is emitted directly in place of a mouse click.
    emit f.lvProdutos->itemClicked(f.lvProdutos->item(0));
  };
  EXPECT_EQ(TfrmProduto_consulta::Executar(), 124);
  // Put back by hand, like the column setting above, because it sits in the global settings.
  frmmodulo->Ajustes.Touch = false;
}

// Function keys pick one of the prices in the product's row: F1 the first and F10 the tenth. The
// result is optional, and a price of 0 differs from no price: an empty column and Esc both give 0,
// while the exit picture gives no value.
TEST_F(Consultas, PriceTableChooser) {
  // Just two price columns are filled, so the one behind F2 is empty and counts as 0.
  caixa.Ambiente.Executa("insert into TABELA_PRECO (COD_PRODUTO, VAR_PRECO1, ATAC_PRECO5) values (123, 10, 7.5)");
  struct Caso {
    int tecla;
    std::optional<Currency> preco;
  };
  for (const Caso& c :
       {Caso{Qt::Key_F1, 10}, Caso{Qt::Key_F10, Currency(7.5)}, Caso{Qt::Key_F2, 0}, Caso{Qt::Key_Escape, 0}}) {
    // The handler holds c by reference, which works because Executar finishes within the same turn
    // of the loop.
    caixa.Formularios["frmtabela_preco"] = [&](QDialog& d) {
      EXPECT_EQ(static_cast<Tfrmtabela_preco&>(d).lbProduto->text().toStdString(), "AÇAÍ");
      // Index 9 is the tenth price, the one of F10, shown with three decimals.
      EXPECT_EQ(static_cast<Tfrmtabela_preco&>(d).edPrecos[9]->text().toStdString(), "R$ 7,500");
      QTest::keyClick(&d, static_cast<Qt::Key>(c.tecla));
    };
    EXPECT_EQ(Tfrmtabela_preco::Executar(123, "AÇAÍ"), c.preco) << c.tecla;
  }
  // The exit picture leaves the price as it was.
  caixa.Formularios["frmtabela_preco"] = [](QDialog& d) { d.findChild<QToolButton*>("btSair")->click(); };
  EXPECT_EQ(Tfrmtabela_preco::Executar(123, "AÇAÍ"), std::nullopt);
  // A product without a row in the table keeps its own price.
  caixa.Formularios["frmtabela_preco"] = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_F3); };
  // Product 124 has no row in TABELA_PRECO, so F3 gives its PRECO_VENDA of 5.
  EXPECT_EQ(Tfrmtabela_preco::Executar(124, "ACUCAR"), 5);
}

// Two forms are nested here: F2 in the price lookup opens the stock form, whose handler runs
// inside the first one's. The stock handler copies the labels into local strings because the form
// is gone by the time they are checked.
TEST_F(Consultas, PriceLookupAndStock) {
  // 3 units sold and 1 cancelled in sales not sent yet; a sale already sent
  // does not count.
  TVendaTeste venda{"S1", Date(), Time(), 1, 1, 0, 0, 60, 0, 0, {}, {{123, 3, 45}}};
  GravaVenda(caixa.Banco(), venda);
  // Inserted by hand because GravaVenda writes items with CANCELADO 0. It takes ITEM 2, after the
  // item already written for S1.
  caixa.Ambiente.Executa("insert into CUPOM_ITEM (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO,"
                         " VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA,"
                         " COD_TOTALIZADOR, CANCELADO, COD_CUPOM) values ('S1C', 2, 123, 'UN', 1, 15, 15, 0, 0, 15,"
                         " '000', 0, 'T', 1, 'S1')");
  GravaVenda(caixa.Banco(), {"S2", Date(), Time(), 1, 1, 0, 0, 15, 0, 0, {}, {{123, 1, 15}}});
  // GravaVenda stores EX 0, so the sent sale has to be marked afterwards.
  caixa.Ambiente.Executa("update CUPOM set EX = 1 where CODIGO = 'S2'");
  caixa.Ambiente.Executa("update CONFIG set CARGA_DATA = '10/03/2026', CARGA_HORA = '07:00'");
  std::string estoque, status;
  caixa.Formularios["frmConsulta_Estoque"] = [&](QDialog& d) {
    estoque = static_cast<TfrmConsulta_Estoque&>(d).lbEstoque->text().toStdString();
    status = static_cast<TfrmConsulta_Estoque&>(d).lbStatus->text().toStdString();
  };
  caixa.Formularios["frmPreco_consulta"] = [&](QDialog& d) {
    auto& f = static_cast<TfrmPreco_consulta&>(d);
    // First a code that does not exist, which shows dashes for the price, then a valid one in the
    // same form; the second search must replace the dashes and the notice.
    f.ed_pesquisa->setText("0000");
    QTest::keyClick(f.ed_pesquisa, Qt::Key_Return);
    EXPECT_EQ(f.lbPreco->text().toStdString(), "---");
    EXPECT_EQ(f.lbMensagem->text().toStdString(), "Nenhum produto encontrado!");
    f.ed_pesquisa->setText("4321");
    QTest::keyClick(f.ed_pesquisa, Qt::Key_Return);
    EXPECT_EQ(f.lbProduto->text().toStdString(), "AÇAÍ NA TIGELA 500ML");
    EXPECT_EQ(f.lbPreco->text().toStdString(), "15,00");
    EXPECT_FALSE(f.lbPromocao->isHidden());
    EXPECT_TRUE(f.imgFoto->isHidden());
    QTest::keyClick(f.ed_pesquisa, Qt::Key_F2);
  };
  TfrmPreco_consulta::Executar();
  // From a stock of 10, the 3 sold come off and the 1 cancelled goes back: 10 - 3 + 1 = 8.
  // Counting the unit of S2 as well would give 7.
  EXPECT_EQ(estoque, "8,00 UN");
  EXPECT_EQ(status, "Atualizado em: 10/03/2026 às 07:00");
}

// One text may match a name, a code or a document, and the order in which these are tried decides
// the result. Choosing takes two steps: Enter in the grid opens the customer's details, and Enter
// there confirms.
TEST_F(Consultas, CustomerSearchByNameCodeAndDocument) {
  // The counterpart of Lista for this form: it replaces the text, searches with Enter and reads
  // the codes, here shown without padding.
  auto lista = [](TfrmCliente_consulta& f, const std::string& texto) {
    f.ed_pesquisa->setText(QString::fromStdString(texto));
    QTest::keyClick(f.ed_pesquisa, Qt::Key_Return);
    std::vector<std::string> codigos;
    for (int r = 0; r < f.grid->rowCount(); ++r) codigos.push_back(f.grid->item(r, 0)->text().toStdString());
    return codigos;
  };
  caixa.Formularios["frmCliente_consulta"] = [&](QDialog& d) {
    auto& f = static_cast<TfrmCliente_consulta&>(d);
    EXPECT_EQ(lista(f, "jose"), std::vector<std::string>{"1"});
    // A name beginning with 12 wins over the code 12.
    EXPECT_EQ(lista(f, "12"), std::vector<std::string>{"2"});
    // The document is compared as stored, punctuation included, so the same number typed as bare
    // digits finds nobody on the next line.
    EXPECT_EQ(lista(f, "11.222.333/0001-81"), std::vector<std::string>{"2"});
    EXPECT_TRUE(lista(f, "11222333000181").empty());
    EXPECT_EQ(f.lbTitulo->text().toStdString(), "Nenhum cliente encontrado!");
    EXPECT_EQ(lista(f, "MARIA"), std::vector<std::string>{"12"});
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_FALSE(f.pnInformacoes->isHidden());
    // The value of DISPONIVEL, not the limit of 500.
    EXPECT_EQ(f.lbDisponivel->text().toStdString(), "120,00");
    EXPECT_EQ(f.lbTitulo->text().toStdString(), "MARIA DAS DORES");
    QTest::keyClick(f.pnInformacoes, Qt::Key_Return);
  };
  const std::optional<TCliente> escolhido = TfrmCliente_consulta::Executar();
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->Codigo, 12);
}

// Three openings of the locator: a customer found by telephone, one found by name, and an exit
// with Esc. The choice comes back twice, as the returned TCliente and in the global
// resultado_pesquisa variables, and both must agree.
TEST_F(Consultas, TheLocatorHandsTheCustomerBack) {
  // A global that hands the form its first search text; it is found empty after the call, so it
  // serves one opening.
  parametro_pesquisa = "niter";
  caixa.Formularios["frmxloc_cliente"] = [](QDialog& d) {
    auto& f = static_cast<Tfrmxloc_cliente&>(d);
    // Its city is not in the city table: listed all the same.
    ASSERT_EQ(f.lista->rowCount(), 0);  // "NITER" is no name, document or telephone
    f.ed_localizar->setText("");
    // The list follows the typing, so no Enter is needed before the rows are checked. The digits
    // match the telephone of customer 2.
    QTest::keyClicks(f.ed_localizar, "3333");
    ASSERT_EQ(f.lista->rowCount(), 1);
    // Down moves from the search field into the list, where Enter makes the choice.
    QTest::keyClick(f.ed_localizar, Qt::Key_Down);
    QTest::keyClick(f.lista, Qt::Key_Return);
  };
  std::optional<TCliente> escolhido = Tfrmxloc_cliente::Executar();
  EXPECT_EQ(resultado_pesquisa1, "2");
  EXPECT_EQ(resultado_pesquisa2, "12 IRMÃOS LTDA");
  // Address and district joined, with two blanks between them.
  EXPECT_EQ(resultado_pesquisa3, "RUA A, 10  CENTRO");
  EXPECT_EQ(resultado_pesquisa4, "NITEROI");
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->Codigo, 2);
  EXPECT_EQ(escolhido->Nome, "12 IRMÃOS LTDA");
  EXPECT_EQ(escolhido->CPF, "11.222.333/0001-81");
  // The customer is still returned when its city is not registered, with the city code left empty.
  EXPECT_EQ(escolhido->CodigoMunicipio, "");
  EXPECT_EQ(escolhido->Email, "CLI@EX.COM");
  EXPECT_TRUE(parametro_pesquisa.empty());

  // By name, accents aside, with the city's code.
  caixa.Formularios["frmxloc_cliente"] = [](QDialog& d) {
    auto& f = static_cast<Tfrmxloc_cliente&>(d);
    QTest::keyClicks(f.ed_localizar, "jose");
    // The typed text is turned into capitals, and without its accent it still finds customer 1.
    EXPECT_EQ(f.ed_localizar->text().toStdString(), "JOSE");
    ASSERT_EQ(f.lista->rowCount(), 1);
    QTest::keyClick(f.ed_localizar, Qt::Key_Return);
    QTest::keyClick(f.lista, Qt::Key_Return);
  };
  escolhido = Tfrmxloc_cliente::Executar();
  EXPECT_EQ(resultado_pesquisa1, "1");
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->CodigoMunicipio, "3304557");

  // Esc without a choice.
  caixa.Formularios["frmxloc_cliente"] = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); };
  EXPECT_FALSE(Tfrmxloc_cliente::Executar());
  // The previous opening left 1 here, so this shows that leaving with Esc clears the old result.
  EXPECT_TRUE(resultado_pesquisa1.empty());
}

// The locator lists a page of customers by name and the next ones as the
// list is scrolled to its end; the keys it searches follow the customers
// registered, changed and removed.
TEST_F(Consultas, TheLocatorListsManyCustomersAPageAtATime) {
  // Names run against the codes: code 100 is CONSUMIDOR 149 and code 249 is CONSUMIDOR 000. A list
  // ordered by code in place of name would therefore start at the wrong end.
  for (int i = 0; i < 150; ++i)
    Cliente(100 + i, "CONSUMIDOR " + Zerar(IntToStr(149 - i), 3), "", "RIO DE JANEIRO",
            "21 98888-" + Zerar(IntToStr(i), 4));
  caixa.Formularios["frmxloc_cliente"] = [&](QDialog& d) {
    auto& f = static_cast<Tfrmxloc_cliente&>(d);
    auto fimDaLista = [&] {
      // As with the product grid, the scroll bar's range is right only after the new rows are laid
      // out.
      QApplication::processEvents();  // the list lays its rows out
      f.lista->verticalScrollBar()->setValue(f.lista->verticalScrollBar()->maximum());
    };
    // The two texts, of four and of two letters, must list the same customers in the same pages.
    for (const char* texto : {"CONS", "CO"}) {
      f.ed_localizar->clear();
      QTest::keyClicks(f.ed_localizar, texto);
      ASSERT_EQ(f.lista->rowCount(), 100) << texto;
      EXPECT_EQ(f.lista->item(0, 2)->text().toStdString(), "CONSUMIDOR 000");
      EXPECT_EQ(f.lista->item(99, 2)->text().toStdString(), "CONSUMIDOR 099");
      fimDaLista();
      ASSERT_EQ(f.lista->rowCount(), 150) << texto;
      EXPECT_EQ(f.lista->item(149, 2)->text().toStdString(), "CONSUMIDOR 149");
      // With the 150 rows loaded, scrolling again must not add rows.
      fimDaLista();
      EXPECT_EQ(f.lista->rowCount(), 150);
    }
    // A part of a telephone; a name changed and a customer removed.
    f.ed_localizar->clear();
    // Telephone 0149 was given to code 249, whose name is CONSUMIDOR 000.
    QTest::keyClicks(f.ed_localizar, "98888-0149");
    ASSERT_EQ(f.lista->rowCount(), 1);
    EXPECT_EQ(f.lista->item(0, 2)->text().toStdString(), "CONSUMIDOR 000");
    // The table is changed behind the open form, so the next search has to read current data and
    // not what was listed before.
    caixa.Ambiente.Executa("update CLIENTE set NOME = 'CONCEIÇÃO ÁVILA' where CODIGO = 249");
    // Code 248 is CONSUMIDOR 001, which is why it is absent from the last count.
    caixa.Ambiente.Executa("delete from CLIENTE where CODIGO = 248");
    f.ed_localizar->clear();
    // Finds the new name without its accents, which shows that the search key was renewed along
    // with the name.
    QTest::keyClicks(f.ed_localizar, "CONCEICAO AV");
    ASSERT_EQ(f.lista->rowCount(), 1);
    EXPECT_EQ(f.lista->item(0, 0)->text().toStdString(), "249");
    f.ed_localizar->clear();
    QTest::keyClicks(f.ed_localizar, "CONSUMIDOR 00");
    EXPECT_EQ(f.lista->rowCount(), 8);  // 002 .. 009: 000 is now another name, 001 is gone
    QTest::keyClick(&d, Qt::Key_Escape);
  };
  Tfrmxloc_cliente::Executar();
}

// F3 takes the typed document as the customer without looking in the register. The first number is
// that of customer 1, and yet code 0 comes back.
TEST_F(Consultas, AConsumerByDocumentAlone) {
  struct Caso {
    const char* documento;
    bool valido;
  };
  // A CPF of 11 digits, a CNPJ of 14, and 11 digits whose check digits do not match: 123456789
  // would need 09 at its end, not 01.
  for (const Caso& c : {Caso{"52998224725", true}, Caso{"11222333000181", true}, Caso{"12345678901", false}}) {
    bool aberta = false;
    caixa.Formularios["frmxloc_cliente"] = [&](QDialog& d) {
      auto& f = static_cast<Tfrmxloc_cliente&>(d);
      f.ed_localizar->setText(c.documento);
      QTest::keyClick(f.ed_localizar, Qt::Key_F3);
      // Still visible after F3 means that the form refused the document; an accepted one closes it
      // at once.
      aberta = f.isVisible();
    };
    // KDialogs grows through the whole test, so it is emptied to compare just this opening's
    // messages.
    caixa.KDialogs.clear();
    const std::optional<TCliente> escolhido = Tfrmxloc_cliente::Executar();
    EXPECT_EQ(aberta, !c.valido) << c.documento;
    if (c.valido) {
      ASSERT_TRUE(escolhido) << c.documento;
      EXPECT_EQ(escolhido->Codigo, 0);  // no register
      EXPECT_EQ(escolhido->Nome, "Consumidor Final");
      EXPECT_EQ(escolhido->CPF, c.documento);
    } else {
      EXPECT_EQ(caixa.KDialogs, std::vector<std::string>{"Documento inválido"});
      EXPECT_FALSE(escolhido) << c.documento;  // nothing reaches the sale
    }
  }
  // F3 with an empty field is a valid answer: a customer comes back with name and document empty,
  // unlike Esc, which gives no customer.
  caixa.Formularios["frmxloc_cliente"] = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_F3); };
  const std::optional<TCliente> ninguem = Tfrmxloc_cliente::Executar();
  ASSERT_TRUE(ninguem);
  EXPECT_TRUE(ninguem->Nome.empty());
  EXPECT_TRUE(ninguem->CPF.empty());
}

// Covers the code given to a new customer in both situations: with others registered it is the
// highest plus one, and with the table empty it is 1.
TEST_F(Consultas, QuickRegistrationTakesTheNextCode) {
  // A new customer starts in the shop's city.
  caixa.Ambiente.Executa("insert into EMITENTE (CODIGO, COD_EMP, CIDADE, UF) values ('000001', 1, 'SÃO PAULO', 'SP')");
  caixa.Formularios["frm_cliente"] = [](QDialog& d) {
    auto& f = static_cast<Tfrm_cliente&>(d);
    EXPECT_EQ(f.Campos["CIDADE"]->text().toStdString(), "SÃO PAULO");
    // Typed in small letters and stored in capitals, as the query below confirms.
    QTest::keyClicks(f.Campos["NOME"], "pedro alvares");
    QTest::keyClicks(f.Campos["CPF"], "52998224725");
    QTest::keyClick(&d, Qt::Key_F2);
  };
  Tfrm_cliente::Executar();
  // The highest code from SetUp is 12, so the new customer must be 13.
  TQuery q(&caixa.Banco(), "select * from CLIENTE where CODIGO = 13");
  q.Open();
  ASSERT_FALSE(q.IsEmpty());
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "PEDRO ALVARES");
  // The state was not typed: it comes from the shop's row in EMITENTE, like the city.
  EXPECT_EQ(q.FieldByName("UF").AsString(), "SP");
  EXPECT_EQ(q.FieldByName("SITUACAO").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("EX").AsInteger(), 0);

  // Emptying the table forces the first code; the form is then saved by its button with nothing
  // typed by the test.
  caixa.Ambiente.Executa("delete from CLIENTE");
  caixa.Formularios["frm_cliente"] = [](QDialog& d) { static_cast<Tfrm_cliente&>(d).bt_gravar->click(); };
  Tfrm_cliente::Executar();
  EXPECT_EQ(caixa.Valor("select CODIGO from CLIENTE").AsInteger(), 1);
}

// A single match fills the seller at once, several open the seller search, and none gives a notice
// and keeps the form open. The global bContinua reports to the caller whether a seller was
// confirmed.
TEST_F(Consultas, TheSellerByNameOrCode) {
  std::vector<std::string> mensagens;
  // Collects the notices sent to the display, so that the one for an unknown seller can be looked
  // for at the end.
  GanchosCaixa.Imprime_display = [&](const std::string& texto, const QColor&) { mensagens.push_back(texto); };
  struct Caso {
    const char* texto;
    int codigo;
  };
  // Part of a name, a code without zeros, a code with them, and a full name without its accent.
  for (const Caso& c : {Caso{"carlos", 14}, Caso{"12", 12}, Caso{"000013", 13}, Caso{"Carlos Andre", 14}}) {
    caixa.Formularios["frmVendedor"] = [&](QDialog& d) {
      auto& f = static_cast<TfrmVendedor&>(d);
      QTest::keyClicks(f.ed_vendedor, c.texto);
      QTest::keyClick(f.ed_vendedor, Qt::Key_Return);
      // Focus on the confirm button is the sign that a seller was found.
      EXPECT_EQ(f.focusWidget(), f.bt_confirmar) << c.texto;
      f.bt_confirmar->click();
    };
    const std::optional<TVendedor> v = TfrmVendedor::Executar();
    ASSERT_TRUE(v) << c.texto;
    EXPECT_EQ(v->Codigo, c.codigo);
    EXPECT_TRUE(bContinua);
  }
  // Two sellers of that name: the seller search chooses.
  caixa.Formularios["frmVendedorConsulta"] = [](QDialog& d) {
    auto& f = static_cast<TfrmVendedorConsulta&>(d);
    // Both sellers with that first name, listed by name: code 13 comes before code 12, against the
    // order of insertion.
    ASSERT_EQ(f.grid->rowCount(), 2);
    EXPECT_EQ(f.grid->item(0, 1)->text().toStdString(), "ANA MARIA");
    // Row 1 is the second one, code 12, so the test does not pass merely by taking the default
    // row.
    f.grid->selectRow(1);
    QTest::keyClick(f.grid, Qt::Key_Return);
  };
  caixa.Formularios["frmVendedor"] = [](QDialog& d) {
    auto& f = static_cast<TfrmVendedor&>(d);
    QTest::keyClicks(f.ed_vendedor, "ana");
    QTest::keyClick(f.ed_vendedor, Qt::Key_Return);
    EXPECT_EQ(f.ed_vendedor->text().toStdString(), "ANA PAULA");
    f.bt_confirmar->click();
  };
  std::optional<TVendedor> v = TfrmVendedor::Executar();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Nome, "ANA PAULA");
  // Nobody: the notice, and no confirming without a seller.
  caixa.Formularios["frmVendedor"] = [](QDialog& d) {
    auto& f = static_cast<TfrmVendedor&>(d);
    QTest::keyClicks(f.ed_vendedor, "99");
    QTest::keyClick(f.ed_vendedor, Qt::Key_Return);
    // The unknown code is wiped from the field, and confirming then leaves the form open, so
    // cancelling is the way out.
    EXPECT_TRUE(f.ed_vendedor->text().isEmpty());
    f.bt_confirmar->click();
    EXPECT_TRUE(f.isVisible());
    f.bt_cancelar->click();
  };
  // Emptied so that the notice found below can come only from this opening.
  mensagens.clear();
  EXPECT_FALSE(TfrmVendedor::Executar());
  EXPECT_FALSE(bContinua);
  EXPECT_NE(std::find(mensagens.begin(), mensagens.end(), "Vendedor não encontrado!"), mensagens.end());
}

// Both dialogs turn typed text into capitals and return an optional value. For the plate,
// cancelling gives no vehicle even when a plate was typed.
TEST_F(Consultas, PlateAndEmailDialogs) {
  caixa.Formularios["frm_placa"] = [](QDialog& d) {
    auto& f = static_cast<Tfrm_placa&>(d);
    QTest::keyClicks(f.ed_placa, "abc1d23");
    f.bt_cancelar->click();
  };
  EXPECT_FALSE(Tfrm_placa::Executar());  // cancelled: no vehicle
  caixa.Formularios["frm_placa"] = [](QDialog& d) {
    auto& f = static_cast<Tfrm_placa&>(d);
    QTest::keyClicks(f.ed_placa, "abc1d23");
    QTest::keyClicks(f.ed_km, "120500");
    QTest::keyClick(&d, Qt::Key_F2);
  };
  const std::optional<TVeiculo> veiculo = Tfrm_placa::Executar();
  ASSERT_TRUE(veiculo);
  EXPECT_EQ(veiculo->Placa, "ABC1D23");
  EXPECT_EQ(veiculo->Km, "120500");
  // Fields left blank come back as empty text and do not stop F2 from confirming.
  EXPECT_EQ(veiculo->Motorista, "");

  caixa.Formularios["frm_email"] = [](QDialog& d) {
    auto& f = static_cast<Tfrm_email&>(d);
    QTest::keyClicks(f.ed_email, "cliente@loja.com.br");
    f.bt_enviar->click();
  };
  EXPECT_EQ(Tfrm_email::Executar(), std::optional<std::string>("CLIENTE@LOJA.COM.BR"));
}

// Each barcode read writes one row with quantity 1, so reading the same product twice gives two
// rows and not one of quantity 2. An unknown barcode changes the label but adds no row.
TEST_F(Consultas, StockWriteOffOneUnitPerRead) {
  caixa.Formularios["Frm_Baixa"] = [](QDialog& d) {
    auto& f = static_cast<TFrm_Baixa&>(d);
    for (const char* barra : {"55", "55", "000"}) {
      f.ed_barra->setText(barra);
      QTest::keyClick(f.ed_barra, Qt::Key_Return);
    }
    EXPECT_EQ(f.lbProduto->text().toStdString(), "Produto 000 não encontrado.");
    EXPECT_EQ(f.grid->rowCount(), 2);
    // The row just added is the current one, even after the failed read that followed it.
    EXPECT_EQ(f.grid->currentRow(), 1);
  };
  TFrm_Baixa::Executar();
  TQuery q(&caixa.Banco(), "select * from BAIXA_ITENS order by CODBAIXA");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  // The number comes from SEQUENCIA.BAIXA, which TCaixa starts at 41, followed by a fixed suffix.
  EXPECT_EQ(q.FieldByName("CODBAIXA").AsString(), "41/PBE");
  EXPECT_EQ(q.FieldByName("CODPRODUTO").AsString(), "000126");
  // The name cut to its column.
  EXPECT_EQ(q.FieldByName("PRODUTO").AsString(), "BISCOITO DE POLVILHO");
  EXPECT_DOUBLE_EQ(q.FieldByName("QTDE").AsFloat(), 1);
  EXPECT_DOUBLE_EQ(q.FieldByName("UNITARIO").AsFloat(), 3.5);
  EXPECT_DOUBLE_EQ(q.FieldByName("TOTAL").AsFloat(), 3.5);
  q.Next();
  EXPECT_EQ(q.FieldByName("CODBAIXA").AsString(), "42/PBE");
  // Two reads used 41 and 42, leaving 43 as the next; the barcode that was not found used up no
  // number.
  EXPECT_EQ(caixa.Valor("select BAIXA from SEQUENCIA").AsInteger(), 43);
}

}  // namespace
