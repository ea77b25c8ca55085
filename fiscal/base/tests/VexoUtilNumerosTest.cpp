#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "fiscal/base/VexoConsts.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// Changes the process-wide format settings for one test and puts them back.
class ConfiguracoesDoProcesso : public ::testing::Test {
protected:
  void SetUp() override { salvas_ = FormatSettings; }
  void TearDown() override { FormatSettings = salvas_; }
  void UsarPontoDecimal() {
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ThousandSeparator = ',';
  }

private:
  TFormatSettings salvas_;
};

struct CasoABNT {
  double valor;
  int digitos;
  double esperado;
};

TEST(RoundABNT, CasosDaNorma) {
  const CasoABNT casos[] = {
      {2.345, 2, 2.34},    // exact half, even digit kept
      {2.355, 2, 2.36},    // exact half, odd digit goes up
      {2.3451, 2, 2.35},   // more than half
      {1.2349, 2, 1.23},   // less than half, however many digits follow
      {-2.345, -2, -2.34}, // negative value, sign of Digits ignored
      {-2.355, 2, -2.36},
      {2.355, -2, 2.36},
      {0.125, 2, 0.12},
      {0.135, 2, 0.14},
      {1.005, 2, 1.00},    // binary 1.00499999... is still a tie to even
      {10.1, 2, 10.1},     // already at the precision
      {12.5, 0, 12},
      {13.5, 0, 14},
      {-13.5, 0, -14},
      {1.0005, 3, 1.000},
      {1.0015, 3, 1.002},
      {0.1 + 0.2, 2, 0.3},
      {19.99 * 3, 2, 59.97},
      {123456.785, 2, 123456.78},
      {123456.795, 2, 123456.80},
      {0, 2, 0},
      {7, 2, 7},
  };
  for (const auto& c : casos)
    EXPECT_EQ(RoundABNT(c.valor, c.digitos), c.esperado) << c.valor << " com " << c.digitos << " casas";
}

// Every exact half cent from 0,005 to 1.999,995, whatever its binary form,
// goes to the even cent; negative values mirror the positive ones.
TEST(RoundABNT, TodaMetadeDeCentavoVaiParaOPar) {
  int erradas = 0;
  for (int64_t milesimos = 5; milesimos < 2000000; milesimos += 10) {
    const int64_t abaixo = milesimos / 10;
    const int64_t par = abaixo % 2 == 0 ? abaixo : abaixo + 1;
    const double valor = static_cast<double>(milesimos) / 1000;
    if (std::llround(RoundABNT(valor, 2) * 100) != par || RoundABNT(-valor, 2) != -RoundABNT(valor, 2)) ++erradas;
  }
  EXPECT_EQ(erradas, 0);
}

// On money the rule is exact and agrees with the double's at every
// ten-thousandth from -3,0000 to 3,0000, for each number of decimals.
TEST(RoundABNT, EmDinheiroComoNoDouble) {
  int diferentes = 0;
  for (int casas = 0; casas <= 4; ++casas)
    for (int64_t raw = -30000; raw <= 30000; ++raw) {
      const Currency valor = Currency::FromRaw(raw);
      if (RoundABNT(valor, casas) != Currency(RoundABNT(valor.ToDouble(), casas))) ++diferentes;
    }
  EXPECT_EQ(diferentes, 0);
  EXPECT_EQ(RoundABNT(Currency::FromString("2.345"), 2), Currency::FromString("2.34"));
  EXPECT_EQ(RoundABNT(Currency::FromString("2.355"), 2), Currency::FromString("2.36"));
  EXPECT_EQ(RoundABNT(Currency::FromString("2.3451"), 2), Currency::FromString("2.35"));
  EXPECT_EQ(RoundABNT(Currency::FromString("-123456789.125"), -2), Currency::FromString("-123456789.12"));
  // At the ends of the range: what still fits, and an error past them.
  EXPECT_EQ(RoundABNT(Currency::FromRaw(INT64_MIN), 2), Currency::FromRaw(-9223372036854775800));
  EXPECT_THROW(RoundABNT(Currency::FromRaw(INT64_MAX), 0), EConvertError);
}

TEST(RoundABNT, ValoresSemFracaoOuNaoFinitosPassamIntactos) {
  EXPECT_EQ(RoundABNT(1e300, 2), 1e300);
  EXPECT_EQ(RoundABNT(-1e20, 2), -1e20);
  EXPECT_EQ(RoundABNT(9007199254740993.0, 2), 9007199254740993.0);
  EXPECT_TRUE(std::isinf(RoundABNT(HUGE_VAL, 2)));
  EXPECT_TRUE(std::isnan(RoundABNT(std::nan(""), 2)));
  EXPECT_EQ(RoundABNT(12345678.345, 2), 12345678.34);
}

