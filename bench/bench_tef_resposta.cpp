// A TEF manager's answer file read into the response, as the till does at
// every answer and at every start while a backup file waits: a real answer
// (a card payment with its receipt and instalments) and answers whose
// receipt or instalment count says far more than the file holds (100,000
// and 2,000,000 lines stated, three present). Goal on one core: every one of
// them read under 1 ms, the stated count costing nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchPrincipal.h"
#include "platform/SysUtils.h"
#include "tef/VexoTEFDClass.h"
#include "testing/TestTools.h"

namespace {

std::string Resposta(const std::string& Contagem) {
  std::string texto =
      "000-000 = CRT\r\n001-000 = 123\r\n003-000 = 2550\r\n009-000 = 0\r\n010-000 = REDECARD\r\n011-000 = 11\r\n"
      "012-000 = 500001\r\n013-000 = A500001\r\n018-000 = " +
      (Contagem.empty() ? std::string("2") : Contagem) +
      "\r\n019-001 = 10042024\r\n020-001 = 1275\r\n021-001 = 111\r\n019-002 = 10052024\r\n020-002 = 1275\r\n"
      "021-002 = 112\r\n022-000 = 10042024\r\n023-000 = 143015\r\n027-000 = FIN123\r\n028-000 = " +
      (Contagem.empty() ? std::string("3") : Contagem) +
      "\r\n029-001 = \"VIA CLIENTE\"\r\n029-002 = \"VALOR 25,50\"\r\n029-003 = \"NSU 500001\"\r\n999-999 = 0\r\n";
  return texto;
}

void BM_LerResposta(benchmark::State& state) {
  const std::string contagens[] = {"", "100000", "2000000"};
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("resp.001");
  WriteFileBytes(arquivo, Resposta(contagens[state.range(0)]));
  for (auto _ : state) {
    TVexoTEFDRespTXT r;
    r.LeArquivo(arquivo);
    benchmark::DoNotOptimize(r.ImagemComprovante1aVia.Count());
  }
}
BENCHMARK(BM_LerResposta)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarks(argc, argv); }
