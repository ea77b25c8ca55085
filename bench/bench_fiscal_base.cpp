// Number formatting and ABNT rounding run for every item of a sale and every
// field of a fiscal document: they should stay in the order of a microsecond
// per call.
#include <benchmark/benchmark.h>

#include "bench/BenchPrincipal.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// Item values of a sale: quantities times prices, with the usual noise.
double Valor(int64_t i) { return static_cast<double>(i % 100000) * 0.0137 + 0.005; }

void BM_RoundABNT(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(RoundABNT(Valor(i++), 2));
}
BENCHMARK(BM_RoundABNT);

void BM_FormatFloatBr(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FormatFloatBr(Valor(i++)));
}
BENCHMARK(BM_FormatFloatBr);

void BM_FloatToString(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FloatToString(Valor(i++)));
}
BENCHMARK(BM_FloatToString);

void BM_FloatToStringComMascara(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FloatToString(Valor(i++), '.', "0.00"));
}
BENCHMARK(BM_FloatToStringComMascara);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarks(argc, argv); }
