// Quotes of the back office brought into the sale, on a Firebird and on a
// MariaDB back office: the list's filters, the DAV numbers given once, the
// import into the sale with the quote marked sold, and the quote two tills
// take at once billed once.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>
#include <set>
#include <sstream>

#include "Caixa.h"
#include "Documentos.h"
#include "Retaguarda.h"
#include "app/DAV.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/Orcamento.h"
#include "sale/venda.h"

namespace {

// Fills the back office with quotes, drives the till's sale screen and quote list by key presses,
// then checks both databases, the messages shown and the sale in memory. A test queues its answers
// in caixa.Respostas and its handling of the list in caixa.Formulario before it presses Ctrl+M,
// because the list, the confirmation and the import have all run by the time that key press
// returns. The state the tests share is the tipo column of c000074: 9 while a quote is open, 10
// once a sale has taken it. HOJE is read once as the program loads, so the rows and filters built
// from it agree on the day.
const TDateTime HOJE = Date();

// The parameter picks the back office: true for Firebird, false for MariaDB. The back office is
// built on the till, so caixa is declared before retaguarda: members are destroyed in reverse
// order, and the till must outlive what was built on it.
class Orcamentos : public ::testing::TestWithParam<bool> {
protected:
  // The order matters. The shop is prepared before the back office is attached to it, and the skip
  // comes before the till is started. OS is the next DAV number to give, so setting it to 15 makes
  // 9000000015 the first one, the number several tests expect. The tables and records are created
  // only once the till is known to be connected.
  void SetUp() override {
    PreparaLoja(caixa);
    retaguarda = std::make_unique<TRetaguardaVenda>(caixa, GetParam());
    if (!retaguarda->Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    caixa.Executa("update sequencia set OS = 15");
    caixa.Inicia();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    retaguarda->Cria();
    retaguarda->Cadastros();
  }

  // Inserts the head of a quote with no discount or surcharge, so subtotal and total take the same
  // value, bound under two names. The default tipo of 9 makes it an open quote, and an empty dav
  // leaves it without a number, which the list then gives it.
  void Orcamento(const std::string& codigo, TDateTime data, const std::string& cliente, double total, int tipo = 9,
                 const std::string& dav = "") {
    retaguarda->Executa(
        "insert into c000074 (codigo, data, codcliente, codvendedor, total, subtotal, desconto, acrescimo, tipo,"
        " situacao, dav) values (:codigo, :data, :cliente, '000001', :total, :total2, 0, 0, :tipo, 1, :dav)",
        {{"codigo", codigo}, {"data", Variant::FromDateTime(data)}, {"cliente", cliente}, {"total", total},
         {"total2", total}, {"tipo", tipo}, {"dav", dav}});
  }
  // The total is the caller's and is not computed here, so a discount must already be taken off
  // it: 1 unit at 15 with a discount of 2.5 is passed with a total of 12.5. The quote's code goes
  // into both codnota and numeronota.
  void Item(const std::string& codigo, const std::string& orcamento, const std::string& produto, double qtde,
            double unitario, double total, double desconto = 0) {
    retaguarda->Executa(
        "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, acrescimo,"
        " unidade) values (:codigo, :nota, :nota2, :produto, :qtde, :unitario, :total, :desconto, 0, 'UN')",
        {{"codigo", codigo}, {"nota", orcamento}, {"nota2", orcamento}, {"produto", produto}, {"qtde", qtde},
         {"unitario", unitario}, {"total", total}, {"desconto", desconto}});
  }
  // Read from the back office itself and not from the sale, so it shows whether a claim was really
  // written there or given back.
  int Tipo(const std::string& codigo) {
    return retaguarda->Valor("select tipo from c000074 where codigo = :c", {{"c", codigo}}).AsInteger();
  }
  // Keeps the order in which the query returns the quotes, so comparing the result also checks the
  // sorting.
  std::vector<std::string> Codigos(const TFiltroOrcamento& filtro) {
    std::vector<std::string> codigos;
    for (const TOrcamento& o : OrcamentosAbertos(retaguarda->Conexao(), filtro)) codigos.push_back(o.Codigo);
    return codigos;
  }
  // The list driven as the cashier would: the row of the quote selected
  // (none: no row) and F3, with the answer to the confirmation.
  void Escolhe(const std::string& codigo, std::function<void()> antes = {}) {
    // The handler runs later, when the list opens, so the code and the extra step are captured by
    // value: the parameters are gone by then. Dialogs other than the quote list are left alone.
    caixa.Formulario = [this, codigo, antes](QDialog& form) {
      auto* lista = dynamic_cast<TfrmOrcamento_Abrir*>(&form);
      if (!lista) return;
      EXPECT_EQ(AtivaJanela(form), "");
      listados.clear();
      for (const TOrcamento& o : lista->Orcamentos()) listados.push_back(o.Codigo);
      // Clears the current row first, so that a code matching no row, such as the empty one,
      // really reaches F3 with nothing selected.
      lista->grid->setCurrentCell(-1, -1);
      for (int linha = 0; linha < lista->grid->rowCount(); ++linha)
        if (lista->grid->item(linha, 0)->text().toStdString() == codigo) lista->grid->selectRow(linha);
      // Runs between the choice of the row and its confirmation, the moment at which another till
      // can change a quote that is already on this screen.
      if (antes) antes();
      Tecla(lista->grid, Qt::Key_F3);
      // A refused choice leaves the list open, and it must be closed for the key press that opened
      // it to return. After an accepted one the list is already hidden and gets no Escape.
      if (lista->isVisible()) Tecla(lista->grid, Qt::Key_Escape);
    };
  }

  TCaixa caixa;
  std::unique_ptr<TRetaguardaVenda> retaguarda;
  std::vector<std::string> listados;
};

// Three quotes are of today, one of yesterday and one of ten days ago, and 000004 is already sold,
// so each condition of the filter has a row that it alone must keep or drop.
TEST_P(Orcamentos, FiltrosDaLista) {
  Orcamento("000001", HOJE, "000001", 10);
  Orcamento("000002", HOJE - 1, "000002", 20);
  Orcamento("000003", HOJE, "000002", 30);
  Orcamento("000004", HOJE, "000001", 40, 10);  // already sold
  Orcamento("000005", HOJE - 10, "000001", 50);
  // The filter's values are the first day, the last day, the number and the customer. Short codes
  // are matched as if padded with zeros: customer 2 finds 000002. Number 5 finds 000005 although
  // that quote is ten days old and belongs to customer 000001, not to the 000002 asked for. The
  // text with apostrophes must find nothing; if it became part of the condition, it would bring
  // back every row.
  struct Caso {
    const char* Nome;
    TFiltroOrcamento Filtro;
    std::vector<std::string> Esperados;
  } casos[] = {
      {"o dia", {HOJE, HOJE, "", ""}, {"000001", "000003"}},
      {"o período, por data", {HOJE - 1, HOJE, "", ""}, {"000002", "000001", "000003"}},
      {"o cliente no período", {HOJE, HOJE, "", "2"}, {"000003"}},
      {"o número ignora período e cliente", {HOJE, HOJE, "5", "000002"}, {"000005"}},
      {"o número com zeros", {HOJE, HOJE, "000002", ""}, {"000002"}},
      {"um orçamento vendido não aparece", {HOJE, HOJE, "4", ""}, {}},
      {"um número que não é de orçamento", {HOJE, HOJE, "' or '1'='1", ""}, {}},
  };
  for (const Caso& caso : casos) EXPECT_EQ(Codigos(caso.Filtro), caso.Esperados) << caso.Nome;
}

// The count starts at 15, but a service order holds 9000000015, so the two quotes without a number
// get 9000000016 and 9000000017 and the count ends at 18. The third quote keeps the number it came
// with and adds no record to the till's DAV table, which is why that table holds two.
TEST_P(Orcamentos, NumerosDeDAVDadosUmaVez) {
  Orcamento("000001", HOJE, "000001", 10);
  Orcamento("000002", HOJE, "000002", 20.5);
  Orcamento("000003", HOJE, "000002", 30, 9, "9000000003");
  // A number the back office already holds for a service order is passed over.
  retaguarda->Executa("insert into c000051 (codigo, situacao, dav_atual) values ('0000001', 'FECHADA', '9000000015')");
  // The second opening must show the same numbers. Were they given again, the rows would read 18
  // and 19 and the count would end at 20.
  for (int vez = 0; vez < 2; ++vez) {
    TfrmOrcamento_Abrir lista(caixa.Banco(), false);
    lista.FormShow();
    ASSERT_EQ(lista.grid->rowCount(), 3);
    EXPECT_EQ(lista.grid->item(0, 1)->text().toStdString(), "9000000016");
    EXPECT_EQ(lista.grid->item(1, 1)->text().toStdString(), "9000000017");
    EXPECT_EQ(lista.grid->item(2, 1)->text().toStdString(), "9000000003");
    EXPECT_EQ(lista.grid->item(1, 3)->text().toStdString(), "PEDRO ÁLVARES");
    EXPECT_EQ(lista.grid->item(1, 4)->text().toStdString(), "20,50");
    EXPECT_EQ(lista.grid->item(0, 11)->text().toStdString(), "000001");
  }
  EXPECT_EQ(retaguarda->Valor("select dav from c000074 where codigo = '000002'").AsString(), "9000000017");
  EXPECT_EQ(caixa.Valor("select OS from SEQUENCIA").AsInteger(), 18);
  EXPECT_EQ(caixa.Valor("select count(*) from DAV").AsInteger(), 2);
  EXPECT_EQ(caixa.Valor("select TITULO from DAV where NUMERO = '9000000017'").AsString(), "ORÇAMENTO");
  EXPECT_DOUBLE_EQ(caixa.Valor("select VALOR from DAV where NUMERO = '9000000017'").AsFloat(), 20.5);
  // Numbered meanwhile by another till: its number stays and none is recorded here.
  Orcamento("000004", HOJE, "000001", 5);
  // Read before the update below, so this copy still lacks the number the other till wrote.
  // NumeraDAVOrcamento has to answer with what the back office row holds now, not with what the
  // copy says.
  TOrcamento outro = OrcamentosAbertos(retaguarda->Conexao(), {HOJE, HOJE, "4", ""}).at(0);
  retaguarda->Executa("update c000074 set dav = '9000000099' where codigo = '000004'");
  EXPECT_EQ(NumeraDAVOrcamento(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, retaguarda->Conexao(), outro), "9000000099");
  EXPECT_EQ(caixa.Valor("select count(*) from DAV").AsInteger(), 2);
  // With no such quote in the back office there is nothing to number, and the answer is an empty
  // string.
  outro.Codigo = "000404";  // gone
  EXPECT_EQ(NumeraDAVOrcamento(TTrabalhoDoPasso(), frmmodulo->Conexao_pdv, retaguarda->Conexao(), outro), "");
}

// Taken while still a quote, marked with the sale that took it; given back
// as it was, unmarked; taken again.
TEST_P(Orcamentos, OrcamentoTomadoSoEnquantoOrcamento) {
  Orcamento("000001", HOJE, "000001", 10);
  // The mark is the till's number, a dash and the sale's number. It tells which sale holds a
  // quote, so two sales of the same till, 000123 and 000124 here, are told apart as well.
  const std::string marca = MarcaDaVenda(frmmodulo->Ajustes.Caixa, "000123");
  EXPECT_EQ(marca, "001-000123");
  TOrigemVenda orcamento{toOrcamento, "000001"};
  EXPECT_TRUE(TomaDocumento(retaguarda->Conexao(), orcamento, marca));
  TOrigemVenda outraVenda{toOrcamento, "000001"};
  // The quote is already at 10, so the second claim fails and must leave the first sale's mark in
  // place, which the next two checks confirm.
  EXPECT_FALSE(TomaDocumento(retaguarda->Conexao(), outraVenda, MarcaDaVenda(frmmodulo->Ajustes.Caixa, "000124")));
  EXPECT_EQ(Tipo("000001"), 10);
  EXPECT_EQ(retaguarda->Valor("select cupom_fiscal from c000074 where codigo = '000001'").AsString(), marca);
  // The same row gives two answers depending on the mark asked about: held by this sale for the
  // mark it carries, held by another for any different one. After the return below it is open,
  // even when asked with the old mark.
  EXPECT_EQ(SituacaoDaOrigem(frmmodulo->CaixaDaVenda(), orcamento, marca, {}), TNaRetaguarda::DestaVenda);
  EXPECT_EQ(SituacaoDaOrigem(frmmodulo->CaixaDaVenda(), orcamento, MarcaDaVenda(frmmodulo->Ajustes.Caixa, "000124"), {}),
            TNaRetaguarda::DeOutro);
  // Another sale's mark gives nothing back.
  EXPECT_FALSE(DevolveDocumento(retaguarda->Conexao(), orcamento, MarcaDaVenda(frmmodulo->Ajustes.Caixa, "000124")));
  EXPECT_TRUE(DevolveDocumento(retaguarda->Conexao(), orcamento, marca));
  EXPECT_EQ(Tipo("000001"), 9);
  EXPECT_TRUE(retaguarda->Valor("select cupom_fiscal from c000074 where codigo = '000001'").IsNull());
  EXPECT_EQ(SituacaoDaOrigem(frmmodulo->CaixaDaVenda(), orcamento, marca, {}), TNaRetaguarda::Aberto);
  EXPECT_TRUE(TomaDocumento(retaguarda->Conexao(), orcamento, marca));
  TOrigemVenda ausente{toOrcamento, "000999"};
  EXPECT_FALSE(TomaDocumento(retaguarda->Conexao(), ausente, marca));
  // Neither sold nor not, a quote is never taken as a pre-sale.
  Orcamento("000002", HOJE, "000001", 10);
  for (const char* codigo : {"000001", "000002"}) {
    TOrigemVenda preVenda{toPreVenda, codigo};
    EXPECT_FALSE(TomaDocumento(retaguarda->Conexao(), preVenda, marca));
  }
}

TEST_P(Orcamentos, ImportadoNaVendaENaoMaisListado) {
  Orcamento("000007", HOJE, "000001", 62.5);
  Item("1", "000007", "000010", 2, 25, 50);
  Item("2", "000007", "000011", 1, 15, 12.5, 2.5);
  TfrmVenda& v = caixa.Venda();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  Escolhe("000007");
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());  // closed after the import
  EXPECT_EQ(listados, std::vector<std::string>{"000007"});
  ASSERT_TRUE(v.Venda.Aberta);
  // The quote handed to the sale: its code, customer and DAV.
  EXPECT_EQ(v.Venda.Origem.Codigo, "000007");
  EXPECT_EQ(v.Venda.Origem.Cliente, 1);
  // The quote was inserted without a DAV number, so this is the one given on the way into the
  // sale, the first of the count set in SetUp.
  EXPECT_EQ(v.Venda.Origem.Dav, "9000000015");
  EXPECT_EQ(v.Venda.Origem.Rodape(), "DAV9000000015");
  std::vector<const TItemVenda*> itens;
  for (const TItemVenda& l : v.Venda.Itens.Linhas())
    if (l.Ativo()) itens.push_back(&l);
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[0]->Codigo, 10);
  EXPECT_EQ(itens[0]->Produto, "CORREIA DENTADA");
  EXPECT_DOUBLE_EQ(itens[0]->Qtde, 2);
  EXPECT_EQ(itens[0]->Total, Currency(50));
  EXPECT_EQ(itens[1]->Produto, "ÓLEO 1L");
  EXPECT_EQ(itens[1]->Desconto, Currency(2.5));
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(62.5));
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 2);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(Tipo("000007"), 10);
  // The till's own DAV record is tied to the sale that came from it, by the sale's number and its
  // counter.
  EXPECT_EQ(caixa.Valor("select COO_CUPOM_FISCAL from DAV where NUMERO = '9000000015'").AsString(), v.Venda.Numero);
  EXPECT_EQ(caixa.Valor("select CCF from DAV where NUMERO = '9000000015'").AsString(), v.Venda.Contador);
  EXPECT_TRUE(caixa.Mensagens.size() == 1 &&
              caixa.Mensagens[0].Texto == "Confirma a impressão do cupom para este orçamento?");
  // Once taken, the quote is found neither by its period nor by its number, so it cannot be chosen
  // a second time from the list.
  EXPECT_TRUE(Codigos({HOJE, HOJE, "", ""}).empty());
  EXPECT_TRUE(Codigos({HOJE, HOJE, "7", ""}).empty());
}

