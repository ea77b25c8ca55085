// The cashier's keys at the real sale screen (offscreen) of a till like the
// sale tests' one, its log near its line limit, the documents issued against
// the tests' fake tax authority on loopback (which checks each request
// against the official schemas in its own thread). The non-fiscal receipt is
// printed line by line on the till's port with the pause that port really
// has: a file, a CUPS queue, a serial printer on a pseudo-terminal (the
// program's pause after each line; and a printer on a 9600-baud line, which
// takes about a line in 60 ms). Nothing is waited for before a timed key:
// the cashier presses it whenever ready, the printer and the print server
// (on the same pinned core) still at the work the earlier keys gave them;
// in bursts (the next sale's codes scanned at once) or at a cashier's pace
// (the next code 0,4 s after the last, what the screen's thread does
// meanwhile counted with the key before it).
//
// CONFIRMAR: from the press to the sale's records written, and what follows
// it on the event loop at once, once the screen is free (the screen's
// paint, the receipt's layout for its copy and PDF: counter apos_p50_ms);
// the goals are for both together (counter total_p50_ms): a one-item cash
// sale with its non-fiscal receipt 15 ms, printed on a queue within 15 ms of
// that, and on a serial printer within 5 ms of the file; a one-item NFC-e
// 25 ms; a 50-item NFC-e 40 ms; a one-item NFC-e as a shop runs it, one
// receipt copy printed on a queue and its PDF kept, within 15 ms of the
// unprinted one; a one-item credit sale, its credit-sale voucher printed
// after the receipt, on a serial printer within 5 ms of the file (the
// voucher goes behind the receipt, never waiting for the printer). Every copy is printed and every PDF written by the end of
// a run. The printers' own time for a sale, from the press until the
// receipt's last line is printed and the copies and the PDF are made, is
// timed apart (counter impressora_p50_ms), by runs that wait for it after
// each sale. Also timed: a sale whose connection to the authority is new (a
// TLS handshake, as after two idle minutes) and one that asks the service's
// status first.
//
// The other keys, goal 5 ms each over a file port, and on a queue or a
// serial printer within 5 ms of the file whatever the printer still has to
// print: the first item of a sale (its opening, the receipt's header
// printed) and an item in an open sale; F3, the payment panel; and, after a
// burst of ten scanned items (or ten at a cashier's pace), the cancellation
// of an item (its confirmation) and of the whole sale (F4).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchQt.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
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

enum class TPorta { Arquivo, Fila, Serial, Serial9600 };

struct TOpcoes {
  bool NFCe = false;
  int Copias = 0;                       // receipt copies (DANFE_COPIAS)
  TPorta Porta = TPorta::Arquivo;       // the receipt printer's port
  bool ConexaoMantida = true;           // the authority keeps its connections
  bool ConsultaStatus = false;          // the service's status asked at every sale
  bool Ritmo = false;                   // at a cashier's pace, not in a burst
  bool EsperaImpressora = false;        // the printers' own time, waited for after each sale
  bool Crediario = false;               // paid on store credit: the credit-sale voucher printed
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

TOpcoes NoRitmo(TOpcoes o) {
  o.Ritmo = true;
  return o;
}

TOpcoes Impressora(TOpcoes o) {
  o.EsperaImpressora = true;
  return o;
}

TOpcoes Crediario(TPorta porta) {
  TOpcoes o = Recibo(porta);
  o.Crediario = true;
  return o;
}

struct TTill {
  TCaixa caixa;
  std::unique_ptr<fake::SefazNFe> sefaz;
  std::unique_ptr<fake::PtyPeer> serial;

