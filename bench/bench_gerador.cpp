// The typed XML writer: 10,000 typed fields, the size of a large NFC-e with
// its items written ten times over. Goal: under 2 ms per run on one core, so
// that writing the document is never what makes a sale slow.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchPrincipal.h"
#include "platform/Currency.h"
#include "fiscal/dfe/vuzGerador.h"
#include "platform/DateUtils.h"

namespace {

constexpr int CItens = 1000;  // ten fields each

void EscreverItens(TGerador& g) {
  const TDateTime validade = EncodeDate(2025, 12, 31);
  const Currency preco = Currency::FromString("12.3456");
  for (int i = 1; i <= CItens; ++i) {
    g.wGrupo("det nItem=\"" + std::to_string(i) + "\"", "H01");
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "PROD" + std::to_string(i), "Código do produto");
    g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "Refrigerante de cola lata 350 ml ção", "Descrição");
    g.wCampo(tcStr, "I05", "NCM", 2, 8, 1, "22021000", "NCM");
    g.wCampo(tcInt, "I08", "CFOP", 4, 4, 1, 5102, "CFOP");
    g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, "UN", "Unidade");
    g.wCampo(tcDe4, "I10", "qCom", 1, 15, 1, 2.5, "Quantidade");
    g.wCampo(tcDe10, "I10a", "vUnCom", 1, 21, 1, preco, "Valor unitário");
    g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, 30.86, "Valor total");
    g.wCampo(tcDe2, "I17", "vDesc", 1, 15, 0, 0.0, "Desconto");
    g.wCampo(tcDat, "I80", "dVal", 10, 10, 1, validade, "Validade");
    g.wGrupo("/prod");
    g.wGrupo("/det");
  }
}

// A document writer keeps its TGerador and clears the text before each
// document; plain or indented output.
void BM_GeradorCampos(benchmark::State& state, bool Identar) {
  TGerador g;
  g.Opcoes.IdentarXML = Identar;
  for (auto _ : state) {
    g.ArquivoFormatoXML.clear();
    EscreverItens(g);
    benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
  }
  state.SetItemsProcessed(state.iterations() * CItens * 10);
}
BENCHMARK_CAPTURE(BM_GeradorCampos, Simples, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeradorCampos, Identados, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarks(argc, argv); }
