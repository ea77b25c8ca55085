/*
 * Turns day-number date-times into calendar fields and back, does calendar and clock arithmetic on
 * them, and formats and reads their texts. Split, Join and the linear millisecond helpers sit
 * under almost all of it: they settle rounding to the millisecond and the odd sign rule for days
 * before 1899-12-30, so other code should not add or subtract fractions itself. Formatting decodes
 * a value once into Fields and then expands the format recursively, since one format can name
 * another. Reading runs a Scanner over trimmed text, date first and then time, and the caller's
 * variable is written only when the whole text fits. Conversions to and from local time go through
 * the C library and so depend on the process's time zone.
 */
#include "platform/DateUtils.h"

#include <cmath>
#include <ctime>

namespace {

// Days between 1970-01-01 and 1899-12-30.
constexpr int64_t kUnixDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so the leap day comes last and January and February belong to
  // the year before.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years: -1 falls in era -1
  // with yoe 399, not in era 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0. The 153 days of each five-month group give the month
  // lengths: for 1 April, (153 * 1 + 2) / 5 = 31, the days of March.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves the origin to 1970-01-01. That date
  // gives 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out of the day of the era before dividing by 365, which keeps yoe in 0 to
  // 399 even on the era's last day.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following civil year, undoing the shift made when
  // encoding.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Division rounding down instead of toward zero, for a positive or negative a: -1 by 1000 gives
// -1, where plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A date-time as its day (the integer part) and the milliseconds of its
// time of day. The fraction is the time of day whatever the sign: -1.25 is
// 1899-12-29 06:00. Rounds to the nearest millisecond, carrying into the
// next calendar day.
struct Parts {
  // Days since 1899-12-30, negative before it.
  int64_t day;
  // From 0 to MSecsPerDay - 1 once Split has carried.
  int64_t ms;
};

Parts Split(TDateTime dt) {
  // NaN, infinities and absurdly large values count as day 0 at midnight, which keeps the integer
  // conversions below within range.
  if (!std::isfinite(dt) || std::fabs(dt) > 1e9) return {0, 0};
  double whole;
  const double frac = std::modf(dt, &whole);
  Parts p{static_cast<int64_t>(whole), std::llround(std::fabs(frac) * MSecsPerDay)};
  if (p.ms >= MSecsPerDay) {
    p.ms -= MSecsPerDay;
    // Going up is right for negative days too: a moment just short of midnight on day -1 belongs
    // to day 0.
    ++p.day;
  }
  return p;
}

// The inverse of Split. Before day 0 the fraction is subtracted, because its magnitude is the time
// of day: day -1 with 21600000 ms gives -1.25, not -0.75.
TDateTime Join(int64_t day, int64_t ms) {
  const double frac = static_cast<double>(ms) / MSecsPerDay;
  return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

// Milliseconds on a straight time line (day 0 00:00 is 0).
int64_t Linear(TDateTime dt) {
  // On this line moments can be added, subtracted and compared, which raw values before day 0 do
  // not allow: -1.25 becomes -86400000 + 21600000 = -64800000.
  const Parts p = Split(dt);
  return p.day * MSecsPerDay + p.ms;
}

TDateTime FromLinear(int64_t ms) {
  // Rounding down leaves a time of day from 0 upward, as Join expects: -64800000 gives day -1 and
  // 21600000 ms, which is -1.25 again.
  const int64_t day = FloorDiv(ms, MSecsPerDay);
  return Join(day, ms - day * MSecsPerDay);
}

// A date-time from the C library's calendar fields.
TDateTime FromTm(const std::tm& tm, int64_t ms) {
  // tm counts years from 1900 and months from 0.
  const int64_t day = DaysFromCivil(int64_t(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday) + kUnixDays;
  return Join(day, (int64_t(tm.tm_hour) * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms);
}

}  // namespace

// Milliseconds have no field in tm and are lost here; callers that need them take them from Split.
std::tm DateTimeToTm(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // Lets mktime work out whether daylight saving time applies; 0 would declare standard time even
  // in summer.
  tm.tm_isdst = -1;
  return tm;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month out of range has no days, so IsValidDate finds no valid day in it and the table is not
  // read outside its bounds.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInAMonth(year, month);
}

bool IsValidTime(int hour, int min, int sec, int msec) {
  return hour >= 0 && hour < 24 && min >= 0 && min < 60 && sec >= 0 && sec < 60 && msec >= 0 && msec < 1000;
}

// On failure dt keeps its old value, as in the other TryEncode functions.
bool TryEncodeDate(int year, int month, int day, TDateTime& dt) {
  if (!IsValidDate(year, month, day)) return false;
  dt = static_cast<double>(DaysFromCivil(year, month, day) + kUnixDays);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& dt) {
  if (!IsValidTime(hour, min, sec, msec)) return false;
  dt = Join(0, ((int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec);
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& dt) {
  if (!IsValidDate(year, month, day) || !IsValidTime(hour, min, sec, msec)) return false;
  dt = Join(DaysFromCivil(year, month, day) + kUnixDays, ((int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime dt;
  if (!TryEncodeDate(year, month, day, dt)) throw EConvertError("Invalid argument to date encode");
  return dt;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime dt;
  if (!TryEncodeTime(hour, min, sec, msec, dt)) throw EConvertError("Invalid argument to time encode");
  return dt;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime dt;
  if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, dt))
    throw EConvertError("Invalid argument to date encode");
  return dt;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  CivilFromDays(Split(dt).day - kUnixDays, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  const int64_t ms = Split(dt).ms;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

// Both halves round through Split, so they agree when a time carries: a moment within half a
// millisecond of midnight decodes as the next date at 00:00:00.000, not as the old date at
// midnight.
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

TDateTime Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tzset();  // TZ may have changed since the last call
  std::tm tm;
  localtime_r(&ts.tv_sec, &tm);
  // The nanoseconds are cut, not rounded, so the result does not run ahead of the clock.
  return FromTm(tm, ts.tv_nsec / 1000000);
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }
// Goes through Split rather than plain truncation, so that DateOf and TimeOf agree on a value that
// rounds up to midnight.
TDateTime DateOf(TDateTime dt) { return static_cast<double>(Split(dt).day); }
TDateTime TimeOf(TDateTime dt) { return Join(0, Split(dt).ms); }

int YearOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y;
}
int MonthOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return m;
}
int DayOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return d;
}
int HourOf(TDateTime dt) { return static_cast<int>(Split(dt).ms / 3600000); }
int MinuteOf(TDateTime dt) { return static_cast<int>(Split(dt).ms / 60000 % 60); }
int SecondOf(TDateTime dt) { return static_cast<int>(Split(dt).ms / 1000 % 60); }
int MilliSecondOf(TDateTime dt) { return static_cast<int>(Split(dt).ms % 1000); }

int DayOfWeek(TDateTime dt) {
  // Day 0, 1899-12-30, was a Saturday.
  const int64_t day = Split(dt).day;
  // Gives 1 for Sunday to 7 for Saturday. Adding 7 lifts the negative remainder of days before day
  // 0: day 0 gives 13 % 7 + 1 = 7, and day -1 gives 12 % 7 + 1 = 6, a Friday.
  return static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
}

// Adding days straight to the value would go wrong across day 0: -1.25 + 2 is 0.75, 18:00, whereas
// the linear path gives 1.25 and keeps 06:00.
TDateTime IncDay(TDateTime dt, int days) { return IncMilliSecond(dt, int64_t(days) * MSecsPerDay); }

TDateTime IncMonth(TDateTime dt, int months) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  // Months counted from year 0, so that a step in either direction carries into the year: January
  // 2024 less one month is 24287, which is year 2023 and month 11 + 1 = 12.
  const int64_t total = int64_t(y) * 12 + (m - 1) + months;
  const int ny = static_cast<int>(FloorDiv(total, 12));
  const int nm = static_cast<int>(total - int64_t(ny) * 12) + 1;
  // A day the target month lacks becomes its last day: 31 January 2024 plus one month is 29
  // February. Going back a month then gives 29 January, so the steps are not reversible.
  const int nd = std::min(d, DaysInAMonth(ny, nm));
  return Join(DaysFromCivil(ny, nm, nd) + kUnixDays, Split(dt).ms);
}

// By way of months, so 29 February lands on 28 February in a common year.
TDateTime IncYear(TDateTime dt, int years) { return IncMonth(dt, years * 12); }
TDateTime IncHour(TDateTime dt, int64_t hours) { return IncMilliSecond(dt, hours * 3600000); }
TDateTime IncMinute(TDateTime dt, int64_t minutes) { return IncMilliSecond(dt, minutes * 60000); }
TDateTime IncSecond(TDateTime dt, int64_t seconds) { return IncMilliSecond(dt, seconds * 1000); }
TDateTime IncMilliSecond(TDateTime dt, int64_t msecs) { return FromLinear(Linear(dt) + msecs); }

// The distance has no sign, and the larger units built on it count completed units: 23 hours 59
// minutes are 0 days.
int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  const int64_t d = Linear(a) - Linear(b);
  return d < 0 ? -d : d;
}
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
int64_t DaysBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / MSecsPerDay; }

// Compares after rounding to milliseconds, so differences from floating-point arithmetic below
// that do not make two equal times differ.
int CompareDateTime(TDateTime a, TDateTime b) {
  const int64_t la = Linear(a), lb = Linear(b);
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

bool SameDate(TDateTime a, TDateTime b) { return Split(a).day == Split(b).day; }

TDateTime UnixToDateTime(int64_t unixTime) { return FromLinear((unixTime + kUnixDays * SecsPerDay) * 1000); }

int64_t DateTimeToUnix(TDateTime utc) {
  // The added 500 ms round to the nearest second, with halves going up, also before 1970: 1.5 s
  // gives 2 and -0.5 s gives 0.
  return FloorDiv(Linear(utc) - kUnixDays * MSecsPerDay + 500, 1000);
}

TDateTime LocalToUniversal(TDateTime local) {
  std::tm tm = DateTimeToTm(local);
  tzset();
  const time_t t = mktime(&tm);
  // mktime works in whole seconds, so the milliseconds of the local time are put back afterwards.
  return IncMilliSecond(UnixToDateTime(t), Split(local).ms % 1000);
}

TDateTime UniversalToLocal(TDateTime utc) {
  const int64_t unixMs = Linear(utc) - kUnixDays * MSecsPerDay;
  // Rounding down keeps the leftover milliseconds from 0 to 999 before 1970 as well: -1 ms is
  // second -1 plus 999 ms.
  const time_t t = static_cast<time_t>(FloorDiv(unixMs, 1000));
  tzset();
  std::tm tm;
  localtime_r(&t, &tm);
  return FromTm(tm, unixMs - int64_t(t) * 1000);
}

int LocalTimeBiasMinutes(TDateTime local) {
  std::tm tm = DateTimeToTm(local);
  // Copied before mktime, which normalizes and rewrites its argument.
  std::tm asUtc = tm;
  tzset();
  const time_t t = mktime(&tm);
  // The same clock reading taken as local time and as UTC; the difference is UTC minus local,
  // positive west of Greenwich. Three hours behind UTC gives 180.
  return static_cast<int>((int64_t(t) - int64_t(timegm(&asUtc))) / 60);
}

// ---------------------------------------------------------------- texts

namespace {

// ASCII letters only and independent of the locale; bytes of UTF-8 characters pass unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string Padded(int64_t value, int digits) {
  std::string s = IntToStr(value < 0 ? -value : value);
  if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
  return value < 0 ? "-" + s : s;
}

bool StartsNoCase(std::string_view s, std::size_t i, std::string_view word) {
  return StartsText(word, s.substr(i));
}

// Whether the format shows the hour on a 12-hour clock.
bool HasAmPm(std::string_view fmt) {
  // Quoted text is skipped, so a marker inside a literal does not switch the clock. The whole
  // format has to be searched beforehand because the marker usually follows the hour it affects.
  char quote = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (StartsNoCase(fmt, i, "am/pm") || StartsNoCase(fmt, i, "a/p") || StartsNoCase(fmt, i, "ampm")) {
      return true;
    }
  }
  return false;
}

struct Fields {
  // dow runs from 1 (Sunday) to 7, as DayOfWeek gives it; month and dow are reduced by one to
  // index the name tables.
  int year, month, day, hour, min, sec, msec, dow;
  bool midnight;
};

void AppendDateTime(std::string& out, std::string_view fmt, const Fields& f, const TFormatSettings& fs, int depth) {
  if (depth > 3) return;  // formats naming each other
  // Found anew for each nested format, so a marker in the outer format does not affect the hours
  // of one it names.
  const bool twelve = HasAmPm(fmt);
  char last = 0;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = fmt[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = fmt.find(c, i + 1);
      // A quote left open runs to the end of the format.
      const std::size_t end = close == std::string_view::npos ? fmt.size() : close;
      out.append(fmt.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    char token = Upper(c);
    std::size_t count = 1;
    while (i + count < fmt.size() && Upper(fmt[i + count]) == token) ++count;
    if (token >= 'A' && token <= 'Z') {
      // Only letters update `last`, so the colon in "hh:mm" does not hide the hour. The minutes
      // then become the last token themselves, and a further "mm" is the month again.
      if (token == 'M' && last == 'H') token = 'N';  // "m" after an hour means minutes
      last = token;
    }
    switch (token) {
      case 'Y':
        out += count <= 2 ? Padded(f.year % 100, 2) : Padded(f.year, 4);
        break;
      case 'M':
        if (count == 1) out += IntToStr(f.month);
        else if (count == 2) out += Padded(f.month, 2);
        else if (count == 3) out += fs.ShortMonthNames[f.month - 1];
        else out += fs.LongMonthNames[f.month - 1];
        break;
      case 'D':
        if (count == 1) out += IntToStr(f.day);
        else if (count == 2) out += Padded(f.day, 2);
        else if (count == 3) out += fs.ShortDayNames[f.dow - 1];
        else if (count == 4) out += fs.LongDayNames[f.dow - 1];
        else if (count == 5) AppendDateTime(out, fs.ShortDateFormat, f, fs, depth + 1);
        else AppendDateTime(out, fs.LongDateFormat, f, fs, depth + 1);
        break;
      case 'H': {
        int h = f.hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += count == 1 ? IntToStr(h) : Padded(h, 2);
        break;
      }
      case 'N':
        out += count == 1 ? IntToStr(f.min) : Padded(f.min, 2);
        break;
      case 'S':
        out += count == 1 ? IntToStr(f.sec) : Padded(f.sec, 2);
        break;
      case 'Z':
        out += count < 3 ? IntToStr(f.msec) : Padded(f.msec, 3);
        break;
      case 'T':
        AppendDateTime(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, f, fs, depth + 1);
        break;
      case 'C':
        // Only one letter is consumed, whatever the length of the run; the rest is handled on the
        // next turns.
        count = 1;
        AppendDateTime(out, fs.ShortDateFormat, f, fs, depth + 1);
        // A value at exactly midnight shows as a date alone.
        if (!f.midnight) {
          out += ' ';
          AppendDateTime(out, fs.LongTimeFormat, f, fs, depth + 1);
        }
        break;
      case 'A': {
        const bool pm = f.hour >= 12;
        if (StartsNoCase(fmt, i, "am/pm")) {
          // The word is copied from the format, so its case is kept: "AM/PM" gives "PM" and
          // "am/pm" gives "pm". The count is then the marker's length, not that of the run of
          // letters.
          const std::string_view word = fmt.substr(pm ? i + 3 : i, 2);
          out.append(word);
          count = 5;
        } else if (StartsNoCase(fmt, i, "a/p")) {
          out += fmt[pm ? i + 2 : i];
          count = 3;
        } else if (StartsNoCase(fmt, i, "ampm")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          count = 4;
        } else {
          out += c;
          // Steps over one letter only, so that a marker starting at the next "a" is still
          // recognized.
          count = 1;
        }
        break;
      }
      case '/':
        count = 1;
        out += fs.DateSeparator;
        break;
      case ':':
        count = 1;
        out += fs.TimeSeparator;
        break;
      default:
        out.append(fmt.substr(i, count));
        break;
    }
    i += count;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view fmt, TDateTime dt) { return FormatDateTime(fmt, dt, FormatSettings); }

std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs) {
  Fields f;
  DecodeDateTime(dt, f.year, f.month, f.day, f.hour, f.min, f.sec, f.msec);
  f.dow = DayOfWeek(dt);
  // Taken from the rounded time, to agree with the fields decoded above.
  f.midnight = Split(dt).ms == 0;
  std::string out;
  AppendDateTime(out, fmt.empty() ? std::string_view("c") : fmt, f, fs, 0);
  return out;
}

std::string DateToStr(TDateTime dt) { return DateToStr(dt, FormatSettings); }
// Five d's stand for the short date format, and "tt" and "c" below for the long time and the
// combined form; the settings decide the actual layout.
std::string DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("ddddd", dt, fs); }
std::string TimeToStr(TDateTime dt) { return TimeToStr(dt, FormatSettings); }
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("tt", dt, fs); }
std::string DateTimeToStr(TDateTime dt) { return DateTimeToStr(dt, FormatSettings); }
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("c", dt, fs); }

