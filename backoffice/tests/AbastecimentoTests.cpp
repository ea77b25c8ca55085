// The fuel dispensings list and the pump calibration, over a MariaDB fuel
// database made from testing/posto.sql.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "Caixa.h"
#include "app/Estado.h"
#include "app/Posto.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/abastecimento.h"
#include "devices/unECF.h"
#include "sale/VendaGravada.h"
#include "sale/notascomprovantes.h"
#include "fiscal/base/VexoUtil.h"
#include "testing/CupsServer.h"
#include "testing/TestTools.h"

namespace {

// A dispensing of the automation: its register number, nozzle (1 petrol, 2
// diesel, 3 ethanol, which the till's stock does not have), litres, amount
// and price per litre.
struct TAbast {
  int Registro;
  int Bico;
  double Litros;
  double Total;
  double Preco;
};

// 101 keeps its litres cut to three decimals: 8.635 at 5.79 makes 49.99665, not 50.00. A test can
// therefore tell a quantity read from the row from one worked out as amount over price. 103 has
// neither litres nor amount, for the zero cases.
const std::vector<TAbast> TRES = {{101, 1, 8.635, 50.00, 5.79}, {102, 2, 10, 60.90, 6.09}, {103, 1, 0, 0, 5.79}};

// A click on a row of the list (twice: a double click).
void Clica(Tfrm_abastecimento& a, int linha, bool duplo = false) {
  // Column 1 is used because it is on screen; a hidden column, such as 6 or 7, has no rectangle to
  // click in. The events go to the viewport, which is the widget that receives a table's mouse
  // input.
  const QPoint ponto = a.grid->visualItemRect(a.grid->item(linha, 1)).center();
  QTest::mouseClick(a.grid->viewport(), Qt::LeftButton, {}, ponto);
  if (duplo) QTest::mouseDClick(a.grid->viewport(), Qt::LeftButton, {}, ponto);
}

std::string TextoDoPDF(const std::string& bytes) {
  fake::TempDir pasta;
  WriteFileBytes(pasta.File("recibo.pdf"), bytes);
  const fake::ToolResult r = fake::RunTool("pdftotext -layout " + fake::ShellQuote(pasta.File("recibo.pdf")) + " -");
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns a string.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

std::vector<std::string> Coluna(const Tfrm_abastecimento& a, int coluna) {
  std::vector<std::string> textos;
  // Reads the items and not the screen, so it works for hidden columns too; the tests use column
  // 7, the register number, to tell which dispensings are listed.
  for (int r = 0; r < a.grid->rowCount(); ++r) textos.push_back(a.grid->item(r, coluna)->text().toStdString());
  return textos;
}

// Two databases are at work: the fuel database, where ex marks a dispensing as pending (0) or
// taken (1), and the till's own, which holds stock, counters and recorded documents. The tests
// write dispensings through base, drive the window through Mostra, then check both databases, the
// messages, the customer display lines and the print queue. SetUp makes new ones for each test.
class Abastecimentos : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also skips the test's body, but gtest still calls TearDown; caixa is null
    // then, and resetting a null pointer does nothing.
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Bobina", true);
    posto = std::make_unique<TBancoMySQL>("posto_");
    base.Open(Parametros());
    CriaPosto(base);
    base.ExecSQL("insert into bicos (bico, hexa, combustivel) values (1, '01', 'GASOLINA COMUM'), (2, '02', 'DIESEL S10'),"
                 " (3, '03', 'ETANOL')");
    caixa = std::make_unique<TCaixa>();
    // The counter holds the number the next calibration takes: the first one is coded CX001AFE7
    // and leaves 8 here. Tests that expect nothing recorded check that it is still 7.
    caixa->Ambiente.Executa("update SEQUENCIA set AFERICAO = 7");
    caixa->Inicia(Now());
    frmmodulo->Ajustes.Serie = "CX001";
    // Petrol and diesel get products under the same names as in bicos. ETANOL is left out on
    // purpose: nozzle 3 is the case of a fuel the stock does not have.
    Produto("000010", "GASOLINA COMUM");
    Produto("000011", "DIESEL S10");
    // The till reaches the same fuel database through a connection of its own, so a test can break
    // that one and still read the rows through base.
    frmmodulo->ParametrosPosto = Parametros();
    // Display lines are collected with their colour instead of being shown, as the colour tells an
    // error (red) from a normal notice (white).
    GanchosCaixa.Imprime_display = [this](const std::string& texto, const QColor& cor) {
      Display.emplace_back(texto, cor);
    };
  }
  // The till is destroyed here, while Display, the databases' owner and the print server are still
  // alive.
  void TearDown() override { caixa.reset(); }

