// Checks one code table against its rows as the layouts publish them:
// every value encodes to the code of its last row, every code decodes (in
// any letter case) to the value of its last row with ok set, an unlisted
// code decodes to the first row's value with ok cleared, and a value without
// a row encodes to "".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SysUtils.h"

template <class E>
struct TabelaEsperada {
  std::string Nome;
  std::vector<std::pair<std::string, E>> Linhas;  // code, value, in table order
  std::function<std::string(E)> ToStr;               // empty when the field is only read
  std::function<E(bool&, std::string_view)> StrTo;   // empty when the field is only written
};

template <class E>
void VerificarTabela(const TabelaEsperada<E>& t) {
  SCOPED_TRACE(t.Nome);
  const auto& linhas = t.Linhas;
  ASSERT_FALSE(linhas.empty());
  if (t.ToStr) {
    for (const auto& [codigo, valor] : linhas) {
      std::string esperado;
      for (const auto& [c, v] : linhas)
        if (v == valor) esperado = c;
      EXPECT_EQ(t.ToStr(valor), esperado) << "value " << static_cast<int>(valor);
    }
    // A value that no row holds.
    for (int ordinal = 0; ordinal < 256; ++ordinal) {
      auto valor = static_cast<E>(ordinal);
      bool temLinha = false;
      for (const auto& linha : linhas) temLinha = temLinha || linha.second == valor;
      if (!temLinha) {
        EXPECT_EQ(t.ToStr(valor), "") << "value without row " << ordinal;
        break;
      }
    }
  }
  if (t.StrTo) {
    for (const auto& [codigo, valor] : linhas) {
      E esperado = valor;
      for (const auto& [c, v] : linhas)
        if (SameText(c, codigo)) esperado = v;
      for (const std::string& variante : {codigo, UpperCase(codigo), LowerCase(codigo)}) {
        bool ok = false;
        EXPECT_EQ(t.StrTo(ok, variante), esperado) << "code \"" << variante << "\"";
        EXPECT_TRUE(ok) << "code \"" << variante << "\"";
      }
    }
    bool ok = true;
    EXPECT_EQ(t.StrTo(ok, "?x"), linhas.front().second);
    EXPECT_FALSE(ok);
    // Codes are compared as they are: blanks around one do not match.
    ok = true;
    EXPECT_EQ(t.StrTo(ok, " " + linhas.back().first + " "), linhas.front().second);
    EXPECT_FALSE(ok);
  }
}
