/*
 * Tests dates kept as a floating-point day count, whole days from 1899-12-30 with the time of day
 * as the fraction. The cases go from encoding and decoding through calendar arithmetic, formatting
 * and parsing to Unix time and time zones. Many use negative values, where the number does not run
 * in step with time and plain addition would give wrong dates. The zone cases change the process's
 * TZ variable through TimeZone, which restores it on leaving scope.
 */
#include "platform/DateUtils.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Handed explicitly to formatting and parsing, so those cases do not depend on the process-wide
// settings.
const TFormatSettings kBr = TFormatSettings::Brazilian();

struct Fields {
  int y, mo, d, h, mi, s, ms;
};

Fields Decoded(TDateTime dt) {
  Fields f;
  DecodeDateTime(dt, f.y, f.mo, f.d, f.h, f.mi, f.s, f.ms);
  return f;
}

// Compares field by field without stopping, so a failure shows every field that differs together
// with the raw value.
void ExpectFields(TDateTime dt, Fields e) {
  const Fields f = Decoded(dt);
  EXPECT_EQ(f.y, e.y) << dt;
  EXPECT_EQ(f.mo, e.mo) << dt;
  EXPECT_EQ(f.d, e.d) << dt;
  EXPECT_EQ(f.h, e.h) << dt;
  EXPECT_EQ(f.mi, e.mi) << dt;
  EXPECT_EQ(f.s, e.s) << dt;
  EXPECT_EQ(f.ms, e.ms) << dt;
}

TEST(DateUtilsCalendar, KnownDays) {
  // Day 0 is 1899-12-30, which makes 1900-01-01 day 2 and the day before the origin -1.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
}

TEST(DateUtilsCalendar, EveryDayOfYears1To9999RoundTrips) {
  // Counted up by one per calendar day, so a gap or a repeated day anywhere in the range shows,
  // which a round trip alone could miss.
  TDateTime expected = EncodeDate(1, 1, 1);
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInAMonth(y, m); ++d, ++expected) {
        const TDateTime dt = EncodeDate(y, m, d);
        // ASSERT ends the test at the first wrong day; one early slip would otherwise be reported
        // for millions of days.
        ASSERT_EQ(dt, expected) << y << "-" << m << "-" << d;
        int yy, mm, dd;
        DecodeDate(dt, yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST(DateUtilsCalendar, LeapYearsAndValidity) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  // Years run from 1 to 9999, and hour 24, second 60 and millisecond 1000 are already out of
  // range.
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2023, 13, 1));
  EXPECT_FALSE(IsValidTime(24, 0, 0, 0));
  EXPECT_FALSE(IsValidTime(0, 0, 60, 0));
  EXPECT_FALSE(IsValidTime(0, 0, 0, 1000));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  // The 123 is a marker: a failed attempt must not touch the output.
  TDateTime dt = 123;
  EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, dt));
  EXPECT_EQ(dt, 123);
}

TEST(DateUtilsCalendar, TheFractionIsTheTimeOfDayWhateverTheSign) {
  // The whole part picks the day and the size of the fraction counts forward from its midnight. So
  // -1.25 is day -1 at 06:00, not 18:00 two days before the origin, and -0.5 is the same moment as
  // 0.5.
  ExpectFields(-1.25, {1899, 12, 29, 6, 0, 0, 0});
  ExpectFields(-0.5, {1899, 12, 30, 12, 0, 0, 0});
  ExpectFields(0.5, {1899, 12, 30, 12, 0, 0, 0});
  ExpectFields(-2.75, {1899, 12, 28, 18, 0, 0, 0});
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(1899, 12, 28, 18, 0, 0, 0), -2.75);
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 18, 0, 0, 0), 0.75);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateUtilsCalendar, DecodingRoundsToTheMillisecond) {
  const TDateTime day = EncodeDate(2022, 5, 23);
  // 0.4 ms before midnight rounds up, and the carry has to run through seconds, minutes and hours
  // into the next date; a full millisecond before, it stays at 23:59:59.999.
  ExpectFields(day + (MSecsPerDay - 0.4) / MSecsPerDay, {2022, 5, 24, 0, 0, 0, 0});
  ExpectFields(day + (MSecsPerDay - 1.0) / MSecsPerDay, {2022, 5, 23, 23, 59, 59, 999});
  ExpectFields(day + 0.6 / MSecsPerDay, {2022, 5, 23, 0, 0, 0, 1});
  // Just before midnight of a negative day carries into the next day.
  ExpectFields(-1 - (MSecsPerDay - 0.2) / MSecsPerDay, {1899, 12, 30, 0, 0, 0, 0});
  // Every millisecond of a day decodes to itself.
  for (int64_t ms = 0; ms < MSecsPerDay; ms += 997) {
    // The loop takes steps of 997 ms, about 86,660 samples, which shift the millisecond field by 3
    // at a time and so mix it with many different seconds and minutes.
    const TDateTime dt = EncodeDateTime(2022, 5, 23, int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60),
                                        int(ms % 1000));
    ASSERT_EQ(MilliSecondOf(dt) + 1000 * (SecondOf(dt) + 60 * (MinuteOf(dt) + 60 * HourOf(dt))), ms);
  }
}