  TConnectionParams Parametros() const {
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = SocketMySQL();
    p.UserName = "root";
    p.Database = posto->Nome;
    return p;
  }
  void Produto(const std::string& codigo, const std::string& nome) {
    // The bar code is "789" before the code, so 000010 gets 789000010, which the charging test
    // expects back in the item.
    caixa->Ambiente.Executa(
        "insert into ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, CST, ALIQUOTA, IAT, IPPT, SITUACAO, FCP_PERCENT,"
        " SEM_GTIN) values (:c, :b, :n, 'LT', '060', 0, 'A', 'T', 1, 0, 1)",
        {{"c", Variant(codigo)}, {"b", Variant("789" + codigo)}, {"n", Variant(nome)}});
  }
  void Insere(const std::vector<TAbast>& lista) {
    for (const TAbast& a : lista) {
      TQuery q(&base,
               "insert into abastecimentos (registro, canal, hora, total_Lt, total_r, ppu, ex) values (:r, :c,"
               " :h, :l, :t, :p, 0)");
      q.ParamByName("r").SetInteger(a.Registro);
      // canal is text of two digits ("01"), the form bicos keeps in hexa, while TAbast holds the
      // nozzle as a number.
      q.ParamByName("c").SetString(FormatFloat("00", a.Bico));
      // The minute comes from the register number, so each message can be predicted: 101 % 60 = 41
      // gives 07:41:30 and 105 gives 07:45:30.
      q.ParamByName("h").SetDateTime(EncodeDateTime(2026, 12, 12, 7, a.Registro % 60, 30, 0));
      q.ParamByName("l").SetFloat(a.Litros);
      q.ParamByName("t").SetFloat(a.Total);
      q.ParamByName("p").SetFloat(a.Preco);
      q.ExecSQL();
    }
  }
  // Reads through the test's connection and not the till's, so the answer is what was really
  // stored in the database. 0 is pending; 1 is charged or calibrated.
  int64_t Ex(int registro) {
    TQuery q(&base, "select ex from abastecimentos where registro = :r");
    q.ParamByName("r").SetInteger(registro);
    q.Open();
    return q.FieldByName("ex").AsInteger();
  }
  // The window shown as the sale screen shows it, driven by `conduz`; the
  // sale opens (or not) as `abre` says and counts its openings.
  std::optional<std::vector<TItemAbastecimento>> Mostra(const std::function<void(Tfrm_abastecimento&)>& conduz,
                                                        bool abre = true) {
    // The handler runs while the window is open, and the result has a value only when a charge
    // closed it. The handler keeps conduz by reference, so it holds only until Mostra returns; a
    // test that shows the list again must go through Mostra once more or set a handler of its own.
    caixa->Formularios["frm_abastecimento"] = [&](QDialog& f) { conduz(static_cast<Tfrm_abastecimento&>(f)); };
    return Tfrm_abastecimento::Executar([&] {
      ++Aberturas;
      return abre;
    });
  }
  // Questions and refusals come back in one list, in the order they were shown, so a comparison
  // also checks which came first.
  std::vector<std::string> Perguntas() const {
    std::vector<std::string> textos;
    for (const TMensagem& m : caixa->Ambiente.Mensagens) textos.push_back(m.Texto);
    return textos;
  }

  std::unique_ptr<fake::CupsServer> cups;
  std::unique_ptr<TBancoMySQL> posto;
  TConnection base;  // the automation's side
  std::unique_ptr<TCaixa> caixa;
  std::vector<std::pair<std::string, QColor>> Display;
  int Aberturas = 0;
};

