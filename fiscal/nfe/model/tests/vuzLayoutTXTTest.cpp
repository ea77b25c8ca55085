// The TXT record templates of each layout version, as the writer loads them.
#include "fiscal/nfe/model/vuzLayoutTXT.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Classes.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The records of a layout, split at the LF CR that ends each.
std::vector<std::string> Registros(const std::string& Layout) {
  std::vector<std::string> registros;
  size_t inicio = 0;
  for (size_t fim; (fim = Layout.find("\n\r", inicio)) != std::string::npos; inicio = fim + 2)
    registros.push_back(Layout.substr(inicio, fim - inicio));
  EXPECT_EQ(inicio, Layout.size()) << "the last record ends with LF CR";
  return registros;
}

}  // namespace

TEST(LayoutTXT, VersoesConhecidas) {
  struct Caso {
    const char* versao;
    size_t registros;
    const char* inicio;
  };
  const Caso casos[] = {
      {"4.00", 130, "<B> NOTA FISCAL|1\n\r<B01> A|4.00|^ID^\n\r<B01> B|CUF\u00A8|CNF\u00A8|NATOP\u00A8|MOD\u00A8|"},
      {"3.10", 118, "<B> NOTA FISCAL|1\n\r<B01> A|3.10|^ID^\n\r<B01> B|CUF\u00A8|CNF\u00A8|NATOP\u00A8|INDPAG\u00A8|"},
      {"2.00", 105, "<B01> NOTA FISCAL|1\n\r<B01> A|2.00|^ID^\n\r<B01> B|CUF\u00A8|CNF\u00A8|NATOP\u00A8|INDPAG\u00A8|"},
      {"1.10", 87, "<B01> NOTA FISCAL|1\n\r<B01> A|1.10|^ID^\n\r<B01> B|CUF\u00A8|CNF\u00A8|NATOP\u00A8|INDPAG\u00A8|"},
  };
  for (const Caso& caso : casos) {
    const std::string layout = CarregarLayoutTXT(caso.versao);
    EXPECT_THAT(layout, StartsWith(caso.inicio)) << caso.versao;
    const std::vector<std::string> registros = Registros(layout);
    EXPECT_EQ(registros.size(), caso.registros) << caso.versao;
    for (const std::string& registro : registros) {
      EXPECT_THAT(registro, StartsWith("<")) << caso.versao;
      EXPECT_EQ(registro, UpperCase(registro)) << caso.versao;
      EXPECT_NE(registro.find("> "), std::string::npos) << registro;
    }
  }
}

// The line's form as the typed writer reads it: one empty field in record N
// of 4.00, none in 3.10; the sugar-cane record under group ZC named ZB.
TEST(LayoutTXT, RegistrosComoAsTabelas) {
  const std::string v400 = CarregarLayoutTXT("4.00");
  EXPECT_THAT(v400, HasSubstr("\n\r<N01> N|\n\r"));
  EXPECT_THAT(v400, HasSubstr("\n\r<N10H> N10H|ORIG\u00A8|CSOSN\u00A8|MODBC\u00A8|"));
  EXPECT_THAT(v400, HasSubstr("\n\r<ZC> ZB|SAFRA\u00A8|REF\u00A8|"));
  EXPECT_THAT(v400, HasSubstr("\n\r<ZD07> ZD07|IDCSRT\u00A8|HASHCSRT\u00A8\n\r"));
  EXPECT_THAT(CarregarLayoutTXT("3.10"), HasSubstr("\n\r<N01> N\n\r"));
  EXPECT_THAT(CarregarLayoutTXT("1.10"), HasSubstr("\n\r<L00> L|TPARMA\u00A8|NSERIE\u00A8|NCANO\u00A8|DESCR\u00A8\n\r"));
}

TEST(LayoutTXT, OutraVersaoNaoTemModelos) {
  for (const char* versao : {"", "4", "4.0", "4.01", "3.00", " 4.00", "4.00 "}) EXPECT_EQ(CarregarLayoutTXT(versao), "") << versao;
}
