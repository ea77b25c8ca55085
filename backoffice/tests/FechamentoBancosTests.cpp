// The closing's figures from the same sales on each kind of local database
// (SQLite, Firebird, MariaDB): the same grid, totals and summary, in each
// layout; and the closing record written in one transaction.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Caixa.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/fechamento_calculo.h"
#include "sale/meios_pagamento.h"

namespace {

// The value picks the connection that TBancoFechamento opens and is also the parameter of the
// FechamentoNosBancos tests, so a new kind needs a branch in that constructor, an entry in the
// suite's Values list and a name in its name generator.
enum class TBanco { SQLite, Firebird, MariaDB };

// A local database of that kind with the model, the sales and the
// non-fiscal documents of one period.
class TBancoFechamento {
public:
  // Ambiente is built before the body runs because the local connection parameters are asked for
  // afterwards. A MariaDB database needs a server socket, so the parameterised tests check
  // SocketMySQL() and skip before they construct this object.
  explicit TBancoFechamento(TBanco banco) : Ambiente(banco == TBanco::Firebird) {
    if (banco == TBanco::MariaDB) {
      // MariaDB is a server rather than a local file, so the test works in a database held by
      // Mysql, and the connection is pointed at it by the name in Mysql->Nome.
      Mysql = std::make_unique<TBancoMySQL>("fechamento_");
      TConnectionParams p;
      p.Dialect = TSqlDialect::sdMySQL;
      p.Socket = SocketMySQL();
      p.UserName = "root";
      p.Database = Mysql->Nome;
      Conexao.Open(p);
    } else {
      TConnectionParams p = ConfiguracaoLocal::BancoLocal(banco == TBanco::Firebird);
      p.CreateDatabase = true;  // the program itself never creates one
      Conexao.Open(p);
    }
    // The model has to be brought up to date before the first insert, since the statements below
    // need its tables.
    TDatabaseManager(Conexao).Update();
    // The till starts open. Recording a closing turns this row to FECHADO, and the test of a
    // failed record checks that it is still ABERTO.
    Executa("insert into CONFIG (CODIGO, CAIXA_SITUACAO) values (1, 'ABERTO')");
    // The closing counter starts at 5, which is the code the first recorded closing returns.
    Executa("insert into SEQUENCIA (NUMERO, FECHAMENTO) values ('1', 5)");
    Executa("insert into ADM (CODIGO, INFO1) values (1, 'MARIA')");
    Executa("insert into ADM (CODIGO, INFO1) values (2, 'JOAO')");
    // The last field of a sale below lists its items, and their numbers 10 to 14 point to these
    // five products. The names matter, because the module case counts cups, salads, trios and
    // waffles from them.
    for (const auto& [codigo, nome] : std::vector<std::pair<std::string, std::string>>{
             {"000010", "MD ACAI 500"}, {"000011", "MD TRIO ACAI"}, {"000012", "SALADA SIMPLES"},
             {"000013", "M1 WAFFLE"}, {"000014", "TR TRIO"}})
      Executa("insert into ESTOQUE (CODIGO, NOME, IAT, IPPT, SITUACAO, FCP_PERCENT, SEM_GTIN) values ('" + codigo +
              "', '" + nome + "', 'A', 'T', 0, 0, 0)");
    // A fixed date keeps the expected figures independent of the day the tests run. One TDateTime
    // unit is a day, so subtracting 1 gives the day before.
    const TDateTime hoje = EncodeDate(2026, 3, 11), ontem = hoje - 1;
    auto hora = [](int h, int m) { return EncodeTime(h, m, 0, 0); };
    // Each sale brings one condition. V1 and V5 give change (50 + 30 - 70 = 10), V3 has an
    // addition of 1 and V4 a discount of 2.50, V8 is cancelled, and V9 falls before the opening.
    // V2, at 01:00, has an earlier clock time than the 20:00 opening but a later date, so date and
    // time must be compared together. V10 names its cash "Dinheiro": a database that compares text
    // without regard to case must still keep it apart from "DINHEIRO".
    const std::vector<TVendaTeste> vendas = {
        {"V1", hoje, hora(9, 30), 1, 1, 0, 20, 100, 0, 0, {{"DINHEIRO", 0, 120}}, {{10, 2, 60}, {11, 1, 40}}},
        {"V2", hoje, hora(1, 0), 77, 1, 0, 0, 50, 0, 0, {{"CARTAO CREDITO", 2, 50}}, {{12, 1, 50}}},
        {"V3", hoje, hora(10, 0), 2, 2, 0, 0, 40, 0, 1, {{"VALE ALIMENTACAO", 6, 40}}, {{13, 4, 40}}},
        {"V4", hoje, hora(10, 5), 2, 2, 0, 0, 25.5, 2.5, 0, {{"CONVENIO", 5, 25.5}}, {}},
        {"V5", hoje, hora(11, 0), 1, 1, 0, 10, 70, 0, 0, {{"DINHEIRO", 0, 50}, {"CARTAO DEBITO", 3, 30}}, {{14, 1, 70}}},
        {"V6", hoje, hora(11, 30), 1, 1, 0, 0, 12.34, 0, 0, {{"VALE REFEICAO", 7, 12.34}}, {}},
        {"V7", hoje, hora(12, 0), 2, 2, 0, 0, 9, 0, 0, {{"VALE PRESENTE", 9, 9}}, {}},
        {"V8", hoje, hora(12, 30), 1, 1, 1, 0, 15, 0, 0, {{"DINHEIRO", 0, 15}}, {}},
        {"V9", ontem, hora(10, 0), 1, 1, 0, 0, 999, 0, 0, {{"DINHEIRO", 0, 999}}, {}},
        {"V10", hoje, hora(13, 0), 1, 1, 0, 0, 5, 0, 0, {{"Dinheiro", 0, 5}}, {}},
    };
    for (const TVendaTeste& v : vendas) GravaVenda(Conexao, v);
    NaoFiscal("CX001SUP0", "SUPRIMENTO", "SU", 100, hoje, hora(8, 0), 1);
    NaoFiscal("CX001SAN0", "SANGRIA", "SA", 30, hoje, hora(14, 0), 2);
    // A non-fiscal document of zero value, neither withdrawal nor supply: it must appear in the
    // non-fiscal grid and leave the cash figures alone.
    NaoFiscal("REL1", "RELATÓRIO GERENCIAL", "RG", 0, hoje, hora(14, 10), 1);
    // The period runs from 20:00 of the day before to the last second of the day after. V9, at
    // 10:00 of the opening day, is therefore outside by its time although its date is within the
    // period's dates.
    Abertura = ontem + EncodeTime(20, 0, 0, 0);
    Fim = hoje + 1 + EncodeTime(23, 59, 59, 0);
  }