TEST_F(Abastecimentos, TheListShowsThePendingDispensingsAndSelectsTheLast) {
  Insere(TRES);
  // Taken before the window opens, 102 must be missing from the list: only 101 and 103 remain, and
  // the last of them, row 1, is the one selected.
  base.ExecSQL("update abastecimentos set ex = 1 where registro = 102");
  Mostra([&](Tfrm_abastecimento& a) {
    EXPECT_EQ(a.windowTitle().toStdString(), "Abastecimentos");
    // Column 0 holds the tick, so empty texts mean that no row starts ticked, even though one is
    // selected.
    EXPECT_EQ(Coluna(a, 0), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Coluna(a, 1), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(Coluna(a, 2), (std::vector<std::string>{"07:41:30", "07:43:30"}));
    EXPECT_EQ(Coluna(a, 3), (std::vector<std::string>{"8,635", "0,000"}));
    EXPECT_EQ(Coluna(a, 4), (std::vector<std::string>{"50,00", "0,00"}));
    EXPECT_EQ(Coluna(a, 5), (std::vector<std::string>{"GASOLINA COMUM", "GASOLINA COMUM"}));
    EXPECT_EQ(Coluna(a, 7), (std::vector<std::string>{"101", "103"}));
    EXPECT_TRUE(a.grid->isColumnHidden(6));
    EXPECT_TRUE(a.grid->isColumnHidden(7));
    EXPECT_EQ(a.grid->currentRow(), 1);
    EXPECT_TRUE(a.Timer1->isActive());
    EXPECT_EQ(a.Timer1->interval(), 3000);
  });
}

// F2 and F5 as the cashier meets them: what is charged, what is asked and
// shown, and whether the window closes.
TEST_F(Abastecimentos, ChargingTheDispensings) {
  // One row of the table below. The clicks are made first, then the double clicks, then the key.
  // itens and mensagens say how it must end: with items the window closes, without them it stays
  // open, with or without a refusal.
  struct Caso {
    const char* nome;
    std::vector<TAbast> lista;
    std::vector<int> cliques;  // rows clicked, in order
    std::vector<int> duplos;   // then rows double-clicked
    Qt::Key tecla;             // or 0: the label "F5 - Baixar Todos" clicked
    bool confirma;
    bool abre;  // the sale opens
    std::optional<std::vector<std::pair<int, double>>> itens;  // register number, litres; none: window stays
    std::vector<std::string> mensagens;                        // besides the question
  };
  const std::string pergunta = "Confirma a impressão do cupom para estes abastecimentos?";
  const std::string todos = "Confirma a impressão do cupom de todos os abastecimentos?";
  // The expected litres are written as the division itself because they are compared exactly:
  // 50.00 / 5.79 is 8.6355785..., not the 8.635 in the row. The clicks {2, 0} are out of order on
  // purpose, to show that the items follow the list and not the order of ticking. In the
  // double-click case rows 0 and 1 are ticked and row 1 is unticked again, so only 101 is charged.
  const std::vector<Caso> casos = {
      {"F2 with no row ticked charges the selected one, the last", TRES, {}, {}, Qt::Key_F2, true, true,
       {{{103, 0}}}, {}},
      {"F2 charges the ticked rows in list order",
       TRES,
       {2, 0},
       {},
       Qt::Key_F2,
       true,
       true,
       {{{101, 50.00 / 5.79}, {103, 0}}},
       {}},
      {"a double click unticks", TRES, {0, 1}, {1}, Qt::Key_F2, true, true, {{{101, 50.00 / 5.79}}}, {}},
      {"F5 charges every row", TRES, {}, {}, Qt::Key_F5, true, true,
       {{{101, 50.00 / 5.79}, {102, 10}, {103, 0}}}, {}},
      {"the label of F5 acts as F5", TRES, {1}, {}, Qt::Key(0), true, true,
       {{{101, 50.00 / 5.79}, {102, 10}, {103, 0}}}, {}},
      {"a dispensing of R$ 0,00 is charged with quantity 0", {{103, 1, 0, 0, 5.79}}, {0}, {}, Qt::Key_F2, true,
       true, {{{103, 0}}}, {}},
      {"No keeps the window", TRES, {0}, {}, Qt::Key_F2, false, true, std::nullopt, {}},
      {"a sale that cannot be opened keeps the window", TRES, {0}, {}, Qt::Key_F2, true, false, std::nullopt, {}},
      {"a price per litre of zero is refused",
       {{104, 1, 3, 20.00, 0}},
       {0},
       {},
       Qt::Key_F2,
       true,
       true,
       std::nullopt,
       {"O abastecimento do bico 1 às 07:44:30 (GASOLINA COMUM, R$ 20,00) está sem preço por litro: não pode ser "
        "cobrado."}},
      {"a fuel without its product in stock is refused",
       {{105, 3, 4, 20.00, 5}},
       {0},
       {},
       Qt::Key_F5,
       true,
       true,
       std::nullopt,
       {"O abastecimento do bico 3 às 07:45:30 (ETANOL, R$ 20,00) é de um combustível sem produto no estoque "
        "(\"ETANOL\"): cadastre o produto antes de cobrá-lo."}},
      {"F2 on an empty list does nothing", {}, {}, {}, Qt::Key_F2, true, true, std::nullopt, {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The cases share one fixture, so rows, messages, display lines and the count of openings are
    // cleared before each; anything left over would be counted in the next case.
    base.ExecSQL("delete from abastecimentos");
    Insere(caso.lista);
    caixa->Ambiente.Mensagens.clear();
    // Exactly one answer is supplied, as each charge asks one question. The empty list asks none
    // and leaves it unused, and the next case replaces it.
    caixa->Ambiente.Respostas = {caso.confirma ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao};
    Display.clear();
    Aberturas = 0;
    // Noted inside the handler because the window no longer exists once Mostra returns.
    bool visivel = false, relogio = false;
    const auto itens = Mostra(
        [&](Tfrm_abastecimento& a) {
          for (int r : caso.cliques) Clica(a, r);
          for (int r : caso.duplos) Clica(a, r, true);
          if (caso.tecla)
            QTest::keyClick(a.grid, caso.tecla);
          else
            QTest::mouseClick(a.lbBaixarTodos, Qt::LeftButton);
          visivel = a.isVisible();
          relogio = a.Timer1->isActive();
        },
        caso.abre);
    // ASSERT, because the items are dereferenced below.
    ASSERT_EQ(itens.has_value(), caso.itens.has_value());
    // The question depends only on the list having rows. A dispensing that will be refused is
    // still asked about first, so its refusal is expected after the question.
    const bool perguntou = !caso.lista.empty();
    std::vector<std::string> mensagens;
    if (perguntou) mensagens.push_back(caso.tecla == Qt::Key_F2 ? pergunta : todos);
    mensagens.insert(mensagens.end(), caso.mensagens.begin(), caso.mensagens.end());
    EXPECT_EQ(Perguntas(), mensagens);
    // True when the charge gets as far as opening the sale, whether or not it opens. The case with
    // abre false therefore counts one opening too, while a No or a refusal counts none.
    const bool vendeu = perguntou && caso.confirma && caso.mensagens.empty();
    EXPECT_EQ(Aberturas, vendeu ? 1 : 0);
    if (itens) {
      EXPECT_FALSE(visivel);
      ASSERT_EQ(itens->size(), caso.itens->size());
      // Compared by position, so a right set of items in the wrong order fails.
      for (size_t i = 0; i < itens->size(); ++i) {
        const TItemAbastecimento& item = (*itens)[i];
        const auto& [registro, litros] = (*caso.itens)[i];
        EXPECT_EQ(item.Registro, registro);
        // Full precision: 50,00 at 5,79 is 8.635578583765...
        EXPECT_EQ(item.Qtde, litros);
        // 102 is the only diesel row that reaches a sale in these cases; the others are petrol.
        const bool diesel = registro == 102;
        EXPECT_EQ(item.Codigo, diesel ? "000011" : "000010");
        EXPECT_EQ(item.Nome, diesel ? "DIESEL S10" : "GASOLINA COMUM");
        EXPECT_EQ(item.CodBarra, diesel ? "789000011" : "789000010");
        EXPECT_EQ(item.Unidade, "LT");
        EXPECT_EQ(item.CST, "060");
        EXPECT_EQ(item.Preco, Currency(diesel ? 6.09 : 5.79));
      }
      // Only the last line is checked here; ASSERT guards the call to back(), which needs a line
      // to be there.
      ASSERT_FALSE(Display.empty());
      EXPECT_EQ(Display.back().first, caso.tecla == Qt::Key_F2 ? "Iniciando impressão do Abastecimento!"
                                                                : "Iniciando impressão de todos Abastecimento!");
      EXPECT_EQ(Display.back().second, QColor(Qt::white));
    } else if (vendeu) {
      // The sale did not open: the window stays, its timer stopped.
      EXPECT_TRUE(visivel);
      EXPECT_FALSE(relogio);
      // Two lines: one already shown when the opening was tried, and the error that replaces it on
      // the display.
      ASSERT_EQ(Display.size(), 2u);
      EXPECT_EQ(Display.back(), std::make_pair(std::string("ERRO AO ABRIR O CUPOM!"), QColor(Qt::red)));
    } else {
      // Nothing was started: the answer was No, the dispensing was refused or the list was empty.
      // The display was not touched and the timer still runs.
      EXPECT_TRUE(visivel);
      EXPECT_TRUE(Display.empty());
      EXPECT_TRUE(relogio);
    }
    // Charging only reads: the sale's recording claims the dispensings.
    for (const TAbast& a : caso.lista) EXPECT_EQ(Ex(a.Registro), 0) << a.Registro;
  }
}

// The timer reloads the list only while the selected row was unticked by a
// double click.
TEST_F(Abastecimentos, TheTimerReloadsAListWhoseSelectedRowWasUnticked) {
  Insere({TRES[0], TRES[1]});
  // 0 leaves the rows alone, 1 ticks the selected row with a click, 2 ticks it and unticks it with
  // a double click. Only 2 may reload.
  for (const int acao : {0, 1, 2}) {
    SCOPED_TRACE(acao);
    Mostra([&](Tfrm_abastecimento& a) {
      if (acao > 0) Clica(a, 1, acao == 2);
      // Added behind the open window's back: the row shows up in the grid only if the timer's step
      // reads the database again, which makes 3 rows instead of 2.
      Insere({{200 + acao, 2, 1, 6.09, 6.09}});
      // Called directly, so the test does not wait the timer's three seconds.
      a.Timer1Timer();
      EXPECT_EQ(a.grid->rowCount(), acao == 2 ? 3 : 2);
      EXPECT_EQ(a.grid->currentRow(), a.grid->rowCount() - 1);
    });
    // The added rows have numbers from 200 up, so this brings the list back to two for the next
    // round.
    base.ExecSQL("delete from abastecimentos where registro >= 200");
  }
}

TEST_F(Abastecimentos, CalibrationsOfTheSelectedRowTakeConsecutiveCodes) {
  Insere(TRES);
  // 103 gets litres and an amount of its own, 2 and 12.18, so its row and receipt cannot be
  // confused with those of 102, which has 60.90.
  base.ExecSQL("update abastecimentos set total_r = 12.18, total_Lt = 2 where registro = 103");
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmSim};
  const TDateTime antes = Time();
  const auto itens = Mostra([&](Tfrm_abastecimento& a) {
    // Rows 1 and 2 ticked, the second selected: the calibration is its.
    Clica(a, 0);
    Clica(a, 1);
    // Row 1 is 102, though 101 is ticked as well: a calibration ignores the ticks and takes the
    // selected row. It leaves 101 and 103 listed, with 103 selected for the click that follows.
    QTest::keyClick(a.grid, Qt::Key_F9);
    EXPECT_EQ(Coluna(a, 7), (std::vector<std::string>{"101", "103"}));
    // The list reloaded selects its last row.
    QTest::mouseClick(a.lbAfericao, Qt::LeftButton);
    EXPECT_EQ(Coluna(a, 7), (std::vector<std::string>{"101"}));
  });
  EXPECT_FALSE(itens.has_value());
  // Each calibration asks for the supervisor again; one authorisation does not cover the next.
  EXPECT_EQ(caixa->Ambiente.Formularios,
            (std::vector<std::string>{"frm_abastecimento", "frmSenha_Supervisor", "frmDialog", "frmSenha_Supervisor",
                                      "frmDialog"}));
  EXPECT_EQ(caixa->KDialogs, (std::vector<std::string>{"Aferição concluída com sucesso!",
                                                       "Aferição concluída com sucesso!"}));
  EXPECT_EQ(Ex(101), 0);
  EXPECT_EQ(Ex(102), 1);
  EXPECT_EQ(Ex(103), 1);
  TQuery q(&caixa->Banco(), "select * from NAO_FISCAL order by CODIGO");
  q.Open();
  // The codes end in 7 and 8, so ordering by CODIGO gives the calibrations in the order they were
  // made: 102 with 60.90, then 103 with 12.18.
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "CX001AFE7");
  EXPECT_EQ(q.FieldByName("ECF").AsString(), "CX001");
  EXPECT_TRUE(SameDate(q.FieldByName("DATA").AsDateTime(), frmmodulo->Ajustes.Data));
  EXPECT_EQ(q.FieldByName("INDICE").AsString(), "50");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "AFERICAO");
  EXPECT_EQ(q.FieldByName("COO").AsString(), "");
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 60.90);
  // The hour is stored to the second; a run across midnight says nothing of it.
  const TDateTime depois = Time(), hora = q.FieldByName("HORA").AsDateTime();
  // Time() is only the time of day, so it drops back at midnight and the range would be empty; the
  // check is made only when depois is not before antes. The margin of one second allows for the
  // fraction lost in storage.
  if (depois >= antes) {
    EXPECT_GE(hora, antes - OneSecond);
    EXPECT_LE(hora, depois + OneSecond);
  }
  EXPECT_EQ(q.FieldByName("DENOMINACAO").AsString(), "AF");
  EXPECT_EQ(q.FieldByName("CODVENDEDOR").AsInteger(), TCaixa::OPERADOR);
  EXPECT_EQ(q.FieldByName("COD_OPERADOR").AsInteger(), TCaixa::OPERADOR);
  EXPECT_EQ(q.FieldByName("MOTIVO").AsString(), "AFERICAO");
  EXPECT_EQ(q.FieldByName("EX").AsInteger(), 0);
  q.Next();
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "CX001AFE8");
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 12.18);
  q.SetSQL("select * from CUPOM_FORMA order by CODIGO");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  // The payment line repeats the document's code in both CODIGO and COD_CUPOM, which ties it to
  // its NAO_FISCAL row.
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "CX001AFE7");
  EXPECT_EQ(q.FieldByName("COD_CUPOM").AsString(), "CX001AFE7");
  EXPECT_EQ(q.FieldByName("FORMA").AsString(), "AFERICAO");
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR").AsFloat(), 60.90);
  EXPECT_EQ(q.FieldByName("PRESTACAO").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("TIPO").AsString(), "AFERICAO");
  EXPECT_EQ(q.FieldByName("FORMA_TIPO").AsInteger(), 50);
  EXPECT_EQ(q.FieldByName("EX").AsInteger(), 0);
  // Two calibrations moved the counter from 7 to 9.
  EXPECT_EQ(caixa->Valor("select AFERICAO from SEQUENCIA").AsInteger(), 9);
  EXPECT_EQ(cups->JobsTaken("Bobina"), 2);
  // The second one's receipt: the queue prints its jobs in turn, and the
  // first may be the one still on it.
  std::string recibo = TextoDoPDF(cups->WaitForJob("Bobina").Bytes);
  // If the job read is not the one for 12.18, it was the first receipt, and the next job is the
  // one wanted.
  if (recibo.find("Valor: R$ 12,18") == std::string::npos) recibo = TextoDoPDF(cups->WaitForJob("Bobina").Bytes);
  // The line break after "Lts: 2" is part of the text looked for, so "Lts: 20" or "Lts: 2,5" would
  // not pass.
  for (const std::string& linha :
       {std::string("AFERIÇÃO"), "DATA: " + FormatDateTime("dd/mm/yyyy", Now()), std::string("HORA: "),
        std::string("Caixa: 1"), "Operador : " + caixa->NomeOperador, std::string("Motivo AFERICAO"),
        std::string("Lts: 2\n"), std::string("Valor: R$ 12,18"), std::string("Ass: Supervisor(a)")})
    EXPECT_NE(recibo.find(linha), std::string::npos) << linha << "\n" << recibo;
  const std::string log = LeArquivoTexto(caixa->Ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("] : Aferição do registro: 102"), std::string::npos) << log;
  EXPECT_NE(log.find("] : Aferição do registro: 103"), std::string::npos) << log;
}

