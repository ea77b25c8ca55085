// The Cappta client's life cycle over a library loaded by name: the nine
// entry points bound at initialisation, a missing one refused, the
// library's name from its folder, and payments refused as operations this
// client does not have.
#include <gtest/gtest.h>

#include "tef/VexoTEFDCappta.h"
#include "tef/tests/Fixturas.h"

namespace {

class ClienteCappta : public ::testing::Test {
protected:
  ClienteCappta() : Host(TEF) {}
  void SetUp() override {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetEsperaSleep(10);
    Cliente().PathDLL = QUORSYS_CAPPTA_FALSA_PASTA;
    Host.SubTotal = 10;
  }
  TVexoTEFDCappta& Cliente() { return TEF.TEFCappta(); }

  fake::TempDir Pasta;
  TVexoTEFD TEF;
  THostTEF Host;
};

TEST_F(ClienteCappta, InitialisingBindsTheLibraryAndDeinitialisingUnloadsIt) {
  EXPECT_EQ(Cliente().Name, "Cappta");
  EXPECT_EQ(Cliente().Resp().TipoGP, gpCappta);
  TEF.SetArqLOG(Pasta.File("TEF.log"));
  TEF.Inicializar(gpCappta);
  EXPECT_TRUE(TEF.Inicializado(gpCappta));
  EXPECT_TRUE(Cliente().Carregada());
  EXPECT_NE(ReadFileBytes(Pasta.File("TEF.log")).find("Cappta Inicializado Cappta"), std::string::npos);
  TEF.Inicializar(gpCappta);  // a second time does nothing
  TEF.DesInicializar(gpCappta);
  EXPECT_FALSE(TEF.Inicializado(gpCappta));
  EXPECT_FALSE(Cliente().Carregada());
}

TEST_F(ClienteCappta, AMissingEntryPointLeavesTheClientUninitialised) {
  Cliente().NomeDLL = QUORSYS_CAPPTA_INCOMPLETA_NOME;
  try {
    TEF.Inicializar(gpCappta);
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Erro ao carregar a função:ReimprimirUltimoCupom de: " + Cliente().LibFullName());
  }
  EXPECT_FALSE(TEF.Inicializado(gpCappta));
  // No library at all.
  Cliente().PathDLL = Pasta.Path();
  Cliente().NomeDLL = CNomeLibCapptaPadrao;
  EXPECT_THROW(TEF.Inicializar(gpCappta), EVexoTEFDErro);
}

TEST_F(ClienteCappta, TheLibrarysNameAndTheOperationsItDoesNotHave) {
  Cliente().PathDLL = "/opt/cappta/";
  EXPECT_EQ(Cliente().LibFullName(), "/opt/cappta/Cappta.Gp.Api.Com.so");
  Cliente().PathDLL = "/opt/cappta";
  EXPECT_EQ(Cliente().LibFullName(), "/opt/cappta/Cappta.Gp.Api.Com.so");
  Cliente().PathDLL = "";
  EXPECT_EQ(Cliente().LibFullName(), "Cappta.Gp.Api.Com.so");

  Cliente().PathDLL = QUORSYS_CAPPTA_FALSA_PASTA;
  TEF.Inicializar(gpCappta);
  try {
    TEF.CRT(10, "03");
    FAIL();
  } catch (const EVexoTEFDErro& e) {
    EXPECT_EQ(std::string(e.what()), "Operação CRT não disponível para: Cappta");
  }
  EXPECT_THROW(TEF.ADM(), EVexoTEFDErro);
  EXPECT_THROW(TEF.AtivarGP(gpCappta), EVexoTEFDErro);
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
}

}  // namespace