  void Executa(const std::string& sql) { Conexao.ExecSQL(sql); }
  void NaoFiscal(const std::string& codigo, const std::string& descricao, const std::string& indice, double valor,
                 TDateTime data, TDateTime hora, int vendedor) {
    // Dates, times and amounts are bound as parameters, so no date or decimal literal has to suit
    // all three databases.
    TQuery q(&Conexao,
             "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, DENOMINACAO, CODVENDEDOR)"
             " values (:c, 'CX001', :d, :i, :ds, :v, :h, 'CN', :vend)");
    q.ParamByName("c").SetString(codigo);
    q.ParamByName("d").SetDateTime(data);
    q.ParamByName("i").SetString(indice);
    q.ParamByName("ds").SetString(descricao);
    q.ParamByName("v").SetFloat(valor);
    q.ParamByName("h").SetDateTime(hora);
    q.ParamByName("vend").SetInteger(vendedor);
    q.ExecSQL();
  }

  // Members are destroyed in reverse order, so the connection goes first, then the MariaDB
  // database, then the environment. Keep Conexao declared after the two things it depends on.
  TAmbiente Ambiente;
  std::unique_ptr<TBancoMySQL> Mysql;
  TConnection Conexao;
  TDateTime Abertura = 0, Fim = 0;
};

// Everything a calculation yields, flattened into strings and numbers that compare with a plain
// ==, so a difference between databases shows up as the row that differs.
struct TResultado {
  // Each row is "form|value", with "|b" added when it is bold; a blank separator row becomes "|".
  std::vector<std::string> Grade;
  // Thirteen figures: the eleven payment kinds in the order of Total(tipo), then the withdrawals,
  // then the supplies.
  std::vector<double> Totais;
  std::string Resumo;  // without the moment of the computation
  std::vector<std::string> Formas, Outros;
};

struct TCasoLayout {
  const char* Nome;
  std::function<void(TCalculoFechamento&)> Ajusta;
};

// Runs one layout on a new TCalculoFechamento, so nothing carries over from the case before and
// the same database can serve several cases.
TResultado Calcula(TBancoFechamento& banco, const TCasoLayout& caso) {
  TCalculoFechamento c(banco.Conexao);
  c.dtinicio = banco.Abertura;
  c.dtfim = banco.Fim;
  c.iuserCode = 1;
  c.f_caixa = 1;
  c.n_caixa = "MARIA";
  c.Ajustes.Cnpj = "12.345.678/0001-95";
  c.Ajustes.NumeroCaixa = "1";
  c.Ajustes.NomeOperador = "MARIA";
  // The case is applied after the common values and before Calcular, so it can override them, as
  // the fourth case does with iuserCode.
  caso.Ajusta(c);
  c.Calcular();
  // The non-fiscal grid has its own calculation. The main grid, the totals and the payment-form
  // grid are already there after Calcular alone, as the change tests below rely on.
  c.CalcularOutros();
  TResultado r;
  for (const TLinhaFechamento& l : c.GridFechamento)
    r.Grade.push_back(l.Forma + "|" + l.Valor + (l.Negrito ? "|b" : ""));
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) r.Totais.push_back(c.Total(tipo).ToDouble());
  r.Totais.push_back(c.f_sangria.ToDouble());
  r.Totais.push_back(c.F_suprimento.ToDouble());
  if (!c.json_envio.empty()) {
    // The ordered form of the JSON keeps the keys as they were written, so comparing the dumps
    // also compares the order of the fields. The closing moment is removed because it differs from
    // run to run.
    auto resumo = nlohmann::ordered_json::parse(c.json_envio);
    resumo.erase("data_fechamento");
    r.Resumo = resumo.dump();
  }
  for (const TLinhaGrade& l : c.grid_forma)
    r.Formas.push_back(l.ID + "|" + l.Descricao + "|" + FloatToStr(l.Valor.ToDouble()));
  for (const TLinhaGrade& l : c.grid_outros)
    r.Outros.push_back(l.ID + "|" + l.Descricao + "|" + FloatToStr(l.Valor.ToDouble()));
  return r;
}