TEST(DateUtilsArithmetic, IncrementsFollowTheCalendar) {
  // When the target month is shorter, the day drops to its last: January 31 becomes February 29 in
  // a leap year. IncYear does the same with February 29.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2023, 3, 31), -1), EncodeDate(2023, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2023, 12, 15)), EncodeDate(2024, 1, 15));
  // Thirteen months back from January 2023 passes two year ends and lands in December 2021.
  EXPECT_EQ(IncMonth(EncodeDate(2023, 1, 15), -13), EncodeDate(2021, 12, 15));
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDateTime(2024, 1, 31, 10, 0, 0, 0)), EncodeDateTime(2024, 2, 29, 10, 0, 0, 0));
  EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
  // Across 1899-12-30 the value jumps, the calendar does not.
  EXPECT_EQ(IncHour(EncodeDateTime(1899, 12, 29, 23, 0, 0, 0), 2), EncodeDateTime(1899, 12, 30, 1, 0, 0, 0));
  // Plain subtraction would give about -0.02, which reads as 00:30 on the 30th. The increment must
  // work on the calendar and encode again, giving about -1.98.
  EXPECT_EQ(IncMinute(0, -30), EncodeDateTime(1899, 12, 29, 23, 30, 0, 0));
  EXPECT_EQ(IncSecond(EncodeDateTime(2022, 5, 23, 23, 59, 59, 0)), EncodeDate(2022, 5, 24));
  EXPECT_EQ(IncMilliSecond(EncodeDate(2022, 5, 23), -1), EncodeDateTime(2022, 5, 22, 23, 59, 59, 999));
}

TEST(DateUtilsArithmetic, SpansAndComparisons) {
  const TDateTime a = EncodeDateTime(1899, 12, 29, 12, 0, 0, 0);  // -1.5
  const TDateTime b = EncodeDateTime(1899, 12, 30, 12, 0, 0, 0);  //  0.5
  // The raw values differ by 2 but only one day lies between them, so spans must not be taken by
  // subtraction.
  EXPECT_EQ(DaysBetween(a, b), 1);
  EXPECT_EQ(MinutesBetween(b, a), 24 * 60);
  // Spans count complete units and ignore the order of the arguments: 59.9 seconds are 59.
  EXPECT_EQ(SecondsBetween(0, 59.9 * OneSecond), 59);
  EXPECT_EQ(MilliSecondsBetween(EncodeTime(0, 0, 1, 0), EncodeTime(0, 0, 0, 1)), 999);
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 1, 1), EncodeDateTime(2024, 1, 2, 23, 0, 0, 0)), 1);
  EXPECT_EQ(CompareDateTime(a, b), -1);
  EXPECT_EQ(CompareDateTime(b, a), 1);
  // Values a tenth of a millisecond apart count as equal, which absorbs floating-point noise.
  EXPECT_EQ(CompareDateTime(0.5, 0.5 + 0.1 * OneMillisecond), 0);
  EXPECT_TRUE(SameDate(EncodeDateTime(2024, 1, 1, 1, 0, 0, 0), EncodeDateTime(2024, 1, 1, 23, 0, 0, 0)));
  // These read as day 0 and day -1, both at noon.
  EXPECT_FALSE(SameDate(-0.5, -1.5));
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 19)), 1);  // a Sunday
  // Sunday is 1 and Saturday 7, and the numbering must hold on through zero and negative days.
  EXPECT_EQ(DayOfWeek(0), 7);
  EXPECT_EQ(DayOfWeek(-1), 6);
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);  // a Monday
}

