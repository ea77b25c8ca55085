// Number and date texts come from the settings, never from the process
// locale: the same texts under "C" and under the Brazilian locale.
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

#include "platform/DateUtils.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

// Collects texts from the conversions that a locale could sway. Parsed numbers and dates are
// turned back into text, so one list covers reading as well as writing.
std::vector<std::string> Texts() {
  const TFormatSettings inv = TFormatSettings::Invariant();
  // The 345 ms appear only where a mask asks for `zzz`; the INI text ends at the seconds.
  const TDateTime dt = EncodeDateTime(2022, 5, 23, 10, 11, 12, 345);
  TMemIniFile ini;
  ini.WriteFloat("S", "f", 1234.5);
  ini.WriteDateTime("S", "d", dt);
  return {
      FormatFloat("#,##0.00", 1234567.891),
      FormatFloat("0.000", -0.0005),
      FormatFloat("#,##0.00", 1234.5, inv),
      FloatToStr(0.1 + 0.2),
      FloatToStr(1.5e-7),
      FloatToStr(1234.5, inv),
      Format("%.2f|%n|%m|%e|%g|%d", 1.005, 1234.5, 9.99, 1234.5, 0.25, 12),
      FormatFS(inv, "%.3f", 2.5),
      FloatToStr(StrToFloat("1,5")),
      FloatToStr(StrToFloat("2.25", inv)),
      FormatDateTime("dddd, d 'de' mmmm 'de' yyyy hh:nn:ss.zzz", dt),
      DateTimeToStr(StrToDateTime("23/05/2022 10:11:12")),
      FormatDateTime("ddd mmm", dt, inv),
      ini.ReadString("S", "f", ""),
      ini.ReadString("S", "d", ""),
      FloatToStr(ini.ReadFloat("S", "f", 0)),
      AnsiUpperCase("ação"),
  };
}

TEST(LocaleIndependence, TextsAreTheSameUnderTheBrazilianLocale) {
  // In the order of the list in Texts(): a change to one needs the same change in the other.
  const std::vector<std::string> expected = {
      "1.234.567,89",
      "-0,001",
      "1234.50",
      "0,3",
      "1,5E-7",
      "1234.5",
      "1,01|1.234,50|R$ 9,99|1,23450000000000E+003|0,25|12",
      "2.500",
      "1,5",
      "2,25",
      "segunda-feira, 23 de maio de 2022 10:11:12.345",
      "23/05/2022 10:11:12",
      "Mon May",
      "1234.5",
      "23/05/2022 10:11:12",
      "1234,5",
      "AÇÃO",
  };
  // Compared first under the locale the program starts with, so that a later difference can come
  // only from the switch.
  EXPECT_EQ(Texts(), expected);

  // Copied into a string, since a later setlocale may overwrite the text it points to.
  const std::string saved = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "pt_BR.UTF-8")) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
  char c[16];
  // Shows that the switch took effect; otherwise the comparison below could pass without testing
  // anything.
  snprintf(c, sizeof c, "%.1f", 1.5);
  const std::string cText = c;  // the C library now writes a decimal comma
  const std::vector<std::string> underBrazil = Texts();
  // Restored before the expectations, so that later tests run under the former locale whatever
  // these give.
  setlocale(LC_ALL, saved.c_str());

  EXPECT_EQ(cText, "1,5");
  EXPECT_EQ(underBrazil, expected);
}

}  // namespace
