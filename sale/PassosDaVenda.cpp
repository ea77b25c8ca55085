/*
 * Logs a sale's step, then hands the step's name to the observer if one is set.
 */
#include "sale/PassosDaVenda.h"

#include "app/ArquivoLog.h"

void PassoDaVenda(const std::string& venda, const char* passo) {
  RegistraNoLog("Venda " + venda + ": " + passo);
  PassoDaImpressao(passo);
}

void PassoDaImpressao(const char* passo) {
  if (ObservadorPassos) ObservadorPassos(passo);
}