TEST(DateUtilsFormat, Letters) {
  const TDateTime dt = EncodeDateTime(2022, 5, 23, 10, 11, 12, 345);  // a Monday
  const TDateTime evening = EncodeDateTime(2022, 5, 23, 22, 5, 0, 0);
  // The "m" is minutes after an hour and month elsewhere, so "hh:mm" gives 10:11 while "dd/mm"
  // gives 23/05. An am/pm mark anywhere in the format turns the hour to the 12-hour clock: 22:05
  // shows as 10. The "c" form leaves out the time at midnight, and quoted text is copied as it is.
  const struct {
    const char* fmt;
    TDateTime dt;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy", dt, "23/05/2022"},
      {"d/m/yy", dt, "23/5/22"},
      {"ddd", dt, "seg"},
      {"dddd", dt, "segunda-feira"},
      {"ddddd", dt, "23/05/2022"},
      {"dddddd", dt, "segunda-feira, 23 de maio de 2022"},
      {"mmm", dt, "mai"},
      {"mmmm", dt, "maio"},
      {"hh:nn:ss", dt, "10:11:12"},
      {"hh:mm", dt, "10:11"},
      {"h:m:s", dt, "10:11:12"},
      {"HH:NN:SS", dt, "10:11:12"},
      {"zzz", dt, "345"},
      {"yyyymmddhhnnss", dt, "20220523101112"},
      {"yyyy-mm-dd", dt, "2022-05-23"},
      {"t", dt, "10:11"},
      {"tt", dt, "10:11:12"},
      {"c", dt, "23/05/2022 10:11:12"},
      {"", dt, "23/05/2022 10:11:12"},
      {"c", EncodeDate(2022, 5, 23), "23/05/2022"},
      {"hh:nn am/pm", dt, "10:11 am"},
      {"hh:nn AM/PM", evening, "10:05 PM"},
      {"h a/p", evening, "10 p"},
      {"hh ampm", evening, "10 PM"},
      {"hh", evening, "22"},
      {"'dia' dd", dt, "dia 23"},
      {"\"hora\" hh", dt, "hora 10"},
      {"dd/mm/yyyy hh:nn", -1.25, "29/12/1899 06:00"},
      {"yyyy", EncodeDate(1, 1, 1), "0001"},
      {"dd/mm/yyyy", EncodeDate(9999, 12, 31), "31/12/9999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, c.dt, kBr), c.expected) << c.fmt;
  TFormatSettings dash = kBr;
  // The "/" and ":" in a format stand for the separators in the settings, so the same format
  // prints with "-" and "." here.
  dash.DateSeparator = '-';
  dash.TimeSeparator = '.';
  EXPECT_EQ(FormatDateTime("dd/mm hh:nn", dt, dash), "23-05 10.11");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss", dt, TFormatSettings::Invariant()), "2022-05-23 10:11:12");
}

TEST(DateUtilsFormat, ProcessWideTexts) {
  const TDateTime dt = EncodeDateTime(2022, 5, 23, 10, 11, 12, 0);
  // These calls take no settings and so rely on the process-wide ones being Brazilian.
  EXPECT_EQ(DateToStr(dt), "23/05/2022");
  EXPECT_EQ(TimeToStr(dt), "10:11:12");
  EXPECT_EQ(DateTimeToStr(dt), "23/05/2022 10:11:12");
  EXPECT_EQ(DateTimeToStr(DateOf(dt)), "23/05/2022");
}

TEST(DateUtilsParse, DateAndTimeForms) {
  // Two-digit years fall in a window around the present: 22 is 2022 and 99 is 1999. Seconds take a
  // decimal fraction after a comma or a point, so "12.5" means 500 ms, not 5. A bare hour is
  // accepted only with an am/pm mark.
  const struct {
    const char* text;
    TDateTime expected;
  } good[] = {
      {"23/05/2022", EncodeDate(2022, 5, 23)},
      {" 1/2/2022 ", EncodeDate(2022, 2, 1)},
      {"23/05/2022 10:11", EncodeDateTime(2022, 5, 23, 10, 11, 0, 0)},
      {"23/05/2022 10:11:12", EncodeDateTime(2022, 5, 23, 10, 11, 12, 0)},
      {"23/05/2022  10:11:12,345", EncodeDateTime(2022, 5, 23, 10, 11, 12, 345)},
      {"23/05/2022 10:11:12.5", EncodeDateTime(2022, 5, 23, 10, 11, 12, 500)},
      {"23/05/22", EncodeDate(2022, 5, 23)},
      {"23/05/99", EncodeDate(1999, 5, 23)},
      {"29/02/2024", EncodeDate(2024, 2, 29)},
      {"01/01/0001", EncodeDate(1, 1, 1)},
      {"29/12/1899 06:00", -1.25},
      {"10:11", EncodeTime(10, 11, 0, 0)},
      {"10:11 PM", EncodeTime(22, 11, 0, 0)},
      {"12:00 am", 0},
      {"3 PM", EncodeTime(15, 0, 0, 0)},
  };
  for (const auto& c : good) {
    TDateTime dt;
    // Must stop on failure, because dt has no initial value to compare.
    ASSERT_TRUE(TryStrToDateTime(c.text, dt, kBr)) << c.text;
    EXPECT_EQ(dt, c.expected) << c.text;
  }
  const char* bad[] = {"",         "abc",        "31/02/2022",          "23/05/2022 25:00", "2022-05-23",
                       "23/05/2022x", "23/05/2022 10", "23/05/2022 10:11:12:13", "23/13/2022", "13 PM", "23/05/2022,10:11",
                       "2022/05/23"};  // only the format's order
  for (const char* text : bad) {
    TDateTime dt;
    EXPECT_FALSE(TryStrToDateTime(text, dt, kBr)) << text;
  }
  EXPECT_EQ(StrToDate("23/05/2022"), EncodeDate(2022, 5, 23));
  // A text holding both parts is refused rather than cut down to the date; StrToTime likewise
  // refuses a date.
  EXPECT_THROW(StrToDate("23/05/2022 10:00"), EConvertError);
  EXPECT_EQ(StrToTime("10:11:12"), EncodeTime(10, 11, 12, 0));
  EXPECT_THROW(StrToTime("23/05/2022"), EConvertError);
  EXPECT_THROW(StrToDateTime("x"), EConvertError);
  EXPECT_EQ(StrToDateTimeDef("x", 7, kBr), 7);
  // Two numbers: day and month of this year.
  EXPECT_EQ(StrToDate("23/05"), EncodeDate(YearOf(Now()), 5, 23));
  // The order follows the short date format.
  EXPECT_EQ(StrToDateTime("2022-05-23 10:11:12", TFormatSettings::Invariant()), EncodeDateTime(2022, 5, 23, 10, 11, 12, 0));
  TFormatSettings us = kBr;
  // Month first in the short format is enough to make "05/23/2022" valid, which the Brazilian
  // order would take as month 23.
  us.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_EQ(StrToDate("05/23/2022", us), EncodeDate(2022, 5, 23));
}

TEST(DateUtilsParse, TextsReadBackOverAWideRange) {
  // The step of 997.37 days moves both date and time of day, giving about 3,660 samples on both
  // sides of day 0.
  for (TDateTime dt = EncodeDate(1, 1, 1) + 0.25; dt < EncodeDate(9999, 12, 31); dt += 997.37) {
    // The text has no milliseconds, so the value is first cut to whole seconds; otherwise it could
    // not read back equal.
    const TDateTime rounded = IncSecond(DateOf(dt), SecondsBetween(DateOf(dt), dt));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(rounded)), rounded) << DateTimeToStr(rounded);
  }
}

