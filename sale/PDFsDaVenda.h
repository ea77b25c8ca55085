// The receipts' PDF files and their copies for a print queue, made after
// the sale is recorded and the screen is free: the sale is complete without
// them, and rendering a receipt (fonts embedded, pages compressed) would
// hold the cashier. A receipt laid out in the wait (for a copy shown in the
// preview, say) is kept; any other is laid out only then, on the screen's
// thread. It is rendered once, on a thread of its own, so that the next
// sale's first code goes through at once: its copies go to the queue (the
// PDF is what the queue takes), then its file is written.
//
// The queue is looked up once and kept, and looked up again after a job
// CUPS did not take; a copy that was not printed is logged with the cause
// and told to the screen (never while a confirmation runs), so that nothing
// printed is lost unseen. A file that cannot be written is logged with the
// cause and tried again a little later (and with the next receipt) until it
// is; one still failing when the sale screen closes is logged as not
// written.
//
// A sale's document counts as printed once its copies and its PDF wait
// here: what they still owe is noted in the till's print spool
// (ImpressaoPendente.h) from then until they are made, so that a till
// stopped meanwhile makes them at its next start (the sale screen lays
// them out again from the document's XML), each copy once: copies that
// began to go are asked of the queue first.
#pragma once

#include <QTimer>

#include <ctime>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "report/RelDocumento.h"

#include "platform/Currency.h"

class TArquivoPendente;
class TVexoDevice;

// The copies of a receipt for a print queue.
struct TCopiasNaFila {
  std::string Fila;    // the queue's name; empty: the system's default,
                       // looked up once the screen is free
  int Quantas = 0;
  std::string Titulo;  // the job's name, and the receipt's in messages
};

// What a sale's document still owes, as the print spool notes it: the
// document (to lay it out again), its copies and whether its PDF is to be
// written.
struct TDocumentoAImprimir {
  std::string Venda;    // the sale's number
  std::string Tipo;     // "N" NFC-e, "S" SAT CF-e, "C" receipt
  std::string Arquivo;  // the document's XML
  std::string Numero;   // the number its printouts give it
  Currency Troco;
  bool Resumido = false;  // the CF-e's short receipt
  TCopiasNaFila Copias;
  bool PDF = false;
  time_t Enviando = 0;  // when its copies began to go (0: not yet)
};
std::string TextoDoDocumentoAImprimir(const TDocumentoAImprimir& d);
TDocumentoAImprimir LeDocumentoAImprimir(const std::string& texto);

class TPDFsDaVenda {
public:
  // `AvisaNaoImpresso` tells the screen, with the cause, that a receipt's
  // copies were not printed.
  explicit TPDFsDaVenda(std::function<void(const std::string& causa)> AvisaNaoImpresso);
  // The last attempt: a file still failing is logged as not written, and
  // so are copies not printed (the screen is gone).
  ~TPDFsDaVenda();
  TPDFsDaVenda(const TPDFsDaVenda&) = delete;
  TPDFsDaVenda& operator=(const TPDFsDaVenda&) = delete;

  // Queued, made once the event loop is free and nothing holds the queue: a
  // receipt laid out, or laid out then by `Diagramar` (which may raise: the
  // copies are then not printed, and the file is tried again as one that
  // failed). No file when `Destino.Arquivo` is empty. A sale's document
  // comes with what is noted of it (`Registro`), and, when a start takes it
  // over, with its spool file.
  void Agenda(TRelDocumento Documento, TRelDestinoPDF Destino, TCopiasNaFila Copias = {},
              std::optional<TDocumentoAImprimir> Registro = {});
  void Agenda(std::function<TRelDocumento()> Diagramar, TRelDestinoPDF Destino, TCopiasNaFila Copias = {},
              std::optional<TDocumentoAImprimir> Registro = {}, std::unique_ptr<TArquivoPendente> Pendente = {});
  // While a confirmation runs its steps let events in: nothing is laid out
  // or started then, not even a retry, and nothing is told; Libera makes
  // what waits once the event loop is free again.
  void Retem() { FRetido = true; }
  void Libera();
  // Makes every waiting receipt here and now (after those being made);
  // files that fail stay for the next attempt. True when none is left.
  bool Grava();
  // Waits for the receipts being made, and takes their outcome.
  void AguardaGravacao();
  // Receipts not made yet (waiting or being made).
  size_t Pendentes() const { return FFila.size() + FEscrevendo; }

  // A file that failed is tried again after this long.
  static constexpr int kIntervaloNovaTentativa = 60000;  // ms

private:
  struct TPDF {
    std::optional<TRelDocumento> Documento;
    std::function<TRelDocumento()> Diagramar;
    TRelDestinoPDF Destino;
    TCopiasNaFila Copias;  // none left once sent (or told)
    int Falhas = 0;
    std::string Erro;        // of the file's last attempt; empty when written
    std::string ErroCopias;  // why the copies were not printed
    std::optional<TDocumentoAImprimir> Registro;
    std::shared_ptr<TArquivoPendente> Pendente;  // its note in the spool
  };
  void Poe(TPDF pdf, std::unique_ptr<TArquivoPendente> pendente);
  // The note of what the receipt still owes, rewritten (on any thread).
  static void Anota(TPDF& pdf);
  // Made, or given up and told: its note goes.
  static void Esquece(TPDF& pdf);
  // Lays out what waits for it; those that fail are put aside.
  void Diagrama(std::deque<TPDF>& pdfs, std::deque<TPDF>& falharam);
  // Starts making what waits, on the writing thread.
  void Inicia();
  // Renders the receipt: its copies to the queue, then its file.
  void Escreve(TPDF& pdf);
  // The copies sent, one job each, less those the queue took since
  // `desde` (a start after a stop; 0: none asked); the cause when the queue
  // did not take them.
  std::string Imprime(const std::string& bytes, const TCopiasNaFila& copias, time_t desde);
  // The outcome of the receipts made: files that failed wait again.
  void Recolhe(std::deque<TPDF> escritos);
  void Falhou(TPDF& pdf, std::deque<TPDF>& falharam);
  // The copies of the receipt not printed: logged, and told.
  void NaoImpressas(TPDF& pdf, const std::string& causa);
  void AvisaNaoImpressas();

  std::function<void(const std::string&)> FAvisaNaoImpresso;
  std::deque<TPDF> FFila;
  std::future<std::deque<TPDF>> FEscrita;  // those being made
  size_t FEscrevendo = 0;
  std::deque<std::string> FNaoImpressas;  // causes not told yet
  // The print queue, used by the writing thread only (one writing at a
  // time).
  std::unique_ptr<TVexoDevice> FImpressora;
  QTimer FTimer;
  bool FRetido = false;
};
