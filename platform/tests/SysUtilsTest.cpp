/*
 * Tests the helpers for text, numbers, files and processes, largely through tables of inputs and
 * expected results. Number texts take their separators from a TFormatSettings: many cases pass kBr
 * or Invariant(), while a few leave it out to check the process-wide settings. Reading and writing
 * numbers are tested apart and then against each other. The file tests that touch the disk work in
 * a TempDir of their own and check modes and links with direct system calls.
 */
#include "platform/SysUtils.h"

#include <cfloat>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DateUtils.h"
#include "platform/tests/TempDir.h"

namespace {

const TFormatSettings kBr = TFormatSettings::Brazilian();

TEST(SysUtilsText, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a \x01"), "  a");
  EXPECT_EQ(Trim("  "), "");
  EXPECT_EQ(Trim(" ção "), "ção");  // bytes of accented letters are not blanks
}

TEST(SysUtilsText, CaseMapping) {
  EXPECT_EQ(UpperCase("ação"), "AçãO");  // ASCII only
  EXPECT_EQ(LowerCase("AÇÃO"), "aÇÃo");
  // A fixed distance between small and capital letters will not do: ÿ is U+00FF but its capital is
  // U+0178, and ő and Ő are neighbours at U+0151 and U+0150.
  EXPECT_EQ(AnsiUpperCase("ação ñ é ü ÿ ő"), "AÇÃO Ñ É Ü Ÿ Ő");
  EXPECT_EQ(AnsiLowerCase("ÁÉÍÓÚ ÇÃÕ Ÿ İ"), "áéíóú çãõ ÿ i");
  // ß has no single capital in common use and stays, while the dotless ı becomes a plain I.
  EXPECT_EQ(AnsiUpperCase("straße ı"), "STRAßE I");
  EXPECT_EQ(AnsiUpperCase("a\xFF"), "A\xFF");  // invalid bytes pass unchanged
}

TEST(SysUtilsText, ComparisonsIgnoreAsciiCase) {
  EXPECT_TRUE(SameText("Venda", "VENDA"));
  EXPECT_FALSE(SameText("Venda", "Vendas"));
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  // A text that is the beginning of the other sorts before it.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_EQ(CompareText("x", "X"), 0);
  EXPECT_TRUE(StartsText("pag", "Pagto000"));
  EXPECT_FALSE(StartsStr("pag", "Pagto000"));
  EXPECT_TRUE(EndsStr(".ini", "venda.ini"));
  // The ending comes first and is longer than the text here, which must give false without looking
  // before the text's start.
  EXPECT_FALSE(EndsStr("venda.ini", "ini"));
  EXPECT_TRUE(ContainsStr("abc", "b"));
  // The count is of characters, not bytes: ─ takes three bytes in UTF-8, so the result has nine.
  EXPECT_EQ(StringOfChar(U'─', 3), "───");
  EXPECT_EQ(StringOfChar(U'x', 0), "");
  EXPECT_EQ(StringOfChar(U'x', -2), "");
}

// Hexadecimal is marked by `$` or `0x`, and a sign goes before the mark: `-$10` is -16. Blanks are
// allowed around the number but not within it. A value one past INT64_MAX is refused instead of
// wrapping round to a negative one.
TEST(SysUtilsIntegers, ReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"12", true, 12},           {" 12 ", true, 12},       {"-7", true, -7},        {"+7", true, 7},
      {"$FF", true, 255},         {"0x1f", true, 31},       {"-$10", true, -16},     {"", false, 0},
      {"12a", false, 0},          {"1 2", false, 0},        {"--1", false, 0},       {"$", false, 0},
      {"9223372036854775807", true, INT64_MAX},             {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},                    {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    // The value is compared only on success; nothing is expected of it after a failure.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  // Fits in 64 bits but is one past the highest 32-bit integer, so it raises instead of being cut.
  EXPECT_THROW(StrToInt("2147483648"), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 5), 5);
  EXPECT_EQ(StrToInt64Def("", -1), -1);
  try {
    StrToInt("abc");
    // Reached only when StrToInt did not throw, which would otherwise pass unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(SysUtilsIntegers, Texts) {
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum: six digits stay six although two were asked for.
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

struct MaskCase {
  const char* mask;
  double value;
  const char* expected;
};

// Sections parted by `;` serve positive, negative and zero values. The choice follows the rounded
// value: 0.001 under two decimals counts as zero and gives `zero`, and -0.004 loses its sign. An
// empty negative section falls back on the first one with a minus: -5 gives `-5,00`. Digits beyond
// the mask's places go in front of the first one, so 123456 under `00-00` gives `1234-56`.
TEST(SysUtilsFormatFloat, MasksOfTheSystem) {
  // In a mask the comma only asks for thousands separators and the point marks the decimals; the
  // characters written come from kBr, so `,0.00` gives `1.234.567,89`. `E+00` writes the
  // exponent's sign and two digits, `E-0` leaves out the plus: `1,2E3`. With `#` alone zero leaves
  // no digit at all, hence the empty text for `#.##`.
  const MaskCase cases[] = {
      {"0", 1234.5, "1235"},
      {"0", -1234.5, "-1235"},
      {"0", 2.5, "3"},
      {"0", -0.4, "0"},
      {"0.00", 1234.5, "1234,50"},
      {"0.00", -0.005, "-0,01"},
      {"0.00", -0.004, "0,00"},
      {",0.00", 1234567.891, "1.234.567,89"},
      {",0.00", 0.5, "0,50"},
      {"#,##0.00", 0, "0,00"},
      {"#,##0.00", 999.999, "1.000,00"},
      {"#,##0.00", -1234.5, "-1.234,50"},
      {"#,##0.00", 123, "123,00"},
      {"#,##0", 1e15, "1.000.000.000.000.000"},
      {"0.000", 1.0005, "1,001"},
      {"0.000", 0.0004, "0,000"},
      {"#0.00", 0.5, "0,50"},
      {"00", 7, "07"},
      {"00", 123, "123"},
      {"000", 5, "005"},
      {"000", 1000, "1000"},
      {"0.##", 1.5, "1,5"},
      {"0.##", 2, "2"},
      {"0.0#", 2, "2,0"},
      {"#.##", 0, ""},
      {"00-00", 1234, "12-34"},
      {"00-00", 123456, "1234-56"},
      {"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"},
      {"\"Total: \"0", 42, "Total: 42"},
      {"0 'kg'", 3, "3 kg"},
      {"0.00;(0.00)", -5, "(5,00)"},
      {"0.00;(0.00)", 5, "5,00"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;-0.00;'zero'", 0.001, "zero"},
      {"0.00;;'zero'", -5, "-5,00"},
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.00E+00", 0.000123, "1,23E-04"},
      {"0.0E-0", 1234.5, "1,2E3"},
      {"0.00E+00", -1234.5, "-1,23E+03"},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value, kBr), c.expected) << c.mask << " " << c.value;
}

// The double nearest to 1.005 is about 1.00499999999999989, so rounding its binary value would
// give 1,00; rounding the text 1.005 gives 1,01. The case 1.0049999 is below the half as text too
// and has to stay at 1,00.
TEST(SysUtilsFormatFloat, RoundsHalfAwayFromZeroOnTheDecimalText) {
  // Each value is a little below the half in binary; its shortest text is
  // the exact half, which rounds away from zero.
  const MaskCase cases[] = {
      {"0.00", 1.005, "1,01"},   {"0.00", 2.675, "2,68"},   {"0.00", 0.285, "0,29"},  {"0.00", 1.115, "1,12"},
      {"0.00", -1.005, "-1,01"}, {"0.0", 0.05, "0,1"},      {"0.00", 10.235, "10,24"}, {"0", 0.5, "1"},
      {"0.00", 1.0049999, "1,00"}, {"0.000", 2.0005, "2,001"},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value, kBr), c.expected) << c.mask << " " << c.value;
}

TEST(SysUtilsFormatFloat, SeparatorsComeFromTheSettings) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, inv), "1234.50");  // no thousands separator
  TFormatSettings us = inv;
  // The mask's comma has no effect until the settings name a separator.
  us.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
  EXPECT_EQ(FormatFloat("0.00", 1.5), "1,50");  // the process-wide settings are Brazilian
  // An empty mask does not give an empty text: the number comes out in plain form.
  EXPECT_EQ(FormatFloat("", 0.5, kBr), "0,5");
  // Values that are not finite have no digits to place, so the mask is passed over.
  EXPECT_EQ(FormatFloat("0.00", NAN, kBr), "NAN");
  EXPECT_EQ(FormatFloat("0.00", -INFINITY, kBr), "-INF");
}

