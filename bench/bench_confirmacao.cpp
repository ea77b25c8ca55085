// The wait of the cashier at CONFIRMAR: from the press to the sale's records
// written, through the real sale screen (offscreen) of a till like the sale
// tests' one, its log near its line limit, the documents issued against the
// tests' fake tax authority on loopback (which checks each request against
// the official schemas in its own thread). Items are rung up and the payment
// typed outside the timing. The non-fiscal receipt is printed line by line
// on the till's port with the pause that port really has (a file, a CUPS
// queue, a serial printer on a pseudo-terminal); the print server has
// finished the jobs handed to it before each timed press, as it would long
// before a cashier's next one. Goals (counter p50_ms): a
// one-item cash sale with its non-fiscal receipt 15 ms, printed on a queue
// within 15 ms of that, and on a serial printer within 5 ms of the file; a
// one-item NFC-e 25 ms; a 50-item NFC-e 40 ms; a one-item NFC-e as a shop
// runs it, one receipt copy printed on a queue and its PDF kept, within
// 15 ms of the unprinted one (neither the copy nor the PDF is part of the
// cashier's wait). What follows the wait on the event loop, once the screen
// is free (the screen's paint, the receipt's layout for its copy and PDF),
// is timed apart (counter apos_p50_ms) and must have printed every copy and
// written every PDF; so is the printers' own time for the sale, from the
// press until the receipt's last line is printed and the copies and the PDF
// are made (counter impressora_p50_ms). Also timed: a sale whose connection to the authority
// is new (a TLS handshake, as after two idle minutes) and one that asks the
// service's status first; the first item of a sale (its opening, the
// receipt's header printed) and an item in an open sale, on each kind of
// port, rung up at once or at a cashier's pace (the next code comes after
// longer than a queue's quiet time, and what the screen's thread does
// meanwhile counts with the item): goals 10 ms for the opening and 5 ms for
// an item.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchQt.h"
#include "app/Estado.h"
#include "sale/UFuncoes.h"
#include "sale/UImpressao.h"
#include "sale/tests/Caixa.h"
#include "sale/tests/Documentos.h"
#include "sale/venda.h"
#include "testing/CupsServer.h"
#include "testing/DevicePeers.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"

namespace {

constexpr int LINHAS_DE_LOG = 2900;  // the limit is 3,000
// The program's pause after each line on a printer device (the tests' till
// sets none).
const int PAUSA_DA_IMPRESSORA = iPausaLinhaImpressao;

enum class TPorta { Arquivo, Fila, Serial };

struct TOpcoes {
  bool NFCe = false;
  int Copias = 0;                       // receipt copies (DANFE_COPIAS)
  TPorta Porta = TPorta::Arquivo;       // the receipt printer's port
  bool ConexaoMantida = true;           // the authority keeps its connections
  bool ConsultaStatus = false;          // the service's status asked at every sale
};

TOpcoes Recibo(TPorta porta) {
  TOpcoes o;
  o.Porta = porta;
  return o;
}

TOpcoes NFCe(int copias = 0, TPorta porta = TPorta::Arquivo) {
  TOpcoes o = Recibo(porta);
  o.NFCe = true;
  o.Copias = copias;
  return o;
}

struct TTill {
  TCaixa caixa;
  std::unique_ptr<fake::SefazNFe> sefaz;
  std::unique_ptr<fake::PtyPeer> serial;

