// The TEF library clients' files as the till's settings name them.
#include <gtest/gtest.h>

#include "Ambiente.h"
#include "app/IntegracaoTEF.h"
#include "tef/VexoTEFDCappta.h"
#include "tef/VexoTEFDCliDTEF.h"
#include "tef/VexoTEFDCliSiTef.h"

namespace {

// Covers three forms of setting: an absolute path is kept as it is, a relative path with a folder
// in it is joined to the till folder though no such file is made here, and a bare name depends on
// what that folder holds.
TEST(BibliotecasTEF, TheSettingsNameTheLibrariesOfTheOtherClients) {
  TAmbiente ambiente;
  ambiente.Configura("TEF", "BibliotecaDTEF", "/opt/dtef/libdposdrv.so");
  ambiente.Configura("TEF", "BibliotecaCappta", "cappta/Cappta.so");
  // Only the file's presence matters here, as the test compares names and needs no loadable
  // library.
  WriteFileBytes(ambiente.Pasta + "CliSiTef.so", "");
  ambiente.Configura("TEF", "BibliotecaCliSiTef", "CliSiTef.so");
  TIntegracaoTEF tef;
  EXPECT_EQ(tef.VexoTEFD1.TEFCliDTEF().LibFullName(), "/opt/dtef/libdposdrv.so");
  EXPECT_EQ(tef.VexoTEFD1.TEFCappta().LibFullName(), ambiente.Pasta + "cappta/Cappta.so");
  // A bare name in the till folder is taken from there.
  EXPECT_EQ(tef.VexoTEFD1.TEFCliSiTef().CliSiTefAPI().LibFullName(), ambiente.Pasta + "CliSiTef.so");
}

TEST(BibliotecasTEF, WithoutSettingsTheLinuxNamesAreLookedForBySystemSearch) {
  TAmbiente ambiente;
  TIntegracaoTEF tef;
  // Comparing with the clients' own constants shows that no till folder is put in front of the
  // default name.
  EXPECT_EQ(tef.VexoTEFD1.TEFCliDTEF().LibFullName(), CNomeLibDTEFPadrao);
  EXPECT_EQ(tef.VexoTEFD1.TEFCappta().LibFullName(), CNomeLibCapptaPadrao);
  EXPECT_EQ(tef.VexoTEFD1.TEFCliSiTef().CliSiTefAPI().LibFullName(), CNomeLibCliSiTefPadrao);
}

}  // namespace
