// The NF-e reader on a signed NFC-e of 50 items with its QR code, as the
// NF-e component reads a stored note back into the model (to print, cancel
// or resend it). The note is signed once, before the runs, with a shop
// certificate made at start-up. Goal on one core: under 0.5 ms for the 50
// items.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchPrincipal.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestCertificates.h"

namespace {

// Written by the NF-e writer, signed by the facade's libxml2 signer.
std::string NFCeAssinada(int Itens) {
  TNFe nfe;
  fake::MontarNFCe(nfe, Itens);
  fake::IncluirQRCode(nfe);
  TTimeZoneConf fusos;
  fusos.SetModoDeteccao(tzVUZ);
  TNFeW w(nfe);
  w.Gerador.TimeZoneConf = &fusos;
  w.GerarXml();

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  ssl.SetDadosPFX(fake::TestCertificates::Get().Shop.Pkcs12("1234"));
  ssl.SetSenha("1234");
  return ssl.Assinar(w.Gerador.ArquivoFormatoXML, "NFe", "infNFe");
}

// Each run reads into a fresh document, as each stored note is loaded.
void BM_NFeRLerXml(benchmark::State& state) {
  const std::string xml = NFCeAssinada(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto nfe = std::make_unique<TNFe>();
    state.ResumeTiming();

    TNFeR leitor(*nfe);
    leitor.Leitor.Arquivo = xml;
    bool ok = leitor.LerXml();
    benchmark::DoNotOptimize(ok);

    state.PauseTiming();
    nfe.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_NFeRLerXml)->Arg(50)->Unit(benchmark::kMicrosecond);

// A note with many duplicates (a long instalment plan): the repeated groups
// are read in one pass, so that the time grows with the text, as with the
// items; the damaged form has the early closing tag </cNF> broken into
// </c;NF>, as a fuzzer's mutation does. Goal on one core: 2000 duplicates
// under 4 times 500.
std::string ComDuplicatas(int Quantas, bool Danificada) {
  TNFe nfe;
  fake::MontarNFCe(nfe, 1);
  nfe.Ide.modelo = 55;
  for (int i = 1; i <= Quantas; ++i) {
    TDupCollectionItem* dup = nfe.Cobr.Dup.New();
    dup->nDup = std::to_string(i);
    dup->dVenc = 45400 + i;
    dup->vDup = Currency(1);
  }
  TTimeZoneConf fusos;
  fusos.SetModoDeteccao(tzVUZ);
  TNFeW w(nfe);
  w.Gerador.TimeZoneConf = &fusos;
  w.GerarXml();
  std::string xml = w.Gerador.ArquivoFormatoXML;
  if (Danificada) xml.replace(xml.find("</cNF>"), 6, "</c;NF>");
  return xml;
}

void BM_NFeRDuplicatas(benchmark::State& state) {
  const std::string xml = ComDuplicatas(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    bool ok = leitor.LerXml();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_NFeRDuplicatas)->ArgsProduct({{500, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarks(argc, argv); }