// Tests pick cases by position (0, 2 and 4), so a new layout belongs at the end. The list is
// static, which keeps the returned reference valid.
const std::vector<TCasoLayout>& Casos() {
  static const std::vector<TCasoLayout> casos = {
      {"simplificado", [](TCalculoFechamento&) {}},
      {"operador agrupado por vendedor",
       [](TCalculoFechamento& c) {
         // With bFecharCaixa off the closing is an operator's rather than the till's; here it is
         // also grouped by seller.
         c.bFecharCaixa = false;
         c.Ajustes.AgruparVendedor = true;
       }},
      {"classico", [](TCalculoFechamento& c) { c.Ajustes.TIPO_Z = 0; }},
      {"classico do operador",
       [](TCalculoFechamento& c) {
         c.Ajustes.TIPO_Z = 0;
         c.bFecharCaixa = false;
         c.iuserCode = 2;
       }},
      {"modulo e produtos",
       [](TCalculoFechamento& c) {
         // These settings add two sections to the end of the grid, the module's counts and the
         // products sold, and the module type's text heads the first of them.
         c.Ajustes.IMP_PRODUTOS = 0;
         c.Ajustes.ModuloAtivo = true;
         c.Ajustes.ModuloTipo = "Lavrenca";
       }},
  };
  return casos;
}

