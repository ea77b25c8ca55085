// Municipality lookups over a cache file of the municipality service, so
// that no request leaves the machine.
#include <gtest/gtest.h>

#include "fiscal/base/VexoIBGE.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/CodePages.h"
#include "platform/tests/TempDir.h"

namespace {

// Every state (so the service asks for none) and a few cities of São Paulo,
// in the cache's ANSI code page.
AnsiString CacheDeMunicipios() {
  const char* estados[] = {"12|AC", "27|AL", "16|AP", "13|AM", "29|BA", "23|CE", "53|DF", "32|ES", "52|GO",
                           "21|MA", "51|MT", "50|MS", "31|MG", "15|PA", "25|PB", "41|PR", "26|PE", "22|PI",
                           "33|RJ", "24|RN", "43|RS", "11|RO", "14|RR", "42|SC", "35|SP", "28|SE", "17|TO"};
  std::string texto;
  for (const char* estado : estados) {
    texto += std::string(estado) + "|Estado|R|Região|0|0\r\n";
    if (std::string(estado) == "35|SP")
      texto += "3509502|Campinas|35|SP|0|0\r\n"
               "3548708|São Bernardo do Campo|35|SP|0|0\r\n"
               "3550308|São Paulo|35|SP|0|0\r\n";
  }
  return Utf8ToAnsi(texto);
}

}  // namespace

TEST(VexoDFeUtil, MunicipiosPeloServicoDeMunicipios) {
  TempDir pasta;
  WriteFileBytes(pasta.File("VexoIBGE.txt"), CacheDeMunicipios());
  EXPECT_EQ(ObterNomeMunicipio("SP", 3550308, pasta.Path()), "São Paulo");
  EXPECT_EQ(ObterNomeMunicipio("", 3509502, pasta.Path()), "Campinas");  // the state plays no part
  EXPECT_EQ(ObterNomeMunicipio("SP", 3550399, pasta.Path()), "");
  EXPECT_EQ(ObterCodigoMunicipio("São Paulo", "SP", pasta.Path()), 3550308);
  EXPECT_EQ(ObterCodigoMunicipio("Campi", "SP", pasta.Path()), 3509502);  // not an exact search
  EXPECT_EQ(ObterCodigoMunicipio("Sorocaba", "SP", pasta.Path()), 0);
  EXPECT_THROW(ObterNomeMunicipio("SP", 0, pasta.Path()), EVexoIBGEException);
}

// Every code of the municipality table compiled into the program passes the
// fiscal check of a municipality code (its check digit, or the institute's
// exceptions), an independent check of the table.
TEST(VexoDFeUtil, CodigosDaTabelaDeMunicipiosEmbutidaConferem) {
  TVexoIBGE ibge;
  ibge.UsarTabelaEmbutida();
  ASSERT_EQ(ibge.ListaCidades().Count(), 5570);
  for (const TVexoIBGECidade* cidade : ibge.ListaCidades())
    EXPECT_TRUE(ValidarMunicipio(cidade->CodMunicipio)) << cidade->CodMunicipio << " " << cidade->Municipio;
}
