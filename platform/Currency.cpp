#include "platform/Currency.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/SysUtils.h"

namespace {

using int128 = __int128;

EConvertError OutOfRange() { return EConvertError("Currency value out of range"); }

int64_t Checked(int128 v) {
  if (v > INT64_MAX || v < INT64_MIN) throw OutOfRange();
  return static_cast<int64_t>(v);
}

int128 Pow10(int n) {
  int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// n / d rounded to the nearest integer, ties to even: the one rounding of
// products and quotients.
int64_t DivRoundEven(int128 n, int128 d) {
  if (d < 0) n = -n, d = -d;
  int128 q = n / d;
  const int128 r = n % d;
  const int128 twice = r < 0 ? -2 * r : 2 * r;
  if (twice > d || (twice == d && (q & 1) != 0)) q += n < 0 ? -1 : 1;
  return Checked(q);
}

// The digits of a record as an integer with its power of ten:
// value = mantissa x 10^power.
int128 Mantissa(const TFloatRec& rec, int& power) {
  int128 m = 0;
  for (char c : rec.Digits) m = m * 10 + (c - '0');
  power = rec.Exponent - static_cast<int>(rec.Digits.size());
  return rec.Negative ? -m : m;
}

// The magnitude of the raw value, INT64_MIN included.
uint64_t Magnitude(int64_t raw) { return raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw); }

// A magnitude rounded half away from zero to `decimals` decimals (below 4).
uint64_t ArredondaMagnitude(uint64_t mag, int decimals) {
  if (decimals >= 4) return mag;
  constexpr uint64_t unidades[] = {10000, 1000, 100, 10};  // the last decimal kept, in ten-thousandths
  const uint64_t unit = unidades[std::max(decimals, 0)];
  return (mag / unit + (mag % unit >= unit / 2 ? 1 : 0)) * unit;
}

// The sign, the whole part and the four decimals of a magnitude, written
// into `texto` (room for 27 characters); returns the end of the whole part.
// The decimals follow it after the point.
char* EscreverPartes(char* texto, bool negativo, uint64_t mag) {
  if (negativo) *texto++ = '-';
  texto = std::to_chars(texto, texto + 20, mag / Currency::Scale).ptr;
  const auto frac = static_cast<int>(mag % Currency::Scale);
  texto[0] = '.';
  texto[1] = static_cast<char>('0' + frac / 1000);
  texto[2] = static_cast<char>('0' + frac / 100 % 10);
  texto[3] = static_cast<char>('0' + frac / 10 % 10);
  texto[4] = static_cast<char>('0' + frac % 10);
  return texto;
}

}  // namespace

Currency::Currency(double value) {
  if (!std::isfinite(value)) throw OutOfRange();
  // Rounded on the shortest decimal text of the double, so that 1.00005
  // is a tie and goes away from zero.
  TFloatRec rec = FloatToDecimal(value);
  RoundFloatRecDecimals(rec, 4);
  int power;
  const int128 m = Mantissa(rec, power);
  power += 4;  // in ten-thousandths; never negative after the rounding
  if (m != 0 && power > 19) throw OutOfRange();
  FRaw = Checked(m * Pow10(power));
}

std::string Currency::ToString() const {
  const uint64_t mag = Magnitude(FRaw);
  char texto[27];
  char* fim = EscreverPartes(texto, FRaw < 0, mag);
  if (mag % Scale != 0) {
    fim += 5;
    while (fim[-1] == '0') --fim;
  }
  return std::string(texto, fim);
}

std::string Currency::ToString(int decimals) const {
  if (decimals < 0) decimals = 0;
  // Half away from zero, as the amounts are shown.
  const uint64_t mag = ArredondaMagnitude(Magnitude(FRaw), decimals);
  char texto[27];
  char* inteiro = EscreverPartes(texto, FRaw < 0 && mag != 0, mag);
  std::string out(texto, inteiro + (decimals > 0 ? 1 + std::min(decimals, 4) : 0));
  if (decimals > 4) out.append(static_cast<std::size_t>(decimals - 4), '0');
  return out;
}

Currency Currency::Rounded(int decimals) const {
  const uint64_t mag = ArredondaMagnitude(Magnitude(FRaw), decimals);
  return FromRaw(FRaw < 0 ? Checked(-int128(mag)) : Checked(int128(mag)));
}

bool Currency::TryFromString(std::string_view text, Currency& value) {
  const std::string s = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int128 raw = 0;
  int digits = 0;
  auto isDigit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  for (; isDigit(); ++i, ++digits) {
    raw = raw * 10 + (s[i] - '0');
    if (raw > int128(INT64_MAX) + 1) return false;
  }
  raw *= Scale;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    int128 unit = Scale / 10;
    for (; isDigit(); ++i, ++digits) {
      if (unit == 0) {
        if (s[i] != '0') return false;  // finer than a ten-thousandth
        continue;
      }
      raw += (s[i] - '0') * unit;
      unit /= 10;
    }
  }
  if (digits == 0 || i != s.size()) return false;
  if (negative) raw = -raw;
  if (raw > INT64_MAX || raw < INT64_MIN) return false;
  value = FromRaw(static_cast<int64_t>(raw));
  return true;
}

Currency Currency::FromString(std::string_view text) {
  Currency c;
  if (!TryFromString(text, c)) throw EConvertError("'" + std::string(text) + "' is not a valid currency value");
  return c;
}

Currency operator*(Currency a, Currency b) {
  return Currency::FromRaw(DivRoundEven(int128(a.FRaw) * b.FRaw, Currency::Scale));
}

Currency operator*(Currency a, double f) {
  if (!std::isfinite(f)) throw OutOfRange();
  // The factor as its shortest decimal text: mantissa x 10^power, exact.
  int power;
  const int128 product = int128(a.FRaw) * Mantissa(FloatToDecimal(f), power);
  if (product == 0) return Currency();
  if (power >= 0) {
    if (power >= 19) throw OutOfRange();  // past any 64-bit amount
    return Currency::FromRaw(Checked(product * Pow10(power)));
  }
  // |product| < 10^36: dividing by more than 10^38 gives zero.
  if (-power > 38) return Currency();
  return Currency::FromRaw(DivRoundEven(product, Pow10(-power)));
}

Currency operator/(Currency a, Currency b) {
  if (b.FRaw == 0) throw EConvertError("Division by zero");
  return Currency::FromRaw(DivRoundEven(int128(a.FRaw) * Currency::Scale, b.FRaw));
}

Currency operator/(Currency a, int64_t n) {
  if (n == 0) throw EConvertError("Division by zero");
  return Currency::FromRaw(DivRoundEven(a.FRaw, n));
}
