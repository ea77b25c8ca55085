// quorsys: the till program. Switches: "/nf" (first argument, any case) a
// receipt-only instance; "-firebird" (first or second, any case) the local
// database is Firebird; "-compara" (first or second, exact) update the local
// schema and end.
#include <QApplication>

#include "app/QuorSys.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // The NF-e event codes are known to the fiscal layer from the start.
  InicializarConversaoNFe();
  return QuorSys(std::vector<std::string>(argv + 1, argv + argc));
}