// The quote's customer is the sale's: shown when the sale opens, and the
// customer the sale is recorded with.
TEST_P(Orcamentos, ClienteDoOrcamentoNaVenda) {
  // The till has a customer table of its own, where the code is the plain number 2, while the
  // quote holds 000002. The sale must carry the till's form of the code, with the name that goes
  // with it.
  caixa.Executa("insert into cliente (codigo, nome, cpf) values (2, 'PEDRO ÁLVARES', '')");
  Orcamento("000012", HOJE, "000002", 25);
  Item("1", "000012", "000010", 1, 25, 25);
  TfrmVenda& v = caixa.Venda();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  Escolhe("000012");
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(v.lblconsumidor->text().toStdString(), "Consumidor: PEDRO ÁLVARES");
  // The sale's customer, which its records and document take.
  EXPECT_EQ(v.Venda.Cliente.Codigo, "2");
  EXPECT_EQ(v.Venda.Cliente.Nome, "PEDRO ÁLVARES");
}

// The row on the screen is out of date when F3 is pressed, so only the claim made in the back
// office can tell that the quote is gone. When it fails, no item may remain, either in the sale in
// memory or in cupom_item_temp, and the payment panel must stay hidden.
TEST_P(Orcamentos, DoisCaixasUmaVenda) {
  Orcamento("000008", HOJE, "000002", 25);
  Item("1", "000008", "000010", 1, 25, 25);
  TfrmVenda& v = caixa.Venda();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  // Listed here, then taken by another till before this one confirms.
  Escolhe("000008", [this] { retaguarda->Executa("update c000074 set tipo = 10 where codigo = '000008'"); });
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_TRUE(v.Venda.Itens.Vazio());
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 0);
  EXPECT_TRUE(caixa.Mostrou("Documento já importado, concluído ou cancelado em outro caixa: orçamento nº 000008."));
  EXPECT_FALSE(v.pn_fechamento->isVisible());
}

