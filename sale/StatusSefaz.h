// The authority's service status as the sale sees it. An answer "in
// operation" (107) is reused for a minute instead of asked before every
// NFC-e: each query is one more round trip while the cashier waits, and
// authorities refuse frequent status queries as excessive use. Any other
// answer, a failed query, a send that did not end authorised and a
// contingency document keep nothing: the next sale asks again.
#pragma once

#include <string>

#include "platform/DateUtils.h"

class TVexoNFe;

class TStatusSefaz {
public:
  // How long an answer "in operation" is reused, in days (one minute).
  static constexpr TDateTime Validade = 1.0 / 1440;

  // True when the service is in operation: the answer kept while it is
  // fresh and from the same state and environment, else a new query's.
  // Raises as the query does, keeping nothing.
  bool EmOperacao(TVexoNFe& nfe);
  // The answer of a query made elsewhere (the sale screen's start).
  void Registra(TVexoNFe& nfe, int cStat);
  void Esquece();

  // When the authority last answered "in operation"; 0 when nothing is kept.
  TDateTime ConfirmadoEm = 0;

private:
  std::string FServico;  // state and environment of that answer
};