// The figures of the simplified till closing, worked out by hand.
TEST(FechamentoBancos, TheTotalsOfTheSimplifiedClosingByHand) {
  TBancoFechamento banco(TBanco::SQLite);
  const TResultado r = Calcula(banco, Casos()[0]);
  // Cash: (120 - 20) + (50 - 10) + 5 under another cash name.
  const std::vector<double> totais = {145, 0, 50, 30, 0, 40, 12.34, 9, 0, 25.5, 0, 30, 100};
  // The position is the kind's index in Total, not the number stored with the payment: CONVENIO is
  // stored as 5 but its 25.50 stands at index 9. Both cash names share index 0, and the cancelled
  // V8 and the earlier V9 are in none of them.
  EXPECT_EQ(r.Totais, totais);
  // Rows go by payment name, with the number of sales in brackets. The forms add up to 311.84 net
  // of change. The cash in the drawer is 140 - 30 + 100 = 210, which takes the "DINHEIRO" row and
  // not the 5 of "Dinheiro". Discounts and additions have their own total, -2.50 + 1.00 = -1.50,
  // outside the sales total.
  const std::vector<std::string> grade = {
      "Vendas - Formas de Pagamento||b", "CARTAO CREDITO|(1) 50,00", "CARTAO DEBITO|(1) 30,00",
      "CONVENIO|(1) 25,50", "DINHEIRO (+)|(2) 140,00", "Dinheiro|(1) 5,00", "VALE ALIMENTACAO|(1) 40,00",
      "VALE PRESENTE|(1) 9,00", "VALE REFEICAO|(1) 12,34", "Total|311,84|b", "Sub-Total|311,84|b", "|",
      "Operações em Caixa||b", "SANGRIA (-)|-30,00", "SUPRIMENTO (+)|100,00", "DINHEIRO (+)|140,00",
      "TOTAL EM DINHEIRO|210,00|b", "|", "Cancelamentos - Formas de Pagamento||b", "DINHEIRO (+)|(1) 15,00",
      "Descontos e acrescimos||b", "Descontos|-2,50", "Acrescimo|1,00", "Total|-1,50|b"};
  EXPECT_EQ(r.Grade, grade);
  // The payment-form grid counts the whole days (the sale before the
  // opening too), net of change; the non-fiscal grid every index.
  EXPECT_EQ(r.Formas, (std::vector<std::string>{"1|CARTAO CREDITO|50", "2|CARTAO DEBITO|30", "3|CONVENIO|25,5",
                                                "4|DINHEIRO|1139", "5|Dinheiro|5", "6|VALE ALIMENTACAO|40",
                                                "7|VALE PRESENTE|9", "8|VALE REFEICAO|12,34"}));
  EXPECT_EQ(r.Outros, (std::vector<std::string>{"RG|RELATÓRIO GERENCIAL|0", "SA|SANGRIA|30", "SU|SUPRIMENTO|100"}));
}

// A period of a few days among many more of stored sales is read another
// way (the period's sales finding their payment lines): the same figures.
TEST(FechamentoBancos, AFewDaysAmongManyGiveTheSameFigures) {
  TBancoFechamento banco(TBanco::SQLite);
  // Taken before the older sale is stored, as the figures to be met again afterwards.
  const TResultado poucosDias = Calcula(banco, Casos()[0]);
  // One sale from more than a year earlier is enough to stretch the stored dates far beyond the
  // period, and its 77 in cash would show in the totals if it were counted.
  GravaVenda(banco.Conexao, {"V0", EncodeDate(2025, 1, 2), EncodeTime(10, 0, 0, 0), 1, 1, 0, 0, 77, 0, 0,
                             {{"DINHEIRO", 0, 77}}, {}});
  const TResultado entreMuitos = Calcula(banco, Casos()[0]);
  EXPECT_EQ(entreMuitos.Totais, poucosDias.Totais);
  EXPECT_EQ(entreMuitos.Grade, poucosDias.Grade);
  EXPECT_EQ(entreMuitos.Formas, poucosDias.Formas);
  // Two empty lists would be equal too, so the number of payment names is checked as well.
  EXPECT_EQ(entreMuitos.Formas.size(), 8u);
}

