// The wait of the cashier at CONFIRMAR: from the press to the sale's records
// written, through the real sale screen (offscreen) of a till like the sale
// tests' one, its log near its line limit, the documents issued against the
// tests' fake tax authority on loopback (which checks each request against
// the official schemas in its own thread). Items are rung up and the payment
// typed outside the timing. Goals (counter p50_ms): a one-item cash sale
// with its non-fiscal receipt 15 ms; a one-item NFC-e 25 ms; a 50-item NFC-e
// 40 ms; a one-item NFC-e as a shop runs it, one receipt copy printed and
// its PDF kept, 25 ms (the PDF is no part of the cashier's wait). What
// follows the wait on the event loop, once the screen is free (the grid's
// paint, the receipt's PDF), is timed apart (counter apos_p50_ms) and must
// have written every PDF.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchQt.h"
#include "app/Estado.h"
#include "sale/tests/Caixa.h"
#include "sale/tests/Documentos.h"
#include "sale/venda.h"
#include "testing/CupsServer.h"
#include "testing/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"

namespace {

constexpr int LINHAS_DE_LOG = 2900;  // the limit is 3,000

struct TTill {
  TCaixa caixa;
  std::unique_ptr<fake::SefazNFe> sefaz;

  TTill(bool nfce, int copias) {
    PreparaLoja(caixa);
    if (nfce) {
      // Its connections kept, as the authorities' servers keep them.
      fake::SefazServer::Options opcoes;
      opcoes.KeepAlive = true;
      sefaz = std::make_unique<fake::SefazNFe>(nfeteste::CPastaSchemas, opcoes);
      PreparaNFCe(caixa, *sefaz);
    }
    caixa.Parametro("DANFE_COPIAS", copias);
    if (copias > 0) caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
    std::string log;
    for (int i = 0; i < LINHAS_DE_LOG; ++i) log += "[01/01/2026 08:00:00] : Venda registrada\r\n";
    fake::WriteBinaryFile(caixa.Pasta + "logPDV.txt", log);
    caixa.Inicia();
  }
};

// Rings up the items and types the payment in cash, then times CONFIRMAR.
void Medir(benchmark::State& state, bool nfce, int itens, int copias = 0) {
  TTill till(nfce, copias);
  TfrmVenda& v = till.caixa.Venda();
  const std::vector<QString> codigos(itens, "6");
  std::vector<double> tempos, apos;
  for (auto _ : state) {
    state.PauseTiming();
    Registra(v, codigos);
    Tecla(v.ed_barra, Qt::Key_F3);
    v.cb_forma1->setCurrentIndex(0);
    v.ed_forma1->setFocus();
    Processa();
    v.ed_forma1->setText(QString::number(15.0 * itens, 'f', 2).replace('.', ','));
    Enter(v.ed_forma1);
    Processa();
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    v.bt_confirmar_fechamento->click();
    tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    state.PauseTiming();
    if (bVenda || (nfce && v.Venda.Documento.Contingencia)) {
      state.SkipWithError(("venda não concluída: " + Mensagem(v) +
                           (till.caixa.Mensagens.empty() ? "" : " " + till.caixa.Mensagens.back().Texto))
                              .c_str());
      break;
    }
    if (!till.caixa.Mensagens.empty()) {
      state.SkipWithError(till.caixa.Mensagens.back().Texto.c_str());
      break;
    }
    const auto livre = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    apos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - livre).count());
    if (v.PDFsDaVenda.Pendentes() > 0) {
      state.SkipWithError("PDF do recibo não gravado");
      break;
    }
    Processa();
    state.ResumeTiming();
  }
  const auto percentil = [](std::vector<double>& t, int p) {
    std::sort(t.begin(), t.end());
    return t[std::min(t.size() - 1, t.size() * p / 100)];
  };
  if (!tempos.empty()) {
    state.counters["p50_ms"] = percentil(tempos, 50);
    state.counters["p90_ms"] = percentil(tempos, 90);
  }
  if (!apos.empty()) state.counters["apos_p50_ms"] = percentil(apos, 50);
}

void BM_ConfirmaDinheiro1Item(benchmark::State& state) { Medir(state, false, 1); }
void BM_ConfirmaNFCe1Item(benchmark::State& state) { Medir(state, true, 1); }
void BM_ConfirmaNFCe50Itens(benchmark::State& state) { Medir(state, true, 50); }
void BM_ConfirmaNFCe1ItemImpressoComPDF(benchmark::State& state) { Medir(state, true, 1, 1); }
BENCHMARK(BM_ConfirmaDinheiro1Item)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe1Item)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe50Itens)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ConfirmaNFCe1ItemImpressoComPDF)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

// The receipt printer's queue, on one print server for the whole run (the
// printing system's client stays with the first server it meets).
int main(int argc, char** argv) {
  fake::CupsServer cups;
  cups.AddQueue("Recibos");
  return ExecutarBenchmarksComQt<QApplication>(argc, argv);
}
