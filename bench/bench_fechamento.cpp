// The till's closing over a local SQLite database holding 1,000,000 sales
// (each with its payment line), 2,000 a day over 500 days, with the day's
// withdrawals and supplies: the closing's figures (simplified layout, the
// payment-form and non-fiscal grids) and its record, written in one
// transaction.
//
// The rows go in with the indexes already made, as in a till whose sales
// come day after day. Goal: a period that holds every one of the million sales
// (BM_FechamentoTodasAsVendas) closed in under 1 s; the day's till
// (BM_FechamentoDoDia) in a few milliseconds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include "bench/BenchQt.h"
#include "app/DatabaseManager.h"
#include "backoffice/fechamento_calculo.h"
#include "platform/DateUtils.h"
#include "platform/db/Database.h"
#include "testing/TestTools.h"

namespace {

constexpr int VENDAS = 1000000;
constexpr int POR_DIA = 2000;

// The database, made once for the program's benchmarks.
class TBancoGrande {
public:
  TBancoGrande() {
    TConnectionParams p;
    p.Database = FPasta.File("DATPDV.db");
    p.CreateDatabase = true;
    Conexao.Open(p);
    TDatabaseManager(Conexao).Update();
    Hoje = Date();
    Primeiro = Hoje - (VENDAS / POR_DIA - 1);
    const std::string dia0 = FormatDateTime("yyyy-mm-dd", Primeiro);
    Conexao.ExecSQL("insert into CONFIG (CODIGO, CAIXA_SITUACAO) values (1, 'ABERTO')");
    Conexao.ExecSQL("insert into SEQUENCIA (NUMERO, FECHAMENTO) values ('1', 1)");
    Conexao.ExecSQL("insert into ADM (CODIGO, INFO1) values (1, 'MARIA'), (2, 'JOAO')");
    // Sale i: day i / 2000 from the first, from 08:00 one every 20 s;
    // payments in cash (with change), cards, vouchers and agreement.
    Conexao.StartTransaction();
    Conexao.ExecSQL(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < " + IntToStr(VENDAS - 1) +
        ") insert into CUPOM (CODIGO, DATA, HORA, COD_VENDEDOR, COD_OPERADOR, CANCELADO, VALOR_TROCO, VALOR_TOTAL,"
        " VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO, COD_CAIXA, EX)"
        " select printf('00000000000000000CX001001%012d', i),"
        " date('" + dia0 + "', '+' || (i / " + IntToStr(POR_DIA) + ") || ' days') || ' 00:00:00',"
        " '1899-12-30 ' || time((i % " + IntToStr(POR_DIA) + ") * 20 + 8 * 3600, 'unixepoch'),"
        " 1 + i % 2, 1 + i % 2, case when i % 97 = 0 then 1 else 0 end, case when i % 5 = 0 then 2.5 else 0 end,"
        " 47.5, case when i % 11 = 0 then 1 else 0 end, 0, 48.5, 1, 0 from n");
    Conexao.ExecSQL(
        "insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, EX)"
        " select CODIGO || '001', CODIGO,"
        " case cast(substr(CODIGO, -2) as integer) % 5 when 0 then 'DINHEIRO' when 1 then 'CARTAO CREDITO'"
        " when 2 then 'CARTAO DEBITO' when 3 then 'VALE ALIMENTACAO' else 'CONVENIO' end,"
        " case when cast(substr(CODIGO, -2) as integer) % 5 = 0 then 50 else 47.5 end, 1, 'VENDA',"
        " case cast(substr(CODIGO, -2) as integer) % 5 when 0 then 0 when 1 then 2 when 2 then 3 when 3 then 6"
        " else 5 end, 0 from CUPOM");
    Conexao.Commit();
    TQuery q(&Conexao,
             "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, DENOMINACAO)"
             " values (:c, 'CX001', :d, :i, :ds, :v, :h, 'CN')");
    const std::tuple<const char*, const char*, const char*, double, int> documentos[] = {
        {"CX001SUP0", "SU", "SUPRIMENTO", 100, 8}, {"CX001SAN0", "SA", "SANGRIA", 300, 12},
        {"CX001SAN1", "SA", "SANGRIA", 250, 16}};
    for (const auto& [codigo, indice, descricao, valor, hora] : documentos) {
      q.ParamByName("c").SetString(codigo);
      q.ParamByName("d").SetDateTime(Hoje);
      q.ParamByName("i").SetString(indice);
      q.ParamByName("ds").SetString(descricao);
      q.ParamByName("v").SetFloat(valor);
      q.ParamByName("h").SetDateTime(EncodeTime(hora, 0, 0, 0));
      q.ExecSQL();
    }
    Conexao.ExecSQL("analyze");
  }

  fake::TempDir FPasta;
  TConnection Conexao;
  TDateTime Hoje = 0, Primeiro = 0;
};

TBancoGrande& Banco() {
  static TBancoGrande banco;
  return banco;
}

void Fecha(benchmark::State& state, TDateTime inicio) {
  TBancoGrande& banco = Banco();
  int64_t vendas = 0;
  for (auto _ : state) {
    TCalculoFechamento calculo(banco.Conexao);
    calculo.dtinicio = inicio;
    calculo.dtfim = banco.Hoje + 1 + EncodeTime(23, 59, 59, 0);
    calculo.f_caixa = 1;
    calculo.n_caixa = "MARIA";
    calculo.Ajustes.Cnpj = "12345678000195";
    calculo.Ajustes.NumeroCaixa = "1";
    calculo.Ajustes.NomeOperador = "MARIA";
    calculo.Calcular();
    calculo.CalcularOutros();
    calculo.GravarFechamentoCaixa(inicio, Now());
    vendas = 0;
    for (const TLinhaGrade& l : calculo.grid_forma) vendas += l.Valor > 0;
    benchmark::DoNotOptimize(calculo.json_envio);
    if (calculo.Total(tpDinheiro) <= Currency()) state.SkipWithError("nenhuma venda em dinheiro no período");
  }
  state.counters["formas"] = static_cast<double>(vendas);
}

// The day's till: opened yesterday at 20:00, over the whole million.
void BM_FechamentoDoDia(benchmark::State& state) { Fecha(state, Banco().Hoje - 1 + EncodeTime(20, 0, 0, 0)); }
BENCHMARK(BM_FechamentoDoDia)->Unit(benchmark::kMillisecond);

void BM_FechamentoTodasAsVendas(benchmark::State& state) { Fecha(state, Banco().Primeiro); }
BENCHMARK(BM_FechamentoTodasAsVendas)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarksComQt(argc, argv); }
