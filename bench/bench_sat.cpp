// The SAT road of a sale as the cashier waits for it: the CF-e request
// written from the sale, sent through the SAT library (the emulated one of
// testing/sat, which completes and returns the CF-e as a device does), the
// authorised CF-e decoded, read and filed; and the writer and reader alone
// on a sale of 1, 50 and 500 items (the layout's limit). Goals on one core:
// the whole road of a 50-item sale under 5 ms apart from the device's own
// time, the request of 500 items under 3 ms, the authorised CF-e of 500
// items read under 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchPrincipal.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "sat/VexoSAT.h"
#include "sat/vuzCFeW.h"
#include "testing/CFeVenda.h"
#include "testing/TestTools.h"

namespace {

void Venda(TCFe& CFe, int Itens) {
  vendateste::PresetSAT(CFe);
  vendateste::PreencherVenda(CFe);
  for (int i = CFe.Det.Count(); i < Itens; ++i) vendateste::Item(CFe, IntToStr(i), "ITEM DE TESTE", Currency(1), 1.99);
  CFe.Pagto[1]->vMP = Currency(20 + 2 * Itens);
}

void BM_CFePedido(benchmark::State& state) {
  TCFe cfe;
  Venda(cfe, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cfe.GerarXML(true));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CFePedido)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_CFeLeitura(benchmark::State& state) {
  TCFe cfe;
  Venda(cfe, static_cast<int>(state.range(0)));
  cfe.infCFe.ID = "35240511222333000181599000040190000421234567";
  const AnsiString xml = cfe.GerarXML(false);
  for (auto _ : state) {
    TCFe lido;
    lido.SetXMLString(xml);
    benchmark::DoNotOptimize(lido.Det.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CFeLeitura)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The emulated library beside the benchmark's build folder.
std::string Emulador() { return ExtractFilePath(ParamStr0()) + "../testing/sat/libsatemulador.so"; }

void BM_VendaSAT(benchmark::State& state) {
  if (!FileExists(Emulador())) {
    state.SkipWithError("testing/sat/libsatemulador.so não foi compilada");
    return;
  }
  fake::TempDir pasta;
  TVexoSAT sat;
  sat.SetModelo(satDinamico_stdcall);
  sat.SetNomeDLL(Emulador());
  sat.OnGetcodigoDeAtivacao = [](AnsiString& Chave) { Chave = "12345678"; };
  sat.OnGetsignAC = [](AnsiString& Chave) { Chave = vendateste::SignAC; };
  sat.Config.infCFe_versaoDadosEnt = 0.08;
  sat.Config.ide_CNPJ = vendateste::CNPJSoftwareHouse;
  sat.Config.emit_CNPJ = vendateste::CNPJEmitente;
  sat.Config.emit_IE = vendateste::IEEmitente;
  sat.Config.SetEhUTF8(true);
  sat.ValidarNumeroSessaoResposta = true;
  sat.ConfigArquivos.SalvarCFe = true;
  sat.ConfigArquivos.SepararPorAno = true;
  sat.ConfigArquivos.SetSepararPorMes(true);
  sat.ConfigArquivos.SetPastaCFeVenda(pasta.File("Vendas"));
  sat.Inicializar();
  const int itens = static_cast<int>(state.range(0));
  for (auto _ : state) {
    sat.InicializaCFe();
    Venda(sat.CFe, itens);
    sat.EnviarDadosVenda(sat.CFe.GerarXML(true));
    benchmark::DoNotOptimize(sat.CFe.NomeArquivo);
  }
  state.SetItemsProcessed(state.iterations() * itens);
}
BENCHMARK(BM_VendaSAT)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarks(argc, argv); }