// A period that holds most of the till's days (its lines read in the order
// of their payment names), but not every sale's date: a sale of an earlier
// day stays out, and so does a sale stored without a date.
TEST(FechamentoBancos, TheSalesOutsideAPeriodOfMostDaysStayOut) {
  TBancoFechamento banco(TBanco::SQLite);
  const TResultado so = Calcula(banco, Casos()[0]);
  // The period's dates begin on 10 March, so this sale of the 9th is one day too early. It pays
  // with two names, so a leak would change both the cash and the credit card figures.
  GravaVenda(banco.Conexao, {"V0", EncodeDate(2026, 3, 9), EncodeTime(10, 0, 0, 0), 1, 1, 0, 0, 77, 0, 0,
                             {{"DINHEIRO", 0, 77}, {"CARTAO CREDITO", 2, 23}}, {}});
  // The first pass sets DATA to itself and so keeps the early date; the second clears it. A null
  // date satisfies no comparison, so the sale must stay out there as well.
  for (const char* data : {"DATA", "null"}) {
    banco.Executa(std::string("update CUPOM set DATA = ") + data + " where CODIGO = 'V0'");
    const TResultado r = Calcula(banco, Casos()[0]);
    EXPECT_EQ(r.Totais, so.Totais) << data;
    EXPECT_EQ(r.Grade, so.Grade) << data;
    EXPECT_EQ(r.Resumo, so.Resumo) << data;
    EXPECT_EQ(r.Formas, so.Formas) << data;
  }
}

TEST(FechamentoBancos, TheClassicLayoutByHand) {
  TBancoFechamento banco(TBanco::SQLite);
  // In this layout the payment-form grid is also gross of change: 120 + 50 from the day, 999 from
  // the day before and 15 cancelled give the 1184 checked at the end.
  const TResultado r = Calcula(banco, Casos()[2]);
  // Only grids: the totals and the summary stay empty.
  EXPECT_EQ(r.Totais, std::vector<double>(13, 0));
  EXPECT_TRUE(r.Resumo.empty());
  // Unlike the simplified layout, the forms are listed gross and the change is taken off below
  // them: 341.84 - 30 = 311.84. The cash total is 170 + 5 - 30 of change - 30 withdrawn + 100
  // supplied = 215.
  const std::vector<std::string> grade = {
      "|", "Formas de Pgto Vendas||b", "CARTAO DEBITO|30,00", "DINHEIRO|170,00", "Dinheiro|5,00",
      "VALE REFEICAO|12,34", "CONVENIO|25,50", "VALE ALIMENTACAO|40,00", "VALE PRESENTE|9,00",
      "CARTAO CREDITO|50,00", "Total|341,84|b", "Troco (-)|-30,00", "Sub-Total|311,84|b", "|",
      "Resumo - Dinheiro em Caixa||b", "DINHEIRO|140,00", "Dinheiro|-25,00", "SANGRIA (-)|-30,00",
      "SUPRIMENTO (+)|100,00", "TOTAL EM DINHEIRO|215,00|b", "|", "Formas de Pgto Canceladas||b",
      "DINHEIRO|15,00", "Total Cancelamentos|15,00|b"};
  EXPECT_EQ(r.Grade, grade);
  // Its payment-form grid counts the cancelled sale too.
  EXPECT_NE(std::find(r.Formas.begin(), r.Formas.end(), "4|DINHEIRO|1184"), r.Formas.end());
}

TEST(FechamentoBancos, ModuleCountsAndProducts) {
  TBancoFechamento banco(TBanco::SQLite);
  const TResultado r = Calcula(banco, Casos()[4]);
  // Only the last 16 rows are compared: the separator, heading, eight counts and total of the
  // module, then the separator, heading and three rows of the products. The counts take in V2's
  // salad and V3's waffles, while the product rows hold only the items of V1 and V5.
  const std::vector<std::string> fim(r.Grade.end() - 16, r.Grade.end());
  EXPECT_EQ(fim, (std::vector<std::string>{"|", "Lavrenca Vendas||b", "Copos M|1", "Copos G|0",
                                           "Salada de Frutas Simples|1", "Salada de Frutas Premium|0", "Trio|1",
                                           "Trio Açaí M|1", "Trio Açaí G|0", "Waffle|2", "Total|6|b", "|",
                                           "Produtos||b", "MD ACAI 500|(2) 60,00", "MD TRIO ACAI|(1) 40,00",
                                           "TR TRIO|(1) 70,00"}));
  const auto resumo = nlohmann::ordered_json::parse(r.Resumo);
  // The summary lists the counts in the grid's order, so index 6 is the seventh count row. Its
  // descriptions carry no accents: "Trio Açaí G" in the grid is "Trio Acai G" here.
  EXPECT_EQ(resumo["cos_vendas"][6].dump(), R"({"descricao":"Trio Acai G","quantidade":0,"valor":0})");
  EXPECT_EQ(resumo["cos_vendas"][7].dump(), R"({"descricao":"Waffle","quantidade":2,"valor":0})");
}

