// An NFC-e through the NF-e component's document, as the sale makes it
// before sending: written, signed with the shop's A1 certificate (QR code
// and consultation address added), validated against the official schema.
// Goals on one core: 50 items under 1.5 ms, 990 items under 15 ms.
#include <benchmark/benchmark.h>

#include "bench/BenchPrincipal.h"
#include "platform/Process.h"
#include "testing/nfe/NFeComponenteTeste.h"

namespace {

void BM_EmitirNFCe(benchmark::State& state) {
  nfeteste::TNFeConfigurada ambiente;
  ambiente.NFe.Configuracoes().Arquivos().Salvar = false;
  NotaFiscal& nota = ambiente.NovaVenda(static_cast<int>(state.range(0)));
  nota.Assinar();  // the certificate and the schema are loaded once, as in a till that has sold before
  nota.Validar();
  for (auto _ : state) {
    nota.Assinar();
    nota.Validar();
  }
  state.counters["bytes"] = static_cast<double>(nota.XMLOriginal().size());
}
BENCHMARK(BM_EmitirNFCe)->Arg(50)->Arg(990)->Unit(benchmark::kMillisecond);

}  // namespace

// As the till program starts (app/main).
int main(int argc, char** argv) {
  ManterMemoriaLiberada();
  return ExecutarBenchmarks(argc, argv);
}
