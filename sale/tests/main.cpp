// The sale screen's tests run without a screen. Started with
// "--venda-interrompida <folder>", the program is instead a till that rings
// up a sale in that folder and waits to be killed (the recovery test); with
// "--venda-falha <folder> <step>" a till that dies at that step of a
// confirmation, and with "--venda-reiniciada <folder>" the same till started
// again (the fault-injection test).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int VendaInterrompida(const char* pasta);
int VendaComFalha(const char* pasta, const char* passo);
int VendaReiniciada(const char* pasta);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication aplicacao(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--venda-interrompida") == 0) return VendaInterrompida(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--venda-falha") == 0) return VendaComFalha(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--venda-reiniciada") == 0) return VendaReiniciada(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
