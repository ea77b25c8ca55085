/*
 * Exercises Currency as a signed 64-bit count of ten-thousandths, so the tables give raw integers
 * beside the text or number they stand for. Two roundings meet here: showing, Rounded and
 * conversion from double take halves away from zero, while products and quotients take them to the
 * even neighbour. Results outside the 64-bit range throw instead of wrapping.
 */
#include "platform/Currency.h"

#include <cmath>
#include <gtest/gtest.h>

#include "platform/SysUtils.h"

namespace {

// Trailing zeros are dropped: 12345000 is 1234.5000 and prints as "1234.5". INT64_MIN is included
// because its magnitude does not fit in int64_t, so simply negating it would overflow.
TEST(Currency, ShortestExactText) {
  const struct {
    int64_t raw;
    const char* text;
  } cases[] = {
      {12345000, "1234.5"},  {-1, "-0.0001"}, {0, "0"},        {10000, "1"},         {-12345678, "-1234.5678"},
      {10, "0.001"},         {100100, "10.01"}, {INT64_MAX, "922337203685477.5807"}, {INT64_MIN, "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency::FromRaw(c.raw).ToString(), c.text) << c.raw;
}

TEST(Currency, TextWithFixedDecimals) {
  // The amount is rounded, not cut: 12350 is 1.2350 and shows "1.24". A result of zero loses its
  // sign (-40 gives "0.00"), decimals beyond four are padded with zeros, and a negative count acts
  // as 0.
  const struct {
    int64_t raw;
    int decimals;
    const char* text;
  } cases[] = {
      {12345, 2, "1.23"},  {12350, 2, "1.24"},   {-12350, 2, "-1.24"}, {15000, 4, "1.5000"}, {25000, 0, "3"},
      {-40, 2, "0.00"},    {15000, 6, "1.500000"}, {5, 3, "0.001"},    {-5, 3, "-0.001"},    {99995, 2, "10.00"},
      {INT64_MIN, 2, "-922337203685477.58"}, {INT64_MAX, 0, "922337203685478"}, {12345, -1, "1"},
      {49900, 10, "4.9900000000"}, {-15000, 1, "-1.5"}, {-5000, 0, "-1"},  {-4999, 0, "0"},     {INT64_MIN, 4, "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency::FromRaw(c.raw).ToString(c.decimals), c.text) << c.raw << " " << c.decimals;
}

TEST(Currency, RoundedToCentsAsShown) {
  const struct {
    int64_t raw;
    int decimals;
    int64_t rounded;
  } cases[] = {
      {12345, 2, 12300}, {12350, 2, 12400}, {-12350, 2, -12400}, {-40, 2, 0},        {99995, 2, 100000},
      {15000, 0, 20000}, {-4999, 0, 0},     {12345, 4, 12345},   {12345, 6, 12345}, {12345, -1, 10000},
      {INT64_MIN, 2, INT64_MIN + 8},
  };
  for (const auto& c : cases) {
    const Currency r = Currency::FromRaw(c.raw).Rounded(c.decimals);
    EXPECT_EQ(r.Raw(), c.rounded) << c.raw << " " << c.decimals;
    // Ties Rounded to ToString: rounding first and then printing must give the text printed
    // directly. A negative count is raised to 0 for the rounded value.
    EXPECT_EQ(r.ToString(std::max(c.decimals, 0)), Currency::FromRaw(c.raw).ToString(c.decimals)) << c.raw;
  }
  // The sum of two doubles that misses by a hair is the cents it shows.
  EXPECT_EQ(Currency(0.01 + 2.63).Rounded(2), Currency(0.01) + Currency(2.63));
  // Rounding up would need 922337203685478, just past the largest value.
  EXPECT_THROW(Currency::FromRaw(INT64_MAX).Rounded(0), EConvertError);
}

TEST(Currency, ReadsDecimalTexts) {
  // Comma and point both serve as the decimal mark, but only one may appear. "1.23450" is accepted
  // since its fifth decimal is zero; "1.00001" would lose a digit and is refused, not rounded.
  const struct {
    const char* text;
    int64_t raw;
  } good[] = {
      {"-1234.5678", -12345678}, {"1234,5", 12345000}, {" 12 ", 120000}, {"+3", 30000},    {".5", 5000},
      {"5.", 50000},             {"1.23450", 12345},   {"0.0001", 1},     {"-0", 0},        {"007", 70000},
      {"922337203685477.5807", INT64_MAX},             {"-922337203685477.5808", INT64_MIN},
  };
  for (const auto& c : good) EXPECT_EQ(Currency::FromString(c.text).Raw(), c.raw) << c.text;
  const char* bad[] = {"1.23456", "",      " ",   "abc", "1.2.3", "1,234.56", "922337203685477.5808",
                       "1e3",     "- 1",   "12 34", ".",   "-",     "0x10",     "1.00001"};
  for (const char* text : bad) {
    // The 99 is a marker: a failed parse must leave the output as it was.
    Currency c = Currency::FromRaw(99);
    EXPECT_FALSE(Currency::TryFromString(text, c)) << text;
    EXPECT_EQ(c.Raw(), 99) << text;
    EXPECT_THROW(Currency::FromString(text), EConvertError) << text;
  }
}

TEST(Currency, FromDoubleRoundsTheDecimalTextHalfAwayFromZero) {
  // Doubles carry noise, as 0.1 + 0.2 is 0.30000000000000004, so the rounding goes by the decimal
  // text. That makes 1.00005 an exact half, which rises to 10001.
  const struct {
    double value;
    int64_t raw;
  } cases[] = {
      {1.00005, 10001}, {-1.00005, -10001}, {0.1 + 0.2, 3000}, {1.23456, 12346}, {1.23454, 12345},
      {2.675, 26750},   {922337203685477.0, 9223372036854770000}, {0.00004, 0}, {-0.00005, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency(c.value).Raw(), c.raw) << c.value;
  // The largest amount is about 9.22e14, so 1e15 cannot be held.
  EXPECT_THROW(Currency(1e15), EConvertError);
  EXPECT_THROW(Currency{NAN}, EConvertError);
  EXPECT_THROW(Currency{INFINITY}, EConvertError);
  EXPECT_EQ(Currency(12).Raw(), 120000);
  EXPECT_EQ(Currency(int64_t(-3)).Raw(), -30000);
  EXPECT_EQ(Currency::FromRaw(12345).ToDouble(), 1.2345);
}

TEST(Currency, ProductsAndQuotientsRoundOnceToEven) {
  // Shows results as ten-thousandths, so that a wrong last digit is visible in the failure.
  const auto raw = [](Currency c) { return c.Raw(); };
  EXPECT_EQ(raw(Currency::FromString("1.2345") * Currency::FromString("1.0001")), 12346);  // 1.23462345
  EXPECT_EQ(raw(Currency::FromRaw(5) * Currency::FromRaw(5000)), 2);     // 0.00025: tie, to even
  EXPECT_EQ(raw(Currency::FromRaw(15) * Currency::FromRaw(5000)), 8);    // 0.00075: tie, to even
  EXPECT_EQ(raw(Currency::FromRaw(-5) * Currency::FromRaw(5000)), -2);
  EXPECT_EQ(raw(Currency::FromRaw(7) * Currency::FromRaw(5001)), 4);     // 0.00035007: above the tie
  EXPECT_EQ(raw(Currency(10) * 0.1), 10000);
  EXPECT_EQ(raw(Currency(3) * 1.1), 33000);                              // 3.3, not 3.3000000000000003
  EXPECT_EQ(raw(Currency::FromRaw(1) * 0.5), 0);
  EXPECT_EQ(raw(Currency::FromRaw(3) * 0.5), 2);
  EXPECT_EQ(raw(Currency::FromString("19.99") * 3.0), 599700);
  EXPECT_EQ(raw(Currency(1) * 1e-300), 0);
  EXPECT_EQ(raw(Currency(2) * int64_t(3)), 60000);
  EXPECT_EQ(raw(Currency(1) / Currency(3)), 3333);
  EXPECT_EQ(raw(Currency(2) / Currency(3)), 6667);
  EXPECT_EQ(raw(Currency(-2) / Currency(3)), -6667);
  EXPECT_EQ(raw(Currency(10) / int64_t(4)), 25000);
  // Integer division keeps the same rule: 5 / 2 is 2.5 and gives 2, while 7 / 2 is 3.5 and gives
  // 4.
  EXPECT_EQ(raw(Currency::FromRaw(5) / int64_t(2)), 2);
  EXPECT_EQ(raw(Currency::FromRaw(7) / int64_t(2)), 4);
  EXPECT_EQ(raw(Currency::FromRaw(7) / int64_t(-2)), -4);
  EXPECT_THROW(Currency(1) / Currency(0), EConvertError);
  EXPECT_THROW(Currency(1) / int64_t(0), EConvertError);
  EXPECT_THROW(Currency::FromRaw(INT64_MAX) * Currency(2), EConvertError);
  // The double factor is finite, but the product leaves the range, so it throws as an oversized
  // amount does.
  EXPECT_THROW(Currency(1000000) * 1e20, EConvertError);
  EXPECT_THROW(Currency(1) * NAN, EConvertError);
}

TEST(Currency, SumsAndComparisons) {
  Currency total;
  // Ten additions of 0.1 give exactly 1, where doubles would end slightly below it. The sum also
  // relies on a new Currency being zero.
  for (int i = 0; i < 10; ++i) total += Currency::FromString("0.1");
  EXPECT_EQ(total, Currency(1));
  EXPECT_EQ((Currency(5) - Currency::FromString("0.01")).ToString(), "4.99");
  EXPECT_EQ((-Currency(2)).ToString(), "-2");
  EXPECT_LT(Currency::FromRaw(-1), Currency());
  EXPECT_GT(Currency(1), Currency::FromString("0.9999"));
  EXPECT_NE(Currency(1), Currency::FromRaw(10001));
}

}  // namespace