// At most 15 significant digits are written, without trailing zeros. The exponent form begins at
// 1E15 and below 0.0001. The form is chosen after rounding: 999999999999999.9 has 16 digits,
// rounds up to 1000000000000000 and so is written `1E15`. Negative zero is written without its
// sign.
TEST(SysUtilsFloatToStr, GeneralFormWith15Digits) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.1 + 0.2, "0,3"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {1e-6, "1E-6"},
      {1e-5, "1E-5"},
      {0.0001, "0,0001"},
      {123.456, "123,456"},
      {-2.5, "-2,5"},
      {0, "0"},
      {-0.0, "0"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {123456789012345678.0, "1,23456789012346E17"},
      {1.5e-7, "1,5E-7"},
      {-1e20, "-1E20"},
      {100, "100"},
      {1234567, "1234567"},
      {999999999999999.9, "1E15"},
      // Rounded to 15 digits the largest doubles would lie beyond the
      // largest double: their digits are cut instead.
      {DBL_MAX, "1,79769313486231E308"},
      {-DBL_MAX, "-1,79769313486231E308"},
      {1.797693134862314E308, "1,79769313486231E308"},
      {1.79769313486231E308, "1,79769313486231E308"},
      {1.7976931348623E308, "1,7976931348623E308"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, kBr), c.expected) << c.value;
  EXPECT_EQ(FloatToStr(1234.5, TFormatSettings::Invariant()), "1234.5");
  EXPECT_EQ(FloatToStr(1234.5L), "1234,5");
}