// Past the decimals a double holds there is nothing to round: the value
// comes back as it is, never a number of another size or sign.
TEST(RoundABNT, CasasAlemDoQueODoubleGuardaDevolvemOValor) {
  for (int digitos : {17, 18, 19, 20, 100, 127, -128, 5000, std::numeric_limits<int>::min()})
    for (double valor : {1.23456789, -9.87654321, 0.5})
      EXPECT_EQ(RoundABNT(valor, digitos), valor) << valor << " com " << digitos << " casas";
  EXPECT_EQ(RoundABNT(1.23456789, 16), 1.23456789);
  EXPECT_EQ(RoundABNT(0.000000000125, 11), 0.00000000012);
}

TEST(RoundABNT, MetadeSeguidaDeAlgoAcimaDaToleranciaSobe) {
  EXPECT_EQ(RoundABNT(2.34501, 2), 2.35);
  // Below the tolerance the tail counts as representation noise.
  EXPECT_EQ(RoundABNT(2.345000001, 2), 2.34);
  EXPECT_EQ(RoundABNT(2.345000001, 2, 0), 2.35);
}

TEST(SimpleRoundToEX, MetadeSeAfastaDoZero) {
  struct {
    long double valor;
    int digito;
    long double esperado;
  } casos[] = {
      {2.5L, 0, 3}, {-2.5L, 0, -3}, {2.4L, 0, 2}, {0.125L, -2, 0.13L}, {-0.125L, -2, -0.13L},
      {1234.5L, 1, 1230}, {1235, 1, 1240}, {2.9999999999L, -9, 3},
  };
  for (const auto& c : casos)
    EXPECT_EQ(static_cast<double>(SimpleRoundToEX(c.valor, c.digito)), static_cast<double>(c.esperado))
        << static_cast<double>(c.valor) << " em " << c.digito;
}

TEST(TruncFix, RuidoAbaixoDaNonaCasaNaoTrunca) {
  EXPECT_EQ(TruncFix(2.9999999999L), 3);
  EXPECT_EQ(TruncFix(2.99L), 2);
  EXPECT_EQ(TruncFix(-2.9999999999L), -3);
  EXPECT_EQ(TruncFix(-2.5L), -2);
  EXPECT_EQ(TruncFix(0.29L * 100), 29);
}

TEST(ComparaValor, ToleranciaEOrdem) {
  EXPECT_EQ(ComparaValor(1.0, 1.005, 0.01), 0);
  EXPECT_EQ(ComparaValor(1.02, 1.0, 0.01), 1);
  EXPECT_EQ(ComparaValor(1.0, 1.02, 0.01), -1);
  EXPECT_EQ(ComparaValor(0.1 + 0.2, 0.3, 0), 0);
  EXPECT_EQ(ComparaValor(5, 5, 0), 0);
}

TEST(CompareVersions, PartesNumericasComparadasPorValor) {
  struct {
    const char* v1;
    const char* v2;
    char delimitador;
    long double esperado;
  } casos[] = {
      {"1.0.2", "1.1.0", '.', -9},
      {"1.0.10", "1.0.9", '.', 1},
      {" 1.2 ", "1.2", '.', 0},
      {"1.0", "1.0.0", '.', 0},      // missing parts count as zeros
      {"2.0", "1.9.9", '.', 89},
      {"1,10", "1,9", ',', 1},
      {"1.0b", "1.0a", '.', 1},      // other parts compare as text
      {"3.0.0", "3.0.0.1", '.', -1},
  };
  for (const auto& c : casos)
    EXPECT_EQ(static_cast<double>(CompareVersions(c.v1, c.v2, c.delimitador)), static_cast<double>(c.esperado))
        << c.v1 << " x " << c.v2;
}

TEST(StringToFloat, PontoEVirgulaOUltimoEhDecimal) {
  struct {
    const char* texto;
    double esperado;
  } casos[] = {
      {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"1234,56", 1234.56},    {"1234.56", 1234.56},
      {"1.234", 1.234},      {"  12,5  ", 12.5},    {"-0,5", -0.5},          {"1.234.567,89", 1234567.89},
      {"0,1", 0.1},          {"7", 7},              {"1E3", 1000},
  };
  for (const auto& c : casos) EXPECT_EQ(StringToFloat(c.texto), c.esperado) << c.texto;
}

TEST(StringToFloat, TextoQueNaoEhNumeroLevanta) {
  for (const char* texto : {"abc", "", "12a", "1,2x", "--1"}) EXPECT_THROW(StringToFloat(texto), EConvertError) << texto;
}