// What stops a calibration before anything is recorded.
TEST_F(Abastecimentos, ACalibrationThatCannotGoOnRecordsNothing) {
  // One obstacle for each case, in the order the calibration meets them. The case of the printer's
  // clock has no mensagem here, as its text is checked apart further down.
  struct Caso {
    const char* nome;
    std::vector<TAbast> lista;
    bool supervisor;  // authorises
    bool confirma;
    bool relogioFiscal;      // the fiscal printer's clock, which answers "ERRO"
    bool outroCaixa;         // another till takes the dispensing while the supervisor is asked
    const char* mensagem;    // shown; null for none
    bool pediuSupervisor;
  };
  const char* const gasolina = "O abastecimento do bico 1 às 07:41:30 (GASOLINA COMUM, R$ 50,00)";
  // Kept in a variable because the table stores only its c_str(); the string must live as long as
  // casos.
  const std::string jaCobrado = std::string(gasolina) + " já foi cobrado ou aferido em outro caixa.";
  const std::vector<Caso> casos = {
      {"an empty list", {}, true, true, false, false, "Favor selecionar um abastecimento", false},
      {"the supervisor refuses", {TRES[0]}, false, true, false, false, nullptr, true},
      {"the cashier answers No", {TRES[0]}, true, false, false, false, nullptr, true},
      {"the fiscal printer's clock gives no time", {TRES[0]}, true, true, true, false, nullptr, true},
      {"another till took the dispensing", {TRES[0]}, true, true, false, true, jaCobrado.c_str(), true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    base.ExecSQL("delete from abastecimentos");
    Insere(caso.lista);
    caixa->Ambiente.Mensagens.clear();
    caixa->Ambiente.Formularios.clear();
    caixa->Ambiente.Respostas = {caso.confirma ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao};
    // The password form is the moment between choosing the dispensing and recording it. Taking the
    // row from here, before authorising, imitates another till that was quicker, so the
    // calibration has to notice it after the supervisor has agreed.
    caixa->Formularios["frmSenha_Supervisor"] = [&](QDialog& f) {
      if (caso.outroCaixa) CobraAbastecimento(TTrabalhoDoPasso(), caso.lista[0].Registro);
      if (caso.supervisor) AutorizaSupervisor(f);
    };
    // With this hook the till believes it has a fiscal printer, whose clock then answers "ERRO".
    // For a calibration that ends the matter: it does not fall back on the computer's clock, as a
    // supply does.
    if (caso.relogioFiscal) ECFImpressoraFiscal = [] { return true; };
    Mostra([&](Tfrm_abastecimento& a) {
      QTest::keyClick(a.grid, Qt::Key_F9);
      EXPECT_TRUE(a.isVisible());
      EXPECT_TRUE(a.Timer1->isActive());
    });
    // The hook is global, so it is taken off before the next case, which must not meet the
    // printer's clock.
    ECFImpressoraFiscal = nullptr;
    // The list of forms was cleared for this case, so finding the password form means it was asked
    // for now. An empty list must stop before that.
    const bool pediu = std::find(caixa->Ambiente.Formularios.begin(), caixa->Ambiente.Formularios.end(),
                                 "frmSenha_Supervisor") != caixa->Ambiente.Formularios.end();
    EXPECT_EQ(pediu, caso.pediuSupervisor);
    if (caso.mensagem) {
      EXPECT_TRUE(caixa->Ambiente.Mostrou(caso.mensagem)) << testing::PrintToString(Perguntas());
    }
    if (caso.relogioFiscal) {
      EXPECT_TRUE(caixa->Ambiente.Mostrou(
          "Não foi possível ler a hora da impressora fiscal (\"ERRO\").\rA aferição não foi registrada."))
          << testing::PrintToString(Perguntas());
    }
    // Document, payment line and counter are checked together, since a half-recorded calibration
    // would leave one of them changed.
    EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);
    EXPECT_EQ(caixa->Valor("select count(*) from CUPOM_FORMA").AsInteger(), 0);
    EXPECT_EQ(caixa->Valor("select AFERICAO from SEQUENCIA").AsInteger(), 7);
    // Only the row the other till took may be marked; in the other cases the dispensing stays
    // pending and can still be charged.
    for (const TAbast& a : caso.lista) EXPECT_EQ(Ex(a.Registro), caso.outroCaixa ? 1 : 0);
  }
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
  EXPECT_TRUE(caixa->KDialogs.empty());
}