// Every number text written reads back, the extremes included.
TEST(SysUtilsFloatToStr, TextReadsBack) {
  for (double v : {DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, 1e308, 9.999999999999999e307, 0.1 + 0.2}) {
    double lido = 0;
    EXPECT_TRUE(TryStrToFloat(FloatToStr(v, kBr), lido, kBr)) << FloatToStr(v, kBr);
    // With 15 digits written, the last bits may differ. The quotient is compared because no fixed
    // difference would suit both DBL_TRUE_MIN and DBL_MAX.
    EXPECT_NEAR(lido / v, 1, 1e-14) << FloatToStr(v, kBr);
  }
}

// Only the settings' decimal separator is taken, and thousands separators are not: with kBr both
// `1.5` and `1.234,56` are refused, so a point is never silently misread. Digits may be missing on
// one side of the comma, but not on both. A value too large, `1e400`, is refused, while one too
// small, `1e-400`, reads as 0.
TEST(SysUtilsStrToFloat, ReadsTheSettingsForm) {
  const struct {
    const char* text;
    double value;
  } good[] = {
      {"1,5", 1.5}, {" -2,25 ", -2.25}, {"1E3", 1000}, {"1,5e-2", 0.015}, {"+3", 3}, {",5", 0.5}, {"5,", 5}, {"0", 0},
      {"1e-400", 0},
  };
  for (const auto& c : good) EXPECT_DOUBLE_EQ(StrToFloat(c.text, kBr), c.value) << c.text;
  // Among these are `0x10`, `inf` and `nan`, which the C library's strtod would accept.
  const char* bad[] = {"", "  ", "abc", "1.5", "1,2,3", "1e", "1 5", "--1", "1e400", "0x10", "inf", "nan", ",", "1,5x"};
  for (const char* text : bad) {
    double v;
    EXPECT_FALSE(TryStrToFloat(text, v, kBr)) << text;
  }
  EXPECT_EQ(StrToFloat("1.5", TFormatSettings::Invariant()), 1.5);
  EXPECT_EQ(StrToFloatDef("x", 7, kBr), 7);
  try {
    StrToFloat("1.234,56", kBr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1.234,56' is not a valid floating point value");
  }
}

// Compared exactly, unlike the table above: the reader has to find the nearest double even at the
// lower end, where 5e-324 is the smallest there is and DBL_MIN the smallest with full precision.
TEST(SysUtilsStrToFloat, ExtremeValues) {
  EXPECT_EQ(StrToFloat("0,1", kBr), 0.1);
  EXPECT_EQ(StrToFloat("4,9406564584124654E-324", kBr), 5e-324);
  EXPECT_EQ(StrToFloat("2,2250738585072014E-308", kBr), DBL_MIN);
}

// An index picks an argument, and a directive without one goes on from there: `%1:s %0:s %s` with
// a and b gives `b a b`, since 1 follows 0. Width and precision of `%s` count characters, not
// bytes: `%.2s` of `ção` keeps the four bytes of `çã`. For `%d` and `%x` the precision is the
// least number of digits, and `*` takes the width from the arguments, ahead of the value.
TEST(SysUtilsFormat, Directives) {
  // In `%e` and `%g` the precision counts all significant digits, not decimals: `%.3e` of
  // 0.00012345 gives `1,23E-004`. In `%f` and `%n` it counts decimals, two when none are given.
  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      {FormatFS(kBr, "%d", 42), "42"},
      {FormatFS(kBr, "%5d|", 42), "   42|"},
      {FormatFS(kBr, "%-5d|", 42), "42   |"},
      {FormatFS(kBr, "%.4d", -5), "-0005"},
      {FormatFS(kBr, "%d", int64_t(-9000000000)), "-9000000000"},
      {FormatFS(kBr, "%x", 255), "FF"},
      {FormatFS(kBr, "%.4x", 255), "00FF"},
      {FormatFS(kBr, "%u", 7), "7"},
      {FormatFS(kBr, "%s-%s", "a", std::string("b")), "a-b"},
      {FormatFS(kBr, "%1:s %0:s %s", "a", "b"), "b a b"},
      {FormatFS(kBr, "%.3s", "abcdef"), "abc"},
      {FormatFS(kBr, "%.2s", "ção"), "çã"},
      {FormatFS(kBr, "%5s|", "ção"), "  ção|"},
      {FormatFS(kBr, "%s", 'x'), "x"},
      {FormatFS(kBr, "%f", 1234.5), "1234,50"},
      {FormatFS(kBr, "%.3f", 2.0005), "2,001"},
      {FormatFS(kBr, "%.0f", 2.5), "3"},
      {FormatFS(kBr, "%n", 1234567.891), "1.234.567,89"},
      {FormatFS(kBr, "%.0n", 1234.5), "1.235"},
      {FormatFS(kBr, "%m", 1234.5), "R$ 1.234,50"},
      {FormatFS(kBr, "%m", -1234.5), "-R$ 1.234,50"},
      {FormatFS(kBr, "%e", 1234.5), "1,23450000000000E+003"},
      {FormatFS(kBr, "%.3e", 0.00012345), "1,23E-004"},
      {FormatFS(kBr, "%g", 0.1 + 0.2), "0,3"},
      {FormatFS(kBr, "%g", 1e20), "1E20"},
      {FormatFS(kBr, "%.3g", 1234.5), "1,23E3"},
      {FormatFS(kBr, "100%%"), "100%"},
      {FormatFS(kBr, "%*d|", 5, 42), "   42|"},
      {FormatFS(TFormatSettings::Invariant(), "%.2f", 1.005), "1.01"},
      {Format("%.2f", 1.5), "1,50"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Arguments are not converted to suit the directive: the integer 5 raises under `%f` as well as
// under `%s`. A missing argument, an unknown letter, a lone `%` at the end and an index beyond the
// arguments raise too.
TEST(SysUtilsFormat, WrongOrMissingArgumentsRaise) {
  EXPECT_THROW(Format("%d", "x"), EConvertError);
  EXPECT_THROW(Format("%s", 5), EConvertError);
  EXPECT_THROW(Format("%f", 5), EConvertError);
  EXPECT_THROW(Format("%d"), EConvertError);
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
  EXPECT_THROW(Format("%z", 1), EConvertError);
  EXPECT_THROW(Format("abc%", 1), EConvertError);
  EXPECT_THROW(Format("%3:d", 1), EConvertError);
  try {
    Format("%d", "x");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
  }
}

TEST(SysUtilsBase64, BothWays) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Steps of 37 reach all three remainders by 3: 37 leaves 1, 74 leaves 2 and 111 leaves 0, so
  // both lengths of padding and none at all are tried, as is the empty text.
  for (std::size_t n = 0; n <= all.size(); n += 37) EXPECT_EQ(DecodeBase64(EncodeBase64(all.substr(0, n))), all.substr(0, n));
  EXPECT_EQ(EncodeBase64("Man"), "TWFu");
  EXPECT_EQ(EncodeBase64("Ma"), "TWE=");
  EXPECT_EQ(EncodeBase64("M"), "TQ==");
  // Blanks and line breaks are skipped, wherever they fall within a group of four.
  EXPECT_EQ(DecodeBase64("TW\r\nFu TWE="), "ManMa");
  EXPECT_EQ(DecodeBase64("TWE"), "Ma");  // padding left out
  EXPECT_THROW(DecodeBase64("TW@u"), EConvertError);
  // The fifth letter stands alone and carries only 6 bits, too few for a byte.
  EXPECT_THROW(DecodeBase64("TWFuA"), EConvertError);
  // Nothing may follow the padding, not even another complete group.
  EXPECT_THROW(DecodeBase64("TQ==TQ=="), EConvertError);
  EXPECT_THROW(DecodeBase64("TQ==="), EConvertError);
}

TEST(SysUtilsFiles, PathParts) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFilePath("c.txt"), "");
  EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
  // The closing slash is dropped except for the root, where nothing would be left.
  EXPECT_EQ(ExtractFileDir("/c.txt"), "/");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFileExt("/a/b.d/c.tar.gz"), ".gz");
  // Only a dot after the last slash starts an extension, so the one in `b.d` does not count.
  EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
  EXPECT_EQ(ChangeFileExt("/a/venda.ini", ".bak"), "/a/venda.bak");
  EXPECT_EQ(ChangeFileExt("/a.b/venda", ".ini"), "/a.b/venda.ini");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
}