class FechamentoNosBancos : public ::testing::TestWithParam<TBanco> {};

TEST_P(FechamentoNosBancos, TheSameFiguresAsOnSQLite) {
  if (GetParam() == TBanco::MariaDB && !SocketMySQL())
    GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  // The reference is computed on SQLite in the same run rather than written out. For the SQLite
  // parameter this compares two separately filled databases of the same kind.
  TBancoFechamento referencia(TBanco::SQLite);
  TBancoFechamento banco(GetParam());
  for (const TCasoLayout& caso : Casos()) {
    const TResultado esperado = Calcula(referencia, caso), obtido = Calcula(banco, caso);
    EXPECT_EQ(obtido.Grade, esperado.Grade) << caso.Nome;
    EXPECT_EQ(obtido.Totais, esperado.Totais) << caso.Nome;
    EXPECT_EQ(obtido.Resumo, esperado.Resumo) << caso.Nome;
    EXPECT_EQ(obtido.Formas, esperado.Formas) << caso.Nome;
    EXPECT_EQ(obtido.Outros, esperado.Outros) << caso.Nome;
  }
}

TEST_P(FechamentoNosBancos, TheRecordOfTheClosingOrNothing) {
  if (GetParam() == TBanco::MariaDB && !SocketMySQL())
    GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TBancoFechamento banco(GetParam());
  TCalculoFechamento c(banco.Conexao);
  c.dtinicio = banco.Abertura;
  c.dtfim = banco.Fim;
  c.f_caixa = 1;
  // SQLite does not enforce a declared text length, while the other two do, so a 60-character name
  // shows that the column keeps it whole on each database.
  c.n_caixa = std::string(60, 'N');
  c.Calcular();
  const TDateTime momento = EncodeDateTime(2026, 3, 11, 22, 0, 0, 0);
  // The returned code is the counter's value as the fixture set it.
  EXPECT_EQ(c.GravarFechamentoCaixa(banco.Abertura, momento), 5);
  TQuery q(&banco.Conexao, "select * from FECHAMENTOS");
  q.Open();
  // The reads below take the first record, so the test stops here if there is none.
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(q.FieldByName("F_VALE_REF").AsFloat(), 12.34);
  EXPECT_DOUBLE_EQ(q.FieldByName("F_DINHEIRO").AsFloat(), 145);
  EXPECT_EQ(q.FieldByName("OPERADOR").AsString(), std::string(60, 'N'));
  // The eight payment names of the period fall into seven kinds with a total, because "DINHEIRO"
  // and "Dinheiro" are both cash.
  EXPECT_EQ(nlohmann::json::parse(q.FieldByName("JSON").AsString())["finalizadoras"].size(), 7u);
  q.SetSQL("select CAIXA_SITUACAO, FECHAMENTO from CONFIG");
  q.Open();
  EXPECT_EQ(q.FieldByName("CAIXA_SITUACAO").AsString(), "FECHADO");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", q.FieldByName("FECHAMENTO").AsDateTime()), "11/03/2026 22:00");

  // A record that cannot be written (its code already taken) leaves the
  // till open and the counter where it was.
  banco.Executa("update CONFIG set CAIXA_SITUACAO = 'ABERTO'");
  // With the counter set back, the next closing takes code 5 again and collides with the record
  // just written.
  banco.Executa("update SEQUENCIA set FECHAMENTO = 5");
  // The same object records a second time without a new Calcular. The queries that follow read the
  // till state, the counter and the number of records again, to show that the failed attempt left
  // no part of itself behind.
  EXPECT_THROW(c.GravarFechamentoCaixa(banco.Abertura, momento), EDatabaseError);
  q.SetSQL("select CAIXA_SITUACAO from CONFIG");
  q.Open();
  EXPECT_EQ(q.FieldByName("CAIXA_SITUACAO").AsString(), "ABERTO");
  q.SetSQL("select FECHAMENTO from SEQUENCIA");
  q.Open();
  EXPECT_EQ(q.FieldByName("FECHAMENTO").AsInteger(), 5);
  q.SetSQL("select count(*) from FECHAMENTOS");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

// Each kind's total goes into the closing record's column of its kind
// (the kinds' table), and the withdrawals and supplies into theirs, read
// back to the cent on every database.
TEST_P(FechamentoNosBancos, TheRecordKeepsEachTotalInItsColumn) {
  if (GetParam() == TBanco::MariaDB && !SocketMySQL())
    GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TBancoFechamento banco(GetParam());
  TCalculoFechamento c(banco.Conexao);
  c.dtinicio = banco.Abertura;
  c.dtfim = banco.Fim;
  c.Calcular();
  c.GravarFechamentoCaixa(banco.Abertura, EncodeDateTime(2026, 3, 11, 22, 0, 0, 0));
  TQuery q(&banco.Conexao, "select * from FECHAMENTOS");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // In the order of Total(tipo). The seven amounts other than zero all differ, so two kinds
  // written into each other's columns would be noticed. They are text so that they become Currency
  // without passing through a double.
  const std::vector<std::string> totais = {"145", "0", "50", "30", "0", "40", "12.34", "9", "0", "25.5", "0"};
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) {
    const char* coluna = TiposDePagamento[tipo].ColunaFechamento;
    EXPECT_EQ(q.FieldByName(coluna).AsCurrency(), Currency::FromString(totais[tipo])) << coluna;
  }
  EXPECT_EQ(q.FieldByName("SANGRIA").AsCurrency(), Currency(30));
  EXPECT_EQ(q.FieldByName("SUPRIMENTO").AsCurrency(), Currency(100));
}