  explicit TTill(const TOpcoes& o) {
    PreparaLoja(caixa);
    iPausaLinhaImpressao = PAUSA_DA_IMPRESSORA;
    if (o.NFCe) {
      fake::SefazServer::Options opcoes;
      opcoes.KeepAlive = o.ConexaoMantida;
      sefaz = std::make_unique<fake::SefazNFe>(nfeteste::CPastaSchemas, opcoes);
      PreparaNFCe(caixa, *sefaz);
    }
    caixa.Parametro("DANFE_COPIAS", o.Copias);
    if (o.Porta == TPorta::Fila) caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
    if (o.Porta == TPorta::Serial) {
      serial = std::make_unique<fake::PtyPeer>();
      caixa.Parametro("IMPRESSORA_PORTA", serial->Port());
    }
    std::string log;
    for (int i = 0; i < LINHAS_DE_LOG; ++i) log += "[01/01/2026 08:00:00] : Venda registrada\r\n";
    fake::WriteBinaryFile(caixa.Pasta + "logPDV.txt", log);
    caixa.Inicia();
  }
};

// The print server done with the jobs the till handed it before the
// timing: its backend would otherwise run on the till's pinned core
// during it (a cashier's next press comes long after). A job still active
// after ten seconds is left to run.
void ServidorDeImpressaoLivre(TPorta porta) {
  if (porta != TPorta::Fila) return;
  for (int i = 0; i < 2000; ++i) {
    cups_job_t* trabalhos = nullptr;
    const int ativos = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabalhos, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(ativos, trabalhos);
    if (ativos <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

double Percentil(std::vector<double> t, int p) {
  std::sort(t.begin(), t.end());
  return t[std::min(t.size() - 1, t.size() * p / 100)];
}

void Contadores(benchmark::State& state, const std::vector<double>& tempos, const std::vector<double>& apos = {}) {
  if (!tempos.empty()) {
    state.counters["p50_ms"] = Percentil(tempos, 50);
    state.counters["p90_ms"] = Percentil(tempos, 90);
  }
  if (!apos.empty()) state.counters["apos_p50_ms"] = Percentil(apos, 50);
}

double Milissegundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - desde).count();
}

// The payment typed in cash on the panel, up to CONFIRMAR.
void DigitaPagamento(TfrmVenda& v, int itens) {
  Tecla(v.ed_barra, Qt::Key_F3);
  v.cb_forma1->setCurrentIndex(0);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText(QString::number(15.0 * itens, 'f', 2).replace('.', ','));
  Enter(v.ed_forma1);
  Processa();
}

// Rings up the items and types the payment in cash, then times CONFIRMAR.
void Medir(benchmark::State& state, const TOpcoes& opcoes, int itens) {
  TTill till(opcoes);
  TfrmVenda& v = till.caixa.Venda();
  const std::vector<QString> codigos(itens, "6");
  std::vector<double> tempos, apos, impressora;
  for (auto _ : state) {
    state.PauseTiming();
    Registra(v, codigos);
    DigitaPagamento(v, itens);
    if (opcoes.ConsultaStatus) v.StatusSefaz.Esquece();
    // The receipt's lines so far are on paper.
    if (Imp) Imp->Esvazia();
    ServidorDeImpressaoLivre(opcoes.Porta);
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    v.bt_confirmar_fechamento->click();
    tempos.push_back(Milissegundos(inicio));
    state.PauseTiming();
    if (bVenda || (opcoes.NFCe && v.Venda.Documento.Contingencia)) {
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
    apos.push_back(Milissegundos(livre));
    // The copies and the PDF file are made on a thread of their own.
    v.PDFsDaVenda.AguardaGravacao();
    if (Imp) Imp->Esvazia();
    impressora.push_back(Milissegundos(inicio));
    if (v.PDFsDaVenda.Pendentes() > 0 || !till.caixa.Mensagens.empty()) {
      state.SkipWithError(till.caixa.Mensagens.empty() ? "PDF do recibo não gravado"
                                                       : till.caixa.Mensagens.back().Texto.c_str());
      break;
    }
    Processa();
    state.ResumeTiming();
  }
  Contadores(state, tempos, apos);
  if (!impressora.empty()) state.counters["impressora_p50_ms"] = Percentil(impressora, 50);
}

// The time the screen's thread spends on events while the cashier takes
// `ms` to the next code: every stretch of more than a millisecond (what
// would hold a code scanned then).
double OcupadoDurante(int ms) {
  double ocupado = 0;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < fim) {
    const auto inicio = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (const double d = Milissegundos(inicio); d > 1) ocupado += d;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ocupado;
}

// A cashier's pace: the next code comes 0,4 s after the last.
constexpr int RITMO_DO_CAIXA = 400;

// Times the Enter of an item typed in the code field: the first of a sale
// (the sale opened, the receipt's header printed) or one more in an open
// sale; at a cashier's pace, with what the screen's thread does before the
// next code. Each sale is paid outside the timing.
void MedirItem(benchmark::State& state, TPorta porta, bool primeiro, bool ritmoDoCaixa = false) {
  TTill till(Recibo(porta));
  TfrmVenda& v = till.caixa.Venda();
  constexpr int ITENS_POR_VENDA = 50;
  int itens = 0;
  std::vector<double> tempos;
  auto paga = [&] {
    DigitaPagamento(v, itens);
    v.bt_confirmar_fechamento->click();
    Processa();
    itens = 0;
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (primeiro && itens > 0) paga();
    if (!primeiro && itens == 0) {
      Registra(v, {"6"});
      itens = 1;
    }
    v.ed_barra->selectAll();
    Digita(v.ed_barra, "6");
    ServidorDeImpressaoLivre(porta);
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    QTest::keyClick(v.ed_barra, Qt::Key_Return);
    double tempo = Milissegundos(inicio);
    state.PauseTiming();
    if (ritmoDoCaixa) tempo += OcupadoDurante(RITMO_DO_CAIXA);
    tempos.push_back(tempo);
    ++itens;
    if (!bVenda || v.Venda.iTotal_Itens != itens) {
      state.SkipWithError(("item não registrado: " + Mensagem(v)).c_str());
      break;
    }
    Processa();
    if (itens >= ITENS_POR_VENDA) paga();
    state.ResumeTiming();
  }
  if (itens > 0) paga();
  Contadores(state, tempos);
}

void BM_ConfirmaDinheiro1Item(benchmark::State& state) { Medir(state, Recibo(TPorta::Arquivo), 1); }
void BM_ConfirmaDinheiro1ItemNaFila(benchmark::State& state) { Medir(state, Recibo(TPorta::Fila), 1); }
void BM_ConfirmaDinheiro1ItemNaSerial(benchmark::State& state) { Medir(state, Recibo(TPorta::Serial), 1); }
void BM_ConfirmaNFCe1Item(benchmark::State& state) { Medir(state, NFCe(), 1); }
void BM_ConfirmaNFCe50Itens(benchmark::State& state) { Medir(state, NFCe(), 50); }
void BM_ConfirmaNFCe1ItemImpressoComPDF(benchmark::State& state) { Medir(state, NFCe(1, TPorta::Fila), 1); }
void BM_ConfirmaNFCe1ItemConexaoNova(benchmark::State& state) {
  TOpcoes o = NFCe();
  o.ConexaoMantida = false;
  Medir(state, o, 1);
}
void BM_ConfirmaNFCe1ItemConsultaStatus(benchmark::State& state) {
  TOpcoes o = NFCe();
  o.ConsultaStatus = true;
  Medir(state, o, 1);
}
BENCHMARK(BM_ConfirmaDinheiro1Item)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaDinheiro1ItemNaFila)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaDinheiro1ItemNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ConfirmaNFCe1Item)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe50Itens)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ConfirmaNFCe1ItemImpressoComPDF)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe1ItemConexaoNova)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe1ItemConsultaStatus)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_AbreVendaNoArquivo(benchmark::State& state) { MedirItem(state, TPorta::Arquivo, true); }
void BM_AbreVendaNaFila(benchmark::State& state) { MedirItem(state, TPorta::Fila, true); }
void BM_AbreVendaNaSerial(benchmark::State& state) { MedirItem(state, TPorta::Serial, true); }
void BM_ItemNoArquivo(benchmark::State& state) { MedirItem(state, TPorta::Arquivo, false); }
void BM_ItemNaFila(benchmark::State& state) { MedirItem(state, TPorta::Fila, false); }
void BM_ItemNaSerial(benchmark::State& state) { MedirItem(state, TPorta::Serial, false); }
BENCHMARK(BM_AbreVendaNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AbreVendaNaFila)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AbreVendaNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ItemNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ItemNaFila)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ItemNaSerial)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AbreVendaNaFilaNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Fila, true, true); }
void BM_AbreVendaNaSerialNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Serial, true, true); }
void BM_ItemNaFilaNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Fila, false, true); }
void BM_ItemNaSerialNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Serial, false, true); }
BENCHMARK(BM_AbreVendaNaFilaNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AbreVendaNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ItemNaFilaNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ItemNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// The receipt printer's queue, on one print server for the whole run (the
// printing system's client stays with the first server it meets).
int main(int argc, char** argv) {
  fake::CupsServer cups;
  cups.AddQueue("Recibos");
  return ExecutarBenchmarksComQt<QApplication>(argc, argv);
}