// Fuel drawn to check the pump is no sale: a dispensing without a price per
// litre, or of a fuel the stock does not have, is calibrated all the same,
// and no sale is recorded.
TEST_F(Abastecimentos, ACalibrationNeedsNoProductNorPrice) {
  // 104 has a price of zero and 105 is ETANOL, the two dispensings that the charging test sees
  // refused.
  Insere({{104, 1, 3, 20.00, 0}, {105, 3, 4, 20.00, 5}});
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmSim};
  Mostra([&](Tfrm_abastecimento& a) {
    // No row is clicked: each reload selects the last row left, so two presses of F9 take 105 and
    // then 104 and empty the list.
    for (int vez = 0; vez < 2; ++vez) QTest::keyClick(a.grid, Qt::Key_F9);
    EXPECT_EQ(a.grid->rowCount(), 0);
  });
  EXPECT_EQ(caixa->KDialogs, (std::vector<std::string>{"Aferição concluída com sucesso!",
                                                       "Aferição concluída com sucesso!"}));
  EXPECT_EQ(Ex(104), 1);
  EXPECT_EQ(Ex(105), 1);
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL where INDICE = '50'").AsInteger(), 2);
  EXPECT_EQ(caixa->Valor("select count(*) from CUPOM_FORMA where FORMA = 'AFERICAO'").AsInteger(), 2);
  EXPECT_EQ(caixa->Valor("select count(*) from CUPOM").AsInteger(), 0);
  EXPECT_EQ(caixa->Valor("select count(*) from CUPOM_ITEM").AsInteger(), 0);
  EXPECT_EQ(Aberturas, 0);
}

