// Window activation on an X server of the test's own, with and without a
// window manager, the windows being other programs' (testing/janela/).
#include "platform/desktop/Desktop.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/TelaVirtual.h"

namespace {

TEST(ActivateProcessWindow, SemTelaX11NadaEFeitoEODizPorque) {
  struct Caso {
    const char *Display, *Wayland, *Motivo;
  };
  const Caso casos[] = {
      {nullptr, nullptr, "sem tela gráfica (DISPLAY vazio)"},
      {":0", "wayland-0", "sessão Wayland: um programa não traz a janela de outro à frente"},
      {":9999", nullptr, "tela :9999 inacessível"},
  };
  for (const Caso& caso : casos) {
    const fake::VariavelAmbiente display("DISPLAY", caso.Display), wayland("WAYLAND_DISPLAY", caso.Wayland);
    const WindowActivation r = ActivateProcessWindow({getpid()}, "Principal - quorsys Module");
    EXPECT_FALSE(r.Done) << caso.Motivo;
    EXPECT_EQ(r.Reason, caso.Motivo);
  }
}

class Janelas : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (const std::string falta = fake::TelaVirtual::Falta(Gerenciador()); !falta.empty()) GTEST_SKIP() << falta;
    tela = std::make_unique<fake::TelaVirtual>(Gerenciador());
  }
  bool Gerenciador() const { return GetParam(); }
  std::unique_ptr<fake::TelaVirtual> tela;
};

// The module's window, covered by another program's, comes back in front:
// the window manager activates it, or with none it is raised and takes the
// keyboard itself.
TEST_P(Janelas, AJanelaDoProcessoVemParaAFrente) {
  const pid_t modulo = tela->AbreJanela("Principal - quorsys Module");
  tela->AbreJanela("Outro programa");
  ASSERT_EQ(tela->NoTopo(), tela->Janela("Outro programa"));
  const WindowActivation r = ActivateProcessWindow({modulo}, "Principal - quorsys Module");
  EXPECT_TRUE(r.Done) << r.Reason;
  EXPECT_TRUE(tela->EsperaNaFrente("Principal - quorsys Module"));
}

// A program's window is found by its process whatever its title; of
// several, the one with the title; one that names no process only by the
// title.
TEST_P(Janelas, AJanelaEscolhida) {
  const pid_t semTitulo = tela->AbreJanela("Janela do módulo");
  tela->AbreJanela("Outro programa");
  ASSERT_TRUE(ActivateProcessWindow({semTitulo}, "Principal - quorsys Module").Done);
  EXPECT_TRUE(tela->EsperaNaFrente("Janela do módulo"));

  const pid_t outro = tela->AbreJanela("Principal - quorsys Module");
  tela->AbreJanela("Terceiro programa");
  ASSERT_TRUE(ActivateProcessWindow({semTitulo, outro}, "Principal - quorsys Module").Done);
  EXPECT_TRUE(tela->EsperaNaFrente("Principal - quorsys Module"));

  tela->AbreJanela("Principal - qm Module", false);
  tela->AbreJanela("Quarto programa");
  ASSERT_TRUE(ActivateProcessWindow({}, "Principal - qm Module").Done);
  EXPECT_TRUE(tela->EsperaNaFrente("Principal - qm Module"));
}

TEST_P(Janelas, SemJanelaDoProcessoNadaMuda) {
  tela->AbreJanela("Principal - qm Module");
  tela->AbreJanela("Outro programa");
  const WindowActivation r = ActivateProcessWindow({getpid()}, "Principal - quorsys Module");
  EXPECT_FALSE(r.Done);
  EXPECT_EQ(r.Reason, "nenhuma janela do programa na tela " + tela->Nome());
  EXPECT_EQ(tela->NoTopo(), tela->Janela("Outro programa"));
}

INSTANTIATE_TEST_SUITE_P(Tela, Janelas, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComGerenciador" : "SemGerenciador"; });

}  // namespace
