// The sale screen's tests run without a screen. Started with
// "--venda-interrompida <folder>", the program is instead a till that rings
// up a sale in that folder and waits to be killed (the recovery test); with
// "--venda-falha <folder> <step>" a till that dies at that step of a
// confirmation, and with "--venda-reiniciada <folder>" the same till started
// again (the fault-injection test); with "--venda-importada <folder>
// <back office> <fuel database> <kind> <step>" a till that imports a
// document and dies at that step (or with the sale open: "aberta"), and
// with "--importacao-reiniciada <folder> <fuel database> <sim|nao>
// [<sim|nao>]" that till started again, going on with its sale or giving it
// up (and the supervisor's answer where no till can tell); with
// "--caixa-ao-acaso <folder> <fuel database> <seed> <voltas|acerta>" one of
// several tills importing and killed at random; with "--teclas-reais
// <scenario>" a till on a real display taking the keys a test types there
// (TeclasReaisTests.cpp says the scenarios), with "--teclas-recusadas
// <scenario> <folder>" one in that folder whose keys a refusal drops, and with "--teclas-vendas
// <sales>" one free that takes that many sales typed one after another; with "--recibo-interrompido <folder> <lines> [<pause>]" a till that
// sells in cash and dies once its printer (pausing that many milliseconds
// after each line) took that many lines, with
// "--recibo-parado <folder> <step printed> <step of death>" one that dies at
// a step of its sale, its printer having printed what it was given at the
// first (then held by the test), and with "--recibo-retomado <folder>" that
// till started again; with "--numero-perdido <folder> <where>" a till
// holding its number on a back office that stops itself there, and with
// "--numero-na-sessao <folder> <step>" one held at that step of a sale
// (NumeroPerdidoTests.cpp).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/Dialogos.h"
#include "sale/BloqueioEntrada.h"

int VendaInterrompida(const char* pasta);
int VendaComFalha(const char* pasta, const char* passo);
int VendaReiniciada(const char* pasta);
int VendaImportada(const char* pasta, const char* retaguarda, const char* posto, const char* tipo, const char* parada);
int ImportacaoReiniciada(const char* pasta, const char* posto, const char* resposta, const char* supervisor);
int CaixaAoAcaso(const char* pasta, const char* posto, const char* semente, const char* modo);
int TeclasReais(const char* saida);
int TeclasRecusadas(const char* cenario, const char* pasta);
int TeclasVendas(const char* vendas);
int ReciboInterrompido(const char* pasta, const char* linhas, const char* pausa);
int ReciboParado(const char* pasta, const char* impresso, const char* morte);
int ReciboRetomado(const char* pasta);
int NumeroPerdido(const char* pasta, const char* parada);
int NumeroNaSessao(const char* pasta, const char* passo);

int main(int argc, char** argv) {
  // The till that takes its keys from the window system runs on the
  // display DISPLAY names.
  const bool teclasReais = argc == 3 && std::strcmp(argv[1], "--teclas-reais") == 0;
  const bool recusadas = argc == 4 && std::strcmp(argv[1], "--teclas-recusadas") == 0;
  const bool vendas = argc == 3 && std::strcmp(argv[1], "--teclas-vendas") == 0;
  setenv("QT_QPA_PLATFORM", teclasReais || recusadas || vendas ? "xcb" : "offscreen", 1);
  QApplication aplicacao(argc, argv);
  // As the program's wiring does (LigaGanchos): nothing modal is answered
  // or followed by a key typed before it showed.
  Dialogos::DefinirAntesDeMostrar(DescartaAntesDeMostrar);
  if (teclasReais) return TeclasReais(argv[2]);
  if (recusadas) return TeclasRecusadas(argv[2], argv[3]);
  if (vendas) return TeclasVendas(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--venda-interrompida") == 0) return VendaInterrompida(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--venda-falha") == 0) return VendaComFalha(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--venda-reiniciada") == 0) return VendaReiniciada(argv[2]);
  if (argc == 7 && std::strcmp(argv[1], "--venda-importada") == 0)
    return VendaImportada(argv[2], argv[3], argv[4], argv[5], argv[6]);
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--importacao-reiniciada") == 0)
    return ImportacaoReiniciada(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
  if (argc == 6 && std::strcmp(argv[1], "--caixa-ao-acaso") == 0) return CaixaAoAcaso(argv[2], argv[3], argv[4], argv[5]);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--recibo-interrompido") == 0)
    return ReciboInterrompido(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (argc == 5 && std::strcmp(argv[1], "--recibo-parado") == 0) return ReciboParado(argv[2], argv[3], argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "--recibo-retomado") == 0) return ReciboRetomado(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--numero-perdido") == 0) return NumeroPerdido(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--numero-na-sessao") == 0) return NumeroNaSessao(argv[2], argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
