/*
 * Runs FastStringReplace over a table of small cases, then over two special inputs: letters whose
 * upper-case form has another byte length, and a long text with thousands of matches. The flags
 * choose between the first match and all of them, and between exact and case-insensitive
 * comparison.
 */
#include <string>

#include <gtest/gtest.h>

#include "fiscal/base/StrUtilsEx.h"

namespace {

// One row: the call's arguments in order, then the expected result.
struct Caso {
  const char* texto;
  const char* padrao;
  const char* novo;
  TReplaceFlags flags;
  const char* esperado;
};

TEST(FastStringReplace, Casos) {
  const Caso casos[] = {
      {"aAbA", "a", "x", rfReplaceAll | rfIgnoreCase, "xxbx"},
      {"aAbA", "a", "x", rfIgnoreCase, "xAbA"},  // only the first
      {"aAbA", "a", "x", rfReplaceAll, "xAbA"},  // case-sensitive
      {"AaA", "a", "x", 0, "AxA"},
      {"a.b.c", ".", "::", rfReplaceAll, "a::b::c"},  // longer
      {"a::b::", "::", ".", rfReplaceAll, "a.b."},    // shorter
      {"a--b--", "--", "", rfReplaceAll, "ab"},       // removal
      {"aaaa", "aa", "b", rfReplaceAll, "bb"},        // no overlaps
      {"aaa", "aa", "b", rfReplaceAll, "ba"},
      {"abc", "x", "y", rfReplaceAll, "abc"},
      {"", "a", "b", rfReplaceAll, ""},
      {"abc", "", "y", rfReplaceAll, "abc"},
      {"1-2-3", "-", "+", rfReplaceAll | rfIgnoreCase, "1+2+3"},
      {"Ação AÇÃO ação", "ação", "x", rfReplaceAll | rfIgnoreCase, "x x x"},
      {"São Paulo", "SÃO", "Rio", rfReplaceAll | rfIgnoreCase, "Rio Paulo"},
      {"Na ÁRVORE", "árvore", "copa", rfReplaceAll | rfIgnoreCase, "Na copa"},
      {"abc", "abc", "xyz", rfReplaceAll, "xyz"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FastStringReplace(c.texto, c.padrao, c.novo, c.flags), c.esperado)
        << c.texto << " / " << c.padrao << " / " << c.novo;
}

TEST(FastStringReplace, PosicoesContinuamValendoNoTextoOriginal) {
  // Upper-casing the dotless i gives a shorter text; the positions found must
  // still be those of the text itself.
  EXPECT_EQ(FastStringReplace("ıaıa", "a", "x", rfReplaceAll | rfIgnoreCase), "ıxıx");
  EXPECT_EQ(FastStringReplace("ıAb", "ab", "x", rfReplaceAll | rfIgnoreCase), "ıx");
}

TEST(FastStringReplace, DocumentoGrandeComMuitasOcorrencias) {
  std::string texto, esperado;
  for (int i = 0; i < 5000; ++i) {
    texto += "<x>R&D</x>";
    esperado += "<x>R&amp;D</x>";
  }
  // No flags are passed, so the default must replace every match. The inserted "&amp;" itself
  // holds "&" and must not be searched again.
  EXPECT_EQ(FastStringReplace(texto, "&", "&amp;"), esperado);
  EXPECT_EQ(FastStringReplace(esperado, "&amp;", "&"), texto);
}

}  // namespace
