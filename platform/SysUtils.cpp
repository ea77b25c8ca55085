/*
 * Converts between text, integers, decimal numbers and Base64, and wraps the POSIX file calls. A
 * double becomes a digit string with a decimal exponent, is rounded in that form, and is then laid
 * out as fixed, general, scientific, currency or mask text, so rounding works on the decimal
 * digits and not on the binary value. Overloads without a settings argument read the global
 * FormatSettings at the time of the call. The Try and Def conversions report bad input through
 * their result, while the plain ones raise EConvertError. File functions either return a plain
 * failure value or raise with the system's error text, which has to be taken before another call
 * changes errno.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/ChaveBusca.h"
#include "platform/DateUtils.h"
#include "platform/Utf8.h"

// Initialised before the other units' globals, which may take a copy of the
// settings while the program starts.
__attribute__((init_priority(101))) TFormatSettings FormatSettings = TFormatSettings::Brazilian();

namespace {

// Control characters count as blank too. The cast matters: as a signed char a UTF-8 byte from 0x80
// up would be negative and be trimmed away.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
// Bytes outside A to Z are left alone, so the parts of a multi-byte UTF-8 character cannot be
// damaged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Letter case of Latin-1, Latin Extended-A, basic Greek and Cyrillic.
char32_t UpperCodePoint(char32_t c) {
  // The ranges below are tested in order, and special characters come before the general rule that
  // would mishandle them.
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  // Small letters lie 0x20 above their capitals here. 0xF7 is the division sign, whose partner
  // 0xD7 is the multiplication sign and not a letter.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  // The capital of this letter lies outside Latin-1, so no fixed distance applies.
  if (c == 0xFF) return 0x178;
  // Caught before the pair rule below, which would turn the odd code 0x131 into 0x130, a different
  // letter.
  if (c == 0x131) return 'I';
  // In these ranges a capital has an even code and its small letter the next one: 0x101 becomes
  // 0x100.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  // Here the pairs start at an odd code, so the parity test is reversed: 0x13A becomes 0x139.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  // 0x3C2 is the final sigma; 0x20 below it there is no letter, so it stays as it is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// Mirrors UpperCodePoint range by range, so a change to one table normally needs the same change
// in the other.
char32_t LowerCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  // Taken out before the pair rule, which would give 0x131, the dotless letter.
  if (c == 0x130) return 'i';
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c : c + 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

template <class Map>
std::string MapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    const std::size_t len = Utf8Decode(s, i, cp);
    if (len == 0) {  // not UTF-8: the byte goes through unchanged
      out += s[i++];
      continue;
    }
    Utf8Append(out, map(cp));
    i += len;
  }
  return out;
}

// Small letters are first moved onto the row of capitals, so one table serves both cases, and the
// case is added back at the end. For U+00E3, base is 0xC3, letra is A, and adding 0x20 gives a. A
// character with no entry, such as U+00F7, comes back unchanged.
char32_t LetraSemAcento(char32_t c) {
  if (c < 0xAA || c > 0xFC) return c;
  if (c == 0xAA) return 'a';
  if (c == 0xBA) return 'o';
  const char32_t base = c >= 0xE0 ? c - 0x20 : c;
  const char32_t minuscula = c >= 0xE0 ? 0x20 : 0;
  char32_t letra = 0;
  if (base >= 0xC0 && base <= 0xC4) letra = 'A';
  else if (base == 0xC7) letra = 'C';
  else if (base >= 0xC8 && base <= 0xCB) letra = 'E';
  else if (base >= 0xCC && base <= 0xCF) letra = 'I';
  else if (base == 0xD1) letra = 'N';
  else if (base >= 0xD2 && base <= 0xD6) letra = 'O';
  else if (base >= 0xD9 && base <= 0xDC) letra = 'U';
  return letra ? letra + minuscula : c;
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

// ---------------------------------------------------------------- text

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  // On an all-blank text i reaches s.size(), where substr is still valid and yields an empty
  // string.
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// Changes ASCII letters only and keeps the byte length; AnsiUpperCase is the one that also handles
// accented letters.
std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCodePoints(s, UpperCodePoint); }
std::string AnsiLowerCase(std::string_view s) { return MapCodePoints(s, LowerCodePoint); }
std::string SemAcentos(std::string_view s) { return MapCodePoints(s, LetraSemAcento); }
// Removes the accent first, so that the ASCII test then catches the bare letter: U+00E3 becomes a
// and then A. Letters that LetraSemAcento does not cover keep their case, so U+00E5 stays small.
std::string ChaveBusca(std::string_view s) {
  return MapCodePoints(s, [](char32_t c) {
    c = LetraSemAcento(c);
    return c >= 'a' && c <= 'z' ? c - 32 : c;
  });
}

// Orders by bytes with ASCII case ignored, not by the rules of a language. When one text is the
// start of the other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that UTF-8 bytes sort after ASCII instead of before it.
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The length test settles most unequal pairs without looking at their bytes; it is valid because
// folding ASCII case does not change a length.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}
// substr clamps to the end of s, so a text shorter than the prefix simply compares unequal and
// needs no length test.
bool StartsStr(std::string_view prefix, std::string_view s) { return s.substr(0, prefix.size()) == prefix; }
bool EndsStr(std::string_view suffix, std::string_view s) {
  // The length test has to come first: the sizes are unsigned and the subtraction would wrap round
  // for a longer suffix.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool ContainsStr(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

// The count is in characters, not bytes, so a two-byte character repeated three times gives six
// bytes. Zero or a negative count gives an empty string.
std::string StringOfChar(char32_t c, int count) {
  std::string one;
  Utf8Append(one, c);
  std::string out;
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

// ---------------------------------------------------------------- integers

namespace {

// Decimal, or hexadecimal after "$" or "0x"; optional sign; blanks around.
bool ParseInt64(std::string_view text, int64_t& value) {
  const std::string s = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  // The sign is read before the base prefix, so "-$10" is accepted and gives -16.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  // Refuses an empty text as well as a lone sign or a prefix with no digits, such as "0x".
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
  // from_chars stops quietly at the first character it cannot use, so the end pointer is what
  // refuses "12a". Being unsigned it also takes no minus, which refuses "--5".
  if (ec != std::errc() || ptr != last) return false;
  if (base == 16) {  // hexadecimal texts give the bit pattern
    // No range check here: "$FFFFFFFFFFFFFFFF" gives -1.
    value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
  }
  // The negative side reaches one further, so that -9223372036854775808 is still accepted.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (magnitude > limit) return false;
  // The negation is done unsigned, where it cannot overflow; negating a signed value would fail
  // for the lowest number.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

std::string IntToStr(int64_t value) {
  // The longest result, the lowest 64-bit number with its sign, takes 20 characters. to_chars
  // writes no terminator, so the end pointer gives the length.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string IntToHex(uint64_t value, int digits) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
  std::string hex = UpperCase(std::string_view(buf, res.ptr - buf));
  // digits is a minimum width: 255 with 4 gives "00FF", while a longer number is not cut. The cast
  // to int keeps a negative digits from turning into a huge unsigned one.
  if (static_cast<int>(hex.size()) < digits) hex.insert(0, digits - hex.size(), '0');
  return hex;
}

bool TryStrToInt64(std::string_view s, int64_t& value) { return ParseInt64(s, value); }

bool TryStrToInt(std::string_view s, int& value) {
  int64_t v;
  // The range is checked on the 64-bit value, so "$FFFFFFFF" is 4294967295 and is refused here,
  // not read as -1. On failure value keeps what it held.
  if (!ParseInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

// The default stands in for any refusal, a number out of range included. The caller cannot tell it
// from the same number written in the text, so it should be one that means nothing valid.
int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

// ---------------------------------------------------------------- format settings

TFormatSettings TFormatSettings::Brazilian() {
  TFormatSettings fs;
  // CurrencyFormat and NegCurrFormat are case numbers of the switches in CurrencyText, so the two
  // places have to agree.
  fs.CurrencyString = "R$";
  fs.CurrencyFormat = 2;  // "R$ 1"
  fs.NegCurrFormat = 9;   // "-R$ 1"
  fs.ThousandSeparator = '.';
  fs.DecimalSeparator = ',';
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  fs.ListSeparator = ';';
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  fs.TimeAMString = "AM";
  fs.TimePMString = "PM";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  const char* longMonths[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  const char* shortMonths[12] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
  // Index 0 is Sunday; the month tables start with January at 0.
  const char* longDays[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                             "quinta-feira", "sexta-feira",   "sábado"};
  const char* shortDays[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  for (int i = 0; i < 12; ++i) fs.LongMonthNames[i] = longMonths[i], fs.ShortMonthNames[i] = shortMonths[i];
  for (int i = 0; i < 7; ++i) fs.LongDayNames[i] = longDays[i], fs.ShortDayNames[i] = shortDays[i];
  fs.TwoDigitYearCenturyWindow = 50;
  return fs;
}

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings fs;
  fs.CurrencyString = "\xC2\xA4";  // the generic currency sign
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  // A zero character means no grouping: Grouped and ApplyMask both test for it before writing a
  // separator.
  fs.ThousandSeparator = '\0';
  fs.DecimalSeparator = '.';
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = '-';
  fs.TimeSeparator = ':';
  fs.ListSeparator = ',';
  fs.ShortDateFormat = "yyyy/mm/dd";
  fs.LongDateFormat = "dddd, dd mmmm yyyy";
  fs.TimeAMString = "AM";
  fs.TimePMString = "PM";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  const char* longMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
  const char* longDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Cutting at three bytes works because these names are plain ASCII; with accented names it could
  // split a character.
  for (int i = 0; i < 12; ++i) fs.LongMonthNames[i] = longMonths[i], fs.ShortMonthNames[i] = fs.LongMonthNames[i].substr(0, 3);
  for (int i = 0; i < 7; ++i) fs.LongDayNames[i] = longDays[i], fs.ShortDayNames[i] = fs.LongDayNames[i].substr(0, 3);
  fs.TwoDigitYearCenturyWindow = 50;
  return fs;
}

// ---------------------------------------------------------------- decimal digits

TFloatRec FloatToDecimal(double value) {
  // The record stands for 0.Digits times ten to the power Exponent. 1234.5 is written as
  // 1.2345e+03 and gives Digits "12345" with Exponent 4; 0.05 gives "5" with Exponent -1.
  TFloatRec rec;
  rec.Negative = std::signbit(value);
  // Zero is represented by empty Digits, which the layout functions test for. NaN and infinity
  // give the same record, so callers must sort them out beforehand with isfinite.
  if (value == 0 || !std::isfinite(value)) return rec;
  char buf[64];
  // Shortest round-trip text in scientific form: d.ddddde[+-]xx
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string_view text(buf, res.ptr - buf);
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') rec.Digits += c;
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  // from_chars accepts a minus but not a plus, so the plus has to go first.
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  // One more than the written exponent, because the record puts the point before the first digit
  // and the text puts it after.
  rec.Exponent = exponent + 1;
  while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
  return rec;
}

// Keeps the first `digits` significant digits and rounds halves away from zero. The record must
// hold the full digits when this is called: rounding an already rounded record can round up twice.
void RoundFloatRecDigits(TFloatRec& rec, int digits) {
  if (digits < 0) {
    rec.Digits.clear();
    return;
  }
  // Nothing to drop; this also keeps the index on the next line inside the string.
  if (static_cast<std::size_t>(digits) >= rec.Digits.size()) return;
  // The first dropped digit decides alone. As these are the shortest decimal digits, 2.675 cut to
  // three gives 2.68, although the stored double lies slightly below 2.675.
  const bool up = rec.Digits[digits] >= '5';
  rec.Digits.resize(digits);
  if (up) {
    int i = digits - 1;
    while (i >= 0 && rec.Digits[i] == '9') rec.Digits[i--] = '0';
    if (i >= 0) {
      ++rec.Digits[i];
    } else {
      // All kept digits were nines. 9.996 cut to three digits becomes "000", then "1000" with
      // Exponent 2, which is 10 once the trailing zeros are removed. With digits at 0 this leaves
      // just the "1".
      rec.Digits.insert(rec.Digits.begin(), '1');
      ++rec.Exponent;
    }
  }
  while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
}

void RoundFloatRecDecimals(TFloatRec& rec, int decimals) {
  if (rec.Digits.empty()) return;
  // Exponent digits stand before the point, so this is the number of significant digits that
  // survive: 1234.5 with no decimals keeps 4.
  const int keep = rec.Exponent + decimals;
  // The value is below a tenth of the last unit shown and cannot round up to it: 0.004 with one
  // decimal gives keep -1 and becomes zero.
  if (keep < 0) {
    rec.Digits.clear();
  } else if (keep == 0) {  // the first digit decides between zero and one unit
    // For 0.006 with two decimals keep is 0 and the 6 rounds up to "1"; the raised Exponent of -1
    // makes that 0.01.
    rec.Digits = rec.Digits[0] >= '5' ? "1" : "";
    ++rec.Exponent;
  } else {
    RoundFloatRecDigits(rec, keep);
  }
}

// ---------------------------------------------------------------- numbers

namespace {

// These words ignore the format settings, and a mask is not applied to them.
const char* NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v > 0 ? "INF" : "-INF";
}

// Integer digits (no leading zeros, empty below one) and exactly `decimals`
// decimal digits of a rounded record.
void SplitFixed(const TFloatRec& rec, int decimals, std::string& intPart, std::string& frac) {
  const std::string& d = rec.Digits;
  const int n = static_cast<int>(d.size());
  intPart.clear();
  frac.clear();
  // Zero has no digits to place, but its decimals still have to be filled.
  if (n == 0) {
    frac.assign(std::max(decimals, 0), '0');
    return;
  }
  // Does not run when Exponent is zero or less, which leaves intPart empty below one. Digits that
  // run out are filled: "12" with Exponent 4 gives "1200".
  for (int i = 0; i < rec.Exponent; ++i) intPart += i < n ? d[i] : '0';
  for (int k = 0; k < decimals; ++k) {
    const int i = rec.Exponent + k;
    // A negative index is a zero between the point and the first digit: 0.05 with two decimals
    // reads indexes -1 and 0 and gives "05".
    frac += (i >= 0 && i < n) ? d[i] : '0';
  }
}

std::string Grouped(const std::string& intPart, char sep) {
  if (sep == '\0') return intPart;
  std::string out;
  const std::size_t n = intPart.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three, so "1234567"
    // splits before its 2 and its 5.
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += intPart[i];
  }
  return out;
}

// Fixed text with `decimals` decimals, optional thousands; minus sign only
// when something non-zero is left after rounding.
std::string FixedText(double value, int decimals, bool thousands, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  TFloatRec rec = FloatToDecimal(value);
  // Rounding comes before the split, so a carry can reach the integer part: 0.999 with two
  // decimals shows as 1,00.
  RoundFloatRecDecimals(rec, decimals);
  std::string intPart, frac;
  SplitFixed(rec, decimals, intPart, frac);
  if (intPart.empty()) intPart = "0";
  // The sign is judged on the rounded digits, so -0.001 with two decimals shows as 0,00 without a
  // minus.
  std::string out = rec.Negative && !rec.Digits.empty() ? "-" : "";
  out += thousands ? Grouped(intPart, fs.ThousandSeparator) : intPart;
  if (decimals > 0) out += fs.DecimalSeparator + frac;
  return out;
}

// General text with `precision` significant digits: fixed while the value
// has at most `precision` integer digits and is at least 1E-4, otherwise
// "1,5E-5" / "1E15".
std::string GeneralText(double value, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  TFloatRec rec = FloatToDecimal(value);
  RoundFloatRecDigits(rec, precision);
  // Rounded up past the largest double (1.79769313486232E308) the text
  // would not read back: the digits are cut instead.
  static const TFloatRec largest = FloatToDecimal(std::numeric_limits<double>::max());
  // With equal exponents, plain string order is numeric order, since both digit strings start at
  // the same decimal place.
  if (rec.Exponent > largest.Exponent || (rec.Exponent == largest.Exponent && rec.Digits > largest.Digits)) {
    // The rounded digits cannot be undone, so the value is converted again and cut to the
    // precision without rounding.
    rec = FloatToDecimal(value);
    rec.Digits.resize(std::min<std::size_t>(rec.Digits.size(), precision));
    while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
  }
  if (rec.Digits.empty()) return "0";
  std::string out = rec.Negative ? "-" : "";
  const std::string& d = rec.Digits;
  const int n = static_cast<int>(d.size());
  // Exponent counts the integer digits. With precision 15, 1E15 has 16 and goes scientific, while
  // 0.0001 has Exponent -3 and still goes out in fixed form.
  if (rec.Exponent > precision || rec.Exponent < -3) {
    out += d[0];
    if (n > 1) out += fs.DecimalSeparator + d.substr(1);
    // One digit stands before the separator, hence one less than the record's Exponent.
    out += 'E' + IntToStr(rec.Exponent - 1);
  } else if (rec.Exponent <= 0) {
    out += '0';
    out += fs.DecimalSeparator;
    // The zeros between the separator and the first digit: 0.0001 has Exponent -3 and gets three
    // before its 1.
    out += std::string(-rec.Exponent, '0') + d;
  } else {
    out += d.substr(0, std::min(n, rec.Exponent));
    // Puts back the trailing zeros that the record does not store: 1200 is held as "12" with
    // Exponent 4.
    if (n < rec.Exponent) out += std::string(rec.Exponent - n, '0');
    if (n > rec.Exponent) out += fs.DecimalSeparator + d.substr(rec.Exponent);
  }
  return out;
}

// Scientific text of Format's "e": d.ddd with `precision` digits, "E",
// sign and at least three exponent digits.
std::string ScientificText(double value, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  precision = std::clamp(precision, 1, 18);
  TFloatRec rec = FloatToDecimal(value);
  RoundFloatRecDigits(rec, precision);
  std::string digits = rec.Digits;
  // Fills up to the full precision. Zero has no digits, so this is also what gives it its row of
  // zeros.
  digits.resize(precision, '0');
  // Taken after rounding, so a carry is counted: 9.99 at two digits gives "1" with Exponent 2,
  // shown as 1,0E+001.
  const int exponent = rec.Digits.empty() ? 0 : rec.Exponent - 1;
  std::string out = rec.Negative && !rec.Digits.empty() ? "-" : "";
  out += digits[0];
  if (precision > 1) out += fs.DecimalSeparator + digits.substr(1);
  std::string e = IntToStr(std::abs(exponent));
  if (e.size() < 3) e.insert(0, 3 - e.size(), '0');
  out += (exponent < 0 ? "E-" : "E+") + e;
  return out;
}

// ---- FormatFloat masks

// Splits at ";" outside quoted text.
std::vector<std::string_view> MaskSections(std::string_view mask) {
  // The sections are views into the mask and last no longer than its text. There is one more
  // section than there are separators, and any of them may be empty.
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (quote) {
      // Only the same kind of quote closes the text. One left open runs to the end of the mask,
      // and semicolons inside it do not split.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(mask.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(mask.substr(start));
  return sections;
}

// Without a sign after it the letter E is ordinary text of the mask.
bool IsExponentAt(std::string_view sec, std::size_t i) {
  return (sec[i] == 'E' || sec[i] == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-');
}

// What one section asks for, counted before any digit is placed. "#,##0.00" gives intPlaces 4,
// minInt 1, decPlaces 2, minDec 2 and thousands set.
struct MaskInfo {
  int intPlaces = 0;      // "0"/"#" before the point
  int minInt = 0;         // from the first "0" of the integer part on
  int decPlaces = 0;      // "0"/"#" after the point
  int minDec = 0;         // up to the last "0" after the point
  bool thousands = false;
  bool scientific = false;
  int expDigits = 0;      // "0" after "E+"/"E-"
};

// Counts placeholders in the same walk that ApplyMask later makes to write them. Both must agree
// on quotes, the exponent and the point, or digits would be put in the wrong places.
MaskInfo AnalyseMask(std::string_view sec) {
  MaskInfo m;
  int firstIntZero = -1;
  bool afterPoint = false, inExp = false;
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = sec.find(c, i + 1);
      i = close == std::string_view::npos ? sec.size() : close;
    } else if (inExp) {
      if (c == '0') ++m.expDigits;
    } else if (IsExponentAt(sec, i)) {
      m.scientific = inExp = true;
      // Skips the sign that belongs to the exponent letter.
      ++i;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++m.decPlaces;
        // Moves on with each zero, so a "#" before the last zero is required too: "0.#0" has
        // minDec 2.
        if (c == '0') m.minDec = m.decPlaces;
      } else {
        if (c == '0' && firstIntZero < 0) firstIntZero = m.intPlaces;
        ++m.intPlaces;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      m.thousands = true;
    }
  }
  // From the first zero on, each place must be filled, even one marked "#": "#0#" has three places
  // and minInt 2.
  m.minInt = firstIntZero < 0 ? 0 : m.intPlaces - firstIntZero;
  return m;
}

// The digits one section shows for a value.
struct MaskDigits {
  std::string intPart;  // already filled with zeros up to minInt
  std::string frac;     // trailing zeros beyond minDec removed
  int exponent = 0;
  bool zero = true;
  bool negative = false;
};

MaskDigits MaskValue(const MaskInfo& m, double value) {
  MaskDigits out;
  TFloatRec rec = FloatToDecimal(value);
  int intCount;
  if (m.scientific) {
    // At least one digit has to stand before the point, even if the mask has no integer place.
    intCount = std::max(m.intPlaces, 1);
    RoundFloatRecDigits(rec, intCount + m.decPlaces);
    if (!rec.Digits.empty()) {
      // Read after rounding, because a carry may have raised it. For 1234.5 under "0.00E+00" the
      // digits are "123" and Exponent 4, so 3 goes to the exponent and one digit stays before the
      // point.
      out.exponent = rec.Exponent - intCount;
      rec.Exponent = intCount;
    }
  } else {
    RoundFloatRecDecimals(rec, m.decPlaces);
  }
  SplitFixed(rec, m.decPlaces, out.intPart, out.frac);
  // Judged after rounding, as FormatFloat chooses the section for zero by it: 0.001 under "0.00"
  // counts as zero.
  out.zero = rec.Digits.empty();
  out.negative = rec.Negative && !out.zero;
  // With "000" the value 5 becomes "005". With minInt 0 a value below one keeps an empty integer
  // part, so 0.5 under "#.00" shows no leading zero.
  if (static_cast<int>(out.intPart.size()) < m.minInt) out.intPart.insert(0, m.minInt - out.intPart.size(), '0');
  while (static_cast<int>(out.frac.size()) > m.minDec && out.frac.back() == '0') out.frac.pop_back();
  return out;
}

std::string ApplyMask(std::string_view sec, const MaskInfo& m, const MaskDigits& v, bool minus,
                      const TFormatSettings& fs) {
  std::string out = minus ? "-" : "";
  const std::string& s = v.intPart;
  const int len = static_cast<int>(s.size());
  auto digit = [&](int j) {
    // len minus j is the number of digits still to come, this one included; j above 0 keeps a
    // separator from leading the number.
    if (m.thousands && fs.ThousandSeparator != '\0' && j > 0 && (len - j) % 3 == 0) out += fs.ThousandSeparator;
    out += s[j];
  };
  // Integer digits line up from the right with the placeholders; digits
  // beyond the placeholders go out at the first one.
  auto intPlace = [&](int i) {
    // 1234 under the mask "0" has three digits too many; they go out here, before the last one
    // takes the place itself.
    if (i == 0)
      for (int j = 0; j < len - m.intPlaces; ++j) digit(j);
    const int j = len - m.intPlaces + i;
    // A negative j is a place with no digit for it, as in 5 under "##0", and prints nothing.
    if (j >= 0) digit(j);
  };
  int intIdx = 0, decIdx = 0;
  bool afterPoint = false, inExp = false;
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = sec.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? sec.size() : close;
      // The text goes out without its quotes, and mask characters inside it have no effect.
      out.append(sec.substr(i + 1, end - i - 1));
      i = end;
    } else if (inExp && (c == '0' || c == '#')) {
      // the exponent's digits went out with its letter
    } else if (!inExp && IsExponentAt(sec, i)) {
      inExp = true;
      out += c;
      // A minus is written for either form of the exponent, a plus just when the mask has "E+".
      if (v.exponent < 0) {
        out += '-';
      } else if (sec[i + 1] == '+') {
        out += '+';
      }
      std::string e = IntToStr(std::abs(v.exponent));
      if (static_cast<int>(e.size()) < m.expDigits) e.insert(0, m.expDigits - e.size(), '0');
      out += e;
      ++i;
    } else if (inExp) {
      out += c;
    } else if ((c == '0' || c == '#') && !afterPoint) {
      intPlace(intIdx++);
    } else if ((c == '0' || c == '#') && afterPoint) {
      // Places past the remaining decimals print nothing, because MaskValue has already cut the
      // optional zeros.
      if (decIdx < static_cast<int>(v.frac.size())) out += v.frac[decIdx];
      ++decIdx;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      // In a mask such as ".00" no place would carry the integer digits, so they all go out here:
      // 12.5 gives 12,50.
      if (m.intPlaces == 0)
        for (int j = 0; j < len; ++j) digit(j);
      // When no decimals are left the separator goes too: 5 under "0.##" gives "5".
      if (!v.frac.empty()) out += fs.DecimalSeparator;
    } else if (c == ',' && !afterPoint) {
      // thousands separators are placed with the digits
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view mask, long double value) { return FormatFloat(mask, value, FormatSettings); }

std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& fs) {
  // The digits are worked out from a double, so extra precision of the long double is dropped
  // here.
  const double v = static_cast<double>(value);
  if (!std::isfinite(v)) return NonFinite(v);
  if (mask.empty()) return GeneralText(v, 15, fs);
  const std::vector<std::string_view> sections = MaskSections(mask);
  // A section that is absent reads as empty, so both cases fall back to the first section in the
  // same way.
  auto section = [&](std::size_t i) { return i < sections.size() ? sections[i] : std::string_view(); };
  // A negative value uses the second section when there is one (its own
  // sign written in it); a value that rounds to zero uses the third.
  const bool ownNegative = v < 0 && !section(1).empty();
  std::string_view sec = ownNegative ? section(1) : section(0);
  MaskInfo info = AnalyseMask(sec);
  MaskDigits digits = MaskValue(info, v);
  // This overrides the negative section: -0.001 under "0.00;(0.00)" rounds to zero and is shown by
  // the first section as 0,00. The digits are worked out again because another section may have
  // other places.
  if (digits.zero) {
    sec = section(2).empty() ? section(0) : section(2);
    info = AnalyseMask(sec);
    digits = MaskValue(info, 0);
    return ApplyMask(sec, info, digits, false, fs);
  }
  // The minus is added when the first section has to serve for a negative value; the second
  // section carries its own marking.
  return ApplyMask(sec, info, digits, digits.negative && !ownNegative, fs);
}

// The nearest double of an amount of ten-thousandths has that decimal for
// its shortest text, on which the mask rounds.
std::string FormatFloat(std::string_view mask, Currency value) { return FormatFloat(mask, value.ToDouble()); }
std::string FormatFloat(std::string_view mask, Currency value, const TFormatSettings& fs) {
  return FormatFloat(mask, value.ToDouble(), fs);
}

std::string FloatToStr(long double value) { return FloatToStr(value, FormatSettings); }
std::string FloatToStr(long double value, const TFormatSettings& fs) {
  // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0,3. The text may
  // therefore not read back to exactly the same double.
  return GeneralText(static_cast<double>(value), 15, fs);
}

bool TryStrToFloat(std::string_view s, double& value) { return TryStrToFloat(s, value, FormatSettings); }

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs) {
  // Rebuilt as the "C" form, which from_chars reads without any locale.
  const std::string s = Trim(text);
  std::string buf;
  std::size_t i = 0;
  // A plus is accepted but not copied, as from_chars would refuse it at the start of a number.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') buf += '-';
    ++i;
  }
  int digits = 0;
  auto takeDigits = [&] {
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') buf += s[i++], ++n;
    return n;
  };
  digits += takeDigits();
  // Thousands separators are not accepted: with the Brazilian settings "1.234,5" stops at the
  // point and is refused by the length test further down.
  if (i < s.size() && s[i] == fs.DecimalSeparator) {
    buf += '.';
    ++i;
    digits += takeDigits();
  }
  // Digits on either side are enough, so "5," and ",5" pass while a lone separator or sign does
  // not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    buf += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) buf += s[i++];
    // Checked here because from_chars would read the "1" of "1e" and merely stop before the
    // letter.
    if (takeDigits() == 0) return false;
  }
  if (i != s.size()) return false;
  const char* end = buf.data() + buf.size();
  double v;
  const auto [ptr, ec] = std::from_chars(buf.data(), end, v);
  if (ec == std::errc() && ptr == end) {
    value = v;
    return true;
  }
  // Out of range covers both too small and too large, and v does not tell which.
  if (ec != std::errc::result_out_of_range) return false;
  // Below the smallest double the value is zero; above the largest it is
  // refused.
  long double wide;
  const auto [wptr, wec] = std::from_chars(buf.data(), end, wide);
  // Comparing with 1 separates the two cases. Where long double has the wider range, 1E-400 is
  // read, lies below 1 and becomes zero, while 1E400 is refused.
  if (wec != std::errc() || wptr != end || std::fabs(wide) >= 1) return false;
  value = static_cast<double>(wide);
  return true;
}

double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings); }
double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  double v;
  // v is read just when the parse succeeded, since a failed one leaves it unset.
  if (!TryStrToFloat(s, v, fs)) throw EConvertError(Quoted(s) + " is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def) { return StrToFloatDef(s, def, FormatSettings); }
double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(s, v, fs) ? v : def;
}

// ---------------------------------------------------------------- Format

namespace {

std::string CurrencyText(double value, int decimals, const TFormatSettings& fs) {
  std::string number = FixedText(value, decimals, true, fs);
  // The sign is taken from the rounded text, so an amount that rounds to zero uses the positive
  // layout. It is then removed, because each negative layout puts it in its own place: layout 9
  // gives "-R$ 1,50".
  const bool negative = !number.empty() && number[0] == '-';
  if (negative) number.erase(0, 1);
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + number;
      case 1: return number + c;
      case 2: return c + " " + number;
      default: return number + " " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return "(" + c + number + ")";
    case 1: return "-" + c + number;
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 4: return "(" + number + c + ")";
    case 5: return "-" + number + c;
    case 6: return number + "-" + c;
    case 7: return number + c + "-";
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    case 10: return number + " " + c + "-";
    case 11: return c + " " + number + "-";
    case 12: return c + " -" + number;
    case 13: return number + "- " + c;
    case 14: return "(" + c + " " + number + ")";
    default: return "(" + number + " " + c + ")";
  }
}

// First `count` code points of the text.
std::string CutCodePoints(const std::string& s, int count) {
  // Cuts between characters, so an accented letter is not left half written. A byte that is not
  // UTF-8 counts as one character, the same rule as in CodePointCount.
  std::size_t i = 0;
  for (int n = 0; n < count && i < s.size(); ++n) {
    char32_t cp;
    const std::size_t len = Utf8Decode(s, i, cp);
    i += len ? len : 1;
  }
  return s.substr(0, i);
}

int CodePointCount(const std::string& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    char32_t cp;
    const std::size_t len = Utf8Decode(s, i, cp);
    i += len ? len : 1;
  }
  return n;
}

}  // namespace

// Reads each specifier as optional index and colon, optional minus, width, point and precision,
// then the type letter. Any departure from that order, or an argument of another kind, raises
// EConvertError.
std::string FormatV(std::string_view fmt, const std::vector<TVarRec>& args, const TFormatSettings& fs) {
  auto invalid = [&]() { return EConvertError("Format " + Quoted(fmt) + " invalid or incompatible with argument"); };
  std::string out;
  std::size_t next = 0;
  auto arg = [&](TVarRec::Kind kind) -> const TVarRec& {
    // Kinds are not converted: "%d" with a floating argument raises. The index is checked here as
    // well, so one given in the text needs no check where it is read.
    if (next >= args.size() || args[next].kind != kind) throw invalid();
    return args[next++];
  };
  // Reads a number, or "*" taking the next integer argument; -1 when absent.
  auto number = [&](std::size_t& i) -> int64_t {
    if (i < fmt.size() && fmt[i] == '*') {
      ++i;
      // The star uses up an argument, so it must stand in the list before the value it applies to.
      return arg(TVarRec::kInt).i;
    }
    int64_t n = -1;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') n = (n < 0 ? 0 : n * 10) + (fmt[i++] - '0');
    return n;
  };
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    if (++i >= fmt.size()) throw invalid();
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    // This number may be an index or a width, which the colon after it decides. In "%1:5d" the 1
    // becomes the index, and the 5 is read as the width further down.
    int64_t width = number(i);
    if (i < fmt.size() && fmt[i] == ':') {  // argument index
      if (width < 0) throw invalid();
      // Later specifiers carry on from here, so after "%0:d" a plain "%d" takes argument 1.
      next = static_cast<std::size_t>(width);
      ++i;
      width = -1;
    }
    bool left = false;
    // The minus is looked for just when no width has been read, since it has to stand before the
    // width.
    if (width < 0 && i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    if (width < 0) width = number(i);
    int64_t prec = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A point with no number after it means precision 0, not the default.
      prec = std::max<int64_t>(number(i), 0);
    }
    if (i >= fmt.size()) throw invalid();
    std::string text;
    switch (AsciiLower(fmt[i])) {
      case 'd':
      case 'u':
      case 'x': {
        const int64_t v = arg(TVarRec::kInt).i;
        const char type = AsciiLower(fmt[i]);
        if (type == 'x') {
          // A negative number shows its full 64-bit pattern: -1 gives sixteen F.
          text = IntToHex(static_cast<uint64_t>(v), 0);
        } else if (type == 'u') {
          text = std::to_string(static_cast<uint64_t>(v));
        } else {
          text = IntToStr(v);
        }
        const bool neg = text[0] == '-';
        const int64_t digits = static_cast<int64_t>(text.size()) - (neg ? 1 : 0);
        // Precision is a minimum number of digits and the zeros go in after the sign: "%.5d" of
        // -42 gives "-00042".
        if (prec > digits) text.insert(neg ? 1 : 0, prec - digits, '0');
        break;
      }
      case 's':
        text = arg(TVarRec::kText).text;
        if (prec >= 0) text = CutCodePoints(text, static_cast<int>(prec));
        break;
      case 'f':
        text = FixedText(static_cast<double>(arg(TVarRec::kFloat).f), prec < 0 ? 2 : static_cast<int>(prec), false, fs);
        break;
      case 'n':
        text = FixedText(static_cast<double>(arg(TVarRec::kFloat).f), prec < 0 ? 2 : static_cast<int>(prec), true, fs);
        break;
      case 'e':
        text = ScientificText(static_cast<double>(arg(TVarRec::kFloat).f), prec < 0 ? 15 : static_cast<int>(prec), fs);
        break;
      case 'g':
        // Unlike the other floating types, precision 0 means the default of 15 here.
        text = GeneralText(static_cast<double>(arg(TVarRec::kFloat).f),
                           prec <= 0 ? 15 : static_cast<int>(std::min<int64_t>(prec, 18)), fs);
        break;
      case 'm':
        text = CurrencyText(static_cast<double>(arg(TVarRec::kFloat).f),
                            prec < 0 ? fs.CurrencyDecimals : static_cast<int>(prec), fs);
        break;
      default:
        throw invalid();
    }
    // Counted in characters so that accented text lines up in columns. With no width the result is
    // negative and nothing is added; a longer text is not cut.
    const int64_t pad = width - CodePointCount(text);
    if (pad > 0) text.insert(left ? text.size() : 0, pad, ' ');
    out += text;
  }
  return out;
}

// ---------------------------------------------------------------- base64

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Each group of three bytes, a partial last one included, becomes four symbols.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes are packed into 24 bits and read out as four groups of six. Bytes past the end
    // count as zero bits.
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    // A last group of one byte has two symbols and two padding signs: "A" gives "QQ==".
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

AnsiString DecodeBase64(std::string_view text) {
  auto bad = [&] { return EConvertError("Invalid Base64 text"); };
  std::string out;
  uint32_t acc = 0;
  int bits = 0, padding = 0, symbols = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    // strchr also finds the terminating zero of the table, so a zero byte in the text has to be
    // ruled out first.
    const char* p = c ? std::strchr(kBase64, c) : nullptr;
    // Padding may stand just at the end; a symbol after it is refused.
    if (!p || padding > 0) throw bad();
    // Old bits are pushed out at the top of acc without harm, since just the lowest `bits` of them
    // are still to be used.
    acc = (acc << 6) | static_cast<uint32_t>(p - kBase64);
    bits += 6;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // One symbol over a multiple of four holds six bits, too few for a byte. Padding may be left out
  // entirely, but if present it must complete the group: "QQ" and "QQ==" pass, "QQ=" does not.
  if (symbols % 4 == 1 || padding > 2 || (padding > 0 && (symbols + padding) % 4 != 0)) throw bad();
  return out;
}

// ---------------------------------------------------------------- files

namespace {
// Call it straight after the failing call, before close or unlink can change errno.
std::string ErrnoText() { return SysErrorMessage(errno); }
}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts, while a directory or a device does
  // not.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  const std::string dir = ExcludeTrailingPathDelimiter(path);
  // Starts at 1 so that the leading delimiter of an absolute path does not ask for an empty name.
  // "/a/b" creates "/a" and then "/a/b".
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == PathDelim) {
      const std::string part = dir.substr(0, pos);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  // EEXIST is also the answer when a plain file has the name, so the result is confirmed here. An
  // empty dir means the path was the root itself.
  return DirectoryExists(dir.empty() ? std::string(1, PathDelim) : dir);
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  // The system refuses an existing target in the same step as the rename, so no file can appear in
  // between.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Just these two errors mean that the flag is not supported; any other one is the real answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag.
  struct stat st;
  // lstat does not follow links, so even a link that points nowhere counts as an existing target.
  if (lstat(to.c_str(), &st) == 0) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

std::string ExtractFilePath(std::string_view fileName) {
  const std::size_t p = fileName.rfind(PathDelim);
  // Keeps the final delimiter, so a file name can be appended directly: "/a/b.txt" gives "/a/".
  return p == std::string_view::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  const std::size_t p = fileName.rfind(PathDelim);
  if (p == std::string_view::npos) return std::string();
  // Drops the delimiter except for the root, where "/b.txt" must give "/" and not an empty text.
  return std::string(fileName.substr(0, p == 0 ? 1 : p));
}

std::string ExtractFileName(std::string_view fileName) {
  const std::size_t p = fileName.rfind(PathDelim);
  return std::string(p == std::string_view::npos ? fileName : fileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  const std::size_t p = fileName.rfind('.');
  const std::size_t d = fileName.rfind(PathDelim);
  // A dot before the last delimiter belongs to a directory: "/a.b/c" has no extension.
  if (p == std::string_view::npos || (d != std::string_view::npos && p < d)) return std::string();
  return std::string(fileName.substr(p));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  const std::size_t extLen = ExtractFileExt(fileName).size();
  // ext brings its own dot. Without an extension in the name it is simply appended, and an empty
  // ext removes the old one.
  return std::string(fileName.substr(0, fileName.size() - extLen)) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  // An empty path becomes the bare delimiter, which means the root and not the current directory.
  if (out.empty() || out.back() != PathDelim) out += PathDelim;
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  // Removes one delimiter at most and turns "/" into an empty text, which ForceDirectories allows
  // for.
  if (!out.empty() && out.back() == PathDelim) out.pop_back();
  return out;
}

// Reads until the end is reported instead of asking for the size first, because files under /proc
// report a size of zero. FindProcesses depends on this.
AnsiString ReadFileBytes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + ErrnoText());
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is taken before close, which may change errno.
      const std::string msg = ErrnoText();
      close(fd);
      throw EFOpenError("Cannot read file \"" + path + "\". " + msg);
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return out;
}

namespace {

// Writes every byte (and, with `sync`, to the disk) and closes the file;
// false with errno set when any of it fails.
bool WriteAndClose(int fd, std::string_view bytes, bool sync) {
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // write may take fewer bytes than offered, so the rest is offered again from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0)
      done += static_cast<std::size_t>(n);
    else
      ok = errno == EINTR;
  }
  if (ok && sync) ok = fsync(fd) == 0;
  // close may overwrite errno even when it succeeds, and the caller builds its message from it.
  const int error = errno;
  // Some file systems report a failed write just at close, so this counts as a failure of the
  // whole.
  if (close(fd) != 0) return false;
  errno = error;
  return ok;
}

}  // namespace

void WriteFileBytes(const std::string& path, std::string_view bytes, unsigned mode) {
  // Empties an existing file at once, so a failure afterwards loses the old contents;
  // ReplaceFileBytes keeps them until the new ones are complete. The mode applies to a newly
  // created file, reduced by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + ErrnoText());
  // A mode closed to others is for secrets: an existing file closes too,
  // before the bytes go in.
  if ((mode & 077) == 0 && fchmod(fd, mode & 07777) != 0) {
    const std::string msg = ErrnoText();
    close(fd);
    throw EFCreateError("Cannot protect file \"" + path + "\". " + msg);
  }
  if (!WriteAndClose(fd, bytes, false)) throw EFCreateError("Cannot write file \"" + path + "\". " + ErrnoText());
}

void ReplaceFileBytes(const std::string& path, std::string_view bytes, unsigned mode) {
  // Through a link, the file it names is the one replaced.
  std::string target = path;
  // realpath fails when the file does not exist yet, and the path is then used as given. Its
  // result comes from malloc and is freed here.
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    free(real);
  }
  struct stat st;
  // An existing file's permissions win over the mode passed in, because the new file takes its
  // place.
  if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // The temporary file lies beside the target, since rename cannot move a file between file
  // systems.
  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + ErrnoText());
  // Set on the descriptor, so the umask does not reduce it, and before any byte is written.
  bool ok = fchmod(fd, mode) == 0;
  if (!ok) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  // The order matters: the bytes reach the disk before the name changes hands, so the target shows
  // either the old contents or all of the new. WriteAndClose has closed fd in either case.
  ok = ok && WriteAndClose(fd, bytes, true) && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    // Taken before unlink for the sake of errno. The temporary file is removed so that failed
    // attempts do not pile up.
    const std::string msg = ErrnoText();
    unlink(temp.c_str());
    throw EFCreateError("Cannot write file \"" + path + "\". " + msg);
  }
}

double FileAgeDateTime(const std::string& path) {
  struct stat st;
  // Zero stands for a file that cannot be examined, and callers have to test for it before using
  // the date.
  if (stat(path.c_str(), &st) != 0) return 0;
  const TDateTime utc = IncMilliSecond(UnixToDateTime(st.st_mtim.tv_sec), st.st_mtim.tv_nsec / 1000000);
  return UniversalToLocal(utc);
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  // -1 keeps a failure apart from an empty file, whose size is 0.
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

std::string ParamStr0() {
  char buf[4096];
  // readlink writes no terminator, so its result is the length of the text. A failure gives an
  // empty path.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

uint64_t GetTickCount64() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, so deadlines such as the one in
  // KillProcesses hold. Its start is arbitrary, and just differences between two readings mean
  // anything.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// errno belongs to the calling thread and is overwritten by later failures, so read it right after
// the call in question.
int GetLastError() { return errno; }

std::string SysErrorMessage(int code) {
  // Local to the call, so threads do not share it; the returned string copies the text before buf
  // goes away.
  char buf[256];
  // GNU strerror_r: returns the text, which may or may not be in buf.
  return strerror_r(code, buf, sizeof buf);
}
