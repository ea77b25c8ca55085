// The NF-e writer on an NFC-e of 1, 50 and 990 items (990 is the layout's
// limit), as the till writes it at the end of a sale. Goals on one core:
// under 0.3 ms for 50 items and under 5 ms for 990, so that closing a sale
// never waits for the XML.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchPrincipal.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "testing/nfe/NFCeVenda.h"

namespace {

// The first generation of a sale: the document is still unsigned, so no
// signature block (the second generation adds one block of fixed size). The
// writer's write-backs (key, "SEM GTIN") give the same values on every run.
void BM_NFeWGerarXml(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  TNFe nfe;
  fake::MontarNFCe(nfe, itens);
  fake::IncluirQRCode(nfe);
  TTimeZoneConf fusos;
  fusos.SetModoDeteccao(tzVUZ);
  size_t tamanho = 0;
  for (auto _ : state) {
    TNFeW w(nfe);
    w.Gerador.TimeZoneConf = &fusos;
    bool ok = w.GerarXml();
    benchmark::DoNotOptimize(ok);
    tamanho = w.Gerador.ArquivoFormatoXML.size();
  }
  state.SetItemsProcessed(state.iterations() * itens);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tamanho));
}
BENCHMARK(BM_NFeWGerarXml)->Arg(1)->Arg(50)->Arg(990)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarks(argc, argv); }
