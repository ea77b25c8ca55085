// The NFC-e receipt of a 50-item sale, from the loaded document to its PDF
// file on disk, as the till prints it: the shipped 80 mm template read and
// laid out, the eighteen tables filled, the QR code painted, the PDF
// written. Goal on one core: under 10 ms, so that the receipt never holds
// up the next sale.
#include <benchmark/benchmark.h>

#include "bench/BenchQt.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/DateUtils.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestTools.h"

namespace {

void BM_DANFENFCePDF(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  fake::TempDir pasta;
  TVexoNFe componente;
  componente.Configuracoes().Geral().SetModeloDF(moNFCe);
  componente.Configuracoes().WebServices().SetUF("SP");
  TVexoNFeDANFCEFR danfe;
  danfe.SetVexoNFE(&componente);
  danfe.MostraPreview = false;
  danfe.Sistema = "QuorSys PDV";
  danfe.SetFastFile(QUORSYS_SOURCE_DIR "/caixa/Schemas/DANFeNFCe.fr3");
  danfe.SetPathPDF(pasta.File("pdf"));

  TNFe nfe;
  fake::MontarNFCe(nfe, itens);
  TNFeW(nfe).GerarXml();
  fake::IncluirQRCode(nfe);
  nfe.procNFe.nProt = "135240000123456";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);

  for (auto _ : state) {
    danfe.ImprimirDANFEPDF(&nfe);
    benchmark::DoNotOptimize(danfe.ArquivoPDF());
  }
  state.SetItemsProcessed(state.iterations() * itens);
}
BENCHMARK(BM_DANFENFCePDF)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarksComQt(argc, argv); }
