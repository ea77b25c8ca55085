// State registrations (IE) of every state.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fiscal/base/VexoValidador.h"

namespace {

// ============================================================ published state rules
// Each state's registration rule written here as its tax authority
// publishes it (weights from the left), apart from the engine under test.

int Soma(const std::string& Digitos, const std::vector<int>& Pesos) {
  int s = 0;
  // The loop runs over the weights, so Digitos must hold at least as many characters as Pesos;
  // further characters would be left out of the sum. Both are read from the left, and each
  // character must be '0' to '9'.
  for (size_t i = 0; i < Pesos.size(); ++i) s += (Digitos[i] - '0') * Pesos[i];
  return s;
}

// 11 - (s mod 11), 10 and 11 giving 0: the usual rule.
std::string DV11(const std::string& Digitos, const std::vector<int>& Pesos) {
  // Remainder 0 makes d 11 and remainder 1 makes it 10, and both collapse to 0, so the result is
  // one character. Base 12345678 with weights 9 to 2 sums to 156, remainder 2, digit 9.
  const int d = 11 - Soma(Digitos, Pesos) % 11;
  return std::to_string(d >= 10 ? 0 : d);
}

// Leading zeros are as likely as other digits. Each digit drawn advances g, so the numbers a test
// sees depend on its seed and on the order of the calls.
std::string Digitos(std::mt19937& g, int n) {
  std::uniform_int_distribution<int> d(0, 9);
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + d(g));
  return s;
}

// Opcoes must not be empty, or size() - 1 wraps round to a huge upper bound. The result is a char,
// so callers that put a literal before it wrap the literal in std::string; adding a char to a bare
// literal would move a pointer.
char Um(std::mt19937& g, std::string_view Opcoes) {
  return Opcoes[std::uniform_int_distribution<size_t>(0, Opcoes.size() - 1)(g)];
}

// Eight weights, so a base summed with them needs eight digits.
const std::vector<int> P9a2 = {9, 8, 7, 6, 5, 4, 3, 2};

std::string Padrao8(const std::string& Base8) { return Base8 + DV11(Base8, P9a2); }

// AL and RN: (s x 10) mod 11, 10 giving 0.
std::string DV10x(const std::string& Base, const std::vector<int>& Pesos) {
  // Since 10 is -1 modulo 11, this yields the same digit as DV11. Base 24000000 sums to 50: 500
  // mod 11 is 5, and 11 - 50 mod 11 is 5 too. A sum with remainder 1 gives 10 here and becomes 0.
  const int d = Soma(Base, Pesos) * 10 % 11;
  return std::to_string(d == 10 ? 0 : d);
}

