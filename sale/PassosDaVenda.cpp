#include "sale/PassosDaVenda.h"

#include "app/ArquivoLog.h"
#include "app/Estado.h"

void PassoDaVenda(const char* passo) {
  RegistraNoLog("Venda " + sNumero_Venda + ": " + passo);
  if (ObservadorPassos) ObservadorPassos(passo);
}
