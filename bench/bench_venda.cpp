// The sale screen's answer to one item: the product looked up and the item
// registered (recovery row written, line added and shown, totals), painting left
// out, with 1,000,000 products in the till's SQLite database, by code, by
// barcode (EAN-13, which is first matched against the references) and by
// name. Goal: p99 under 5 ms for each (counter p99_ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchQt.h"
#include "bench/CaixaBench.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "sale/venda.h"
#include "testing/TestTools.h"

namespace {

constexpr int PRODUTOS = 1000000;

// A till with a catalogue of a million products, made once.
struct TCaixaGrande {
  fake::TempDir pasta;
  std::unique_ptr<Tfrmmodulo> modulo;
  std::unique_ptr<TfrmVenda> venda;

  TCaixaGrande() {
    const std::string p = pasta.Path() + "/";
    {
      TConnection banco;
      AbreBancoDoCaixa(p, banco);
      banco.ExecSQL("update parametros set limite_preco = -1, impressora_tipo = 0, confere_casa_decimal = 0");
      banco.ExecSQL("insert into sequencia (numero) values ('1')");
      banco.ExecSQL("insert into emitente (codigo, fantasia, cod_emp) values ('000001', 'LOJA', 1)");
      // Names of two words from lists and a number, barcodes 789 and ten
      // digits, a reference on one product in ten.
      banco.StartTransaction();
      banco.ExecSQL(
          "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + IntToStr(PRODUTOS) +
          ") insert into estoque (codigo, nome, cod_barra, unidade, preco_venda, cst, aliquota, estoque, iat, ippt, "
          "situacao, csosn, cfop, fcp_percent, sem_gtin, referencia) select i, "
          "(case i % 8 when 0 then 'ARROZ' when 1 then 'FEIJÃO' when 2 then 'AÇÚCAR' when 3 then 'CAFÉ' "
          "when 4 then 'MACARRÃO' when 5 then 'ÓLEO' when 6 then 'SABÃO' else 'BISCOITO' end) || ' ' || "
          "(case (i / 8) % 6 when 0 then 'TIPO 1' when 1 then 'INTEGRAL' when 2 then 'PREMIUM' when 3 then 'LIGHT' "
          "when 4 then 'TRADICIONAL' else 'ECONÔMICO' end) || ' ' || i, "
          "printf('789%010d', i), 'UN', 1 + (i % 500) / 10.0, '000', 18, 1000, 'A', 'T', 0, '102', '5102', 0, 0, "
          "case when i % 10 = 0 then 'REF' || i end from n");
      banco.Commit();
    }
    modulo = std::make_unique<Tfrmmodulo>();
    frmmodulo->Ajustes.Impressora.Tipo = SemImpressora;
    frmmodulo->Ajustes.Data = Date();
    venda = std::make_unique<TfrmVenda>(nullptr, frmmodulo->CaixaDaVenda());  // builds the search index once
    venda->Abre_Venda();
  }
};

TCaixaGrande& Caixa() {
  static TCaixaGrande caixa;
  return caixa;
}

void Medir(benchmark::State& state, const std::function<std::string(int)>& texto) {
  TCaixaGrande& c = Caixa();
  std::mt19937 gerador(42);
  std::uniform_int_distribution<int> produto(1, PRODUTOS);
  std::vector<double> tempos;
  for (auto _ : state) {
    const std::string t = texto(produto(gerador));
    const auto inicio = std::chrono::steady_clock::now();
    if (!c.venda->Localizar_Produto(t)) state.SkipWithError(("não achou " + t).c_str());
    c.venda->Registra_Item();
    tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    if (c.venda->Venda.Itens.Tamanho() >= 500) {
      state.PauseTiming();
      c.venda->Venda.Itens.Limpa();
      state.ResumeTiming();
    }
  }
  std::sort(tempos.begin(), tempos.end());
  // A run that failed has no figures.
  if (!tempos.empty() && !state.error_occurred()) {
    state.counters["p50_ms"] = tempos[tempos.size() / 2];
    state.counters["p99_ms"] = tempos[std::min(tempos.size() - 1, tempos.size() * 99 / 100)];
  }
}

void BM_ItemPorCodigo(benchmark::State& state) { Medir(state, [](int i) { return IntToStr(i); }); }
void BM_ItemPorBarras(benchmark::State& state) {
  Medir(state, [](int i) { return "789" + Zerar(IntToStr(i), 10); });
}
// The end of a product's name, typed in small letters: one product matches.
void BM_ItemPorNome(benchmark::State& state) {
  static const char* const segunda[] = {"tipo 1", "integral", "premium", "light", "tradicional", "econômico"};
  Medir(state, [](int i) { return std::string(segunda[(i / 8) % 6]) + " " + IntToStr(i); });
}
BENCHMARK(BM_ItemPorCodigo)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_ItemPorBarras)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_ItemPorNome)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarksComQt<QApplication>(argc, argv); }
