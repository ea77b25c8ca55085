// Run-time library of the platform: exceptions, plain text helpers, the
// process-wide format settings and number texts. Text is UTF-8 in
// std::string; byte strings are std::string of raw bytes (AnsiString).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Currency.h"

// A byte string: raw bytes (protocol frames, file contents, encoded text),
// never re-encoded implicitly. Same representation as text, named apart so
// that signatures say which one a routine takes.
using AnsiString = std::string;

// Line break of the files and protocols the system writes (as on the tills
// the formats come from).
inline constexpr std::string_view sLineBreak = "\r\n";
inline constexpr char PathDelim = '/';

// ---------------------------------------------------------------- exceptions
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
  std::string Message() const { return what(); }
};
class EConvertError : public Exception { using Exception::Exception; };
class EFCreateError : public Exception { using Exception::Exception; };
class EFOpenError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EOSError : public Exception {
public:
  EOSError(const std::string& msg, int code) : Exception(msg), ErrorCode(code) {}
  int ErrorCode;
};

// ---------------------------------------------------------------- text
// Trim removes leading and trailing characters at or below the blank
// (blanks and control characters), as the platform's Trim does.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII-only case mapping (letters outside A-Z/a-z untouched).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Case mapping of every letter of the text, accented Latin letters included.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);       // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);     // <0, 0, >0; ASCII case-insensitive
bool StartsText(std::string_view prefix, std::string_view s); // ASCII case-insensitive
bool StartsStr(std::string_view prefix, std::string_view s);
bool EndsStr(std::string_view suffix, std::string_view s);
bool ContainsStr(std::string_view s, std::string_view sub);
// StringOfChar: count copies of one UTF-8 character.
std::string StringOfChar(char32_t c, int count);

// ---------------------------------------------------------------- integers
std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits); // upper-case, at least `digits` digits
// StrToInt*: blanks around allowed, optional sign, decimal or "$"/"0x"
// hexadecimal (the bit pattern); out of range is an error.
int StrToInt(std::string_view s);                 // raises EConvertError
int64_t StrToInt64(std::string_view s);           // raises EConvertError
int StrToIntDef(std::string_view s, int def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
std::string BoolToStr(bool value, bool useBoolStrs = false); // "-1"/"0", or "True"/"False"

// ---------------------------------------------------------------- format settings
struct TFormatSettings {
  std::string CurrencyString;
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  char ThousandSeparator = '.';
  char DecimalSeparator = ',';
  uint8_t CurrencyDecimals = 2;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string TimeAMString;
  std::string TimePMString;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::string ShortMonthNames[12];
  std::string LongMonthNames[12];
  std::string ShortDayNames[7]; // Sunday first
  std::string LongDayNames[7];
  uint16_t TwoDigitYearCenturyWindow = 50;

  // The settings of a Brazilian till ("dd/mm/yyyy", "hh:nn:ss", decimal comma),
  // fixed in the program: number and date texts never depend on the
  // process locale.
  static TFormatSettings Brazilian();
  // Decimal point, no thousands separator (ThousandSeparator '\0': none),
  // ISO-like dates ("yyyy-mm-dd"), English names: for files.
  static TFormatSettings Invariant();
};

// The process-wide settings the application itself uses (Brazilian at start;
// set up before the other units' globals, which may copy it).
extern TFormatSettings FormatSettings;

// ---------------------------------------------------------------- numbers
// A floating value as decimal digits: value = 0.Digits x 10^Exponent, with
// no leading or trailing zeros in Digits (empty for zero).
struct TFloatRec {
  std::string Digits;
  int Exponent = 0;
  bool Negative = false;
};
// The shortest digits that read back as the same double: the decimal basis
// of every rounding of number texts, so that 1.005 rounds as 1.005 and not
// as the binary 1.00499999999999989...
TFloatRec FloatToDecimal(double value);
// Rounds half away from zero to `decimals` digits after the point, or to
// `digits` significant digits.
void RoundFloatRecDecimals(TFloatRec& rec, int decimals);
void RoundFloatRecDigits(TFloatRec& rec, int digits);

// FormatFloat: format masks of the platform: sections separated by ";"
// (positive;negative;zero), "0" digit, "#" optional digit, "." decimal
// point, "," thousands separator (anywhere in the integer part), "E+00"
// style exponents, quoted literals; the output uses the settings' separators.
// Rounds half away from zero on the shortest decimal text of the value (1.005
// with "0.00" gives "1,01"); a value that rounds to zero shows no minus sign.
// An empty mask gives FloatToStr's text.
std::string FormatFloat(std::string_view mask, long double value);
std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& fs);
// Money by the same masks, rounded as its exact decimal is.
std::string FormatFloat(std::string_view mask, Currency value);
std::string FormatFloat(std::string_view mask, Currency value, const TFormatSettings& fs);
// FloatToStr: the shortest general text with up to 15 significant digits
// (exponent form from 1E15 on and below 1E-4: 0.0001 gives "0,0001", 0.00001
// "1E-5", 1E15 "1E15"); "NAN", "INF", "-INF" for the values that are not
// numbers.
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, const TFormatSettings& fs);
// StrToFloat: blanks trimmed; accepts the settings' decimal separator and an
// exponent, no thousands separators; below the smallest double reads as 0,
// above the largest is an error; raises EConvertError "'%s' is not a valid
// floating point value".
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TFormatSettings& fs);
double StrToFloatDef(std::string_view s, double def);
double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs);