TEST(StringToFloatDef, PadraoQuandoVazioOuInvalido) {
  EXPECT_EQ(StringToFloatDef("abc", 5), 5);
  EXPECT_EQ(StringToFloatDef("", 5), 5);
  EXPECT_EQ(StringToFloatDef("   ", 5), 5);
  EXPECT_EQ(StringToFloatDef("2,5", 5), 2.5);
  EXPECT_EQ(StringToFloatDef("1.000,01", 5), 1000.01);
}

TEST(StringDecimalToFloat, CasasImplicitas) {
  EXPECT_EQ(StringDecimalToFloat("12345", 2), 123.45);
  EXPECT_EQ(StringDecimalToFloat("5", 2), 0.05);
  EXPECT_EQ(StringDecimalToFloat("05", 2), 0.05);
  EXPECT_EQ(StringDecimalToFloat("", 2), 0);
  EXPECT_EQ(StringDecimalToFloat("100", 3), 0.1);
  EXPECT_EQ(StringDecimalToFloat("7", 0), 7);
  EXPECT_THROW(StringDecimalToFloat("1a", 2), EConvertError);
}

TEST(FloatToString, TextoParaArquivos) {
  EXPECT_EQ(FloatToString(1234.5), "1234.5");
  EXPECT_EQ(FloatToString(1234.5, ','), "1234,5");
  EXPECT_EQ(FloatToString(1234.5, '.', ",0.00"), "1234.50");
  EXPECT_EQ(FloatToString(1234567.891, '.', "#,##0.00"), "1234567.89");
  EXPECT_EQ(FloatToString(-0.5), "-0.5");
  EXPECT_EQ(FloatToString(0.1 + 0.2), "0.3");  // fifteen significant digits
  EXPECT_EQ(FloatToString(100, '.', "0.00"), "100.00");
  EXPECT_EQ(FloatToString(0), "0");
}

TEST(FloatMask, Mascaras) {
  EXPECT_EQ(FloatMask(), ",0.00");
  EXPECT_EQ(FloatMask(2, false), "0.00");
  EXPECT_EQ(FloatMask(3, false), "0.000");
  EXPECT_EQ(FloatMask(0, true), "0");
  EXPECT_EQ(FloatMask(-1, true), "0");
}

TEST(FormatFloatBr, VirgulaDecimalEPontoDeMilhar) {
  EXPECT_EQ(FormatFloatBr(1234.5), "1.234,50");
  EXPECT_EQ(FormatFloatBr(-0.5), "-0,50");
  EXPECT_EQ(FormatFloatBr(0), "0,00");
  EXPECT_EQ(FormatFloatBr(1234567.891), "1.234.567,89");
  EXPECT_EQ(FormatFloatBr(0.5, "0.000"), "0,500");
  EXPECT_EQ(FormatFloatBr(1234.5, "#,##0.0"), "1.234,5");
  EXPECT_EQ(FormatFloatBr(12, FloatMask(0)), "12");
}

TEST(VexoConsts, RetratoDasConfiguracoesDoInicio) {
  EXPECT_EQ(VexoConsts::DecimalSeparator, ',');
  EXPECT_EQ(VexoConsts::ThousandSeparator, '.');
  EXPECT_EQ(VexoConsts::DateSeparator, '/');
  EXPECT_EQ(VexoConsts::TimeSeparator, ':');
  EXPECT_EQ(VexoConsts::ShortDateFormat, FormatSettings.ShortDateFormat);
  EXPECT_EQ(VexoConsts::LongTimeFormat, FormatSettings.LongTimeFormat);
  EXPECT_EQ(VexoConsts::CurrencyString, FormatSettings.CurrencyString);
  EXPECT_EQ(VexoConsts::TwoDigitYearCenturyWindow, FormatSettings.TwoDigitYearCenturyWindow);
  EXPECT_EQ(VexoConsts::fmtst.LongMonthNames[0], FormatSettings.LongMonthNames[0]);
  EXPECT_EQ(CreateFormatSettings().ShortDateFormat, VexoConsts::ShortDateFormat);
  EXPECT_EQ(CreateFormatSettings().ListSeparator, VexoConsts::ListSeparator);
}

TEST(VexoConsts, NomesDosMeses) {
  EXPECT_EQ(cMesDescricao[1], "Janeiro");
  EXPECT_EQ(cMesDescricao[3], "Março");
  EXPECT_EQ(cMesDescricao[12], "Dezembro");
  EXPECT_EQ(cMesDescricao[0], "");
}

