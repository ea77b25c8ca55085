// quorsys: the till program. Switches: "/nf" (first argument, any case) a
// receipt-only instance; "-firebird" (first or second, any case) the local
// database is Firebird; "-compara" (first or second, exact) update the local
// schema and end.
#include <QApplication>

#include "app/Aplicacao.h"
#include "app/QuorSys.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  Application::Initialize(args);
  return QuorSys(args);
}