// Each case must show exactly one message. That also fixes the order of the checks: a quote
// without items is turned down before the cashier is asked to confirm, so its case needs no answer
// queued.
TEST_P(Orcamentos, EscolhasRecusadas) {
  Orcamento("000009", HOJE, "000001", 25);  // no items
  Orcamento("000010", HOJE, "000001", 25);
  Item("1", "000010", "000010", 1, 25, 25);
  TfrmVenda& v = caixa.Venda();
  struct Caso {
    const char* Nome;
    std::string Linha;
    std::deque<TRespostaMensagem> Respostas;
    std::string Mensagem;
  } casos[] = {
      {"sem itens", "000009", {}, "Não itens ou serviços lançados para este Orçamento!"},
      {"sem seleção", "", {}, "Favor selecionar uma orçamento!"},
      {"não confirmado", "000010", {TRespostaMensagem::rmNao}, "Confirma a impressão do cupom para este orçamento?"},
  };
  for (const Caso& caso : casos) {
    // The messages pile up in the till, so they are cleared for each case; otherwise the count of
    // one would fail from the second case on.
    caixa.Mensagens.clear();
    caixa.Respostas = caso.Respostas;
    Escolhe(caso.Linha);
    Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(v.Venda.Aberta) << caso.Nome;
      ASSERT_EQ(caixa.Mensagens.size(), 1u) << caso.Nome;
    EXPECT_EQ(caixa.Mensagens[0].Texto, caso.Mensagem) << caso.Nome;
  }
  // Saying no to the confirmation must leave the quote open in the back office.
  EXPECT_EQ(Tipo("000010"), 9);
}

