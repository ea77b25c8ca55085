// The main of every benchmark program: Google Benchmark's reports in the
// format its flags ask for (console, json or csv on the screen;
// --benchmark_out with --benchmark_out_format), each whole. The library's
// CSV writer takes its header from the first benchmark and aborts at the
// first counter a later one has that the first had not (our programs' cases
// time different things); here the CSV table is written once every run is
// in, its header naming the counters of all of them, a run's cell left
// empty for a counter it does not have.
#pragma once

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The library marks its CSV writer to be removed some day, yet still offers
// --benchmark_format=csv through it: that writer is the one used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// A CSV report written whole at the end.
class TRelatorioCsvInteiro : public benchmark::CSVReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
  void Finalize() override {
    if (!runs_.empty()) benchmark::CSVReporter::ReportRuns(runs_);
    runs_.clear();
    benchmark::CSVReporter::Finalize();
  }

private:
  std::vector<Run> runs_;
};

// A flag of the library's as it reads it: the last "--name=value" of the
// command line, else the variable NAME of the environment, else `padrao`.
inline std::string OpcaoDoBenchmark(int argc, char** argv, const std::string& nome, const std::string& padrao) {
  const std::string prefixo = "--" + nome + "=";
  const char* valor = nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with(prefixo)) valor = argv[i] + prefixo.size();
  if (valor) return valor;
  std::string variavel = nome;
  for (char& c : variavel) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* doAmbiente = std::getenv(variavel.c_str())) return doAmbiente;
  return padrao;
}

inline int ExecutarBenchmarks(int argc, char** argv) {
  const bool csvNoArquivo = !OpcaoDoBenchmark(argc, argv, "benchmark_out", "").empty() &&
                            OpcaoDoBenchmark(argc, argv, "benchmark_out_format", "json") == "csv";
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The library's own reporter for the screen (kept by it), or the whole
  // CSV in its place.
  benchmark::BenchmarkReporter* tela = benchmark::CreateDefaultDisplayReporter();
  TRelatorioCsvInteiro csvNaTela, csvDoArquivo;
  if (dynamic_cast<benchmark::CSVReporter*>(tela)) tela = &csvNaTela;
  benchmark::RunSpecifiedBenchmarks(tela, csvNoArquivo ? &csvDoArquivo : nullptr);
  benchmark::Shutdown();
  return 0;
}

#pragma GCC diagnostic pop
