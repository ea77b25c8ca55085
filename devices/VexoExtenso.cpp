/*
 * Turns an amount of money into Portuguese words by splitting it into whole units and cents, and
 * the whole part into groups of three digits that Grupo spells out. SetValor builds the text and
 * remembers the value it was given, so repeating the same value does no work. The setters for
 * format and zero only forget that value: the text itself changes at the next SetValor, which
 * ValorToTexto calls right after setting the format.
 */
#include "devices/VexoExtenso.h"

#include <cmath>

#include "fiscal/base/VexoUtil.h"

namespace {

const char* const cUnidades[] = {"", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
const char* const cDezADezenove[] = {"Dez",   "Onze",      "Doze",      "Treze",   "Quatorze",
                                     "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char* const cDezenas[] = {"", "", "Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta",
                                "Noventa"};
const char* const cCentenas[] = {"",           "Cento",      "Duzentos",   "Trezentos",  "Quatrocentos",
                                 "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};
const char* const cEscalaSingular[] = {"Bilhão", "Milhão", "Mil"};
const char* const cEscalaPlural[] = {"Bilhões", "Milhões", "Mil"};

// A group of three digits in words.
std::string Grupo(int N) {
  const int c = N / 100, d = N / 10 % 10, u = N % 10;
  std::string s;
  const auto juntar = [&s](const std::string& Palavra) { s += (s.empty() ? "" : " e ") + Palavra; };
  // Exactly 100 is "Cem", while 101 to 199 start with "Cento": 123 gives "Cento e Vinte e Três".
  // Zero gives an empty string.
  if (c > 0) juntar(c == 1 && d == 0 && u == 0 ? "Cem" : cCentenas[c]);
  if (d == 1)
    juntar(cDezADezenove[u]);
  else {
    if (d > 1) juntar(cDezenas[d]);
    if (u > 0) juntar(cUnidades[u]);
  }
  return s;
}

}  // namespace

void TVexoExtenso::SetFormato(TVexoExtensoFormato AValue) {
  FFormato = AValue;
  FUltimo.reset();
}

void TVexoExtenso::SetZeroAEsquerda(bool AValue) {
  FZeroAEsquerda = AValue;
  FUltimo.reset();
}

std::string TVexoExtenso::ValorToTexto(double AValor, TVexoExtensoFormato AFormato) {
  SetFormato(AFormato);
  SetValor(AValor);
  return FTexto;
}

void TVexoExtenso::SetValor(double AValue) {
  if (FUltimo && *FUltimo == AValue) return;
  // Keeps the whole part within the twelve digits split below. A rejected amount leaves the
  // previous value and text as they were.
  if (AValue > 999999999999.99) throw EVexoException("Valor acima do permitido");
  if (AValue < 0) throw EVexoException("Valor negativo não permitido");
  // Cents rounded half to even, as the currency arithmetic of the tills.
  const double centavosTotais = std::nearbyint(AValue * 100);
  FValor = centavosTotais / 100;
  FUltimo = AValue;
  FTexto.clear();
  const int64_t inteiro = static_cast<int64_t>(centavosTotais) / 100;
  const int centavos = static_cast<int>(static_cast<int64_t>(centavosTotais) % 100);

  if (inteiro > 0) {
    // 1234 becomes "000000001234", whose groups 000, 000, 001 and 234 are billions, millions,
    // thousands and units.
    const std::string digitos = IntToStrZero(inteiro, 12);
    for (int g = 0; g < 4; ++g) {
      const int n = StrToInt(digitos.substr(static_cast<size_t>(g) * 3, 3));
      if (n == 0) continue;
      if (!FTexto.empty()) FTexto += g == 3 ? " e " : ", ";
      FTexto += Grupo(n);
      if (g < 3) FTexto += std::string(" ") + (n == 1 ? cEscalaSingular[g] : cEscalaPlural[g]);
    }
    // Whole millions take "de": 2000000 gives "Dois Milhões de Reais".
    if (digitos.substr(6) == "000000") FTexto += " de";
  } else if (FZeroAEsquerda) {
    FTexto = "Zero";
  }
  if (!FTexto.empty()) {
    const std::string& moeda = inteiro == 1 ? StrMoeda : StrMoedas;
    FTexto = FFormato == extPadrao ? FTexto + " " + moeda : moeda + " " + FTexto;
  }
  if (FFormato == extDolar) {
    if (!FTexto.empty()) FTexto += " com ";
    FTexto += IntToStrZero(centavos, 2) + "/100";
  } else if (centavos > 0) {
    if (!FTexto.empty()) FTexto += " e ";
    FTexto += Grupo(centavos) + " " + (centavos == 1 ? StrCentavo : StrCentavos);
  }
  // Replaces the leading "Um" of "Um Mil", which stands first only in extPadrao; extDolar puts the
  // currency there.
  if (FFormato == extPadrao && FValor >= 1000 && FValor < 2000) FTexto = "Hum" + FTexto.substr(2);
}