  explicit TTill(const TOpcoes& o) {
    PreparaLoja(caixa);
    // The program's pause after each line on a printer device (the tests'
    // till sets none).
    TIniFile(caixa.Pasta + "cfg/cfg.ini").DeleteKey("Impressora", "Pausa");
    if (o.NFCe) {
      fake::SefazServer::Options opcoes;
      opcoes.KeepAlive = o.ConexaoMantida;
      sefaz = std::make_unique<fake::SefazNFe>(nfeteste::CPastaSchemas, opcoes);
      PreparaNFCe(caixa, *sefaz);
    }
    caixa.Parametro("DANFE_COPIAS", o.Copias);
    if (o.Porta == TPorta::Fila) caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
    if (o.Porta == TPorta::Serial || o.Porta == TPorta::Serial9600) {
      serial = std::make_unique<fake::PtyPeer>(o.Porta == TPorta::Serial9600 ? 9600 : 0);
      caixa.Parametro("IMPRESSORA_PORTA", serial->Port());
    }
    std::string log;
    for (int i = 0; i < LINHAS_DE_LOG; ++i) log += "[01/01/2026 08:00:00] : Venda registrada\r\n";
    fake::WriteBinaryFile(caixa.Pasta + "logPDV.txt", log);
    caixa.Inicia();
    // The cash form counts as store credit: the voucher with the sale's
    // items is printed after the receipt.
    frmmodulo->Ajustes.CadastraCrediario = o.Crediario;
    frmmodulo->Ajustes.ComprovanteCrediario = frmmodulo->Ajustes.ComprovanteCrediarioProduto = o.Crediario ? 1 : 0;
    if (o.Crediario) frmmodulo->Ajustes.Formas[tpCrediario].Add("DINHEIRO");
  }
  ~TTill() {
    frmmodulo->Ajustes.CadastraCrediario = false;
    frmmodulo->Ajustes.ComprovanteCrediario = frmmodulo->Ajustes.ComprovanteCrediarioProduto = 0;
  }
};

double Percentil(std::vector<double> t, int p) {
  std::sort(t.begin(), t.end());
  return t[std::min(t.size() - 1, t.size() * p / 100)];
}

// The run's figures; none for a run that failed, whose few times would
// read as a result.
void Contadores(benchmark::State& state, const std::vector<double>& tempos) {
  if (tempos.empty() || state.error_occurred()) return;
  state.counters["p50_ms"] = Percentil(tempos, 50);
  state.counters["p90_ms"] = Percentil(tempos, 90);
}

double Milissegundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - desde).count();
}

// The time the screen's thread spends on events while the cashier takes
// `ms` to the next key: every stretch of more than a millisecond (what
// would hold a key pressed then).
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

// A cashier's pace: the next key comes 0,4 s after the last.
constexpr int RITMO_DO_CAIXA = 400;

// What the screen's thread does after a key before the next one: at a
// cashier's pace, all of it; in a burst, the event loop's first pass.
double DepoisDaTecla(bool ritmo) {
  if (ritmo) return OcupadoDurante(RITMO_DO_CAIXA);
  const auto livre = std::chrono::steady_clock::now();
  QCoreApplication::processEvents();
  return Milissegundos(livre);
}

// The sale's codes: scanned at once, or each at a cashier's pace.
void RegistraItens(TfrmVenda& v, int itens, bool ritmo) {
  for (int i = 0; i < itens; ++i) {
    Registra(v, {"6"});
    if (ritmo) OcupadoDurante(RITMO_DO_CAIXA);
  }
}

// The payment typed in cash on the open panel, up to CONFIRMAR.
void DigitaValor(TfrmVenda& v, int itens) {
  v.cb_forma1->setCurrentIndex(0);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText(QString::number(15.0 * itens, 'f', 2).replace('.', ','));
  Enter(v.ed_forma1);
  Processa();
}

// F3 and the payment in cash, up to CONFIRMAR.
void DigitaPagamento(TfrmVenda& v, int itens) {
  Tecla(v.ed_barra, Qt::Key_F3);
  DigitaValor(v, itens);
}

// The open sale paid in cash and confirmed, outside the timing.
void PagaVenda(TfrmVenda& v, int itens) {
  DigitaPagamento(v, itens);
  v.bt_confirmar_fechamento->click();
  Processa();
}

std::string Falha(TTill& till, TfrmVenda& v, const std::string& oque) {
  return oque + ": " + Mensagem(v) + (till.caixa.Mensagens.empty() ? "" : " " + till.caixa.Mensagens.back().Texto);
}

// Every receipt line printed, every copy sent and every PDF written by the
// end of a run; false (the run told) when not.
bool ImpressoraConcluida(benchmark::State& state, TTill& till, TfrmVenda& v) {
  v.PDFsDaVenda.AguardaGravacao();
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  if (v.PDFsDaVenda.Pendentes() == 0 && till.caixa.Mensagens.empty()) return true;
  state.SkipWithError(till.caixa.Mensagens.empty() ? "PDF do recibo não gravado"
                                                   : till.caixa.Mensagens.back().Texto.c_str());
  return false;
}