// A quote is not mixed into a sale under way: the handler records the name of any dialog that
// opens, and none may, while the sale keeps its one item.
TEST_P(Orcamentos, VendaAbertaNaoAbreALista) {
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"1"});
  std::vector<std::string> telas;
  caixa.Formulario = [&](QDialog& form) { telas.push_back(form.objectName().toStdString()); };
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(telas.empty());
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
}

// ------------------------------------------------------------ the list driven by its keys

TEST_P(Orcamentos, ListaPelasTeclas) {
  Orcamento("000011", HOJE, "000001", 10);
  Orcamento("000012", HOJE, "000002", 20);
  Orcamento("000013", HOJE - 3, "000002", 30);
  Item("1", "000012", "000011", 1, 20, 20);
  TfrmVenda& v = caixa.Venda();
  // One entry for each look at the list, four in all: today's quotes 11 and 12; then customer 2
  // from three days ago, 13 before 12 as the older comes first; then number 11 alone, though it
  // belongs to customer 1; then 13 and 12 again once the number is cleared.
  std::vector<std::vector<std::string>> vistos;
  auto vistas = [&](const TfrmOrcamento_Abrir& lista) {
    std::vector<std::string> codigos;
    for (int linha = 0; linha < lista.grid->rowCount(); ++linha)
      codigos.push_back(lista.grid->item(linha, 0)->text().toStdString());
    vistos.push_back(codigos);
  };
  caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Formulario = [&](QDialog& form) {
    auto* lista = dynamic_cast<TfrmOrcamento_Abrir*>(&form);
    if (!lista) return;
    EXPECT_EQ(AtivaJanela(form), "");
    EXPECT_EQ(lista->windowTitle().toStdString(), "Orçamentos");
    EXPECT_EQ(lista->ed_inicial->date(), QDate::currentDate());
    EXPECT_EQ(lista->ed_final->date(), QDate::currentDate());
    EXPECT_FALSE(lista->bt_imprimir->isVisible());  // no DAV print on this till
    vistas(*lista);
    // The period from three days ago: Enter goes on to the end date, then to the number.
    lista->ed_inicial->setFocus();
    lista->ed_inicial->setDate(QDate::currentDate().addDays(-3));
    Tecla(lista->ed_inicial, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), lista->ed_final);
    Tecla(lista->ed_final, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), lista->ed_numero);
    // No number: Enter goes on to the customer, whose name shows.
    Tecla(lista->ed_numero, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), lista->ed_cod_cliente);
    Digita(lista->ed_cod_cliente, "2");
    Tecla(lista->ed_cod_cliente, Qt::Key_Return);
    EXPECT_EQ(lista->ed_nome_cliente->text().toStdString(), "PEDRO ÁLVARES");
    EXPECT_EQ(QApplication::focusWidget(), lista->bt_filtrar);
    Tecla(lista->bt_filtrar, Qt::Key_Return);
    vistas(*lista);
    // A number typed filters at once, whatever the period and customer.
    lista->ed_numero->setFocus();
    Digita(lista->ed_numero, "11");
    Tecla(lista->ed_numero, Qt::Key_Return);
    vistas(*lista);
    // The period and the customer typed earlier are still in their fields. With the number empty,
    // Enter walks through them to the filter button, and they apply again.
    lista->ed_numero->clear();
    Tecla(lista->ed_numero, Qt::Key_Return);
    Tecla(lista->ed_cod_cliente, Qt::Key_Return);
    Tecla(lista->bt_filtrar, Qt::Key_Return);
    vistas(*lista);
    // Saves a picture of the list only when the variable names a folder; the checks do not depend
    // on it.
    if (const char* pasta = std::getenv("QUORSYS_CAPTURAS"))
      form.grab().save(QString(pasta) + "/orcamentos" + (GetParam() ? "_fb" : "") + ".png");
    // The second row, the one with items, chosen with F3.
    EXPECT_EQ(QApplication::focusWidget(), lista->grid);
    // Filtering leaves the focus on the grid, so one Down goes from 000013 to 000012, the only
    // quote here that has an item and can be imported.
    Tecla(lista->grid, Qt::Key_Down);
    Tecla(lista->grid, Qt::Key_F3);
  };
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  const std::vector<std::vector<std::string>> esperados = {
      {"000011", "000012"}, {"000013", "000012"}, {"000011"}, {"000013", "000012"}};
  EXPECT_EQ(vistos, esperados);
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(v.Venda.Origem.Codigo, "000012");
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(20));
  EXPECT_EQ(Tipo("000012"), 10);
  EXPECT_EQ(Tipo("000013"), 9);
}

