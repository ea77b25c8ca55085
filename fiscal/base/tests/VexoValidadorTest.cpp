// Check-digit calculator and document validator.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fiscal/base/VexoValidador.h"

namespace {

// ============================================================ check-digit calculator
struct CasoCalculo {
  // The weight settings: the two ends of the cycle and the weight to start from, where 0 lies
  // outside the cycles used and so means no special start.
  int Inicial, Final, Atual;
  TVexoCalcDigFormula Formula;
  const char* Documento;
  // Expected results. Modulo is the remainder, not the divisor, and under frModulo10 Soma adds the
  // reduced products.
  int Soma, Modulo, Digito;
};

class CalculoDigito : public testing::TestWithParam<CasoCalculo> {};

TEST_P(CalculoDigito, SomaRestoEDigito) {
  const CasoCalculo& c = GetParam();
  TVexoCalcDigito Calculo;
  // The settings and the text must be in place before Calcular, and the three results are read
  // after it.
  Calculo.MultiplicadorInicial = c.Inicial;
  Calculo.MultiplicadorFinal = c.Final;
  Calculo.MultiplicadorAtual = c.Atual;
  Calculo.FormulaDigito = c.Formula;
  Calculo.Documento = c.Documento;
  Calculo.Calcular();
  EXPECT_EQ(Calculo.SomaDigitos(), c.Soma);
  EXPECT_EQ(Calculo.ModuloFinal(), c.Modulo);
  EXPECT_EQ(Calculo.DigitoFinal(), c.Digito);
}

// The weights go from the right. "123" gives 3 x 2 + 2 x 3 + 1 x 4 = 16, remainder 5, digit 6;
// under modulus 10 the remainder is 6 and the digit 4. The descending cycle gives 27 + 16 + 7 =
// 50. In "12a3" the letter uses up weight 3, leaving 6 + 8 + 5 = 19. Starting at 5, six ones add 5
// + 6 + 7 + 8 + 9 + 2 = 37. Under modulus 10 "55" gives 10 and 15, reduced to 1 and 6, sum 7.
INSTANTIATE_TEST_SUITE_P(
    Casos, CalculoDigito,
    testing::Values(
        // weights 2, 3, 4 from the right
        CasoCalculo{2, 9, 0, frModulo11, "123", 16, 5, 6},
        CasoCalculo{2, 9, 0, frModulo10, "123", 16, 6, 4},
        // descending cycle: 9, 8, 7
        CasoCalculo{9, 2, 0, frModulo11, "123", 50, 6, 5},
        // a letter counts 0 but takes its weight
        CasoCalculo{2, 9, 0, frModulo11, "12a3", 19, 8, 3},
        CasoCalculo{2, 9, 0, frModulo11, "", 0, 0, 0},
        CasoCalculo{2, 9, 0, frModulo10PIS, "", 0, 0, 0},
        CasoCalculo{2, 9, 0, frModulo10, "", 0, 0, 0},
        // cycle 2..11: the tenth character from the right weighs 11, the
        // eleventh 2 again
        CasoCalculo{2, 11, 0, frModulo11, "01000000000", 11, 0, 0},
        CasoCalculo{2, 11, 0, frModulo11, "10000000000", 2, 2, 9},
        // MultiplicadorAtual inside the cycle starts it: 5, 6, 7, 8, 9, 2
        CasoCalculo{2, 9, 5, frModulo11, "111111", 37, 4, 7},
        // ... and outside it is ignored
        CasoCalculo{2, 9, 12, frModulo11, "123", 16, 5, 6},
        // remainders 0 and 1 give 0 under both modulus-11 formulas
        CasoCalculo{2, 9, 0, frModulo11, "5", 10, 10, 1},
        CasoCalculo{2, 9, 0, frModulo10PIS, "5", 10, 10, 1},
        CasoCalculo{2, 9, 0, frModulo10PIS, "6", 12, 1, 0},
        CasoCalculo{2, 9, 0, frModulo11, "6", 12, 1, 0},
        CasoCalculo{2, 9, 0, frModulo10PIS, "00", 0, 0, 0},
        // modulus 10 adds the first two digits of a product: 18 gives 9,
        // 108 gives 1
        CasoCalculo{2, 9, 0, frModulo10, "9", 9, 9, 1},
        CasoCalculo{12, 12, 0, frModulo10, "9", 1, 1, 9},
        CasoCalculo{2, 9, 0, frModulo10, "55", 7, 7, 3}));

// CalculoPadrao resets the settings alone. The text and the last results survive until the next
// Calcular.
TEST(CalculoDigito, CalculoPadraoKeepsDocumentAndResults) {
  TVexoCalcDigito Calculo;
  Calculo.MultiplicadorInicial = 5;
  Calculo.MultiplicadorFinal = 15;
  Calculo.MultiplicadorAtual = 7;
  Calculo.FormulaDigito = frModulo10;
  Calculo.Documento = "123";
  Calculo.Calcular();
  // Weights 7, 8 and 9 under modulus 10 give 21, 16 and 9, reduced to 3, 7 and 9: sum 19. The
  // default settings would give 16, so a recalculation inside CalculoPadrao would be noticed.
  const int Soma = Calculo.SomaDigitos();
  Calculo.CalculoPadrao();
  EXPECT_EQ(Calculo.MultiplicadorInicial, 2);
  EXPECT_EQ(Calculo.MultiplicadorFinal, 9);
  EXPECT_EQ(Calculo.MultiplicadorAtual, 0);
  EXPECT_EQ(Calculo.FormulaDigito, frModulo11);
  EXPECT_EQ(Calculo.Documento, "123");
  EXPECT_EQ(Calculo.SomaDigitos(), Soma);
  Calculo.Calcular();
  // The kept text under the restored weights 2 to 9 and modulus 11: sum 16, digit 6.
  EXPECT_EQ(Calculo.DigitoFinal(), 6);
}

TEST(Modulo11, DigitAsText) {
  EXPECT_EQ(Modulo11("123", 2, 9), "6");
  // Left out, the weight limits are 2 and 9.
  EXPECT_EQ(Modulo11("123"), "6");
  // Empty text is no error: the sum is 0 and so is the digit.
  EXPECT_EQ(Modulo11("", 2, 9), "0");
  // CNPJ 11.222.333/0001-81: first digit over twelve digits
  EXPECT_EQ(Modulo11("112223330001", 2, 9), "8");
  // long weight cycles (1..18, 1..19) as some fiscal records use
  EXPECT_EQ(Modulo11("1", 1, 18), "0");    // 1 x 1 = 1
  // With a cycle that starts at 1 the last character weighs 1 and the one before it 2. Remainder 5
  // gives digit 6.
  EXPECT_EQ(Modulo11("21", 1, 18), "6");   // 1 + 2 x 2 = 5
  // The nineteen ones take each weight from 1 to 19 once, so the cycle does not wrap; remainder 3
  // gives digit 8.
  EXPECT_EQ(Modulo11(std::string(19, '1'), 1, 19), "8");  // 190 mod 11 = 3
}

// ============================================================ published CPF and CNPJ rules
// Written here from the public rule, apart from the code under test:
// r = (sum of digit x weight) mod 11; digit 0 when r < 2, else 11 - r.
int DigitoModulo11(const std::string& Digitos, const std::vector<int>& Pesos) {
  int Soma = 0;
  // The loop runs over the digits, so Pesos must be at least as long as Digitos. Weights are
  // listed from the left, the opposite of the calculator's direction.
  for (size_t i = 0; i < Digitos.size(); ++i) Soma += (Digitos[i] - '0') * Pesos[i];
  const int Resto = Soma % 11;
  return Resto < 2 ? 0 : 11 - Resto;
}

std::string CompletarCPF(const std::string& Base9) {
  // The second digit covers the first, so the order is fixed. Base 529982247 sums to 295,
  // remainder 9, digit 2; then 5299822472 sums to 347, remainder 6, digit 5, which gives
  // 529.982.247-25.
  const std::string Com1 = Base9 + std::to_string(DigitoModulo11(Base9, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return Com1 + std::to_string(DigitoModulo11(Com1, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

std::string CompletarCNPJ(const std::string& Base12) {
  // Base 112223330001 sums to 102, remainder 3, digit 8; with that 8 appended the second sum is
  // 120, remainder 10, digit 1.
  const std::string Com1 = Base12 + std::to_string(DigitoModulo11(Base12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return Com1 + std::to_string(DigitoModulo11(Com1, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

// The caller owns the generator, so successive calls continue one sequence and a fixed seed
// repeats it.
std::string Aleatorio(std::mt19937& Gerador, int Tamanho) {
  std::uniform_int_distribution<int> Digito(0, 9);
  std::string Texto;
  for (int i = 0; i < Tamanho; ++i) Texto += static_cast<char>('0' + Digito(Gerador));
  return Texto;
}

// True when no character differs from the first. Empty text also gives true, since the search
// finds nothing.
bool DigitosIguais(const std::string& s) { return s.find_first_not_of(s[0]) == std::string::npos; }

// Valid numbers are accepted bare and with their usual separators; every
// single-digit change gets the validator's verdict the published rule gives
// (a change of a check digit is always refused; a change of the base is
// refused unless it happens to produce another valid number).
TEST(ValidadorCPF, AgreesWithPublishedRuleOnGeneratedNumbers) {
  // The fixed seed lets a failure be repeated; the number itself is printed with each check.
  std::mt19937 Gerador(20240611);
  int Recusados = 0, Aceitos = 0;
  for (int n = 0; n < 300; ++n) {
    const std::string CPF = CompletarCPF(Aleatorio(Gerador, 9));
    // A repeated-digit number satisfies the check digits yet is refused, so it cannot serve as the
    // valid starting point.
    if (DigitosIguais(CPF)) continue;
    ASSERT_EQ(ValidarCPF(CPF), "") << CPF;
    // The display form must pass as well, which ties the separators FormatarCPF adds to those the
    // validator removes.
    ASSERT_EQ(ValidarCPF(FormatarCPF(CPF)), "") << FormatarCPF(CPF);

    // Eleven positions with nine other digits each make 99 changes for a number.
    for (int Posicao = 0; Posicao < 11; ++Posicao)
      for (char Digito = '0'; Digito <= '9'; ++Digito) {
        if (CPF[Posicao] == Digito) continue;
        std::string Mutado = CPF;
        Mutado[Posicao] = Digito;
        // The change is valid by the rule when completing its own first nine digits gives it back
        // and its digits are not all equal. This is decided without the validator.
        const bool ValidoPelaRegra = CompletarCPF(Mutado.substr(0, 9)) == Mutado && !DigitosIguais(Mutado);
        const std::string Msg = ValidarCPF(Mutado);
        if (ValidoPelaRegra) {
          EXPECT_EQ(Msg, "") << Mutado;
          ++Aceitos;
        } else {
          // The two refusals have different texts: the one for repeated digits ends in " !", the
          // one for a wrong check digit in a full stop.
          EXPECT_EQ(Msg, DigitosIguais(Mutado) ? "CPF inválido !" : "CPF inválido.") << Mutado;
          ++Recusados;
        }
        // With the base unchanged just one pair of check digits is right, so a change at position
        // 9 or 10 cannot give a valid number.
        if (Posicao >= 9) {
          EXPECT_FALSE(ValidoPelaRegra) << Mutado;
        }
      }
  }
  // The product is taken before the division: 300 x 99 = 29,700 changes, of which more than 28,215
  // must be refused. This keeps the loop from passing with few real refusals.
  EXPECT_GT(Recusados, 300 * 99 * 95 / 100);
  EXPECT_LT(Aceitos, 300);
}

TEST(ValidadorCPF, SingleDigitChangeCanGiveAnotherValidNumber) {
  // The collapsed remainders 0 and 1 let 100.000.001-08 and 200.000.001-08
  // both satisfy the rule.
  EXPECT_EQ(CompletarCPF("100000001"), "10000000108");
  // For 100000001 the first sum is 12, remainder 1; for 200000001 it is 22, remainder 0. Both give
  // digit 0. The second sums are 14 and 25, both with remainder 3, so both end in 8.
  EXPECT_EQ(CompletarCPF("200000001"), "20000000108");
  EXPECT_EQ(ValidarCPF("100.000.001-08"), "");
  EXPECT_EQ(ValidarCPF("200.000.001-08"), "");
}

TEST(ValidadorCPF, RepeatedDigitsAreRefusedBeforeTheCheckDigits) {
  // All ten numbers satisfy the check digits. The weights add up to 54 and 65, each one less than
  // a multiple of 11, so a repeated digit reproduces itself. The refusal therefore needs its own
  // test, placed ahead of the check digits.
  for (char Digito = '0'; Digito <= '9'; ++Digito) {
    const std::string CPF(11, Digito);
    EXPECT_EQ(ValidarCPF(CPF), "CPF inválido !") << CPF;
  }
  // 111.111.111-11 satisfies the check digits
  EXPECT_EQ(CompletarCPF("111111111"), "11111111111");
}

TEST(ValidadorCNPJ, AgreesWithPublishedRuleOnGeneratedNumbers) {
  std::mt19937 Gerador(19650504);
  int Recusados = 0;
  for (int n = 0; n < 300; ++n) {
    // Eight random digits and the fixed 0001 form the twelve-digit base.
    const std::string CNPJ = CompletarCNPJ(Aleatorio(Gerador, 8) + "0001");
    ASSERT_EQ(ValidarCNPJ(CNPJ), "") << CNPJ;
    ASSERT_EQ(ValidarCNPJ(FormatarCNPJ(CNPJ)), "") << FormatarCNPJ(CNPJ);
    // Fourteen digits must send the combined function to the CNPJ rule.
    ASSERT_EQ(ValidarCNPJouCPF(FormatarCNPJ(CNPJ)), "") << CNPJ;

    for (int Posicao = 0; Posicao < 14; ++Posicao)
      for (char Digito = '0'; Digito <= '9'; ++Digito) {
        if (CNPJ[Posicao] == Digito) continue;
        std::string Mutado = CNPJ;
        Mutado[Posicao] = Digito;
        // All zeros satisfies the arithmetic but counts as invalid, so the rule excludes it by
        // name.
        const bool ValidoPelaRegra = CompletarCNPJ(Mutado.substr(0, 12)) == Mutado && Mutado != std::string(14, '0');
        EXPECT_EQ(ValidarCNPJ(Mutado), ValidoPelaRegra ? "" : "CNPJ inválido.") << Mutado;
        if (!ValidoPelaRegra) ++Recusados;
        // Positions 12 and 13 are the check digits, which the unchanged base fixes.
        if (Posicao >= 12) {
          EXPECT_FALSE(ValidoPelaRegra) << Mutado;
        }
      }
  }
  // 300 x 126 = 37,800 changes, of which more than 35,910 must be refused.
  EXPECT_GT(Recusados, 300 * 126 * 95 / 100);
}

TEST(ValidadorCNPJ, RepeatedDigitsAreRefused) {
  // Zeros are the one repeated number that passes the check digits. The first weights add up to
  // 58, remainder 3, so twelve ones would need digit 8, and no other digit from 2 to 9 reproduces
  // itself either. There is one message for all ten.
  EXPECT_EQ(CompletarCNPJ("000000000000"), "00000000000000");
  for (char Digito = '0'; Digito <= '9'; ++Digito)
    EXPECT_EQ(ValidarCNPJ(std::string(14, Digito)), "CNPJ inválido.") << Digito;
}

// ============================================================ the seventeen kinds
struct CasoDocumento {
  TVexoValTipoDocto Tipo;
  const char* Documento;
  // The state code for a CEP or a state registration; the rows of the other kinds leave it empty.
  const char* Complemento;
  const char* Mensagem;  // "" when valid
};

// Names the failing row by kind, text and complement in the test output.
void PrintTo(const CasoDocumento& c, std::ostream* os) {
  *os << "kind " << c.Tipo << " \"" << c.Documento << "\" / \"" << c.Complemento << "\"";
}

class ValidadorTipos : public testing::TestWithParam<CasoDocumento> {};

TEST_P(ValidadorTipos, AcceptsAndRefusesWithTheMessage) {
  const CasoDocumento& c = GetParam();
  // The free function and the object are given the same row and must agree on the message. The
  // result of Validar must also match whether that message is empty.
  EXPECT_EQ(ValidarDocumento(c.Tipo, c.Documento, c.Complemento), c.Mensagem);

  TVexoValidador Validador;
  // Kind and complement are set before the text, because SetDocumento already cleans it for the
  // kind in force.
  Validador.TipoDocto = c.Tipo;
  Validador.Complemento = c.Complemento;
  Validador.SetDocumento(c.Documento);
  EXPECT_EQ(Validador.Validar(), std::string(c.Mensagem).empty());
  EXPECT_EQ(Validador.MsgErro(), c.Mensagem);
}

// Outer spaces are trimmed, but inner spaces, commas and letters stay and fail the length and
// digits check. Text made of separators alone cleans to nothing and is reported as empty. The
// number ending in 26 has the right shape and fails on the digits, since 25 is the right pair.
INSTANTIATE_TEST_SUITE_P(
    CPF, ValidadorTipos,
    testing::Values(CasoDocumento{docCPF, "529.982.247-25", "", ""},
                    CasoDocumento{docCPF, "52998224725", "", ""},
                    CasoDocumento{docCPF, " 529.982.247-25 ", "", ""},
                    CasoDocumento{docCPF, "529.982.247-26", "", "CPF inválido."},
                    CasoDocumento{docCPF, "529982247", "", "CPF deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docCPF, "529982247250", "", "CPF deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docCPF, "529 982 247 25", "", "CPF deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docCPF, "5299822472A", "", "CPF deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docCPF, "529,982,247,25", "", "CPF deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docCPF, "000.000.000-00", "", "CPF inválido !"},
                    CasoDocumento{docCPF, "", "", "CPF não pode ser vazio."},
                    CasoDocumento{docCPF, "./-", "", "CPF não pode ser vazio."}));

// 82 has a wrong second check digit and 91 a wrong first one; both give the same message. Thirteen
// digits, or fourteen characters with a letter, stop at the shape check before the digits are
// computed.
INSTANTIATE_TEST_SUITE_P(
    CNPJ, ValidadorTipos,
    testing::Values(CasoDocumento{docCNPJ, "11.222.333/0001-81", "", ""},
                    CasoDocumento{docCNPJ, "12345678000195", "", ""},
                    CasoDocumento{docCNPJ, "11.222.333/0001-82", "", "CNPJ inválido."},
                    CasoDocumento{docCNPJ, "11.222.333/0001-91", "", "CNPJ inválido."},
                    CasoDocumento{docCNPJ, "1122233300018", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
                    CasoDocumento{docCNPJ, "11.222.333/0001-8X", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
                    CasoDocumento{docCNPJ, "00.000.000/0000-00", "", "CNPJ inválido."},
                    CasoDocumento{docCNPJ, "", "", "CNPJ não pode ser vazio."}));

// The first and third rows share the base 123456780001 and differ only in the pair: 07 passes and
// 95 does not, though 95 passes as a CNPJ. All zeros is refused here too.
INSTANTIATE_TEST_SUITE_P(
    CAEPF, ValidadorTipos,
    testing::Values(CasoDocumento{docCAEPF, "123.456.780/001-07", "", ""},
                    CasoDocumento{docCAEPF, "98765432101214", "", ""},
                    // the CNPJ digits of the same base (95) are not the CAEPF pair
                    CasoDocumento{docCAEPF, "12345678000195", "", "CAEPF inválido."},
                    CasoDocumento{docCAEPF, "1234567800010", "", "CAEPF deve ter 14 dígitos. (Apenas números)"},
                    CasoDocumento{docCAEPF, "00000000000000", "", "CAEPF inválido."},
                    CasoDocumento{docCAEPF, "", "", "CAEPF não pode ser vazio."}));

// Lower case passes when the code is the document itself, whereas "sp" as the complement of a CEP
// or a registration is refused. The message repeats the text that was refused.
INSTANTIATE_TEST_SUITE_P(
    UF, ValidadorTipos,
    testing::Values(CasoDocumento{docUF, "SP", "", ""}, CasoDocumento{docUF, "sp", "", ""},
                    CasoDocumento{docUF, "EX", "", ""}, CasoDocumento{docUF, "TO", "", ""},
                    CasoDocumento{docUF, "XX", "", "UF inválido: XX"},
                    CasoDocumento{docUF, "S", "", "UF inválido: S"},
                    // a list of codes is no code
                    CasoDocumento{docUF, "AC,AL", "", "UF inválido: AC,AL"},
                    CasoDocumento{docUF, ",", "", "UF inválido: ,"},
                    CasoDocumento{docUF, "", "", "UF não pode ser vazio."}));

// With weights 2 to 8 from the right, 1234567 sums to 112, remainder 2, digit 9. The hyphen is
// removed; an inner space stays and gets the message about digits.
INSTANTIATE_TEST_SUITE_P(
    Cheque, ValidadorTipos,
    testing::Values(CasoDocumento{docNumCheque, "1234567-9", "", ""},
                    CasoDocumento{docNumCheque, "12345670", "", "Número de Cheque inválido."},
                    CasoDocumento{docNumCheque, "1234 5679", "", "Digite apenas os números do Cheque"},
                    CasoDocumento{docNumCheque, "", "", "Número de Cheque não pode ser vazio."}));

// With weights from the right cycling 2 to 9, 1205643293 sums to 169, remainder 4, digit 7. In
// 10000000008 the leading 1 is the tenth from the right, so the cycle has begun again and it
// weighs 3: 11 - 3 = 8.
INSTANTIATE_TEST_SUITE_P(
    PIS, ValidadorTipos,
    testing::Values(CasoDocumento{docPIS, "120.56432.93-7", "", ""}, CasoDocumento{docPIS, "10000000008", "", ""},
                    CasoDocumento{docPIS, "12056432930", "", "PIS inválido."},
                    CasoDocumento{docPIS, "1205643293", "", "PIS deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docPIS, "", "", "PIS não pode ser vazio."}));

// Without a state the number needs to lie in some state's range; with one, in that state's.
// 76800000 is in RO and 76799999 is not, while 00999999 and 78900000 are in none. The state is
// trimmed here but not put in upper case, so " SP " passes and "sp" is refused.
INSTANTIATE_TEST_SUITE_P(
    CEP, ValidadorTipos,
    testing::Values(CasoDocumento{docCEP, "01310-100", "", ""}, CasoDocumento{docCEP, "01310100", "SP", ""},
                    CasoDocumento{docCEP, "01310100", " SP ", ""},
                    CasoDocumento{docCEP, "20040020", "RJ", ""}, CasoDocumento{docCEP, "69900000", "AC", ""},
                    CasoDocumento{docCEP, "76800000", "RO", ""}, CasoDocumento{docCEP, "99999999", "RS", ""},
                    CasoDocumento{docCEP, "01310100", "RJ", "CEP inválido para RJ !"},
                    CasoDocumento{docCEP, "01310100", "sp", "UF inválido: sp"},
                    CasoDocumento{docCEP, "00999999", "", "CEP inválido !"},
                    CasoDocumento{docCEP, "78900000", "", "CEP inválido !"},
                    CasoDocumento{docCEP, "76799999", "RO", "CEP inválido para RO !"},
                    CasoDocumento{docCEP, "1310100", "", "CEP deve ter 8 dígitos. (Apenas números)"},
                    CasoDocumento{docCEP, "0131010A", "", "CEP deve ter 8 dígitos. (Apenas números)"},
                    CasoDocumento{docCEP, "", "", "CEP não pode ser vazio."}));

// Counting from the check digit, every second digit is doubled and the figures of the product
// added; the total must be a multiple of ten. 4111111111111111 gives 8 for the ones left alone, 14
// for the doubled ones and 8 for the 4, total 30, so ending in 2 it fails. Hyphens are removed;
// inner spaces are refused.
INSTANTIATE_TEST_SUITE_P(
    CartaoCredito, ValidadorTipos,
    testing::Values(CasoDocumento{docCartaoCredito, "4111111111111111", "", ""},
                    CasoDocumento{docCartaoCredito, "5555-5555-5555-4444", "", ""},
                    // 15 digits: the weights are anchored at the check digit
                    CasoDocumento{docCartaoCredito, "378282246310005", "", ""},
                    CasoDocumento{docCartaoCredito, "378282246310006", "", "Numero do Cartão Inválido."},
                    CasoDocumento{docCartaoCredito, "4111111111111112", "", "Numero do Cartão Inválido."},
                    CasoDocumento{docCartaoCredito, "4111 1111 1111 1111", "", "Cartão deve ter apenas Números"},
                    CasoDocumento{docCartaoCredito, "", "", "Número de Cartão não pode ser vazio."}));

// With weights 2 to 9 from the right, 12345678 sums to 156, remainder 2, digit 9. For 10010001 the
// sum is 17, remainder 6, digit 5. Nine is a minimum length, so a tenth character does not change
// the result.
INSTANTIATE_TEST_SUITE_P(
    Suframa, ValidadorTipos,
    testing::Values(CasoDocumento{docSuframa, "100100015", "", ""},
                    CasoDocumento{docSuframa, "123456789", "", ""},
                    // characters after the ninth are not examined
                    CasoDocumento{docSuframa, "1234567891", "", ""},
                    CasoDocumento{docSuframa, "123456788", "", "Número SUFRAMA inválido."},
                    CasoDocumento{docSuframa, "12345678", "", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
                    CasoDocumento{docSuframa, "12345678A", "", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
                    CasoDocumento{docSuframa, "", "", "SUFRAMA não pode ser vazio."}));

// Weights 3 and 1 alternate from the digit next to the check digit. 789100031550 sums to 73, so 7
// completes the ten. The 14-digit number puts a 1 in front, which weighs 3: 76, digit 4. Length
// and characters have separate messages.
INSTANTIATE_TEST_SUITE_P(
    GTIN, ValidadorTipos,
    testing::Values(CasoDocumento{docGTIN, "7891000315507", "", ""}, CasoDocumento{docGTIN, "96385074", "", ""},
                    CasoDocumento{docGTIN, "036000291452", "", ""}, CasoDocumento{docGTIN, "17891000315504", "", ""},
                    CasoDocumento{docGTIN, "7891000315508", "", "Código GTIN inválido."},
                    CasoDocumento{docGTIN, "96385075", "", "Código GTIN inválido."},
                    CasoDocumento{docGTIN, "78910003155", "", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
                    CasoDocumento{docGTIN, "789100031550712", "", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
                    CasoDocumento{docGTIN, "789100031550A", "", "Código GTIN inválido, o código GTIN deve conter somente números."},
                    CasoDocumento{docGTIN, "", "", "GTIN não pode ser vazio."}));

// 140 and 791 are in no row of the prefix table, and the numbers that carry them have correct
// check digits, so the prefix alone refuses them. The message repeats the text as typed,
// separators included. A wrong check digit gets the plain GTIN message even though 789 is an
// allotted prefix.
INSTANTIATE_TEST_SUITE_P(
    PrefixoGTIN, ValidadorTipos,
    testing::Values(CasoDocumento{docPrefixoGTIN, "7891000315507", "", ""},
                    CasoDocumento{docPrefixoGTIN, "7901000315503", "", ""},
                    CasoDocumento{docPrefixoGTIN, "96385074", "", ""},
                    CasoDocumento{docPrefixoGTIN, "036000291452", "", ""},
                    // separators the caller typed do not move the prefix
                    CasoDocumento{docPrefixoGTIN, "789.1000.31550-7", "", ""},
                    CasoDocumento{docPrefixoGTIN, "1401234567892", "", "Prefixo \"140\" do GTIN \"1401234567892\" informado inválido"},
                    CasoDocumento{docPrefixoGTIN, "140.1234.56789-2", "", "Prefixo \"140\" do GTIN \"140.1234.56789-2\" informado inválido"},
                    CasoDocumento{docPrefixoGTIN, "7911000315502", "", "Prefixo \"791\" do GTIN \"7911000315502\" informado inválido"},
                    CasoDocumento{docPrefixoGTIN, "7891000315508", "", "Código GTIN inválido."},
                    CasoDocumento{docPrefixoGTIN, "", "", "Prefixo do Código GTIN não pode ser vazio."}));

// With weights from the right cycling 2 to 9, 0063979394 sums to 275 and 1234567890 to 231, both
// multiples of 11, so both end in 0. Without AjustarTamanho the two leading zeros must be typed.
INSTANTIATE_TEST_SUITE_P(
    Renavam, ValidadorTipos,
    testing::Values(CasoDocumento{docRenavam, "00639793940", "", ""}, CasoDocumento{docRenavam, "12345678900", "", ""},
                    CasoDocumento{docRenavam, "00639793941", "", "RENAVAM inválido."},
                    CasoDocumento{docRenavam, "639793940", "", "RENAVAM deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docRenavam, "", "", "Renavam não pode ser vazio."}));

// A dot may not begin or end the text, stand next to the @ or follow another dot, and one is
// needed after the @: fu.lano@lojacom has it on the wrong side. There must be exactly one @, with
// text on both sides. Accented letters, spaces, plus signs and backslashes are refused. Text that
// trims to nothing is reported as empty and not as too short.
INSTANTIATE_TEST_SUITE_P(
    Email, ValidadorTipos,
    testing::Values(CasoDocumento{docEmail, "fulano@loja.com.br", "", ""},
                    CasoDocumento{docEmail, "f.silva-2@mail.loja.com", "", ""},
                    CasoDocumento{docEmail, "  a@b.com.br  ", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "a@b.com", "", "e-mail não pode conter menos do que 8 caracteres!"},
                    CasoDocumento{docEmail, "fulano@loja", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano.loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fu@lano@loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano@loja..com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, ".fulano@loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano@loja.com.", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano.@loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano@.loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fu.lano@lojacom", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "@fulanoloja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano.loja.com@", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "ful ano@loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "joão@loja.com.br", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano+x@loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano\\x@loja.com", "", "e-mail inválido!"},
                    CasoDocumento{docEmail, "fulano²@loja.com", "", "e-mail inválido!"},
                    // seven characters counted as characters, not bytes
                    CasoDocumento{docEmail, "ã@b.com", "", "e-mail não pode conter menos do que 8 caracteres!"},
                    CasoDocumento{docEmail, "   ", "", "E-Mail não pode ser vazio."}));

// The first sum weighs the nine digits 9 to 1, the second 1 to 9, and remainder 10 gives 0.
// 123456789 sums to 165 and 285, remainders 0 and 10, so 00. 987654321 sums to 285 first, so the
// second, 165 with remainder 0, drops by 2 and wraps to 9: 09. In 100000001 both sums are 10,
// giving 0 and 10 - 2 = 8.
INSTANTIATE_TEST_SUITE_P(
    CNH, ValidadorTipos,
    testing::Values(CasoDocumento{docCNH, "12345678900", "", ""}, CasoDocumento{docCNH, "98765432109", "", ""},
                    // first remainder 10: digit 0 and the second shifted by -2
                    CasoDocumento{docCNH, "10000000108", "", ""},
                    CasoDocumento{docCNH, "10000000100", "", "C.N.H. Inválida !!"},
                    CasoDocumento{docCNH, "12345678901", "", "C.N.H. Inválida !!"},
                    CasoDocumento{docCNH, "22222222222", "", "C.N.H. não deve conter números repetidos !"},
                    CasoDocumento{docCNH, "1234567890", "", "C.N.H. deve ter 11 dígitos. (Apenas números)"},
                    CasoDocumento{docCNH, "", "", "Carteira Nacional de Habilitação não pode ser vazio."}));

// Only the count and the kind of characters matter, so seven digits pass as well as either plate
// pattern. "ABC 1D2" has seven characters, but the space is not one of those allowed. "ÁBC1D2" has
// six characters that take seven bytes in UTF-8, so a byte count must not let it through.
INSTANTIATE_TEST_SUITE_P(
    Placa, ValidadorTipos,
    testing::Values(CasoDocumento{docPlacaMercosul, "ABC1D23", "", ""},
                    CasoDocumento{docPlacaMercosul, "abc-1234", "", ""},
                    CasoDocumento{docPlacaMercosul, "1234567", "", ""},
                    CasoDocumento{docPlacaMercosul, "ABC1D2", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
                    CasoDocumento{docPlacaMercosul, "ABC1D234", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
                    CasoDocumento{docPlacaMercosul, "ABC 1D2", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
                    CasoDocumento{docPlacaMercosul, "ÁBC1D2", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
                    CasoDocumento{docPlacaMercosul, "", "", "Placa não pode ser vazio."}));

// In the accepted rows the fifteen digits, weighted 15 down to 1, sum to a multiple of 11:
// 700000000000005 gives 105 + 5 = 110. Base 10000000006 gives 45, and the ending 0018 adds 2 + 8
// to reach 55. With its letters counted as 0, 7AAAAAAAAAAAAA5 would also reach 110, so the
// characters need their own check.
INSTANTIATE_TEST_SUITE_P(
    CNS, ValidadorTipos,
    testing::Values(CasoDocumento{docCNS, "123456789010000", "", ""},
                    CasoDocumento{docCNS, "200000000000003", "", ""},
                    // remainder 1: "001" and a last digit of 8
                    CasoDocumento{docCNS, "100000000060018", "", ""},
                    CasoDocumento{docCNS, "700000000000005", "", ""},
                    CasoDocumento{docCNS, "898001234567891", "", ""},
                    CasoDocumento{docCNS, "912345678901239", "", ""},
                    CasoDocumento{docCNS, "123456789010001", "", "O número do Cartão Nacional do SUS informado é inválido!"},
                    CasoDocumento{docCNS, "100000000060008", "", "O número do Cartão Nacional do SUS informado é inválido!"},
                    CasoDocumento{docCNS, "700000000000006", "", "O número do Cartão Nacional do SUS informado é inválido!"},
                    CasoDocumento{docCNS, "300000000000003", "", "O número do Cartão Nacional do SUS informado é inválido!"},
                    // letters weigh nothing: they must not pass for digits
                    CasoDocumento{docCNS, "7AAAAAAAAAAAAA5", "", "O número do Cartão Nacional do SUS informado é inválido!"},
                    CasoDocumento{docCNS, "12345678901000", "", "O número do Cartão Nacional do SUS deve ter 15 dígitos"},
                    CasoDocumento{docCNS, "", "", "Número Cartão Nacional do SUS não pode ser vazio."}));

// These rows show that the generic path reaches the registration rules: the exemption needs no
// state, a number does, and empty text is refused even with a state given.
INSTANTIATE_TEST_SUITE_P(
    InscEst, ValidadorTipos,
    testing::Values(CasoDocumento{docInscEst, "110.042.490.114", "SP", ""},
                    CasoDocumento{docInscEst, "isento", "", ""},
                    CasoDocumento{docInscEst, "110042490114", "", "Informe a UF no campo Complemento"},
                    CasoDocumento{docInscEst, "", "SP", "Inscrição Estadual não pode ser vazio."}));

// ============================================================ the validator frame
TEST(Validador, DocumentChangeAsksForValidar) {
  // A new validator has the CPF kind and no message.
  TVexoValidador v;
  EXPECT_EQ(v.MsgErro(), "");
  v.SetDocumento("529.982.247-26");
  // Setting a text replaces the message with this notice until Validar runs, so an old verdict
  // cannot be taken for the new text's.
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  // The cleaned text is available before validation.
  EXPECT_EQ(v.DoctoValidado(), "52998224726");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF inválido.");

  // the same text again keeps the result
  v.SetDocumento("529.982.247-26");
  EXPECT_EQ(v.MsgErro(), "CPF inválido.");

  v.SetDocumento("529.982.247-25");
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  // The digits of the previous document are cleared along with its message.
  EXPECT_EQ(v.DigitoCalculado(), "");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "");
  // For a CPF both check digits are kept as one pair, on success as well as on failure.
  EXPECT_EQ(v.DigitoCalculado(), "25");
}

TEST(Validador, ChangingTheKindReCleansTheSameText) {
  TVexoValidador v;
  // The kind is still CPF here, so the text is trimmed, put in upper case and stripped of its
  // dots.
  v.SetDocumento(" fulano@loja.com.br ");
  v.TipoDocto = docEmail;
  // cleaned for the kind in force when the text was set
  EXPECT_EQ(v.DoctoValidado(), "FULANO@LOJACOMBR");
  // Validar starts again from the text as it was set, under the current kind, which brings back
  // the dots and the lower case.
  v.Validar();
  EXPECT_EQ(v.DoctoValidado(), "fulano@loja.com.br");
  v.TipoDocto = docCPF;
  // The refusal is expected; what matters is that the text has been cleaned once more by the CPF
  // rules.
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.DoctoValidado(), "FULANO@LOJACOMBR");
}

TEST(Validador, PermiteVazio) {
  TVexoValidador v;
  int Eventos = 0;
  // Counts the events through a reference, so v must not validate after Eventos has gone out of
  // scope.
  v.OnMsgErro = [&](const std::string&) { ++Eventos; };
  v.PermiteVazio = true;
  // With exceptions switched on, an empty text wrongly treated as an error would throw and end the
  // test.
  v.RaiseExcept = true;
  // Empty text, spaces alone, and separators that leave nothing after cleaning are all accepted as
  // empty.
  for (const char* Vazio : {"", "   ", " ./- "}) {
    v.SetDocumento(Vazio);
    EXPECT_TRUE(v.Validar()) << '"' << Vazio << '"';
    EXPECT_EQ(v.MsgErro(), "");
  }
  EXPECT_EQ(Eventos, 0);

  v.PermiteVazio = false;
  // Exceptions must be off for the refusal to come back as false; the event fires all the same.
  v.RaiseExcept = false;
  v.SetDocumento("   ");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF não pode ser vazio.");
  EXPECT_EQ(Eventos, 1);
}

// Trimming would hide control characters that the caller's text keeps: a
// number holding one is refused, whatever the kind, with empty numbers
// allowed too.
TEST(Validador, CaracteresDeControleRecusados) {
  struct TCaso {
    TVexoValTipoDocto Tipo;
    // std::string and not const char*, because some of the texts hold a NUL, at which a C string
    // would end.
    std::string Documento, Complemento, Mensagem;
  };
  // The explicit length 12 counts the NUL with the eleven digits. The literal is split after "\0"
  // because an octal escape takes up to three octal digits, so "\052" would become a single
  // character.
  const std::vector<TCaso> casos = {
      {docCPF, std::string("52998224725\0", 12), "", "CPF não pode conter caracteres de controle."},
      {docCPF, std::string("\0" "52998224725", 12), "", "CPF não pode conter caracteres de controle."},
      {docCPF, "52998224725\r\n", "", "CPF não pode conter caracteres de controle."},
      {docCPF, "\t529.982.247-25", "", "CPF não pode conter caracteres de controle."},
      {docCNPJ, "11222333000181\x1F", "", "CNPJ não pode conter caracteres de controle."},
      {docCNPJ, "11222333000181\x7F", "", "CNPJ não pode conter caracteres de controle."},
      {docInscEst, "ISENTO\n", "SP", "Inscrição Estadual não pode conter caracteres de controle."},
      {docEmail, "loja@exemplo.com.br\x01", "", "E-Mail não pode conter caracteres de controle."},
      {docCPF, std::string("\0", 1), "", "CPF não pode conter caracteres de controle."},
  };
  for (const TCaso& c : casos) {
    EXPECT_EQ(ValidarDocumento(c.Tipo, c.Documento, c.Complemento), c.Mensagem) << c.Documento;
    TVexoValidador v;
    v.TipoDocto = c.Tipo;
    v.Complemento = c.Complemento;
    // With empty numbers allowed, a text of one NUL must still be refused and not pass as empty.
    v.PermiteVazio = true;
    v.SetDocumento(c.Documento);
    EXPECT_FALSE(v.Validar()) << c.Documento;
    EXPECT_EQ(v.MsgErro(), c.Mensagem);
  }
  // The same digits without a control character pass, so the refusals above come from that
  // character alone.
  EXPECT_EQ(ValidarCPF("52998224725"), "");
}

TEST(Validador, EventThenExceptionWithTheMessage) {
  TVexoValidador v;
  std::vector<std::string> Eventos;
  v.OnMsgErro = [&](const std::string& Msg) { Eventos.push_back(Msg); };
  v.TipoDocto = docCNPJ;
  v.RaiseExcept = true;
  v.SetDocumento("11.222.333/0001-82");
  try {
    v.Validar();
    // Reached only when Validar returns; without it a missing exception would go unnoticed.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "CNPJ inválido.");
    // The event is already recorded when the exception is caught, so the handler runs before the
    // throw.
    ASSERT_EQ(Eventos.size(), 1u);
    EXPECT_EQ(Eventos[0], "CNPJ inválido.");
  }
  // The message stays readable after the exception.
  EXPECT_EQ(v.MsgErro(), "CNPJ inválido.");

  // a valid document fires nothing
  v.SetDocumento("11.222.333/0001-81");
  EXPECT_TRUE(v.Validar());
  // The count still includes the single event of the refused number.
  EXPECT_EQ(Eventos.size(), 1u);
}

TEST(Validador, UnknownKindRaises) {
  TVexoValidador v;
  v.SetDocumento("123");
  // A value past the seventeen kinds. RaiseExcept is left off: an unknown kind is an error of the
  // caller and throws regardless.
  v.TipoDocto = static_cast<TVexoValTipoDocto>(17);
  EXPECT_THROW(
      {
        try {
          v.Validar();
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Tipo de documento informado inválido!");
          // Thrown on so that EXPECT_THROW sees it; the inner catch only adds the check of the
          // text.
          throw;
        }
      },
      Exception);
}

TEST(Validador, IgnorarChar) {
  TVexoValidador v;
  v.SetDocumento("529 982 247 25");
  // The default set holds no space, so the inner ones stay and the length is wrong.
  EXPECT_FALSE(v.Validar());
  // The new set replaces the default one. It takes effect at the next Validar without setting the
  // text again.
  v.IgnorarChar = " ";
  EXPECT_TRUE(v.Validar());
  v.SetDocumento("529.982.247-25");
  // Dots and the hyphen are no longer removed, so the usual display form is now refused.
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
  // characters beyond one byte are removed whole
  v.IgnorarChar = "•";
  // In UTF-8 the bullet takes three bytes, so removing it must work on whole characters; a byte
  // left behind would break the digits check.
  v.SetDocumento("529•982•247•25");
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
}

TEST(Validador, AjustarTamanhoFillsShortNumbers) {
  TVexoValidador v;
  // Base 000000001 gives sum 2, digit 9, and then 3 + 18 = 21, remainder 10, digit 1. Filled with
  // zeros on the left, 191 is therefore a valid CPF.
  v.SetDocumento("191");  // 000.000.001-91
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
  v.AjustarTamanho = true;
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  EXPECT_EQ(v.DoctoValidado(), "00000000191");

  struct Caso {
    TVexoValTipoDocto Tipo;
    const char* Curto;
    const char* Ajustado;
  };
  for (const Caso& c : {Caso{docCNPJ, "1222333000181", "01222333000181"},
                        Caso{docPIS, "0000000008", "00000000008"},
                        Caso{docRenavam, "639793940", "00639793940"},
                        Caso{docCEP, "1310100", "01310100"}}) {
    v.TipoDocto = c.Tipo;
    v.SetDocumento(c.Curto);
    // The result is ignored because just the filling is being compared. 01222333000181, for one,
    // has the wrong check digits.
    v.Validar();
    EXPECT_EQ(v.DoctoValidado(), c.Ajustado) << c.Curto;
  }
  v.TipoDocto = docCNPJ;
  // A valid number typed without its leading zero: 1222333000128 stands for 01222333000128, so
  // filling and check digits are tested together.
  v.SetDocumento(CompletarCNPJ("012223330001").substr(1));
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
}

// A longer number is not cut down to the kind's length: the length check
// refuses it.
TEST(Validador, AjustarTamanhoNeverCutsLongNumbers) {
  TVexoValidador v;
  v.AjustarTamanho = true;
  // The first eleven digits are a valid CPF, so cutting off the 9 would let a wrong number pass.
  // The texts for the other kinds are likewise a valid number with one digit added.
  v.SetDocumento("529.982.247-25-9");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
  // All twelve digits are still there after validation.
  EXPECT_EQ(v.DoctoValidado(), "529982247259");

  v.TipoDocto = docCNPJ;
  v.SetDocumento("11.222.333/0001-815");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CNPJ deve ter 14 dígitos. (Apenas números)");

  v.TipoDocto = docCEP;
  v.SetDocumento("013101001");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CEP deve ter 8 dígitos. (Apenas números)");

  v.TipoDocto = docInscEst;
  v.Complemento = "SP";
  // Thirteen digits against the twelve of SP; the message gives the full count, so nothing was cut
  // here either.
  v.SetDocumento("110.042.490.114.7");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(),
            "Insc.Estadual inválida para SP Tamanho inválido: Esperado 12 caracteres, mas foram digitados "
            "somente 13 caracteres.");
}

struct CasoDigito {
  TVexoValTipoDocto Tipo;
  const char* Documento;
  // The full message with ExibeDigitoCorreto on.
  const char* Mensagem;
  // The calculated check digits as text: two characters for CPF, CNPJ and CAEPF, one for the other
  // kinds listed.
  const char* Digito;
};

class ExibeDigitoCorreto : public testing::TestWithParam<CasoDigito> {};

TEST_P(ExibeDigitoCorreto, MessageEndsWithTheDigit) {
  const CasoDigito& c = GetParam();
  TVexoValidador v;
  v.TipoDocto = c.Tipo;
  v.SetDocumento(c.Documento);
  EXPECT_FALSE(v.Validar());
  // The digit is calculated and kept even when the message does not show it.
  EXPECT_EQ(v.DigitoCalculado(), c.Digito);
  const std::string Simples = v.MsgErro();
  v.ExibeDigitoCorreto = true;
  // The option takes effect by validating again, without setting the text anew.
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), c.Mensagem);
  // A search backwards from position 0 can match only at the start, so this checks that the longer
  // message begins with the simple one, its full stop included.
  EXPECT_EQ(v.MsgErro().rfind(Simples, 0), 0u);
}

// Each text has the right shape and fails on its check digits alone, otherwise no digit would be
// calculated. The wording differs by kind, as in "Dígito calculado", "Digito calculado" and
// "Dígito correto", and is compared letter by letter.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExibeDigitoCorreto,
    testing::Values(CasoDigito{docCPF, "529.982.247-26", "CPF inválido... Dígito calculado: 25", "25"},
                    CasoDigito{docCNPJ, "11222333000182", "CNPJ inválido... Digito calculado: 81", "81"},
                    CasoDigito{docCAEPF, "12345678000195", "CAEPF inválido... Digito calculado: 07", "07"},
                    CasoDigito{docNumCheque, "12345670", "Número de Cheque inválido... Dígito correto: 9", "9"},
                    CasoDigito{docPIS, "12056432930", "PIS inválido... Dígito calculado: 7", "7"},
                    CasoDigito{docCartaoCredito, "4111111111111112", "Numero do Cartão Inválido... Dígito calculado: 1", "1"},
                    CasoDigito{docSuframa, "123456788", "Número SUFRAMA inválido. Dígito calculado: 9", "9"},
                    CasoDigito{docGTIN, "7891000315508", "Código GTIN inválido. Dígito calculado: 7", "7"},
                    CasoDigito{docRenavam, "00639793941", "RENAVAM inválido... Dígito calculado: 0", "0"}));

// As a CNPJ base 123456780001 sums to 222, digit 9, and then 237, digit 5. Adding 12 to 95 passes
// 99, and the last two figures are kept with their leading zero.
TEST(Validador, CAEPFPairWrapsPast99) {
  // CNPJ digits 95 + 12 = 107: the pair is 07
  EXPECT_EQ(ValidarDocumento(docCAEPF, "12345678000107"), "");
  // CNPJ digits 02 + 12 = 14
  EXPECT_EQ(ValidarDocumento(docCAEPF, "98765432101214"), "");
}

// Formatar works on texts that were not validated: the incomplete CNS comes back as it was. The
// plate and the exemption are put in upper case, while an e-mail keeps its case and loses its
// outer spaces.
TEST(Validador, Formatar) {
  struct Caso {
    TVexoValTipoDocto Tipo;
    const char* Documento;
    const char* Complemento;
    const char* Formatado;
  };
  for (const Caso& c : {Caso{docCPF, "52998224725", "", "529.982.247-25"},
                        Caso{docCNPJ, "11222333000181", "", "11.222.333/0001-81"},
                        Caso{docCAEPF, "12345678000107", "", "123.456.780/001-07"},
                        Caso{docInscEst, "110042490114", "SP", "110.042.490.114"},
                        Caso{docInscEst, "isento", "SP", "ISENTO"},
                        Caso{docNumCheque, "12345679", "", "123456-7"},
                        Caso{docPIS, "12056432937", "", "12.05643.293.7"},
                        Caso{docCEP, "01310-100", "", "01310-100"},
                        Caso{docSuframa, "100.100.015", "", "100100015"},
                        Caso{docPlacaMercosul, "abc1d23", "", "ABC-1D23"},
                        Caso{docGTIN, " 7891000315507 ", "", "7891000315507"},
                        Caso{docEmail, " Fulano@Loja.com ", "", "Fulano@Loja.com"},
                        Caso{docCNS, "898 0012", "", "898 0012"}}) {
    TVexoValidador v;
    v.TipoDocto = c.Tipo;
    v.Complemento = c.Complemento;
    v.SetDocumento(c.Documento);
    // The notice that Validar was not called, which formatting must leave in place.
    const std::string Antes = v.MsgErro();
    EXPECT_EQ(v.Formatar(), c.Formatado) << c.Documento;
    EXPECT_EQ(v.MsgErro(), Antes);
  }
}

// The length selects the rule. Eleven digits and empty text go to CPF; twelve and thirteen are
// already too long for one and get the CNPJ length message.
TEST(Validador, CNPJouCPF) {
  EXPECT_EQ(ValidarCNPJouCPF("529.982.247-25"), "");
  EXPECT_EQ(ValidarCNPJouCPF("11.222.333/0001-81"), "");
  EXPECT_EQ(ValidarCNPJouCPF("529.982.247-26"), "CPF inválido.");
  EXPECT_EQ(ValidarCNPJouCPF("529982247251"), "CNPJ deve ter 14 dígitos. (Apenas números)");
  EXPECT_EQ(ValidarCNPJouCPF("5299822472512"), "CNPJ deve ter 14 dígitos. (Apenas números)");
  EXPECT_EQ(ValidarCNPJouCPF(""), "CPF não pode ser vazio.");
}

TEST(Validador, WrappersNeverRaise) {
  // The list mixes empty and blank texts, control characters, bytes that are not valid UTF-8,
  // multi-byte characters, very long digits and fragments of e-mails. The three NULs need the
  // counted constructor, since a literal would be read as empty.
  const std::vector<std::string> Estranhos = {
      "", " ", "\t", "-", "ISENTO", "P", "P1", "0", "\xff\xfe\x80", "á", "😀😀😀😀😀😀😀😀😀😀😀",
      std::string(1000, '9'), std::string(3, '\0'), "12345678901234567890", "@", "..@..", "a@b"};
  // The loop relies on the kinds being consecutive from docCPF to docCNS.
  for (int Tipo = docCPF; Tipo <= docCNS; ++Tipo)
    for (const std::string& Texto : Estranhos)
      for (const char* UF : {"", "SP", "BA", "MT", "EX", "sp", "XX", "AP", "GO"}) {
        EXPECT_NO_THROW(ValidarDocumento(static_cast<TVexoValTipoDocto>(Tipo), Texto, UF))
            << Tipo << " \"" << Texto << "\" " << UF;
      }
  for (const std::string& Texto : Estranhos) {
    EXPECT_NO_THROW(ValidarCPF(Texto));
    EXPECT_NO_THROW(ValidarCNPJ(Texto));
    EXPECT_NO_THROW(ValidarCNPJouCPF(Texto));
    EXPECT_NO_THROW(ValidarIE(Texto, "SP"));
    EXPECT_NO_THROW(ValidarGTIN(Texto));
    EXPECT_NO_THROW(ValidarPrefixoGTIN(Texto));
  }
}

// ValidarGTIN passes a correct barcode of digits alone without building a
// validator: every text gets what the validator itself says of it.
TEST(ValidarGTIN, SameAsTheValidator) {
  // Compares the two routes on one text and returns whether it was accepted, so that the caller
  // can count.
  const auto Igual = [](const std::string& Texto) {
    const std::string Msg = ValidarGTIN(Texto);
    EXPECT_EQ(Msg, ValidarDocumento(docGTIN, Texto)) << "\"" << Texto << "\"";
    return Msg.empty();
  };
  // Texts near the edge of the shortcut: spaces, separators, signs, a letter, a line feed and
  // zeros. One literal is split because a hexadecimal escape takes in all the hexadecimal digits
  // that follow it.
  for (const char* Texto : {"", " 7891000315507", "7891000315507 ", "789.1000.31550-7", "789100031550A",
                            "7891000315507\n", "\xEF\xBC\x97" "891000315507", "0000000000000", "00000000",
                            "+7891000315507", "-7891000315507"})
    Igual(Texto);
  // Every length from 6 to 16 with every last digit: one right digit for
  // each of the four lengths a GTIN has.
  int Validos = 0;
  // The last digit is replaced by each of the ten values, so every length is tried with ten texts.
  // Length 16 uses all fifteen digits of the literal and the added one.
  for (size_t Tamanho = 6; Tamanho <= 16; ++Tamanho)
    for (char Digito = '0'; Digito <= '9'; ++Digito)
      Validos += Igual(std::string("789100031550712").substr(0, Tamanho - 1) + Digito);
  // Lengths 8, 12, 13 and 14 have one right check digit each; the other seven lengths have none.
  EXPECT_EQ(Validos, 4);
}

TEST(PrefixoGTIN, Table) {
  // A row added to or removed from the table changes this count, which must then be updated with
  // it.
  EXPECT_EQ(std::size(ARRAY_PREFIX_GTIN), 127u);
  // every prefix: allotted exactly when a row holds it
  for (int Prefixo = 0; Prefixo <= 999; ++Prefixo) {
    bool NaTabela = false;
    for (const TVexoPrefixoGTIN& Linha : ARRAY_PREFIX_GTIN)
      NaTabela = NaTabela || (Linha.Minimo <= Prefixo && Prefixo <= Linha.Maximo);
    std::string Base = std::to_string(Prefixo);
    // Prefixes below 100 are filled with zeros to three digits; the nine digits after them are the
    // same for all.
    Base = std::string(3 - Base.size(), '0') + Base + "000000001";  // 12 digits
    int Soma = 0;
    // With twelve digits, weights 1 and 3 from the left are the same as 3 and 1 from the check
    // digit. Prefix 140 gives 1 + 12 + 3 = 16, digit 4, so the number is 1400000000014.
    for (int i = 0; i < 12; ++i) Soma += (Base[i] - '0') * (i % 2 == 0 ? 1 : 3);
    const std::string GTIN13 = Base + std::to_string((10 - Soma % 10) % 10);
    // The number must pass the plain GTIN check first, so that the verdict below depends on the
    // prefix alone.
    ASSERT_EQ(ValidarGTIN(GTIN13), "") << GTIN13;
    // A refusal shows the prefix as a number, without leading zeros, followed by the full GTIN.
    const std::string Msg = ValidarPrefixoGTIN(GTIN13);
    if (NaTabela)
      EXPECT_EQ(Msg, "") << GTIN13;
    else
      EXPECT_EQ(Msg, "Prefixo \"" + std::to_string(Prefixo) + "\" do GTIN \"" + GTIN13 + "\" informado inválido");
  }
  // The loop above takes the table as its reference and would follow a wrong row. These prefixes
  // are written out here and must lie in none of the ranges.
  for (int Fora : {140, 199, 381, 441, 449, 791, 799})
    for (const TVexoPrefixoGTIN& Linha : ARRAY_PREFIX_GTIN)
      EXPECT_FALSE(Linha.Minimo <= Fora && Fora <= Linha.Maximo) << Fora;
}

}  // namespace