// Rings up the items and types the payment in cash, then times CONFIRMAR
// and what follows it at once.
void Medir(benchmark::State& state, const TOpcoes& opcoes, int itens) {
  TTill till(opcoes);
  TfrmVenda& v = till.caixa.Venda();
  std::vector<double> tempos, apos, total, impressora;
  for (auto _ : state) {
    state.PauseTiming();
    RegistraItens(v, itens, opcoes.Ritmo);
    DigitaPagamento(v, itens);
    if (opcoes.Ritmo) OcupadoDurante(RITMO_DO_CAIXA);
    if (opcoes.ConsultaStatus) v.StatusSefaz.Esquece();
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    v.bt_confirmar_fechamento->click();
    tempos.push_back(Milissegundos(inicio));
    state.PauseTiming();
    apos.push_back(DepoisDaTecla(opcoes.Ritmo));
    total.push_back(tempos.back() + apos.back());
    if (v.Venda.Aberta || (opcoes.NFCe && v.Venda.Documento.Contingencia)) {
      state.SkipWithError(Falha(till, v, "venda não concluída").c_str());
      break;
    }
    if (!till.caixa.Mensagens.empty()) {
      state.SkipWithError(till.caixa.Mensagens.back().Texto.c_str());
      break;
    }
    if (opcoes.EsperaImpressora) {
      if (!ImpressoraConcluida(state, till, v)) break;
      impressora.push_back(Milissegundos(inicio));
    }
    state.ResumeTiming();
  }
  if (!ImpressoraConcluida(state, till, v) || state.error_occurred()) return;
  Contadores(state, tempos);
  if (!apos.empty()) state.counters["apos_p50_ms"] = Percentil(apos, 50);
  if (!total.empty()) state.counters["total_p50_ms"] = Percentil(total, 50);
  if (!impressora.empty()) state.counters["impressora_p50_ms"] = Percentil(impressora, 50);
}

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
    PagaVenda(v, itens);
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
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    QTest::keyClick(v.ed_barra, Qt::Key_Return);
    double tempo = Milissegundos(inicio);
    state.PauseTiming();
    if (ritmoDoCaixa) tempo += OcupadoDurante(RITMO_DO_CAIXA);
    tempos.push_back(tempo);
    ++itens;
    if (!v.Venda.Aberta || v.Venda.iTotal_Itens != itens) {
      state.SkipWithError(Falha(till, v, "item não registrado").c_str());
      break;
    }
    Processa();
    if (itens >= ITENS_POR_VENDA) paga();
    state.ResumeTiming();
  }
  if (itens > 0) paga();
  if (ImpressoraConcluida(state, till, v)) Contadores(state, tempos);
}

// Times F3 on a sale of five items (the payment panel opened, its first
// field focused), with what the screen's thread does before the next key.
// Each sale is paid outside the timing.
void MedirPainel(benchmark::State& state, TPorta porta, bool ritmo) {
  TTill till(Recibo(porta));
  TfrmVenda& v = till.caixa.Venda();
  constexpr int ITENS = 5;
  std::vector<double> tempos;
  for (auto _ : state) {
    state.PauseTiming();
    RegistraItens(v, ITENS, ritmo);
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    QTest::keyClick(v.ed_barra, Qt::Key_F3);
    double tempo = Milissegundos(inicio);
    state.PauseTiming();
    tempos.push_back(tempo + DepoisDaTecla(ritmo));
    if (!v.pn_fechamento->isVisible()) {
      state.SkipWithError(Falha(till, v, "painel de pagamento não aberto").c_str());
      break;
    }
    DigitaValor(v, ITENS);
    v.bt_confirmar_fechamento->click();
    Processa();
    state.ResumeTiming();
  }
  if (ImpressoraConcluida(state, till, v)) Contadores(state, tempos);
}

enum class TCancela { Item, Venda };