// F8 must reach the fiscal menu from inside the list, once, without closing it. No answer is
// queued because leaving with Escape asks nothing, and the quote stays at 9.
TEST_P(Orcamentos, EscSaiSemImportar) {
  Orcamento("000014", HOJE, "000001", 10);
  Item("1", "000014", "000011", 1, 10, 10);
  TfrmVenda& v = caixa.Venda();
  int menus = 0;
  Ganchos.MenuFiscal = [&] { ++menus; };
  caixa.Formulario = [&](QDialog& form) {
    auto* lista = dynamic_cast<TfrmOrcamento_Abrir*>(&form);
    if (!lista) return;
    EXPECT_EQ(AtivaJanela(form), "");
    Tecla(lista->grid, Qt::Key_F8);
    Tecla(lista->grid, Qt::Key_F2);  // no DAV print here: nothing
    Tecla(lista->grid, Qt::Key_Escape);
    EXPECT_FALSE(lista->isVisible());
  };
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(menus, 1);
  EXPECT_TRUE(caixa.Mensagens.empty());
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Tipo("000014"), 9);
}

TEST_P(Orcamentos, VendaQueNaoAbreDevolveOOrcamento) {
  // The quote comes with its DAV number, so listing it needs none from the sequence table, which
  // is emptied below. The failure then falls on the opening of the sale, and afterwards the quote
  // must be open and listed again.
  Orcamento("000015", HOJE, "000001", 10, 9, "9000000007");
  Item("1", "000015", "000011", 1, 10, 10);
  caixa.Executa("delete from sequencia");  // no number for the sale
  TfrmVenda& v = caixa.Venda();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  Escolhe("000015");
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(Mensagem(v), "NÃO FOI POSSÍVEL LER O NÚMERO DO CUPOM!");
  EXPECT_EQ(Tipo("000015"), 9);
  EXPECT_EQ(Codigos({HOJE, HOJE, "15", ""}), std::vector<std::string>{"000015"});
}