// ---------------------------------------------------------------- reading texts

namespace {

// A cursor over text it does not own: the string behind `s` has to outlive the scanner, which is
// why the readers below keep the trimmed text in a local.
struct Scanner {
  std::string_view s;
  std::size_t i = 0;

  void SkipBlanks() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  bool Take(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Up to `maxDigits` digits; `digits` tells how many were read.
  bool Number(int& value, int& digits, int maxDigits = 9) {
    // At most nine digits by default keep the value within an int. Digits past the limit stay
    // unread, and the caller then fails on them.
    value = 0;
    digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < maxDigits) value = value * 10 + (s[i++] - '0'), ++digits;
    return digits > 0;
  }
  bool AtEnd() const { return i >= s.size(); }
};

// The order of day, month and year in a date format: "DMY", "MDY" or "YMD".
std::string DateOrder(std::string_view fmt) {
  std::string order;
  for (char c : fmt) {
    const char u = Upper(c);
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  // A format that lacks one of the three parts falls back to day, month, year.
  return order.size() == 3 ? order : "DMY";
}

// Reads two or three numbers joined by the date separator and leaves the cursor after them;
// whether more text may follow is for the caller to decide.
bool ScanDate(Scanner& sc, const TFormatSettings& fs, TDateTime& dt) {
  int n[3], digits[3], count = 0;
  if (!sc.Number(n[0], digits[0])) return false;
  count = 1;
  while (count < 3) {
    const std::size_t save = sc.i;
    if (!sc.Take(fs.DateSeparator)) break;
    if (!sc.Number(n[count], digits[count])) {
      // Gives back a separator with no number after it, so the caller sees it as unread text.
      sc.i = save;
      break;
    }
    ++count;
  }
  if (count < 2) return false;
  const std::string order = DateOrder(fs.ShortDateFormat);
  // Four digits is the assumption for a year that is not in the text, which keeps the current year
  // out of the century step.
  int year = 0, month = 0, day = 0, yearDigits = 4;
  if (count == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'D') day = n[k];
      if (order[k] == 'M') month = n[k];
      if (order[k] == 'Y') year = n[k], yearDigits = digits[k];
    }
  } else {  // day and month in the format's order, this year
    year = YearOf(Now());
    const bool monthFirst = order.find('M') < order.find('D');
    month = monthFirst ? n[0] : n[1];
    day = monthFirst ? n[1] : n[0];
  }
  // The digits written decide, not the value: "0024" stays year 24.
  if (yearDigits <= 2) {
    const int window = fs.TwoDigitYearCenturyWindow;
    // The year is placed in the hundred years starting at `base`. With a window of 50 in 2025,
    // base is 1975: 80 gives 1980, while 24 gives 1924, which is below base and becomes 2024. A
    // window of 0 keeps the current century.
    const int base = YearOf(Now()) - window;
    year += base / 100 * 100;
    if (window > 0 && year < base) year += 100;
  }
  return TryEncodeDate(year, month, day, dt);
}

