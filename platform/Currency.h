// Currency: money as a 64-bit count of ten-thousandths (four decimals), as
// the document models and the sale object hold amounts. Decimal texts convert
// exactly in both directions.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

class Currency {
public:
  static constexpr int64_t Scale = 10000;

  constexpr Currency() = default;
  // From a double: its shortest decimal text rounded to the nearest
  // ten-thousandth, ties away from zero (1.00005 gives 1.0001). Raises
  // EConvertError when out of range or not finite.
  explicit Currency(double value);
  constexpr Currency(int value) : FRaw(int64_t(value) * Scale) {}
  constexpr Currency(int64_t value) : FRaw(value * Scale) {}

  static constexpr Currency FromRaw(int64_t raw) { Currency c; c.FRaw = raw; return c; }
  constexpr int64_t Raw() const { return FRaw; }
  double ToDouble() const { return double(FRaw) / Scale; }
  explicit operator double() const { return ToDouble(); }

  // Exact text with "." and no thousands separator: the shortest form
  // ("1234.5", "-0.0001", "0").
  std::string ToString() const;
  // Text with exactly `decimals` decimals, "." as separator: below four the
  // value is rounded half away from zero, past four zeros are added.
  std::string ToString(int decimals) const;
  // Rounded to `decimals` decimals (0 to 4) half away from zero, as
  // ToString(decimals) shows it: Rounded(2) is the amount in cents. Raises
  // EConvertError when the rounded value is out of range.
  Currency Rounded(int decimals) const;
  // Reads "-1234.5678", "1234,5" (either separator, no thousands
  // separators), blanks around allowed; a decimal past the fourth that is
  // not zero raises EConvertError ("1.23450" reads, "1.23456" does not), as
  // does any other text.
  static Currency FromString(std::string_view text);
  static bool TryFromString(std::string_view text, Currency& value);

  Currency operator-() const { return FromRaw(-FRaw); }
  Currency& operator+=(Currency o) { FRaw += o.FRaw; return *this; }
  Currency& operator-=(Currency o) { FRaw -= o.FRaw; return *this; }
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  // Products and quotients are exact before one rounding to the nearest
  // ten-thousandth, ties to even (the platform's currency arithmetic); a
  // double factor counts as its shortest decimal text (3 x 1.1 is 3.3). A
  // result out of range raises EConvertError.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator*(Currency a, int64_t n) { return FromRaw(a.FRaw * n); }
  friend Currency operator*(Currency a, int n) { return FromRaw(a.FRaw * n); }  // `c * 3` is not ambiguous
  friend Currency operator*(Currency a, double f);
  friend Currency operator/(Currency a, Currency b);  // raises EConvertError on division by zero
  friend Currency operator/(Currency a, int64_t n);

  friend constexpr auto operator<=>(Currency a, Currency b) = default;
  friend constexpr bool operator==(Currency a, Currency b) = default;

private:
  int64_t FRaw = 0;
};