// A calibration whose recording at the till fails gives the dispensing back
// to the list.
TEST_F(Abastecimentos, ACalibrationNotRecordedAtTheTillLeavesTheDispensingPending) {
  Insere({TRES[0]});
  // Takes the code CX001AFE7 beforehand, the one that counter 7 gives to the next calibration, so
  // its own insert meets a duplicate and fails.
  caixa->Ambiente.Executa("insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, DENOMINACAO)"
                          " values ('CX001AFE7', 'CX001', :d, '50', 'OUTRO', 1, :d, 'AF')",
                          {{"d", Variant::FromDateTime(Now())}});
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim};
  Mostra([&](Tfrm_abastecimento& a) { QTest::keyClick(a.grid, Qt::Key_F9); });
  // The failure must undo everything: the dispensing is pending again, no payment line stays
  // behind, the number 7 is not used up and no receipt comes out.
  EXPECT_EQ(Ex(101), 0);
  EXPECT_EQ(caixa->Valor("select count(*) from CUPOM_FORMA").AsInteger(), 0);
  EXPECT_EQ(caixa->Valor("select AFERICAO from SEQUENCIA").AsInteger(), 7);
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
  const std::string log = LeArquivoTexto(caixa->Ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("Erro ao gravar a aferição CX001AFE7: "), std::string::npos) << log;
}