// Times the cancellation of an item (its confirmation, once its number was
// typed) or of the whole sale (F4) right after ten codes, scanned at once
// or at a cashier's pace, with what the screen's thread does before the
// next key. A sale whose item was cancelled is paid outside the timing.
void MedirCancelamento(benchmark::State& state, TPorta porta, TCancela oque, bool ritmo) {
  TTill till(Recibo(porta));
  TfrmVenda& v = till.caixa.Venda();
  constexpr int ITENS = 10;
  std::vector<double> tempos;
  for (auto _ : state) {
    state.PauseTiming();
    RegistraItens(v, ITENS, ritmo);
    if (oque == TCancela::Item) {
      Tecla(v.ed_barra, Qt::Key_F5);
      Digita(v.ed_cancelar_item, "3");
      Enter(v.ed_cancelar_item);
    }
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    if (oque == TCancela::Item)
      v.bt_cancelar_item_sim->click();
    else
      QTest::keyClick(v.ed_barra, Qt::Key_F4);
    double tempo = Milissegundos(inicio);
    state.PauseTiming();
    tempos.push_back(tempo + DepoisDaTecla(ritmo));
    const bool cancelado =
        oque == TCancela::Item ? v.Venda.Aberta && v.Venda.iTotal_Itens == ITENS - 1 : !v.Venda.Aberta;
    if (!cancelado) {
      state.SkipWithError(Falha(till, v, "cancelamento não feito").c_str());
      break;
    }
    if (oque == TCancela::Item) PagaVenda(v, ITENS - 1);
    Processa();
    state.ResumeTiming();
  }
  if (ImpressoraConcluida(state, till, v)) Contadores(state, tempos);
}

