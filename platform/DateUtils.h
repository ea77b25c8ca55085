// Dates and times of the platform: TDateTime is the number of days since
// 1899-12-30 00:00 as a double (the fraction is the time of day), as the
// stored files and INI texts of the system hold them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/SysUtils.h"

using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = 24 * 60 * 60;
inline constexpr int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;
inline constexpr double OneHour = 1.0 / 24;
inline constexpr double OneMinute = 1.0 / MinsPerDay;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;
// Days from 1899-12-30 to 1970-01-01.
inline constexpr double UnixDateDelta = 25569;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int min, int sec, int msec);

// Encode* raise EConvertError on an invalid date or time; TryEncode* say so.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& dt);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& dt);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& dt);
// Decoding rounds to the nearest millisecond first, so that 23:59:59.9999
// stays within its day and a value never decodes to 60 seconds.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);

TDateTime Now();   // local wall clock
TDateTime Date();  // today, 00:00
TDateTime Time();  // time of day
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
int MilliSecondOf(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 Sunday .. 7 Saturday
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncMonth(TDateTime dt, int months = 1); // day clamped to the month's end
TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime dt, int64_t msecs = 1);
int64_t DaysBetween(TDateTime a, TDateTime b);     // whole days, absolute
int64_t MinutesBetween(TDateTime a, TDateTime b);  // whole minutes, absolute
int64_t SecondsBetween(TDateTime a, TDateTime b);  // whole seconds, absolute
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
int CompareDateTime(TDateTime a, TDateTime b);     // -1, 0, 1 at millisecond precision
bool SameDate(TDateTime a, TDateTime b);

// Unix time (seconds since 1970-01-01 UTC) and local/UTC conversions through
// the system's time-zone database.
TDateTime UnixToDateTime(int64_t unixTime);        // as UTC wall time
int64_t DateTimeToUnix(TDateTime utc);
TDateTime LocalToUniversal(TDateTime local);
TDateTime UniversalToLocal(TDateTime utc);
// Minutes to add to local time to get UTC at that local moment (180 in Brasília).
int LocalTimeBiasMinutes(TDateTime local);
// The calendar fields for the C library (tm_isdst -1: not known).
std::tm DateTimeToTm(TDateTime dt);

// FormatDateTime: the platform's format letters: d dd ddd dddd ddddd (short
// date) dddddd (long date), m mm mmm mmmm (after h/hh: minutes), yy yyyy,
// h hh, n nn, s ss, z zzz, t (short time) tt (long time), am/pm a/p ampm,
// c (short date and long time), "/" and ":" the settings' separators, text in
// quotes literal. Letters are case-insensitive.
std::string FormatDateTime(std::string_view fmt, TDateTime dt);
std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs);
std::string DateToStr(TDateTime dt);
std::string DateToStr(TDateTime dt, const TFormatSettings& fs);
std::string TimeToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs);
std::string DateTimeToStr(TDateTime dt);  // the time left out when it is 00:00:00
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs);

// Reading texts with the settings: the date in the order of ShortDateFormat
// (day, month, year letters) with DateSeparator, an optional time after a
// blank with TimeSeparator (hours, minutes, optional seconds and
// milliseconds, optional AM/PM); a two-digit year follows
// TwoDigitYearCenturyWindow; without a year, the current one. StrToDateTime
// also reads a time alone. StrTo* raise EConvertError.
bool TryStrToDate(std::string_view s, TDateTime& dt, const TFormatSettings& fs);
bool TryStrToTime(std::string_view s, TDateTime& dt, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& dt, const TFormatSettings& fs);
TDateTime StrToDate(std::string_view s);
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs);
TDateTime StrToTime(std::string_view s);
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs);
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs);
