// The receipts' PDF files, written after the sale is recorded and the
// screen is free: the sale is complete without its PDF, and writing one
// (fonts embedded, pages compressed) would hold the cashier. A receipt no
// copy of which was printed is laid out only then, on the screen's thread;
// the file itself is written on a thread of its own, so that the next
// sale's first code goes through at once. A receipt waits here until its
// file is written; one that cannot be written is logged with the cause and
// tried again a little later (and with the next receipt) until it is; one
// still failing when the sale screen closes is logged as not written.
#pragma once

#include <QTimer>

#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "report/RelDocumento.h"

class TPDFsDaVenda {
public:
  TPDFsDaVenda();
  // The last attempt: a file still failing is logged as not written.
  ~TPDFsDaVenda();
  TPDFsDaVenda(const TPDFsDaVenda&) = delete;
  TPDFsDaVenda& operator=(const TPDFsDaVenda&) = delete;

  // Queued, written once the event loop is free and nothing holds the
  // queue: a receipt laid out, or laid out then by `Diagramar` (which may
  // raise: the receipt is then tried again as a file that failed).
  void Agenda(TRelDocumento Documento, TRelDestinoPDF Destino);
  void Agenda(std::function<TRelDocumento()> Diagramar, TRelDestinoPDF Destino);
  // While a confirmation runs its steps let events in: nothing is laid out
  // or started then, not even a retry; Libera writes what waits once the
  // event loop is free again.
  void Retem() { FRetido = true; }
  void Libera();
  // Writes every waiting file here and now (after those being written);
  // those that fail stay for the next attempt. True when none is left.
  bool Grava();
  // Waits for the files being written, and takes their outcome.
  void AguardaGravacao();
  // Receipts whose file is not written yet (waiting or being written).
  size_t Pendentes() const { return FFila.size() + FEscrevendo; }

  // A file that failed is tried again after this long.
  static constexpr int kIntervaloNovaTentativa = 60000;  // ms

private:
  struct TPDF {
    std::optional<TRelDocumento> Documento;
    std::function<TRelDocumento()> Diagramar;
    TRelDestinoPDF Destino;
    int Falhas = 0;
    std::string Erro;  // of the last attempt; empty when written
  };
  // Lays out what waits for it; those that fail are put aside.
  void Diagrama(std::deque<TPDF>& pdfs, std::deque<TPDF>& falharam);
  // Starts writing what waits, on the writing thread.
  void Inicia();
  // The outcome of the files written: those that failed wait again.
  void Recolhe(std::deque<TPDF> escritos);
  void Falhou(TPDF& pdf, std::deque<TPDF>& falharam);

  std::deque<TPDF> FFila;
  std::future<std::deque<TPDF>> FEscrita;  // those being written
  size_t FEscrevendo = 0;
  QTimer FTimer;
  bool FRetido = false;
};
