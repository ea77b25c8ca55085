// The NFC-e of a sale as the confirmation makes it, from the sale's records
// to the signed document: the items on the sale screen of a till like the
// sale tests' one, its products, tax rates and shop in the till's database,
// the payment rows kept for the confirmation; the document built from them
// (with the queries that build takes), written, signed with the shop's A1
// certificate and validated against the official schema. Goals on one core:
// one item under 2 ms, 50 items under 6 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

#include "app/modulo.h"
#include "bench/BenchQt.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/tests/Caixa.h"
#include "sale/tests/Documentos.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"

namespace {

void BM_GeraNFCeDaVenda(benchmark::State& state) {
  TCaixa caixa;
  PreparaLoja(caixa);
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  PreparaNFCe(caixa, sefaz);
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  const int itens = static_cast<int>(state.range(0));
  Registra(v, std::vector<QString>(itens, "6"));
  caixa.Executa(
      "insert into cupom_forma (ex, codigo, cod_cupom, forma, valor, prestacao, tipo, parcelas, forma_tipo) "
      "values (0, '1BENCH', 'temp', 'DINHEIRO', :valor, 1, 'CUPOM NAO FISCAL', 1, 0)",
      {{"valor", 15.0 * itens}});
  TVexoNFe& nfe = *frmmodulo->VEXONFCe;
  frmmodulo->ConfigurarNFCe();
  auto gera = [&] {
    nfe.NotasFiscais().Clear();
    if (!v.Documento.GerarNFCe("41")) return false;
    NotaFiscal& nota = *nfe.NotasFiscais()[0];
    nota.Assinar();
    nota.Validar();
    return true;
  };
  // The certificate and the schema are loaded once, as in a till that has
  // sold before.
  if (!gera()) state.SkipWithError("NFC-e não gerada");
  for (auto _ : state)
    if (!gera()) state.SkipWithError("NFC-e não gerada");
}
BENCHMARK(BM_GeraNFCeDaVenda)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarksComQt<QApplication>(argc, argv); }
