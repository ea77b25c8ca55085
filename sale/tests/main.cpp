// The sale screen's tests run without a screen. Started with
// "--venda-interrompida <folder>", the program is instead a till that rings
// up a sale in that folder and waits to be killed (the recovery test).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int VendaInterrompida(const char* pasta);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication aplicacao(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--venda-interrompida") == 0) return VendaInterrompida(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