// Two tills list the same dispensing: the sale of one records it; the other
// is refused, at its F2 or, when both charged before either recorded, at
// its recording.
TEST_F(Abastecimentos, TwoTillsChargingOneDispensing) {
  Insere({TRES[0], TRES[1]});
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmSim};
  std::optional<std::vector<TItemAbastecimento>> outro;
  // Both tills use the same handler, as the second window is opened from inside the first. vez
  // tells them apart: 0 is this till, anything later is the other one.
  int vez = 0;
  caixa->Formularios["frm_abastecimento"] = [&](QDialog& f) {
    auto& a = static_cast<Tfrm_abastecimento&>(f);
    if (vez++ > 0) {
      // The other till's list: it charges both.
      QTest::keyClick(a.grid, Qt::Key_F5);
      return;
    }
    Clica(a, 0);
    // Opened while this till's list is on screen, so both lists hold 101 and 102 as pending. Its
    // F5 takes the first of the two answers and leaves one for this till's F2.
    outro = Tfrm_abastecimento::Executar([] { return true; });
    ASSERT_TRUE(outro && outro->size() == 2);
    // Its sale is recorded first.
    EXPECT_TRUE(CobraAbastecimento(TTrabalhoDoPasso(), 101));
    // This till's F2: refused, the list reloaded without it.
    QTest::keyClick(a.grid, Qt::Key_F2);
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(Coluna(a, 7), (std::vector<std::string>{"102"}));
  };
  const auto itens = Tfrm_abastecimento::Executar([&] {
    ++Aberturas;
    return true;
  });
  EXPECT_FALSE(itens.has_value());
  // The refusal comes before the sale is opened. The other till passed its own function to
  // Executar, so its opening is not counted here.
  EXPECT_EQ(Aberturas, 0);
  EXPECT_TRUE(caixa->Ambiente.Mostrou(
      "O abastecimento do bico 1 às 07:41:30 (GASOLINA COMUM, R$ 50,00) já foi cobrado ou aferido em outro caixa."))
      << testing::PrintToString(Perguntas());
  // Both charged 102 before either recorded: one records it.
  TConnection outroCaixa;
  outroCaixa.Open(Parametros());
  // The claim is one statement with "ex = 0" in its condition. Of two tills that run it for the
  // same row, the first changes one row and the second none, and the count returned by ExecSQL
  // tells them who won. Reading ex first and updating afterwards would let both through.
  TQuery q(&outroCaixa, "update abastecimentos set ex = 1 where registro = :reg and ex = 0");
  q.ParamByName("reg").SetInteger(102);
  EXPECT_EQ(q.ExecSQL(), 1);
  // False means that another till has the row, and it must leave ex at 1: the other till's charge
  // stands.
  EXPECT_FALSE(CobraAbastecimento(TTrabalhoDoPasso(), 102));
  EXPECT_EQ(Ex(102), 1);
  // Given back (its sale cancelled), it can be charged again, once.
  EXPECT_TRUE(DevolveAbastecimento(TTrabalhoDoPasso(), 102));
  // Given back twice: nothing was charged the second time, and the log says so.
  EXPECT_FALSE(DevolveAbastecimento(TTrabalhoDoPasso(), 102));
  EXPECT_NE(LeArquivoTexto(caixa->Ambiente.Pasta + "logPDV.txt")
                .find("Base do posto: abastecimento 102 não estava cobrado; nada foi devolvido."),
            std::string::npos);
  EXPECT_TRUE(CobraAbastecimento(TTrabalhoDoPasso(), 102));
  EXPECT_FALSE(CobraAbastecimento(TTrabalhoDoPasso(), 102));
}

// A receipt sale cancelled gives its charged dispensings back to the pumps;
// a fuel database that does not answer leaves the sale cancelled and tells
// the cashier which dispensings stay charged.
TEST_F(Abastecimentos, ACancelledSaleGivesItsDispensingsBack) {
  Insere(TRES);
  // Charged by hand, as recording the sales would have done, so that each cancellation has
  // something to give back.
  ASSERT_TRUE(CobraAbastecimento(TTrabalhoDoPasso(), 101));
  ASSERT_TRUE(CobraAbastecimento(TTrabalhoDoPasso(), 102));
  for (const char* venda : {"V1", "V2"})
    GravaVenda(caixa->Banco(), {venda, Date(), EncodeTime(10, 0, 0, 0), 1, 1, 0, 0, 70, 0, 0, {{"DINHEIRO", 0, 70}},
                                {{10, 8.635, 50}, {11, 1, 20}}});
  // NUMABAST on the item is what links a sale to its dispensing. V1 leads to 101 and V2 to 102;
  // the second item of each sale has no number set here.
  caixa->Ambiente.Executa("update CUPOM_ITEM set NUMABAST = 101 where CODIGO = 'V1I1'");
  caixa->Ambiente.Executa("update CUPOM_ITEM set NUMABAST = 102 where CODIGO = 'V2I1'");
  // Marks the till as a fuel station's for the two cancellations; it is switched off again once
  // they are done.
  frmmodulo->Ajustes.Posto = true;
  EXPECT_TRUE(
      MostraComprovanteCancelado(CancelaComprovante(frmmodulo->CaixaDaVenda(), {"V1", "000001", "", "", false}, 9)));
  EXPECT_EQ(Ex(101), 0);
  // Only the dispensing of the cancelled sale goes back; 102 belongs to V2, which still stands.
  EXPECT_EQ(Ex(102), 1);

  // Both lines are needed: the new socket path alone would not touch a connection already open,
  // and closing it alone would let it open again with the right path.
  frmmodulo->ParametrosPosto.Socket = caixa->Ambiente.Pasta + "ninguem.sock";
  frmmodulo->conexao_posto.Close();
  const TComprovanteCancelado segunda =
      CancelaComprovante(frmmodulo->CaixaDaVenda(), {"V2", "000002", "", "", false}, 9);
  EXPECT_EQ(segunda.AvisoPosto,
            "A venda foi cancelada, mas a base do posto não respondeu: os abastecimentos 102 continuam cobrados.");
  EXPECT_TRUE(MostraComprovanteCancelado(segunda));
  frmmodulo->Ajustes.Posto = false;
  // The till's cancellation does not depend on the fuel database: the sale is cancelled, and 102
  // stays charged, which is what the notice tells the cashier. Ex can still read it because base
  // has a connection of its own.
  EXPECT_EQ(caixa->Valor("select CANCELADO from CUPOM where CODIGO = 'V2'").AsInteger(), 1);
  EXPECT_EQ(Ex(102), 1);
  EXPECT_NE(std::find(caixa->KDialogs.begin(), caixa->KDialogs.end(),
                      "A venda foi cancelada, mas a base do posto não respondeu: os abastecimentos 102 continuam "
                      "cobrados."),
            caixa->KDialogs.end())
      << testing::PrintToString(caixa->KDialogs);
}