TEST(SysUtilsFiles, ReadWriteAndFolders) {
  TempDir tmp;
  const std::string dir = tmp.File("x/y/z");
  // Creates the missing parents as well and accepts a closing slash.
  EXPECT_TRUE(ForceDirectories(dir + "/"));
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_TRUE(ForceDirectories(dir));  // already there

  // The length is given because a string made from the bare literal would end at the zero byte.
  const std::string bytes("a\0b\r\n\xFF", 6);
  const std::string file = dir + "/f.bin";
  WriteFileBytes(file, bytes, 0600);
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(ReadFileBytes(file), bytes);
  EXPECT_EQ(FileSize(file), 6);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Both are days as TDateTime, so the margin is five minutes; a mix of local time and UTC would
  // show wherever the two differ.
  EXPECT_LT(std::fabs(FileAgeDateTime(file) - Now()), 5 * OneMinute);

  EXPECT_THROW(ReadFileBytes(tmp.File("missing")), EFOpenError);
  EXPECT_THROW(WriteFileBytes(tmp.File("no/such/dir/f"), "x"), EFCreateError);
  // -1 keeps a missing file apart from an empty one, whose size is 0.
  EXPECT_EQ(FileSize(tmp.File("missing")), -1);
  EXPECT_EQ(FileAgeDateTime(tmp.File("missing")), 0);

  const std::string other = dir + "/g.bin";
  WriteFileBytes(other, "g");
  EXPECT_FALSE(RenameFile(file, other));  // never replaces a file
  EXPECT_EQ(ReadFileBytes(other), "g");
  EXPECT_TRUE(RenameFile(file, dir + "/h.bin"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(DeleteFile(dir + "/h.bin"));
  EXPECT_FALSE(DeleteFile(dir + "/h.bin"));
}

TEST(SysUtilsFiles, ModesOfNewAndExistingFiles) {
  TempDir tmp;
  const std::string file = tmp.File("f");
  auto mode = [&] {
    struct stat st;
    // An EXPECT and not an ASSERT, because ASSERT can be used only in functions that return
    // nothing.
    EXPECT_EQ(stat(file.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  // A request that leaves group and others out is applied to an existing file too: 0644 becomes
  // 0600. With 0644 requested, 0755 keeps its execute bits and 0600 is not opened up.
  const struct {
    unsigned before;  // 0: no file yet
    unsigned requested;
    unsigned after;
  } cases[] = {
      {0, 0600, 0600},     {0644, 0600, 0600}, {0666, 0400, 0400},  // secrets close an existing file
      {0755, 0644, 0755},  {0600, 0644, 0600},                      // others keep the file's own mode
  };
  for (const auto& c : cases) {
    // Removes the file of the round before, so that a `before` of 0 really starts without one.
    DeleteFile(file);
    if (c.before) {
      WriteFileBytes(file, "old");
      // Set by chmod because the process's umask could take bits off a mode given at creation.
      ASSERT_EQ(chmod(file.c_str(), c.before), 0);
    }
    WriteFileBytes(file, "secret", c.requested);
    EXPECT_EQ(mode(), c.after) << std::oct << c.before << " " << c.requested;
    if (c.after & 0400) {
      EXPECT_EQ(ReadFileBytes(file), "secret");
    }
  }
}

TEST(SysUtilsFiles, ReplacingAFileNeverLeavesHalfOfIt) {
  TempDir tmp;
  const std::string file = tmp.File("cfg.ini");
  auto mode = [](const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  ReplaceFileBytes(file, "one");
  EXPECT_EQ(ReadFileBytes(file), "one");
  // A new file gets 0644 when no mode is given.
  EXPECT_EQ(mode(file), 0644u);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);

  // A reader of the old file keeps reading it whole.
  const int reader = open(file.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ReplaceFileBytes(file, "two, longer", 0644);
  char buf[32];
  // Gives the 3 bytes of `one`: the name now leads to a new file, while the old one lives on until
  // its last descriptor is closed.
  EXPECT_EQ(read(reader, buf, sizeof buf), 3);
  close(reader);
  EXPECT_EQ(ReadFileBytes(file), "two, longer");
  EXPECT_EQ(mode(file), 0600u);  // the file's own mode stays

  // Through a link the file it names is replaced; the link stays.
  const std::string link = tmp.File("link.ini");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  ReplaceFileBytes(link, "three");
  EXPECT_EQ(ReadFileBytes(file), "three");
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the file behind it.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  EXPECT_THROW(ReplaceFileBytes(tmp.File("no/dir/f"), "x"), EFCreateError);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) entries += e.exists() ? 1 : 0;
  // The two are cfg.ini and its link, so a temporary file left in the folder would make three.
  EXPECT_EQ(entries, 2);  // no file left behind
}

TEST(SysUtilsProcess, ProgramAndClock) {
  // Ties the test to the name of its executable: if the program is renamed, this has to follow.
  EXPECT_EQ(ExtractFileName(ParamStr0()), "test_platform");
  const uint64_t t0 = GetTickCount64();
  Sleep(20);
  // Only a lower bound, since a loaded machine may sleep longer.
  EXPECT_GE(GetTickCount64() - t0, 20u);
  // GetLastError gives errno here, so no other call may come between these two lines.
  errno = ENOENT;
  EXPECT_EQ(GetLastError(), ENOENT);
  EXPECT_FALSE(SysErrorMessage(ENOENT).empty());
}

}  // namespace