// The generator puts the database's name in the test name instead of its position in the list, so
// one kind can be picked with a filter. Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bancos, FechamentoNosBancos, ::testing::Values(TBanco::SQLite, TBanco::Firebird, TBanco::MariaDB),
                         [](const ::testing::TestParamInfo<TBanco>& info) {
                           return std::string(info.param == TBanco::SQLite     ? "SQLite"
                                              : info.param == TBanco::Firebird ? "Firebird"
                                                                               : "MariaDB");
                         });

// A voucher worth more than the sale: the change leaves the drawer in cash,
// though the sale took none; the closing and the payment-means report take
// it off the cash alike.
TEST(FechamentoTroco, TheChangeOfAVoucherComesOffTheCash) {
  TCaixa caixa;
  // The opening is one second past midnight, so both sales of the day come after it.
  caixa.Inicia(Date() + EncodeTime(0, 0, 1, 0));
  const TDateTime hoje = Date();
  GravaVenda(caixa.Banco(), {"V1", hoje, EncodeTime(9, 0, 0, 0), 1, 1, 0, 0, 30, 0, 0, {{"DINHEIRO", 0, 30}}, {}});
  GravaVenda(caixa.Banco(), {"V2", hoje, EncodeTime(10, 0, 0, 0), 1, 1, 0, 10, 40, 0, 0, {{"TROCA", 10, 50}}, {}});
  // The payment-means report is asked for by till series, so the sales are given the configured
  // one; otherwise the report and the closing would not be looking at the same sales.
  caixa.Ambiente.Executa("update CUPOM set ECF = :ecf", {{"ecf", frmmodulo->Ajustes.Serie}});
  TCalculoFechamento c(caixa.Banco());
  c.dtinicio = hoje;
  c.dtfim = hoje + 1 + EncodeTime(23, 59, 59, 0);
  c.Calcular();
  std::vector<std::string> grade;
  for (const TLinhaFechamento& l : c.GridFechamento) grade.push_back(l.Forma + "|" + l.Valor);
  // The voucher stays whole and the change is a row of its own: 30 + 50 - 10 = 70 sold, and 30 -
  // 10 = 20 left in cash.
  for (const char* linha : {"TROCO (-)|-10,00", "Total|70,00", "TOTAL EM DINHEIRO|20,00"})
    EXPECT_NE(std::find(grade.begin(), grade.end(), linha), grade.end()) << linha;
  EXPECT_DOUBLE_EQ(c.Total(tpDinheiro).ToDouble(), 20);
  EXPECT_DOUBLE_EQ(c.Total(tpOutros).ToDouble(), 50);
  // The report reaches its cash figure by its own route, from the totals by series and date, and
  // must agree with the closing.
  EXPECT_EQ(TfrmMeios_Pagamento::DinheiroEmCaixa(TfrmMeios_Pagamento::Totais(caixa.Banco(), frmmodulo->Ajustes.Serie, hoje, hoje)), Currency(20));
  // The payment forms' page too: its rows add up to the sales.
  std::vector<std::string> formas;
  for (const TLinhaGrade& l : c.grid_forma) formas.push_back(l.Descricao + "|" + ValorFechamento(l.Valor));
  EXPECT_EQ(formas, (std::vector<std::string>{"DINHEIRO|30,00", "TROCA|50,00", "TROCO|-10,00"}));
}