// On a till whose printer is a file port the calibration's receipt is a
// PDF, and the one box that ends the calibration says where it went: no
// box of the PDF's own before it takes the keys typed to go on.
TEST_F(Abastecimentos, ACalibrationOnAFilePortEndsInOneBoxNamingItsPDF) {
  Insere({TRES[0]});
  // A path in place of a queue's name makes the printer a file port. The receipt goes to a PDF
  // named after the calibration's code, and no job may reach the print server.
  frmmodulo->Ajustes.Impressora.Porta = caixa->Ambiente.Pasta + "impressora.txt";
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim};
  Mostra([&](Tfrm_abastecimento& a) { QTest::keyClick(a.grid, Qt::Key_F9); });
  const std::string pdf = caixa->Ambiente.Pasta + "PDF/Afericao-CX001AFE7.pdf";
  // The whole list is compared, so a second box would fail the test even if this one were right.
  EXPECT_EQ(caixa->KDialogs, (std::vector<std::string>{"Aferição concluída com sucesso!\nDocumento \"Afericao\" gravado em PDF:\n" + pdf}));
  EXPECT_NE(TextoDoPDF(fake::ReadBinaryFile(pdf)).find("AFERIÇÃO"), std::string::npos);
  EXPECT_EQ(Ex(101), 1);
  EXPECT_EQ(cups->JobsTaken("Bobina"), 0);
}

// The fuel database lost between the list and F2: nothing is charged, the
// window goes on.
TEST_F(Abastecimentos, AFuelDatabaseLostBeforeTheChargeChargesNothing) {
  Insere(TRES);
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmSim};
  const auto itens = Mostra([&](Tfrm_abastecimento& a) {
    Clica(a, 0);
    // The list is already loaded, so F2 works on rows it can see but can no longer check. It has
    // to reach the database before the sale opens, which is why no opening is counted.
    frmmodulo->ParametrosPosto.Socket = caixa->Ambiente.Pasta + "ninguem.sock";
    frmmodulo->conexao_posto.Close();
    QTest::keyClick(a.grid, Qt::Key_F2);
    EXPECT_TRUE(a.isVisible());
    // Unlike a sale that fails to open, this failure leaves the timer running.
    EXPECT_TRUE(a.Timer1->isActive());
  });
  EXPECT_FALSE(itens.has_value());
  EXPECT_EQ(Aberturas, 0);
  EXPECT_TRUE(caixa->Ambiente.Mostrou(
      "A base de abastecimentos do posto não respondeu.\rVerifique a conexão com a automação das bombas e tente "
      "outra vez."))
      << testing::PrintToString(Perguntas());
}

TEST(Posto, TheMeterLinePadsShortReadingsToSixDigits) {
  struct Caso {
    const char *ei, *ef, *linha;
  };
  // The reading is padded to six characters before its separators are taken out, so a comma uses
  // up one place: "1,5" becomes "0001,5" and then "00015", and "12,345" has six characters already
  // and ends as "12345". An empty reading gives six zeros, and one longer than six characters,
  // such as "123456789", is not cut.
  for (const Caso& c : {Caso{"1234", "56789", "Bomba01Bico2EI001234EF056789"},
                        Caso{"5", "", "Bomba01Bico2EI000005EF000000"},
                        Caso{"12,345", "1.234,567", "Bomba01Bico2EI12345EF1234567"},
                        Caso{"1,5", "123456789", "Bomba01Bico2EI00015EF123456789"}})
    EXPECT_EQ(RodapePosto("01", "2", c.ei, c.ef), c.linha) << c.ei << " " << c.ef;
}

// A fuel database that does not answer: a clear message, logged, and an
// empty list from which nothing is charged.
TEST(Posto, AFuelDatabaseThatDoesNotAnswer) {
  // Uses a till of its own instead of the fixture, so it runs without a MariaDB or print server.
  // The socket named below does not exist, so the connection fails at once.
  TCaixa caixa;
  caixa.Inicia(Now());
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  p.Socket = caixa.Ambiente.Pasta + "ninguem.sock";
  p.UserName = "root";
  p.Database = "f_auto";
  frmmodulo->ParametrosPosto = p;
  const std::string mensagem =
      "A base de abastecimentos do posto não respondeu.\rVerifique a conexão com a automação das bombas e tente "
      "outra vez.";
  caixa.Formularios["frm_abastecimento"] = [](QDialog& f) {
    auto& a = static_cast<Tfrm_abastecimento&>(f);
    EXPECT_EQ(a.grid->rowCount(), 0);
    QTest::keyClick(a.grid, Qt::Key_F5);
  };
  EXPECT_FALSE(Tfrm_abastecimento::Executar([] { return true; }).has_value());
  // One message for the whole visit: opening the list reports the failure, and F5 on the empty
  // list adds nothing to it.
  ASSERT_EQ(caixa.Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Texto, mensagem);
  EXPECT_EQ(caixa.Ambiente.Mensagens[0].Titulo, "Erro");
  // A database that does not answer throws, while a dispensing already taken returns false.
  // Callers need the difference, because only the second means that another till has it.
  EXPECT_THROW(CobraAbastecimento(TTrabalhoDoPasso(), 1), EPostoSemResposta);
  const std::string log = LeArquivoTexto(caixa.Ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("] : Base do posto sem resposta: "), std::string::npos) << log;
  EXPECT_FALSE(frmmodulo->conexao_posto.Connected());
}

}  // namespace
