// Signing an NFC-e of 50 items (41 KB, as the NF-e writer makes it) with
// the shop's A1 certificate through the facade and the libxml2 signer,
// beside one bare RSA-2048 signature (PKCS#1 v1.5, SHA-1) of a
// SignedInfo-sized text made with the same key in the same run.
// Goal: the whole signing within 2.5 times the bare signature: parsing,
// canonicalising and digesting 41 KB cost far less than the RSA operation.
// Where RSA is fast (AVX-512), libxml2's parse of the document is most of
// what is left beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchPrincipal.h"
#include "fiscal/dfe/VexoDFeOpenSSL.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "platform/Process.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestCertificates.h"

namespace {

// The shop's certificate as the till holds it: a PFX file.
const std::string& PFX() {
  static const std::string pfx = fake::TestCertificates::Get().Shop.Pkcs12("1234");
  return pfx;
}

void BM_AssinaturaRSA2048(benchmark::State& state) {
  const std::string signedInfo(600, 'x');
  EVP_MDPtr sha1 = CarregarDigest(dgstSHA1);
  X509Ptr cert;
  EVP_PKEYPtr chave;
  X509StackPtr cadeia;
  if (LerPFX(PFX(), "1234", cert, chave, cadeia) != TLeituraPFX::Ok) {
    state.SkipWithError("PFX de teste ilegível");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(AssinarDados(signedInfo, sha1.get(), chave.get()));
}
BENCHMARK(BM_AssinaturaRSA2048)->Unit(benchmark::kMicrosecond);

void BM_AssinarNFCe50Itens(benchmark::State& state) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  ssl.SetDadosPFX(PFX());
  ssl.SetSenha("1234");
  ssl.CarregarCertificado();
  const std::string nfce = fake::NFCeDoEscritor(50);
  for (auto _ : state) benchmark::DoNotOptimize(ssl.Assinar(nfce, "NFe", "infNFe"));
  state.counters["bytes"] = static_cast<double>(nfce.size());
}
BENCHMARK(BM_AssinarNFCe50Itens)->Unit(benchmark::kMicrosecond);

}  // namespace

// As the till program starts (app/main).
int main(int argc, char** argv) {
  ManterMemoriaLiberada();
  return ExecutarBenchmarks(argc, argv);
}
