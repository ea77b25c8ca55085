// The receipts' PDF files, written after the sale is recorded and the
// screen is free: the sale is complete without its PDF, and writing one
// (fonts embedded, pages compressed) would hold the cashier. A copy of the
// laid-out receipt waits here until its file is written; one that cannot be
// written is logged with the cause and tried again a little later (and with
// the next receipt) until it is; one still failing when the sale screen
// closes is logged as not written.
#pragma once

#include <QTimer>

#include <deque>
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
  // queue.
  void Agenda(TRelDocumento Documento, TRelDestinoPDF Destino);
  // While a confirmation runs its steps let events in: nothing is written
  // then, not even a retry; Libera writes what waits once the event loop
  // is free again.
  void Retem() { FRetido = true; }
  void Libera();
  // Writes every waiting file; those that fail stay for the next attempt.
  // True when none is left.
  bool Grava();
  size_t Pendentes() const { return FFila.size(); }

  // A file that failed is tried again after this long.
  static constexpr int kIntervaloNovaTentativa = 60000;  // ms

private:
  struct TPDF {
    TRelDocumento Documento;
    TRelDestinoPDF Destino;
    int Falhas = 0;
  };
  std::deque<TPDF> FFila;
  QTimer FTimer;
  bool FRetido = false;
};