// The routines for files read the separators of the process-wide settings;
// the Brazilian ones keep theirs whatever those are.
TEST_F(ConfiguracoesDoProcesso, SeparadoresDoProcessoComPontoDecimal) {
  UsarPontoDecimal();
  EXPECT_EQ(FloatToString(1234.5), "1234.5");
  EXPECT_EQ(FloatToString(1234.5, ',', ",0.00"), "1234,50");
  EXPECT_EQ(StringToFloat("1.234,56"), 1234.56);
  EXPECT_EQ(StringToFloat("1,234.56"), 1234.56);
  EXPECT_EQ(StringDecimalToFloat("12345", 2), 123.45);
  EXPECT_EQ(FormatFloatBr(1234.5), "1.234,50");
}

// Number and date texts never follow the C library's locale.
TEST(VexoUtilLocale, MesmosTextosSobPtBR) {
  const std::string anterior = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "pt_BR.UTF-8")) GTEST_SKIP() << "locale pt_BR.UTF-8 ausente";
  const std::string formatado = FormatFloatBr(1234.5);
  const std::string arquivo = FloatToString(1234.5);
  const double lido = StringToFloat("1.234,56");
  const double lidoPonto = StringToFloat("1234.56");
  const std::string data = FormatDateTimeBr(EncodeDateTime(2022, 5, 23, 10, 11, 12, 0));
  const std::string mascara = FloatToString(0.5, '.', "0.000");
  std::setlocale(LC_ALL, anterior.c_str());

  EXPECT_EQ(formatado, "1.234,50");
  EXPECT_EQ(arquivo, "1234.5");
  EXPECT_EQ(lido, 1234.56);
  EXPECT_EQ(lidoPonto, 1234.56);
  EXPECT_EQ(data, "23/05/2022 10:11:12");
  EXPECT_EQ(mascara, "0.500");
}

// Money typed in reais and cents, exact to the cent: the amounts a double
// would make inexact read as written.
TEST(ValorDigitado, ReaisECentavosComoSaoEscritos) {
  const std::pair<const char*, const char*> lidos[] = {
      {"1.234,56", "1234.56"}, {"1234,56", "1234.56"}, {"1234,5", "1234.5"},   {"0,10", "0.1"},
      {"0,30", "0.3"},         {",50", "0.5"},          {"75", "75"},           {"75.50", "75.5"},
      {"1.5", "1.5"},          {"1.234", "1234"},       {"1.234.567,89", "1234567.89"},
      {"  12,00 ", "12"},      {"-4,50", "-4.5"},       {"0", "0"},             {"007,07", "7.07"}};
  for (const auto& [texto, valor] : lidos) {
    const std::optional<Currency> lido = ValorDigitado(texto);
    ASSERT_TRUE(lido) << texto;
    EXPECT_EQ(*lido, Currency::FromString(valor)) << texto;
  }
  // The sum of what was typed is exact: 0,10 + 0,20 is 0,30 to the cent.
  EXPECT_EQ(*ValorDigitado("0,10") + *ValorDigitado("0,20"), *ValorDigitado("0,30"));
  for (const char* texto : {"", " ", "-", ",", "1,", "abc", "1,234", "10,505", "1.23.456", "12.3456", "1..234",
                            "1.234.5678", "1,2,3", "R$ 10", "1 234", "--1", "+1", "1e3", "1.234.56"})
    EXPECT_FALSE(ValorDigitado(texto)) << texto;
}

// A field of more decimals (a unit price of three, the till's four) takes
// them exactly, where a double would not keep 0,285 or 1.234,5678; a lone
// point before no more digits than that is the decimal one.
TEST(ValorDigitado, CamposDeMaisCasas) {
  const struct {
    const char* texto;
    int casas;
    const char* valor;  // empty: not an amount
  } casos[] = {{"0,285", 3, "0.285"},     {"0,285", 2, ""},           {"10,505", 3, "10.505"},
               {"1.234,567", 3, "1234.567"}, {"1.234", 3, "1.234"},    {"1.234", 2, "1234"},
               {"1.234.567", 3, "1234567"}, {"19,99", 3, "19.99"},     {"0.285", 3, "0.285"},
               {"1.234,5678", 4, "1234.5678"}, {"-0,0001", 4, "-0.0001"}, {"1,23456", 4, ""},
               {"12.3456", 4, "12.3456"},   {"12.34567", 4, ""},       {"1,2345", 3, ""}};
  for (const auto& c : casos) {
    const std::optional<Currency> lido = ValorDigitado(c.texto, c.casas);
    if (*c.valor == '\0') {
      EXPECT_FALSE(lido) << c.texto << " / " << c.casas;
    } else {
      ASSERT_TRUE(lido) << c.texto << " / " << c.casas;
      EXPECT_EQ(*lido, Currency::FromString(c.valor)) << c.texto << " / " << c.casas;
    }
  }
}

}  // namespace