std::string GerarAC9(std::mt19937& g) { return Padrao8("01" + Digitos(g, 6)); }
std::string GerarAC13(std::mt19937& g) {
  // Eleven digits, matching the eleven weights of the first check digit. That digit must be
  // appended before the second sum, whose twelve weights cover it as well.
  std::string b = "01" + Digitos(g, 9);
  b += DV11(b, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  return b + DV11(b, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}
std::string GerarAL(std::mt19937& g) {
  const std::string b = "24" + Digitos(g, 6);
  return b + DV10x(b, P9a2);
}
// AP: p and d by the range of the eight-digit base.
std::string CompletarAP(const std::string& b) {
  // stol reads in base ten and drops the leading zero, so the bounds below have seven figures:
  // 03000001 is compared as 3000001.
  const long n = std::stol(b);
  int p = 0, dd = 0;
  if (n >= 3000001 && n <= 3017000) {
    p = 5;
  } else if (n >= 3017001 && n <= 3019022) {
    p = 9;
    dd = 1;
  }
  // p joins the sum before the modulus, and dd replaces the digit when the remainder is 0. Base
  // 03000001 sums to 26, plus 5 is 31, remainder 9, digit 2. Base 03017001 sums to 67, plus 9 is
  // 76, remainder 10, digit 1.
  int d = 11 - (p + Soma(b, P9a2)) % 11;
  if (d == 10) d = 0;
  if (d == 11) d = dd;
  return b + std::to_string(d);
}
// The random bases run from 03000000 to 03999999, and about 2 in 100 fall in the two special
// ranges; APRanges tests their bounds directly.
std::string GerarAP(std::mt19937& g) { return CompletarAP("03" + Digitos(g, 6)); }
std::string GerarAM(std::mt19937& g) { return Padrao8(Digitos(g, 8)); }
// BA: the last digit first (weights 8..2), then the one before it (9..2 over
// the base and the last digit); modulus 10 when the first digit of the
// nine-digit number's second position is 0-5 or 8.
int ModuloBA(const std::string& Base) {
  // A six-digit base belongs to an eight-digit number, which is a nine-digit one without its
  // leading zero. Its first digit is therefore the second digit of the longer form, and both forms
  // select the same modulus.
  const char Seletor = Base.size() == 6 ? Base[0] : Base[1];
  return std::string_view("0123458").find(Seletor) != std::string_view::npos ? 10 : 11;
}
// The modulus is a parameter so that a test can also build a number with the wrong one. Base
// 123456 with modulus 10: weights 7 to 2 sum to 77, so the last digit is 3; weights 8 to 2 over
// 1234563 sum to 104, so the one before it is 6. The number is 12345663.
std::string CompletarBA(const std::string& Base, int m) {
  const auto dv = [m](int s) {
    const int r = s % m;
    return m == 10 ? (r == 0 ? 0 : 10 - r) : (r < 2 ? 0 : 11 - r);
  };
  std::vector<int> Pesos2, Pesos1;
  // The weights grow with the base: 7 to 2 for six digits, 8 to 2 for seven. A zero put in front
  // takes the extra top weight and adds nothing, so it leaves both check digits as they were.
  for (int w = static_cast<int>(Base.size()) + 1; w >= 2; --w) Pesos2.push_back(w);
  for (int w = static_cast<int>(Base.size()) + 2; w >= 2; --w) Pesos1.push_back(w);
  const int Ultimo = dv(Soma(Base, Pesos2));
  const int Penultimo = dv(Soma(Base + std::to_string(Ultimo), Pesos1));
  // The digits are written in the reverse of the order in which they were computed.
  return Base + std::to_string(Penultimo) + std::to_string(Ultimo);
}
std::string CompletarBA(const std::string& Base) { return CompletarBA(Base, ModuloBA(Base)); }
std::string GerarBA(std::mt19937& g) { return CompletarBA(Digitos(g, 7)); }
std::string GerarBA8(std::mt19937& g) { return CompletarBA(Digitos(g, 6)); }
std::string GerarCE(std::mt19937& g) { return Padrao8("0" + Digitos(g, 7)); }
std::string GerarDF(std::mt19937& g) {
  std::string b = std::string("0") + Um(g, "78") + Digitos(g, 9);
  b += DV11(b, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  return b + DV11(b, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}
std::string GerarES(std::mt19937& g) { return Padrao8(Digitos(g, 8)); }
// GO: remainder 1 gives 1 inside 10103105..10119997, else 0.
std::string CompletarGO(const std::string& b) {
  // Only remainders 0 and 1 need a case, since 11 - r would have two figures. Base 20123456 sums
  // to 95, remainder 7, digit 4.
  const int r = Soma(b, P9a2) % 11;
  const long n = std::stol(b);
  int d = 11 - r;
  if (r == 0) d = 0;
  if (r == 1) d = (n >= 10103105 && n <= 10119997) ? 1 : 0;
  return b + std::to_string(d);
}
std::string GerarGO(std::mt19937& g) { return CompletarGO(std::string("1") + Um(g, "015") + Digitos(g, 6)); }
// GO issues registrations beginning 20 to 29 too.
std::string GerarGO2(std::mt19937& g) { return CompletarGO("2" + Digitos(g, 7)); }
std::string GerarMA(std::mt19937& g) { return Padrao8("12" + Digitos(g, 6)); }
std::string GerarMT(std::mt19937& g) {
  const std::string b = Digitos(g, 10);
  return b + DV11(b, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}
std::string GerarMS(std::mt19937& g) { return Padrao8("28" + Digitos(g, 6)); }
// MG: a 0 goes after the three-digit town code; weights 1, 2 alternating;
// the digits of the products are added; the digit completes the next ten.
std::string CompletarMG(const std::string& b) {
  // The inserted 0 adds nothing itself but shifts the alternating weights of the digits after it.
  // It serves the first check digit alone and does not appear in the returned number.
  const std::string Com0 = b.substr(0, 3) + "0" + b.substr(3);
  std::string Produtos;
  // Products are joined as text, so one of two figures adds both of them: 9 x 2 = 18 counts 1 + 8.
  // Base 06230790400 becomes 062030790400, its figures add up to 32, and 8 completes the next ten.
  for (size_t i = 0; i < Com0.size(); ++i) Produtos += std::to_string((Com0[i] - '0') * (i % 2 == 0 ? 1 : 2));
  int s = 0;
  for (char c : Produtos) s += c - '0';
  const std::string d1 = std::to_string((10 - s % 10) % 10);
  // The second digit is a plain modulus 11 over the base and d1, without the inserted 0. For
  // 062307904008 the sum is 219, remainder 10, digit 1.
  return b + d1 + DV11(b + d1, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}
std::string GerarMG(std::mt19937& g) { return CompletarMG(Digitos(g, 11)); }
std::string GerarPA(std::mt19937& g) { return Padrao8("15" + Digitos(g, 6)); }
std::string GerarPB(std::mt19937& g) { return Padrao8("16" + Digitos(g, 6)); }
std::string GerarPR(std::mt19937& g) {
  std::string b = Digitos(g, 8);
  // For base 12345678 the first sum is 138, remainder 6, digit 5. The second runs over 123456785
  // and gives 166, remainder 1, digit 0.
  b += DV11(b, {3, 2, 7, 6, 5, 4, 3, 2});
  return b + DV11(b, {4, 3, 2, 7, 6, 5, 4, 3, 2});
}
std::string GerarPE(std::mt19937& g) {
  std::string b = Digitos(g, 7);
  b += DV11(b, {8, 7, 6, 5, 4, 3, 2});
  return b + DV11(b, {9, 8, 7, 6, 5, 4, 3, 2});
}
// PE before 2006 (14 digits): above 9 the digit loses 10.
std::string GerarPE14(std::mt19937& g) {
  const std::string b = std::string("18") + Um(g, "123456789") + Digitos(g, 10);
  // Unlike DV11, remainder 0 does not collapse to 0 here: d is then 11 and becomes 1, while
  // remainder 1 gives 10 and becomes 0.
  const int d = 11 - Soma(b, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  return b + std::to_string(d > 9 ? d - 10 : d);
}
std::string GerarPI(std::mt19937& g) { return Padrao8("19" + Digitos(g, 6)); }
std::string GerarRJ(std::mt19937& g) {
  const std::string b = Um(g, "1789") + Digitos(g, 6);
  return b + DV11(b, {2, 7, 6, 5, 4, 3, 2});
}
std::string GerarRN(std::mt19937& g) {
  const std::string b = "20" + Digitos(g, 6);
  return b + DV10x(b, P9a2);
}
std::string GerarRN10(std::mt19937& g) {
  const std::string b = "20" + Digitos(g, 7);
  return b + DV10x(b, {10, 9, 8, 7, 6, 5, 4, 3, 2});
}
std::string GerarRS(std::mt19937& g) {
  const std::string b = Digitos(g, 9);
  return b + DV11(b, {2, 9, 8, 7, 6, 5, 4, 3, 2});
}
// RO before 2000: the town code (digits 1 to 3) is not weighed.
std::string GerarRO9(std::mt19937& g) {
  const std::string b = Um(g, "123456789") + Digitos(g, 7);
  // The three zero weights keep Soma aligned with the full eight-digit base while the town code
  // drops out of the sum.
  const int d = 11 - Soma(b, {0, 0, 0, 6, 5, 4, 3, 2}) % 11;
  return b + std::to_string(d > 9 ? d - 10 : d);
}
std::string GerarRO(std::mt19937& g) {
  const std::string b = Digitos(g, 13);
  const int d = 11 - Soma(b, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  return b + std::to_string(d > 9 ? d - 10 : d);
}
std::string GerarRR(std::mt19937& g) {
  const std::string b = "24" + Digitos(g, 6);
  // The remainder itself is the digit, so it runs from 0 to 8. Base 24000000 gives 2 x 1 + 4 x 2 =
  // 10, digit 1.
  return b + std::to_string(Soma(b, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}
std::string GerarSC(std::mt19937& g) { return Padrao8(Digitos(g, 8)); }
std::string GerarSE(std::mt19937& g) { return Padrao8(Digitos(g, 8)); }
// SP: the digit is the last figure of the remainder.
std::string DVSP(const std::string& b, const std::vector<int>& Pesos) {
  // Remainder 10 gives 0; smaller remainders stand as they are. For 11004249 the first sum is 164,
  // remainder 10, digit 0.
  return std::to_string(Soma(b, Pesos) % 11 % 10);
}
std::string GerarSP(std::mt19937& g) {
  std::string b = Digitos(g, 8);
  // The first check digit sits in the middle, at position 9. The two free digits after it must be
  // in place before the second sum, which covers all eleven.
  b += DVSP(b, {1, 3, 4, 5, 6, 7, 8, 10}) + Digitos(g, 2);
  return b + DVSP(b, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}
std::string GerarSPProdutor(std::mt19937& g) {
  const std::string b = Digitos(g, 8);
  // The last three digits follow the check digit and no sum covers them, so this form has one
  // check position, the tenth counting the P.
  return "P" + b + DVSP(b, {1, 3, 4, 5, 6, 7, 8, 10}) + Digitos(g, 3);
}
// TO before 2002: the third and fourth digits (the kind of business) are not
// weighed.
std::string GerarTO11(std::mt19937& g) {
  const std::string b = std::string("29") + Um(g, "09") + Um(g, "1239") + Digitos(g, 6);
  // The zero weights stand at the third and fourth digits, so changing either of them leaves the
  // check digit correct.
  return b + DV11(b, {9, 8, 0, 0, 7, 6, 5, 4, 3, 2});
}
std::string GerarTO(std::mt19937& g) { return Padrao8(Digitos(g, 8)); }

// ============================================================ one table for all states
struct RegraEstado {
  // One state may have several rows, one for each form of its numbers, so UF repeats in the table
  // while Nome must be unique.
  const char* UF;
  const char* Nome;  // test label
  std::function<std::string(std::mt19937&)> Gerar;
  // Length in characters, counting the P of the SP producer form.
  int Tamanho;
  // Positions (1-based) of the check digits.
  std::vector<size_t> PosicoesDV;
  // A leading position with a fixed value (1-based) and a character that
  // breaks it; 0 when the rule has no prefix.
  int PosicaoPrefixo;
  // Read only when PosicaoPrefixo is above 0.
  char Intruso;
  // The allowed characters exactly as the validator's message lists them.
  const char* EntradaMascara;
  // Removing (-1) or adding (+1) one digit, and the length the rule for the
  // new length then expects.
  int Delta;
  // This can differ from Tamanho when a state has two lengths: AC9 cut to eight digits is told to
  // have 13.
  int TamanhoEsperado;
};

// googletest finds this overload through the namespace of the type and prints the label instead of
// the raw bytes of the row.
void PrintTo(const RegraEstado& r, std::ostream* os) { *os << r.Nome; }

// Delta must lead to a length that no form of the state has. A nine-digit BA number cut by one
// would have the valid length eight, so it grows to ten; the eight-digit form grows by two for the
// same reason, and RN10 grows to eleven because nine digits are also valid there.
const std::vector<RegraEstado> Estados = {
    {"AC", "AC9", GerarAC9, 9, {9}, 1, '1', "0", -1, 13},
    {"AC", "AC13", GerarAC13, 13, {12, 13}, 2, '2', "1", -1, 13},
    {"AL", "AL", GerarAL, 9, {9}, 2, '5', "4", -1, 9},
    {"AP", "AP", GerarAP, 9, {9}, 2, '4', "3", -1, 9},
    {"AM", "AM", GerarAM, 9, {9}, 0, 0, "", -1, 9},
    {"BA", "BA", GerarBA, 9, {8, 9}, 0, 0, "", +1, 9},
    {"BA", "BA8", GerarBA8, 8, {7, 8}, 0, 0, "", +2, 9},
    {"CE", "CE", GerarCE, 9, {9}, 1, '1', "0", -1, 9},
    {"DF", "DF", GerarDF, 13, {12, 13}, 2, '9', "7,8", -1, 13},
    {"ES", "ES", GerarES, 9, {9}, 0, 0, "", -1, 9},
    {"GO", "GO", GerarGO, 9, {9}, 2, '2', "0,1,5", -1, 9},
    {"GO", "GO20a29", GerarGO2, 9, {9}, 1, '3', "1", -1, 9},
    {"MA", "MA", GerarMA, 9, {9}, 2, '3', "2", -1, 9},
    {"MT", "MT", GerarMT, 11, {11}, 0, 0, "", -1, 11},
    {"MS", "MS", GerarMS, 9, {9}, 1, '3', "2", -1, 9},
    {"MG", "MG", GerarMG, 13, {12, 13}, 0, 0, "", -1, 13},
    {"PA", "PA", GerarPA, 9, {9}, 2, '6', "5", -1, 9},
    {"PB", "PB", GerarPB, 9, {9}, 2, '7', "6", -1, 9},
    {"PR", "PR", GerarPR, 10, {9, 10}, 0, 0, "", -1, 10},
    {"PE", "PE", GerarPE, 9, {8, 9}, 0, 0, "", -1, 9},
    {"PE", "PE14", GerarPE14, 14, {14}, 3, '0', "1-9", -1, 9},
    {"PI", "PI", GerarPI, 9, {9}, 2, '8', "9", -1, 9},
    {"RJ", "RJ", GerarRJ, 8, {8}, 1, '2', "1,7,8,9", -1, 8},
    {"RN", "RN9", GerarRN, 9, {9}, 2, '1', "0", -1, 10},
    {"RN", "RN10", GerarRN10, 10, {10}, 1, '3', "2", +1, 10},
    {"RS", "RS", GerarRS, 10, {10}, 0, 0, "", -1, 10},
    {"RO", "RO9", GerarRO9, 9, {9}, 1, '0', "1-9", -1, 14},
    {"RO", "RO14", GerarRO, 14, {14}, 0, 0, "", -1, 14},
    {"RR", "RR", GerarRR, 9, {9}, 2, '3', "4", -1, 9},
    {"SC", "SC", GerarSC, 9, {9}, 0, 0, "", -1, 9},
    {"SP", "SP", GerarSP, 12, {9, 12}, 0, 0, "", -1, 12},
    {"SP", "SPProdutor", GerarSPProdutor, 13, {10}, 0, 0, "", -1, 13},
    {"SE", "SE", GerarSE, 9, {9}, 0, 0, "", -1, 9},
    {"TO", "TO11", GerarTO11, 11, {11}, 3, '5', "0,9", -1, 9},
    {"TO", "TO9", GerarTO, 9, {9}, 0, 0, "", +1, 9},
};

std::string Prefixo(const char* UF) { return std::string("Insc.Estadual inválida para ") + UF + " "; }

// TEST and TEST_P both build a class name from the suite and test names, so the test names under
// InscricaoEstadual must differ across the two kinds.
class InscricaoEstadual : public testing::TestWithParam<RegraEstado> {};

TEST_P(InscricaoEstadual, ValidNumbersFromThePublishedRule) {
  const RegraEstado& r = GetParam();
  // The seed comes from the label, so each row has its own sequence. The other tests add 2, 3 or 4
  // to it and draw different numbers.
  std::mt19937 g(std::hash<std::string>{}(r.Nome) % 100000);
  for (int n = 0; n < 500; ++n) {
    const std::string IE = r.Gerar(g);
    ASSERT_EQ(static_cast<int>(IE.size()), r.Tamanho) << IE;
    ASSERT_EQ(ValidarIE(IE, r.UF), "") << r.UF << " " << IE;
    // and in its display form, where the state's mask fits the number (the
    // AC mask is that of the 13-digit numbers)
    const std::string Mascara = MascaraIE(IE, r.UF);
    // A mask with another number of '*' belongs to a different form of the state's numbers, and
    // formatting with it would not give a valid display form.
    if (std::count(Mascara.begin(), Mascara.end(), '*') == r.Tamanho) {
      const std::string Formatado = FormatarIE(IE, r.UF);
      ASSERT_EQ(ValidarIE(Formatado, r.UF), "") << r.UF << " " << Formatado;
    }
  }
}

TEST_P(InscricaoEstadual, CheckDigitPositionsAreChecked) {
  const RegraEstado& r = GetParam();
  std::mt19937 g(std::hash<std::string>{}(r.Nome) % 100000 + 2);
  // A changed check digit is always refused.
  for (int n = 0; n < 50; ++n) {
    const std::string IE = r.Gerar(g);
    for (size_t Posicao : r.PosicoesDV)
      for (char Outro = '0'; Outro <= '9'; ++Outro) {
        if (Outro == IE[Posicao - 1]) continue;
        std::string Mutado = IE;
        // Positions are 1-based in the table, hence the - 1. For a two-digit form both positions
        // are tried, each with the nine wrong digits.
        Mutado[Posicao - 1] = Outro;
        EXPECT_EQ(ValidarIE(Mutado, r.UF), Prefixo(r.UF) + "Dígito verificador inválido.") << Mutado;
      }
  }
}

TEST_P(InscricaoEstadual, WrongLength) {
  const RegraEstado& r = GetParam();
  std::mt19937 g(std::hash<std::string>{}(r.Nome) % 100000 + 3);
  const std::string IE = r.Gerar(g);
  // A negative Delta cuts one character whatever its size, while a positive one appends that many
  // zeros. BA8 becomes ten characters and must be told that nine were expected.
  const std::string Errado = r.Delta < 0 ? IE.substr(0, IE.size() - 1) : IE + std::string(r.Delta, '0');
  EXPECT_EQ(ValidarIE(Errado, r.UF),
            Prefixo(r.UF) + "Tamanho inválido: Esperado " + std::to_string(r.TamanhoEsperado) +
                " caracteres, mas foram digitados somente " + std::to_string(Errado.size()) + " caracteres.")
      << Errado;
}

// googletest wants unique names of letters, digits and underscores, so the label is used and not
// UF, which repeats.
INSTANTIATE_TEST_SUITE_P(Estados, InscricaoEstadual, testing::ValuesIn(Estados),
                         [](const testing::TestParamInfo<RegraEstado>& i) { return std::string(i.param.Nome); });

// The rules with fixed leading characters.
class InscricaoEstadualPrefixo : public testing::TestWithParam<RegraEstado> {};

TEST_P(InscricaoEstadualPrefixo, WrongPrefix) {
  const RegraEstado& r = GetParam();
  std::mt19937 g(std::hash<std::string>{}(r.Nome) % 100000 + 4);
  std::string IE = r.Gerar(g);
  // The character is replaced after the check digit was computed, so most of these numbers now
  // fail that too; the expected message requires the prefix to be judged first. For TO11 the third
  // digit weighs 0, so the prefix alone is wrong.
  IE[r.PosicaoPrefixo - 1] = r.Intruso;
  EXPECT_EQ(ValidarIE(IE, r.UF),
            Prefixo(r.UF) + "Dígito " + std::to_string(r.PosicaoPrefixo) + " deveria ser " + r.EntradaMascara + " ")
      << IE;
}

std::vector<RegraEstado> ComPrefixo() {
  std::vector<RegraEstado> Lista;
  for (const RegraEstado& r : Estados)
    if (r.PosicaoPrefixo > 0) Lista.push_back(r);
  return Lista;
}

INSTANTIATE_TEST_SUITE_P(Estados, InscricaoEstadualPrefixo, testing::ValuesIn(ComPrefixo()),
                         [](const testing::TestParamInfo<RegraEstado>& i) { return std::string(i.param.Nome); });

TEST(InscricaoEstadual, EveryStateHasARule) {
  std::set<std::string> Cobertos;
  // The set merges the rows of states with several forms; 27 is the 26 states and the Federal
  // District.
  for (const RegraEstado& r : Estados) Cobertos.insert(r.UF);
  EXPECT_EQ(Cobertos.size(), 27u);
}

// ============================================================ the published examples
TEST(InscricaoEstadual, PublishedExamples) {
  struct Caso {
    const char* IE;
    const char* UF;
  };
  for (const Caso& c : {Caso{"110.042.490.114", "SP"}, Caso{"062.307.904/0081", "MG"}, Caso{"123456-63", "BA"},
                        Caso{"224/3658792", "RS"}, Caso{"123.45678-50", "PR"}})
    EXPECT_EQ(ValidarIE(c.IE, c.UF), "") << c.UF << " " << c.IE;
}

TEST(InscricaoEstadual, Isento) {
  // The exemption is recognised before the state code is looked at: "", "XX" and "sp" pass here,
  // though StateCodeFirst sees them refused with a number.
  for (const char* Texto : {"ISENTO", "isento", " Isento ", "I.S.E.N.T.O"})
    for (const char* UF : {"SP", "", "XX", "EX", "sp"}) EXPECT_EQ(ValidarIE(Texto, UF), "") << Texto << " " << UF;
}

TEST(InscricaoEstadual, StateCodeFirst) {
  // The number is valid for SP, so the refusals come from the code alone. It is neither trimmed
  // nor put in upper case, and the message repeats it as given, space included.
  EXPECT_EQ(ValidarIE("110042490114", ""), "Informe a UF no campo Complemento");
  EXPECT_EQ(ValidarIE("110042490114", "sp"), "UF inválido: sp");
  EXPECT_EQ(ValidarIE("110042490114", "XX"), "UF inválido: XX");
  EXPECT_EQ(ValidarIE("110042490114", " SP"), "UF inválido:  SP");
}

TEST(InscricaoEstadual, Characters) {
  // A lone digit gets this message and not the one about length, and spaces between digits are not
  // separators. A P counts only as the first character with digits after it.
  for (const char* IE : {"11004249011A", "P", "5", "PP12345678", "1P0042490114", "110 042 490 114", "X10042490114",
                         "ç10042490114"})
    EXPECT_EQ(ValidarIE(IE, "SP"), "Caracteres inválidos na Inscrição Estadual") << IE;
}

TEST(InscricaoEstadual, StateWithoutRule) {
  // EX passes as a state code but has an expected length of 0, so a number is refused for its
  // length.
  EXPECT_EQ(ValidarIE("123456789", "EX"),
            Prefixo("EX") + "Tamanho inválido: Esperado 0 caracteres, mas foram digitados somente 9 caracteres.");
  TVexoValidador v;
  v.TipoDocto = docInscEst;
  v.Complemento = "EX";
  v.AjustarTamanho = true;
  v.SetDocumento("123");
  EXPECT_FALSE(v.Validar());
  // With an expected length of 0 AjustarTamanho adds nothing: the count in the message is still 3.
  EXPECT_EQ(v.MsgErro(),
            Prefixo("EX") + "Tamanho inválido: Esperado 0 caracteres, mas foram digitados somente 3 caracteres.");
}

TEST(InscricaoEstadual, MaskMessageNamesThePosition) {
  // AC of nine digits beginning with 2
  EXPECT_EQ(ValidarIE("200000000", "AC"), Prefixo("AC") + "Dígito 1 deveria ser 0 ");
  // a P anywhere but first
  EXPECT_EQ(ValidarIE("0P0042490114", "SP"), "Caracteres inválidos na Inscrição Estadual");
  // TO of eleven digits: the fourth must be 1, 2, 3 or 9
  EXPECT_EQ(ValidarIE("29040000000", "TO"), Prefixo("TO") + "Dígito 4 deveria ser 1,2,3,9 ");
}

TEST(InscricaoEstadual, AjustarTamanho) {
  TVexoValidador v;
  v.TipoDocto = docInscEst;
  v.Complemento = "SP";
  v.SetDocumento("42490114");  // 0000.4249.0114 is not SP's 110.042.490.114
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(),
            Prefixo("SP") + "Tamanho inválido: Esperado 12 caracteres, mas foram digitados somente 8 caracteres.");

  // a valid SP number with leading zeros, typed without them
  std::mt19937 g(7);
  std::string IE;
  // About one number in a thousand begins with three zeros, so the loop draws until one turns up.
  do IE = GerarSP(g);
  while (IE.substr(0, 3) != "000");
  v.SetDocumento(IE.substr(3));
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(),
            Prefixo("SP") + "Tamanho inválido: Esperado 12 caracteres, mas foram digitados somente 9 caracteres.");
  // Changing the property is enough; Validar prepares the same text again under the new setting.
  v.AjustarTamanho = true;
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  EXPECT_EQ(v.DoctoValidado(), IE);
}

TEST(InscricaoEstadual, ZerosAddedForBAAndMTWhateverAjustarTamanho) {
  TVexoValidador v;
  v.TipoDocto = docInscEst;
  v.Complemento = "BA";
  v.SetDocumento("123456-63");
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  // The added zero keeps the check digits 63 valid, because it weighs nothing and the 1 that
  // selects the modulus becomes the second digit.
  EXPECT_EQ(v.DoctoValidado(), "012345663");

  std::mt19937 g(11);
  std::string IE;
  do IE = GerarMT(g);
  while (IE.substr(0, 2) != "00");
  v.Complemento = "MT";
  // Nine digits are filled up to eleven; this is the one short length of MT tried here that is.
  v.SetDocumento(IE.substr(2));
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  EXPECT_EQ(v.DoctoValidado(), IE);
  // ten digits are not filled
  v.SetDocumento(IE.substr(1));
  EXPECT_FALSE(v.Validar());
}

TEST(InscricaoEstadual, BAModulusFollowsTheSecondDigit) {
  std::mt19937 g(5);
  int Recusados = 0;
  for (char Segundo = '0'; Segundo <= '9'; ++Segundo)
    for (int n = 0; n < 20; ++n) {
      std::string Base = Digitos(g, 7);
      Base[1] = Segundo;
      const int Certo = ModuloBA(Base);
      EXPECT_EQ(Certo, std::string_view("679").find(Segundo) != std::string_view::npos ? 11 : 10);
      EXPECT_EQ(ValidarIE(CompletarBA(Base, Certo), "BA"), "") << Base;
      // The same base completed with the other modulus. The two can agree by chance, and then the
      // number is valid and proves nothing, so such bases are skipped.
      const std::string Outro = CompletarBA(Base, Certo == 10 ? 11 : 10);
      if (Outro != CompletarBA(Base, Certo)) {
        EXPECT_EQ(ValidarIE(Outro, "BA"), Prefixo("BA") + "Dígito verificador inválido.") << Outro;
        ++Recusados;
      }
    }
  // Of the 200 bases, more than half must have told the two moduli apart.
  EXPECT_GT(Recusados, 100);
  // eight digits: the first one selects, once the zero is added
  EXPECT_EQ(ValidarIE(CompletarBA("612345"), "BA"), "");
  // The 8 selects modulus 10 and gives 81234534, while the 6 above selects modulus 11 and gives
  // 61234557.
  EXPECT_EQ(ValidarIE(CompletarBA("812345"), "BA"), "");
}

TEST(InscricaoEstadual, APRanges) {
  // each range, both sides of its bounds
  for (const char* Base : {"03000001", "03017000", "03017001", "03019022", "03019023", "03999999"}) {
    // Base 03019022 sums to 85, plus 9 is 94, digit 5; without the addend it would be 3, so a
    // bound misplaced by one shows up.
    const std::string IE = CompletarAP(Base);
    EXPECT_EQ(ValidarIE(IE, "AP"), "") << IE;
  }
}

TEST(InscricaoEstadual, GORemainderOneInsideTheRange) {
  int Dentro = 0, Fora = 0;
  for (long n = 10103105; n <= 10119997 && Dentro < 20; ++n) {
    const std::string b = std::to_string(n);
    // About one base in eleven has remainder 1, the case whose digit depends on the range; the
    // others are passed over.
    if (Soma(b, P9a2) % 11 != 1) continue;
    ++Dentro;
    EXPECT_EQ(CompletarGO(b).back(), '1');
    EXPECT_EQ(ValidarIE(CompletarGO(b), "GO"), "") << b;
  }
  for (long n = 10120000; Fora < 20; ++n) {
    const std::string b = std::to_string(n);
    if (Soma(b, P9a2) % 11 != 1) continue;
    ++Fora;
    EXPECT_EQ(CompletarGO(b).back(), '0');
    EXPECT_EQ(ValidarIE(CompletarGO(b), "GO"), "") << b;
  }
}

// GO: prefixes 10, 11 and 15, and 20 to 29; no other.
TEST(InscricaoEstadual, GOPrefixos) {
  for (int prefixo = 10; prefixo <= 39; ++prefixo) {
    // The check digit is right for each prefix, so a refusal can come only from the prefix.
    const std::string IE = CompletarGO(std::to_string(prefixo) + "123456");
    const bool aceito = prefixo == 10 || prefixo == 11 || prefixo == 15 || (prefixo >= 20 && prefixo <= 29);
    EXPECT_EQ(ValidarIE(IE, "GO").empty(), aceito) << IE;
  }
  EXPECT_EQ(ValidarIE("201234564", "GO"), "");
}

TEST(InscricaoEstadual, ExibeDigitoCorreto) {
  TVexoValidador v;
  v.TipoDocto = docInscEst;
  v.Complemento = "RS";
  v.ExibeDigitoCorreto = true;
  v.SetDocumento("2243658793");
  EXPECT_FALSE(v.Validar());
  // 224365879 with weights 2, 9, 8 down to 2 sums to 207, remainder 9, digit 2.
  EXPECT_EQ(v.MsgErro(), Prefixo("RS") + "Dígito verificador inválido... Calculado: 2");
  EXPECT_EQ(v.DigitoCalculado(), "2");

  // two digits: after a valid check the second one is kept
  v.Complemento = "SP";
  v.SetDocumento("110042490114");
  EXPECT_TRUE(v.Validar());
  // The 0 at position 9 was computed first and then replaced by the final digit: 11004249011 sums
  // to 125, remainder 4.
  EXPECT_EQ(v.DigitoCalculado(), "4");
  v.SetDocumento("110042490115");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), Prefixo("SP") + "Dígito verificador inválido... Calculado: 4");
}

}  // namespace