void BM_ConfirmaDinheiro1Item(benchmark::State& state) { Medir(state, Recibo(TPorta::Arquivo), 1); }
void BM_ConfirmaDinheiro1ItemNaFila(benchmark::State& state) { Medir(state, Recibo(TPorta::Fila), 1); }
void BM_ConfirmaDinheiro1ItemNaSerial(benchmark::State& state) { Medir(state, Recibo(TPorta::Serial), 1); }
void BM_ConfirmaDinheiro1ItemNaSerial9600(benchmark::State& state) { Medir(state, Recibo(TPorta::Serial9600), 1); }
void BM_ConfirmaCrediario1Item(benchmark::State& state) { Medir(state, Crediario(TPorta::Arquivo), 1); }
void BM_ConfirmaCrediario1ItemNaSerial(benchmark::State& state) { Medir(state, Crediario(TPorta::Serial), 1); }
void BM_ConfirmaNFCe1Item(benchmark::State& state) { Medir(state, NFCe(), 1); }
void BM_ConfirmaNFCe50Itens(benchmark::State& state) { Medir(state, NFCe(), 50); }
void BM_ConfirmaNFCe1ItemImpressoComPDF(benchmark::State& state) { Medir(state, NFCe(1, TPorta::Fila), 1); }
void BM_ConfirmaNFCe50ItensImpressoComPDF(benchmark::State& state) { Medir(state, NFCe(1, TPorta::Fila), 50); }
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
BENCHMARK(BM_ConfirmaDinheiro1ItemNaSerial)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfirmaDinheiro1ItemNaSerial9600)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfirmaCrediario1Item)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaCrediario1ItemNaSerial)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfirmaNFCe1Item)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe50Itens)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ConfirmaNFCe1ItemImpressoComPDF)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe50ItensImpressoComPDF)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ConfirmaNFCe1ItemConexaoNova)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ConfirmaNFCe1ItemConsultaStatus)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ConfirmaDinheiro1ItemNoRitmo(benchmark::State& state) { Medir(state, NoRitmo(Recibo(TPorta::Arquivo)), 1); }
void BM_ConfirmaDinheiro1ItemNaFilaNoRitmo(benchmark::State& state) { Medir(state, NoRitmo(Recibo(TPorta::Fila)), 1); }
void BM_ConfirmaDinheiro1ItemNaSerialNoRitmo(benchmark::State& state) {
  Medir(state, NoRitmo(Recibo(TPorta::Serial)), 1);
}
void BM_ConfirmaNFCe1ItemImpressoComPDFNoRitmo(benchmark::State& state) {
  Medir(state, NoRitmo(NFCe(1, TPorta::Fila)), 1);
}
BENCHMARK(BM_ConfirmaDinheiro1ItemNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfirmaDinheiro1ItemNaFilaNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfirmaDinheiro1ItemNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ConfirmaNFCe1ItemImpressoComPDFNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ImpressoraDaVendaNaFila(benchmark::State& state) { Medir(state, Impressora(Recibo(TPorta::Fila)), 1); }
void BM_ImpressoraDaVendaNaSerial(benchmark::State& state) { Medir(state, Impressora(Recibo(TPorta::Serial)), 1); }
void BM_ImpressoraDaVendaNFCeComPDF(benchmark::State& state) { Medir(state, Impressora(NFCe(1, TPorta::Fila)), 1); }
BENCHMARK(BM_ImpressoraDaVendaNaFila)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ImpressoraDaVendaNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ImpressoraDaVendaNFCeComPDF)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AbreVendaNoArquivo(benchmark::State& state) { MedirItem(state, TPorta::Arquivo, true); }
void BM_AbreVendaNaFila(benchmark::State& state) { MedirItem(state, TPorta::Fila, true); }
void BM_AbreVendaNaSerial(benchmark::State& state) { MedirItem(state, TPorta::Serial, true); }
void BM_ItemNoArquivo(benchmark::State& state) { MedirItem(state, TPorta::Arquivo, false); }
void BM_ItemNaFila(benchmark::State& state) { MedirItem(state, TPorta::Fila, false); }
void BM_ItemNaSerial(benchmark::State& state) { MedirItem(state, TPorta::Serial, false); }
void BM_ItemNaSerial9600(benchmark::State& state) { MedirItem(state, TPorta::Serial9600, false); }
BENCHMARK(BM_AbreVendaNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AbreVendaNaFila)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AbreVendaNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ItemNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ItemNaFila)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ItemNaSerial)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ItemNaSerial9600)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AbreVendaNaFilaNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Fila, true, true); }
void BM_AbreVendaNaSerialNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Serial, true, true); }
void BM_ItemNaFilaNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Fila, false, true); }
void BM_ItemNaSerialNoRitmo(benchmark::State& state) { MedirItem(state, TPorta::Serial, false, true); }
BENCHMARK(BM_AbreVendaNaFilaNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AbreVendaNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ItemNaFilaNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ItemNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PainelNoArquivo(benchmark::State& state) { MedirPainel(state, TPorta::Arquivo, false); }
void BM_PainelNaFila(benchmark::State& state) { MedirPainel(state, TPorta::Fila, false); }
void BM_PainelNaSerial(benchmark::State& state) { MedirPainel(state, TPorta::Serial, false); }
void BM_PainelNoArquivoNoRitmo(benchmark::State& state) { MedirPainel(state, TPorta::Arquivo, true); }
void BM_PainelNaFilaNoRitmo(benchmark::State& state) { MedirPainel(state, TPorta::Fila, true); }
void BM_PainelNaSerialNoRitmo(benchmark::State& state) { MedirPainel(state, TPorta::Serial, true); }
BENCHMARK(BM_PainelNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PainelNaFila)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PainelNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PainelNoArquivoNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PainelNaFilaNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PainelNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CancelaItemNoArquivo(benchmark::State& state) { MedirCancelamento(state, TPorta::Arquivo, TCancela::Item, false); }
void BM_CancelaItemNaFila(benchmark::State& state) { MedirCancelamento(state, TPorta::Fila, TCancela::Item, false); }
void BM_CancelaItemNaSerial(benchmark::State& state) { MedirCancelamento(state, TPorta::Serial, TCancela::Item, false); }
void BM_CancelaItemNaSerial9600(benchmark::State& state) {
  MedirCancelamento(state, TPorta::Serial9600, TCancela::Item, false);
}
void BM_CancelaItemNaSerialNoRitmo(benchmark::State& state) {
  MedirCancelamento(state, TPorta::Serial, TCancela::Item, true);
}
void BM_CancelaVendaNoArquivo(benchmark::State& state) { MedirCancelamento(state, TPorta::Arquivo, TCancela::Venda, false); }
void BM_CancelaVendaNaFila(benchmark::State& state) { MedirCancelamento(state, TPorta::Fila, TCancela::Venda, false); }
void BM_CancelaVendaNaSerial(benchmark::State& state) { MedirCancelamento(state, TPorta::Serial, TCancela::Venda, false); }
void BM_CancelaVendaNaSerial9600(benchmark::State& state) {
  MedirCancelamento(state, TPorta::Serial9600, TCancela::Venda, false);
}
void BM_CancelaVendaNaSerialNoRitmo(benchmark::State& state) {
  MedirCancelamento(state, TPorta::Serial, TCancela::Venda, true);
}
BENCHMARK(BM_CancelaItemNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CancelaItemNaFila)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CancelaItemNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CancelaItemNaSerial9600)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CancelaItemNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CancelaVendaNoArquivo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CancelaVendaNaFila)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CancelaVendaNaSerial)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CancelaVendaNaSerial9600)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CancelaVendaNaSerialNoRitmo)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The receipt printer's queue, on one print server for the whole run (the
// printing system's client stays with the first server it meets).
int main(int argc, char** argv) {
  fake::CupsServer cups;
  cups.AddQueue("Recibos");
  return ExecutarBenchmarksComQt<QApplication>(argc, argv);
}