// The change of a sale without cash comes off once however many lines the
// sale has; a sale with a cash line gives its change from that line; the
// payment forms' page, over the period's whole dates, also takes the change
// of a sale of its first day before the opening.
TEST(FechamentoTroco, TheChangeOfASaleWithoutCashComesOffOnce) {
  TCaixa caixa;
  const TDateTime hoje = Date();
  caixa.Inicia(hoje + EncodeTime(8, 0, 0, 0));
  // Sold at 07:00, an hour before the opening: outside the closing's grid, but its date is within
  // the payment forms' page.
  GravaVenda(caixa.Banco(), {"V1", hoje, EncodeTime(7, 0, 0, 0), 1, 1, 0, 7, 43, 0, 0, {{"TROCA", 10, 50}}, {}});
  GravaVenda(caixa.Banco(),
             {"V2", hoje, EncodeTime(9, 0, 0, 0), 1, 1, 0, 10, 60, 0, 0, {{"TROCA", 10, 50}, {"CARTAO", 2, 20}}, {}});
  GravaVenda(caixa.Banco(),
             {"V3", hoje, EncodeTime(10, 0, 0, 0), 1, 1, 0, 5, 45, 0, 0, {{"DINHEIRO", 0, 20}, {"CARTAO", 2, 30}}, {}});
  TCalculoFechamento c(caixa.Banco());
  c.dtinicio = hoje + EncodeTime(8, 0, 0, 0);
  c.dtfim = hoje + 1 + EncodeTime(23, 59, 59, 0);
  c.Calcular();
  std::vector<std::string> grade;
  for (const TLinhaFechamento& l : c.GridFechamento) grade.push_back(l.Forma + "|" + l.Valor);
  // Only V2 and V3 are in the period. V2's change of 10 is taken once though it has two payment
  // lines; taken per line it would be 20. V3's change of 5 comes off its own cash line, leaving 20
  // - 5 - 10 = 5 in cash and 60 + 45 = 105 sold.
  for (const char* linha : {"TROCO (-)|-10,00", "Total|105,00", "TOTAL EM DINHEIRO|5,00"})
    EXPECT_NE(std::find(grade.begin(), grade.end(), linha), grade.end()) << linha;
  EXPECT_DOUBLE_EQ(c.Total(tpDinheiro).ToDouble(), 5);
  std::vector<std::string> formas;
  for (const TLinhaGrade& l : c.grid_forma) formas.push_back(l.Descricao + "|" + ValorFechamento(l.Valor));
  // TROCO is V1's 7 plus V2's 10, and V3's 5 is already off the cash row. The rows add up to 50 +
  // 15 + 100 - 17 = 148, the three sales together (43 + 60 + 45).
  EXPECT_EQ(formas, (std::vector<std::string>{"CARTAO|50,00", "DINHEIRO|15,00", "TROCA|100,00", "TROCO|-17,00"}));
}

}  // namespace
