/*
 * Checks two conversions used on cheques: amounts into Portuguese words, and fields into the
 * 34-character CMC7 band and back. Amounts go in through SetValor and come out of Texto, or pass
 * through ValorToTexto in one step. The CMC7 tests go from single check digits to a band built
 * from its fields, and then to a good band spoiled in one place at a time. Expected failures are
 * compared by the message text that teste::Mensagem returns.
 */
#include <gtest/gtest.h>

#include "devices/VexoCMC7.h"
#include "devices/VexoExtenso.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/tests/MensagemTeste.h"

namespace {

TEST(Extenso, ValoresPorExtenso) {
  const struct {
    double Valor;
    const char* Texto;
  } casos[] = {
      {1234.56, "Hum Mil e Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos"},
      {2500000, "Dois Milhões, Quinhentos Mil Reais"},
      {1000000, "Um Milhão de Reais"},
      {2000000000, "Dois Bilhões de Reais"},
      {1000, "Hum Mil Reais"},
      {1999.99, "Hum Mil e Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos"},
      {2001, "Dois Mil e Um Reais"},
      {1, "Um Real"},
      {21, "Vinte e Um Reais"},
      {100, "Cem Reais"},
      {101, "Cento e Um Reais"},
      {115, "Cento e Quinze Reais"},
      {0.01, "Zero Reais e Um Centavo"},
      {0, "Zero Reais"},
      {1.125, "Um Real e Doze Centavos"},  // halves go to the even cent
  };
  // A new object for each row keeps one amount from affecting the next. 1.125 is exact in binary,
  // so its row is a true tie of 112.5 cents.
  for (const auto& c : casos) {
    TVexoExtenso e;
    e.SetValor(c.Valor);
    EXPECT_EQ(e.Texto(), c.Texto) << c.Valor;
  }
}

TEST(Extenso, FormatosZeroALimites) {
  TVexoExtenso e;
  e.SetZeroAEsquerda(false);
  e.SetValor(0.01);
  EXPECT_EQ(e.Texto(), "Um Centavo");
  EXPECT_EQ(e.ValorToTexto(5, extDolar), "Reais Cinco com 00/100");
  EXPECT_EQ(e.ValorToTexto(0, extDolar), "00/100");
  e.SetZeroAEsquerda(true);
  EXPECT_EQ(e.ValorToTexto(5), "Cinco Reais");
  EXPECT_EQ(e.ValorToTexto(0), "Zero Reais");
  // One cent below the limit: this amount is accepted and 1000000000000 raises.
  e.SetValor(999999999999.99);
  EXPECT_TRUE(EndsStr("Noventa e Nove Reais e Noventa e Nove Centavos", e.Texto()));
  EXPECT_EQ(teste::Mensagem([&] { e.SetValor(1000000000000); }), "Valor acima do permitido");
  EXPECT_EQ(teste::Mensagem([&] { e.SetValor(-1); }), "Valor negativo não permitido");
}

TEST(CMC7, DigitosDeControle) {
  // Digits take the two weights in turn, and the result completes the sum to a multiple of ten:
  // 1x1 + 2x2 = 5 gives 5, 9 + 9 = 18 gives 2, and 1x1 + 2x1 = 3 gives 7.
  EXPECT_EQ(CalcDigitoCMC7("12", 1, 2), "5");
  EXPECT_EQ(CalcDigitoCMC7("99", 2, 1), "2");  // 18 counts as 9
  EXPECT_EQ(CalcDigitoCMC7("1-2", 1, 2), "7");  // the hyphen takes an odd position
  EXPECT_EQ(teste::Mensagem([] { CalculaC1("123"); }), "Parâmetros inválidos para o cálculo do C1.");
  EXPECT_EQ(teste::Mensagem([] { CalculaC3("1234567"); }), "Parâmetros inválidos para o cálculo do C3.");
  EXPECT_EQ(DigitosaIgnorarConta("001"), 2);
  EXPECT_EQ(DigitosaIgnorarConta("104"), 0);
  EXPECT_EQ(DigitosaIgnorarConta("341"), 4);
  EXPECT_EQ(DigitosaIgnorarConta("237"), 3);
}

TEST(CMC7, MontadaPelosCamposEDesmontada) {
  TVexoCMC7 c;
  c.MontaCMC7("341", "1234", "5", "18", "123", "12345678");
  ASSERT_EQ(c.CMC7().size(), 34u);
  EXPECT_TRUE(ValidaCMC7(c.CMC7()));
  EXPECT_EQ(c.Banco(), "341");
  EXPECT_EQ(c.Agencia(), "1234");
  EXPECT_EQ(c.Comp(), "018");
  EXPECT_EQ(c.Numero(), "000123");
  EXPECT_EQ(c.Tipificacao(), '5');
  // The account is padded to ten digits, 0012345678, and bank 341 ignores the first four of them.
  EXPECT_EQ(c.Conta(), "345678");  // bank 341: positions 27 to 32
  EXPECT_EQ(c.CMC7Bloco1(), c.CMC7().substr(1, 8));
  // C1 covers the padded clearing code, the bank and the branch together: 018, 341, 1234.
  EXPECT_EQ(c.C1(), StrToInt(Modulo11("0183411234", 2, 9)));
  EXPECT_EQ(teste::Mensagem([&] { c.MontaCMC7("341", "1234", "4", "18", "123", "1"); }),
            "Campo Tipificação deve estar na faixa 5..9");
}

TEST(CMC7, BandasMalFormadas) {
  TVexoCMC7 c;
  c.MontaCMC7("001", "0001", "5", "018", "000001", "0000000001");
  const std::string boa = c.CMC7();
  std::string outroFim = boa;
  outroFim[33] = 'x';
  c.SetCMC7(outroFim);  // the last character is not compared
  EXPECT_EQ(c.Banco(), "001");
  std::string digitoNoFim = boa;
  digitoNoFim[33] = '7';
  // The last row turns bank 001 into 091. The band stays numeric and well formed, so only a check
  // digit can reject it.
  const struct {
    std::string Banda, Mensagem;
  } casos[] = {
      {boa.substr(0, 33), "Banda CMC7 deve ter 34 caracteres"},
      {"x" + boa.substr(1), "Caracter da posição 1 da Banda deve ser < ou ="},
      {boa.substr(0, 4) + "a" + boa.substr(5), "Caracter da posição 5 da Banda deve ser numérico"},
      {digitoNoFim, "CMC7 Inválido"},
      {boa.substr(0, 2) + (boa[2] == '9' ? "0" : "9") + boa.substr(3), "CMC7 Inválido"},
  };
  for (const auto& k : casos) {
    EXPECT_EQ(teste::Mensagem([&] { c.SetCMC7(k.Banda); }), k.Mensagem) << k.Banda;
    EXPECT_EQ(c.Banco(), "");  // the fields stay cleared
  }
  TVexoCMC7 d;
  // The blocks of 8, 10 and 12 digits lie between the separators at offsets 0, 9, 20 and 33.
  d.MontaCMC7(boa.substr(1, 8), boa.substr(10, 10), boa.substr(21, 12));
  EXPECT_EQ(d.CMC7(), boa);
  EXPECT_EQ(teste::Mensagem([&] { d.MontaCMC7("12345678", "1", "2"); }), "CMC7 Inválido");
}

}  // namespace