bool ScanAmPm(Scanner& sc, const TFormatSettings& fs, int& ampm) {
  sc.SkipBlanks();
  for (int k = 0; k < 2; ++k) {
    const std::string& word = k == 0 ? fs.TimeAMString : fs.TimePMString;
    const std::string_view plain = k == 0 ? "AM" : "PM";
    for (std::string_view w : {std::string_view(word), plain}) {
      // An empty word in the settings is passed over, since it would match any text.
      if (!w.empty() && StartsText(w, sc.s.substr(sc.i))) {
        sc.i += w.size();
        ampm = k;
        return true;
      }
    }
  }
  return false;
}

bool ScanTime(Scanner& sc, const TFormatSettings& fs, TDateTime& dt) {
  int hour, min = 0, sec = 0, msec = 0, digits;
  // No more than two digits, so "1030" is not read as a time: the 10 is taken as the hour and no
  // separator follows.
  if (!sc.Number(hour, digits, 2)) return false;
  bool hasMinutes = false;
  if (sc.Take(fs.TimeSeparator)) {
    if (!sc.Number(min, digits, 2)) return false;
    hasMinutes = true;
    if (sc.Take(fs.TimeSeparator)) {
      if (!sc.Number(sec, digits, 2)) return false;
      if (sc.Take(fs.DecimalSeparator) || sc.Take('.')) {
        if (!sc.Number(msec, digits, 3)) return false;
        // Scales by the digits read, so "05" is 50 ms.
        for (; digits < 3; ++digits) msec *= 10;  // "5" is half a second
      }
    }
  }
  int ampm = -1;
  const std::size_t save = sc.i;
  // ScanAmPm skips blanks even when it finds no marker, so the cursor goes back.
  if (!ScanAmPm(sc, fs, ampm)) sc.i = save;
  if (ampm >= 0) {
    if (hour < 1 || hour > 12) return false;
    // 12 AM is hour 0, 12 PM is 12 and 1 PM is 13.
    hour = hour % 12 + (ampm == 1 ? 12 : 0);
  } else if (!hasMinutes) {
    // A bare number is not a time: "10" fails, while "10 PM" reads.
    return false;
  }
  return TryEncodeTime(hour, min, sec, msec, dt);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& dt, const TFormatSettings& fs) {
  const std::string text = Trim(s);
  Scanner sc{text};
  TDateTime d;
  // Text left after a valid date makes the whole reading fail, and `dt` is not touched.
  if (!ScanDate(sc, fs, d) || !sc.AtEnd()) return false;
  dt = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& dt, const TFormatSettings& fs) {
  const std::string text = Trim(s);
  Scanner sc{text};
  TDateTime t;
  if (!ScanTime(sc, fs, t) || !sc.AtEnd()) return false;
  dt = t;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& dt, const TFormatSettings& fs) {
  const std::string text = Trim(s);
  Scanner sc{text};
  TDateTime d, t = 0;
  // A text that does not start with a date is tried again from the beginning as a time alone,
  // which gives a value on day 0.
  if (!ScanDate(sc, fs, d)) return TryStrToTime(text, dt, fs);
  if (!sc.AtEnd()) {
    // Date and time need at least one blank between them.
    if (sc.s[sc.i] != ' ') return false;
    sc.SkipBlanks();
    if (!ScanTime(sc, fs, t) || !sc.AtEnd()) return false;
  }
  // Joined by parts because d + t would be wrong before day 0: day -1 at 06:00 would give -0.75,
  // which is 18:00 on day 0.
  dt = Join(Split(d).day, Split(t).ms);
  return true;
}

TDateTime StrToDate(std::string_view s) { return StrToDate(s, FormatSettings); }
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs) {
  TDateTime dt;
  if (!TryStrToDate(s, dt, fs)) throw EConvertError("'" + std::string(s) + "' is not a valid date");
  return dt;
}

TDateTime StrToTime(std::string_view s) { return StrToTime(s, FormatSettings); }
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime dt;
  if (!TryStrToTime(s, dt, fs)) throw EConvertError("'" + std::string(s) + "' is not a valid time");
  return dt;
}

TDateTime StrToDateTime(std::string_view s) { return StrToDateTime(s, FormatSettings); }
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime dt;
  if (!TryStrToDateTime(s, dt, fs)) throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
  return dt;
}

// Falls back to `def` for any text TryStrToDateTime refuses, an empty one included, instead of
// raising.
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs) {
  TDateTime dt;
  return TryStrToDateTime(s, dt, fs) ? dt : def;
}