// ---------------------------------------------------------------- Format
// A Format argument: text, integer or floating value.
class TVarRec {
public:
  TVarRec(const std::string& v) : kind(kText), text(v) {}
  TVarRec(std::string_view v) : kind(kText), text(v) {}
  TVarRec(const char* v) : kind(kText), text(v ? v : "") {}
  TVarRec(char v) : kind(kText), text(1, v) {}
  TVarRec(bool v) : kind(kInt), i(v) {}
  TVarRec(int v) : kind(kInt), i(v) {}
  TVarRec(long v) : kind(kInt), i(v) {}
  TVarRec(long long v) : kind(kInt), i(v) {}
  TVarRec(unsigned v) : kind(kInt), i(v) {}
  TVarRec(unsigned long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
  TVarRec(unsigned long long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
  TVarRec(double v) : kind(kFloat), f(v) {}
  TVarRec(long double v) : kind(kFloat), f(v) {}
  enum Kind { kText, kInt, kFloat } kind;
  std::string text;
  int64_t i = 0;
  long double f = 0;
};

// Format: the platform's format directives "%[index:][-][width][.prec]type"
// with types s, d, u, x, f, n (thousands separators), e, g, m (money) and
// "%%". Decimal and thousands separators come from the settings. A directive
// whose argument has the wrong kind or is missing raises EConvertError.
std::string FormatV(std::string_view fmt, const std::vector<TVarRec>& args, const TFormatSettings& fs);
template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatV(fmt, std::vector<TVarRec>{TVarRec(args)...}, FormatSettings);
}
template <class... Args>
std::string FormatFS(const TFormatSettings& fs, std::string_view fmt, const Args&... args) {
  return FormatV(fmt, std::vector<TVarRec>{TVarRec(args)...}, fs);
}

// ---------------------------------------------------------------- base64
std::string EncodeBase64(std::string_view bytes);        // standard alphabet, no line breaks
AnsiString DecodeBase64(std::string_view text);          // ignores line breaks and blanks; raises EConvertError on other bad input

// ---------------------------------------------------------------- files
bool FileExists(const std::string& path);                // a regular file
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);          // creates every missing folder; true when it exists at the end
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // false when `to` exists
std::string ExtractFilePath(std::string_view fileName);  // folder with its trailing delimiter
std::string ExtractFileDir(std::string_view fileName);   // folder without trailing delimiter
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);   // with its point
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// Whole file as bytes; raises EFOpenError when it cannot be read.
AnsiString ReadFileBytes(const std::string& path);
// Replaces the file with the bytes; raises EFCreateError. `mode` applies to a
// new file; a mode that gives others nothing (0600 for files holding keys or
// passwords) is also set on an existing file.
void WriteFileBytes(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Replaces the file as a whole: the bytes go to a new file beside it, on the
// disk, which then takes the name, so that neither a reader nor a crash ever
// meets half a file. An existing file keeps its mode (a link, the file it
// names); `mode` applies to a new one. Raises EFCreateError.
void ReplaceFileBytes(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Last modification as days since 1899-12-30, local time; 0 when missing.
double FileAgeDateTime(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when missing

// The running program's file and folder.
std::string ParamStr0();
// Milliseconds of a monotonic clock, for time-outs.
uint64_t GetTickCount64();
void Sleep(unsigned milliseconds);
// errno of the calling thread (the platform's last error).
int GetLastError();
std::string SysErrorMessage(int code);