// ------------------------------------------------------------ the DAV print

// On a till whose settings allow it, F2 prints the selected quote's DAV
// where the till's reports go (a PDF on this till's file port): with its own
// number the first time, a new one at every reprint, the earlier ones kept.
TEST_P(Orcamentos, DAVImpressoOndeVaoOsRelatorios) {
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "ImprimeDAV", "1");
  // The settings file is read as the program starts.
  caixa.Encerra();
  caixa.Inicia();
  Orcamento("000021", HOJE, "000001", 100.5);
  // The helper writes equal subtotal and total, so the amounts are set apart here: 103 - 5 + 2.5 =
  // 100.5, the total the quote was inserted with. Each of these figures has its own line in the
  // print.
  retaguarda->Executa("update c000074 set subtotal = 103, desconto = 5, acrescimo = 2.5 where codigo = '000021'");
  Item("1", "000021", "000010", 2, 25, 50);
  Item("2", "000021", "000011", 4, 13.5, 50.5, 3.5);
  // The instalments are inserted with the later one first, so the print has to sort them: January
  // comes out before February. Two of 50.25 make up the 100.5.
  for (const auto& [codigo, mes] : {std::pair{"2", 2}, {"1", 1}})
    retaguarda->Executa("insert into c000076 (codigo, codvenda, data_vencimento, valor) values"
                        " (:codigo, '000021', :data, 50.25)",
                        {{"codigo", std::string(codigo)}, {"data", Variant::FromDateTime(EncodeDate(2027, mes, 10))}});
  TfrmVenda& v = caixa.Venda();
  std::vector<std::string> anteriores;  // the previous-documents line of each print
  std::vector<std::string> primeira;    // the lines of the first
  caixa.Formulario = [&](QDialog& form) {
    auto* lista = dynamic_cast<TfrmOrcamento_Abrir*>(&form);
    if (!lista) return;
    EXPECT_TRUE(lista->bt_imprimir->isVisible());
    lista->grid->selectRow(0);
    const TOrcamento o = lista->Orcamentos().at(0);
    // The lines are taken before F2 so that they show the quote as it stands when the print is
    // asked for. Only the first set is kept for the comparison with the first PDF.
    const std::vector<std::string> linhas = LinhasDAVOrcamento(retaguarda->Conexao(), o, o.Dav);
    if (primeira.empty()) primeira = linhas;
    // The line of earlier documents appears only when there are some. Searching from position 0
    // makes this a test of how the line starts, and the "(s)" keeps it from matching the fiscal
    // document's line; otherwise an empty string is recorded.
    anteriores.push_back(linhas.at(12).rfind("Nº do(s)", 0) == 0 ? linhas[12] : "");
    Tecla(lista->grid, Qt::Key_F2);
    Tecla(lista->grid, Qt::Key_Escape);
  };
  // Three openings, one print each: the numbers used are 15, 16 and 17, and the earlier ones are
  // listed newest first. Each file is named after its number, so a reprint does not overwrite the
  // one before.
  for (int vez = 0; vez < 3; ++vez) Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(v.Venda.Aberta);
  const std::string prefixo = "Nº do(s) Documento(s) Anterior(es): ";
  EXPECT_EQ(anteriores, (std::vector<std::string>{"", prefixo + "9000000015", prefixo + "9000000016, 9000000015"}));
  std::vector<std::string> mensagens;
  for (const TMensagem& m : caixa.Mensagens) mensagens.push_back(m.Texto);
  const std::string pdf = caixa.Pasta + "PDF/DAV-";
  EXPECT_EQ(mensagens, (std::vector<std::string>{
                           "Nº do DAV: 9000000015\rGravado em PDF:\r" + pdf + "9000000015.pdf",
                           "Nº do DAV: 9000000016\rGravado em PDF:\r" + pdf + "9000000016.pdf",
                           "Nº do DAV: 9000000017\rGravado em PDF:\r" + pdf + "9000000017.pdf"}));
  EXPECT_EQ(retaguarda->Valor("select dav from c000074").AsString(), "9000000017");
  EXPECT_EQ(retaguarda->Valor("select dav_anterior from c000074").AsString(), "9000000016,9000000015");
  EXPECT_EQ(Tipo("000021"), 9);
  // Each number is the till's once; no fiscal report was printed to record.
  EXPECT_EQ(caixa.Valor("select count(*) from DAV where TITULO = 'ORÇAMENTO' and COO = ''").AsInteger(), 3);
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select OS from SEQUENCIA").AsInteger(), 18);

  // The first print as the customer gets it, 48 characters a line: the
  // warnings and the recipient of every DAV, then the quote's own.
  const std::string traco(48, '-');
  // The lines common to every DAV come from the function that makes them, and only the quote's own
  // are written out below. The check on the last one pins its width: 24 characters of text padded
  // to 48.
  std::vector<std::string> esperadas = AvisosEDestinatarioDAV("JOANA D'ARC", "123.456.789-09");
  EXPECT_EQ(esperadas.back(), "CPF/CNPJ: 123.456.789-09                        ");
  // The blanks count, as the columns are aligned by them. The product's name loses its accent,
  // ÓLEO becoming OLEO. The discount line follows only the item that has one: 4 x 13.50 = 54.00,
  // less 3.50, gives the 50.50 shown.
  for (const std::string& linha : std::vector<std::string>{
      traco,
      "DAV: 9000000015                           ",
      "Nº do Documento Fiscal: xxxxxx",
      traco,
      "Item Codigo        Descricao",
      "                    Qtde Un.  Vl.Unit    Vl.Item",
      traco,
      "001 0000000000010 CORREIA DENTADA               ",
      "                   2,000UN     25,000      50,00",
      "002 0000000000011 OLEO 1L                       ",
      "                   4,000UN     13,500      50,50",
      "              Desconto:  -    3,50",
      traco,
      "                            Subtotal:     103,00",
      "                            Desconto:       5,00",
      "                           Acrescimo:       2,50",
      "                               Total:     100,50",
      traco,
      "                  Prestações                    ",
      traco,
      "Vencimento      Valor - R$                      ",
      traco,
      "10/01/2027           50,25",
      "10/02/2027           50,25"})
    esperadas.push_back(linha);
  EXPECT_EQ(primeira, esperadas);
  // They are what the PDF holds, under the title (its blanks as pdftotext
  // lays them out).
  auto compacto = [](const std::string& linha) {
    // Drops the leading blanks, reduces each run of blanks to one and cuts blanks and page breaks
    // from the end, so "   2,000UN     25,000" becomes "2,000UN 25,000". A line with nothing but
    // blanks or a page break comes out empty and is left out of the comparison.
    std::string r;
    for (char c : linha)
      if (c != ' ' || (!r.empty() && r.back() != ' ')) r += c;
    while (!r.empty() && (r.back() == ' ' || r.back() == '\f')) r.pop_back();
    return r;
  };
  // The title starts the expected list because the PDF has it above the lines that
  // LinhasDAVOrcamento returns. Both lists are compacted the same way, so what is compared is the
  // text and its order, not the spacing.
  std::vector<std::string> impressas, pedidas = {"DOCUMENTO AUXILIAR DE VENDA - ORCAMENTO"};
  std::istringstream texto(TextoDoPDF(pdf + "9000000015.pdf"));
  for (std::string linha; std::getline(texto, linha);)
    if (!compacto(linha).empty()) impressas.push_back(compacto(linha));
  for (const std::string& linha : esperadas)
    if (!compacto(linha).empty()) pedidas.push_back(compacto(linha));
  EXPECT_EQ(impressas, pedidas);

  // The list of a till whose settings do not allow it: F2 prints nothing.
  caixa.Mensagens.clear();
  // Starts as true so that the false expected below can only come from the list having opened and
  // been asked.
  bool visivel = true;
  caixa.Formulario = [&](QDialog& form) {
    auto* lista = dynamic_cast<TfrmOrcamento_Abrir*>(&form);
    if (!lista) return;
    visivel = lista->bt_imprimir->isVisible();
    lista->grid->selectRow(0);
    Tecla(lista->grid, Qt::Key_F2);
    Tecla(lista->grid, Qt::Key_Escape);
  };
  // The list is opened directly with printing off, since this till's own settings allow it. It
  // returns false because nothing was imported, and the number and the three PDF files must be as
  // they were.
  EXPECT_FALSE(TfrmOrcamento_Abrir::Executar(caixa.Banco(), false, &v));
  EXPECT_FALSE(visivel);
  EXPECT_TRUE(caixa.Mensagens.empty());
  EXPECT_EQ(retaguarda->Valor("select dav from c000074").AsString(), "9000000017");
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf").size(), 3u);
}