// Sets TZ for one test and puts the old value back.
class TimeZone {
public:
  explicit TimeZone(const char* tz) {
    // The old value is copied because setenv may invalidate the pointer getenv returned. had_
    // tells an unset variable from an empty one, which the C library treats differently.
    if (const char* old = getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; without it, conversions could go on using the previous
    // zone.
    tzset();
  }
  ~TimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::string old_;
  bool had_ = false;
};

TEST(DateUtilsZones, UnixTime) {
  EXPECT_EQ(UnixToDateTime(0), UnixDateDelta);
  EXPECT_EQ(UnixToDateTime(-86400), UnixDateDelta - 1);
  // -2209161600 is day 0 in Unix seconds (25569 days of 86400). Another 43200 back is noon on the
  // 29th, whose value is -1.5 and not -0.5.
  EXPECT_EQ(UnixToDateTime(-2209161600LL - 43200), -1.5);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2022, 5, 23, 10, 11, 12, 0)), 1653300672);
  EXPECT_EQ(DateTimeToUnix(-1.5), -2209161600LL - 43200);
  EXPECT_EQ(UnixToDateTime(1653300672), EncodeDateTime(2022, 5, 23, 10, 11, 12, 0));
}

TEST(DateUtilsZones, FollowTheTzVariable) {
  {
    TimeZone tz("BRT3");
    const TDateTime local = EncodeDateTime(2022, 5, 23, 12, 0, 0, 250);
    // The bias is what must be added to local time to reach UTC. "BRT3" is three hours behind,
    // hence 180, and noon becomes 15:00.
    EXPECT_EQ(LocalTimeBiasMinutes(local), 180);
    EXPECT_EQ(LocalToUniversal(local), EncodeDateTime(2022, 5, 23, 15, 0, 0, 250));
    EXPECT_EQ(UniversalToLocal(EncodeDateTime(2022, 5, 23, 1, 0, 0, 0)), EncodeDateTime(2022, 5, 22, 22, 0, 0, 0));
  }
  {
    TimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // The bias belongs to the date asked about, not to today: 240 in July with summer time, 300 in
    // January.
    EXPECT_EQ(LocalTimeBiasMinutes(EncodeDateTime(2022, 7, 1, 12, 0, 0, 0)), 240);
    EXPECT_EQ(LocalTimeBiasMinutes(EncodeDateTime(2022, 1, 1, 12, 0, 0, 0)), 300);
    EXPECT_EQ(UniversalToLocal(EncodeDateTime(2022, 7, 1, 16, 0, 0, 0)), EncodeDateTime(2022, 7, 1, 12, 0, 0, 0));
  }
  {
    TimeZone tz("UTC0");
    // In UTC, local time and Unix time agree; the two seconds allow for two separate clock
    // readings and the whole seconds of time().
    EXPECT_LE(std::fabs(Now() - UnixToDateTime(time(nullptr))), 2 * OneSecond);
  }
}

TEST(DateUtilsZones, ZoneDatabase) {
  // The rule strings used above need no files, but a named zone does, so machines without the
  // database skip this.
  if (!std::filesystem::exists("/usr/share/zoneinfo/America/Sao_Paulo")) GTEST_SKIP() << "tzdata is not installed";
  TimeZone tz("America/Sao_Paulo");  // no summer time since 2019
  // The same zone gives 120 in December 2018, under summer time, and 180 in January 2022, so its
  // history has to be consulted.
  EXPECT_EQ(LocalTimeBiasMinutes(EncodeDateTime(2018, 12, 15, 12, 0, 0, 0)), 120);
  EXPECT_EQ(LocalTimeBiasMinutes(EncodeDateTime(2022, 1, 15, 12, 0, 0, 0)), 180);
  const TDateTime antes = UnixToDateTime(time(nullptr)), agora = LocalToUniversal(Now()),
                  depois = UnixToDateTime(time(nullptr));
  // The converted time was taken between two clock readings and must lie between them, give or
  // take a second because time() drops fractions.
  EXPECT_GE(agora, antes - OneSecond);
  EXPECT_LE(agora, depois + OneSecond);
  EXPECT_EQ(Date(), DateOf(Now()));
}

}  // namespace
