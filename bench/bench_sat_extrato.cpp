// The SAT receipt as the cashier waits for it after a sale: the receipt of a
// 2- and a 50-item sale laid out by the report engine and written to PDF
// (the same pages a printer gets). Goal on one core: under 150 ms for 50
// items, so that the receipt is out before the customer reaches for it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

#include "fiscal/base/VexoUtil.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"
#include "testing/CFeVenda.h"
#include "testing/TestTools.h"

namespace {

void BM_ExtratoPDF(benchmark::State& state) {
  TCFe cfe;
  vendateste::PresetSAT(cfe);
  vendateste::PreencherVenda(cfe);
  for (int i = cfe.Det.Count(); i < state.range(0); ++i)
    vendateste::Item(cfe, IntToStr(i), "ITEM DE TESTE", Currency(1), 1.99)->Prod.vProd = Currency::FromRaw(19900);
  cfe.infCFe.ID = "35240511222333000181599000040190000421234567";
  cfe.ide.tpAmb = taProducao;
  cfe.ide.assinaturaQRCODE = std::string(344, 'Q');
  fake::TempDir pasta;
  TVexoSATExtratoFortes extrato;
  extrato.Filtro = fiPDF;
  extrato.SetPathPDF(pasta.Path());
  for (auto _ : state) {
    extrato.ImprimirExtrato(&cfe);
    benchmark::DoNotOptimize(extrato.ArquivoPDF());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtratoPDF)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
