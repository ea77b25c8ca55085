// The published modulus-11 check digit, written apart from the code under
// test: weights from `pesoInicial` to `pesoFinal` from the rightmost digit
// leftwards, starting over after the last; 0 when the remainder is 0 or 1,
// else 11 minus it.
#pragma once

#include <string>

inline int RestoModulo11(const std::string& digitos, int pesoFinal = 9, int pesoInicial = 2) {
  int soma = 0, peso = pesoInicial;
  for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == pesoFinal ? pesoInicial : peso + 1;
  }
  return soma % 11;
}

inline char DigitoModulo11(const std::string& digitos, int pesoFinal = 9, int pesoInicial = 2) {
  int resto = RestoModulo11(digitos, pesoFinal, pesoInicial);
  return static_cast<char>('0' + (resto <= 1 ? 0 : 11 - resto));
}