// Every test of the fixture runs once for each value. The MariaDB runs are skipped when no test
// server is set up.
INSTANTIATE_TEST_SUITE_P(Retaguardas, Orcamentos, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Firebird" : "MariaDB";
                         });

// ------------------------------------------------------------ without a back office

TEST(OrcamentoSemRetaguarda, PerguntaAteOCaixaDesistirComLimite) {
  // No back office is attached to this till, so every attempt to connect fails and the list is
  // never reached. With a yes and then a no, the question is shown twice: once for the first
  // failure and once for the retry.
  TCaixa caixa;
  PreparaLoja(caixa);
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  std::vector<std::string> telas;
  caixa.Formulario = [&](QDialog& form) { telas.push_back(form.objectName().toStdString()); };
  caixa.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  ASSERT_EQ(caixa.Mensagens.size(), 2u);
  EXPECT_EQ(caixa.Mensagens[0].Texto, "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?");
  EXPECT_EQ(caixa.Mensagens[0].Titulo, "Erro");
  EXPECT_TRUE(telas.empty());
  // Always yes: a few tries, then the cashier is told and keeps the sale screen.
  caixa.Mensagens.clear();
  // Fifty answers are far more than the ten messages expected, so the retries must end by their
  // own limit and not for want of an answer. The last message no longer asks; it tells the cashier
  // to try later.
  caixa.Respostas = std::deque<TRespostaMensagem>(50, TRespostaMensagem::rmSim);
  Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
  ASSERT_EQ(caixa.Mensagens.size(), 10u);
  EXPECT_EQ(caixa.Mensagens.back().Texto,
            "Não foi possível se conectar ao servidor!\rVerifique a rede e a retaguarda e tente mais tarde.");
  EXPECT_TRUE(telas.empty());
  EXPECT_FALSE(v.Venda.Aberta);
}

}  // namespace
