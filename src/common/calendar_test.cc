/*
 * Checks the day count, the year expansion and the unpacking of file dates against known dates.
 * Today's date is always made from fixed numbers, so the results do not depend on the day the
 * tests run.
 */
#include "common/calendar.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

struct DayPair {
  int y1, m1, d1, y2, m2, d2;
  int days;  // true number of calendar days from the first date to the second
};

// The last row spans 128 years: 128 * 365 days and 31 leap days (2100 has none), less one because
// the first day itself is not counted, make 46750.
TEST(DayNumberOf, DifferencesAreTrueCalendarDays) {
  const DayPair cases[] = {
      {1999, 12, 31, 2000, 1, 1, 1},  // New Year of a leap year
      {2000, 2, 28, 2000, 2, 29, 1},  // into the leap day
      {2000, 2, 29, 2000, 3, 1, 1},   // out of it
      {2000, 2, 28, 2000, 3, 1, 2},
      {2100, 2, 28, 2100, 3, 1, 1},  // a century year is no leap year
      {1900, 2, 28, 1900, 3, 1, 1},
      {2023, 2, 28, 2023, 3, 1, 1},
      {2024, 2, 28, 2024, 3, 1, 2},
      {2026, 1, 31, 2026, 2, 1, 1},   // month boundary
      {2026, 12, 31, 2027, 1, 1, 1},  // year boundary
      {2000, 1, 1, 2001, 1, 1, 366},
      {2001, 1, 1, 2002, 1, 1, 365},
      {1980, 1, 1, 2107, 12, 31, 46750},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumberOf(c.y2, c.m2, c.d2) - DayNumberOf(c.y1, c.m1, c.d1), c.days)
        << c.y1 << "-" << c.m1 << "-" << c.d1 << " to " << c.y2 << "-" << c.m2 << "-" << c.d2;
  }
}

// Ties DayNumberOf to DaysInMonth: if only one of them knew a leap day, the step to 1 March would
// not be 1. The range holds 2000, a leap year, and 1900, 2100, 2200 and 2300, which are not.
TEST(DayNumberOf, ConsecutiveDaysDifferByOneThroughFourCenturies) {
  DayNumber previous = DayNumberOf(1899, 12, 31);
  for (int year = 1900; year <= 2300; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        const DayNumber current = DayNumberOf(year, month, day);
        // ASSERT rather than EXPECT ends the test at the first wrong step.
        ASSERT_EQ(current - previous, 1) << year << "-" << month << "-" << day;
        previous = current;
      }
    }
  }
}

// The boundary is today's own two-digit year: in 2005 a 5 is still 2005, while a 6 falls back to
// 1906.
TEST(ExpandYear, FollowsTodaysCentury) {
  struct Case {
    int todayYear, value, expected;
  } cases[] = {
      {2000, 99, 1999},  {2000, 100, 2000}, {2005, 105, 2005}, {2005, 5, 2005},  {2005, 6, 1906},
      {1999, 100, 1900}, {1999, 98, 1998},  {2026, 126, 2026}, {2026, 80, 1980}, {2026, 26, 2026},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandYear(MakeCalendarToday(c.todayYear, 6, 1), c.value), c.expected)
        << c.todayYear << " " << c.value;
  }
}

// 0x279F holds year 19, month 12, day 31; 19 + 80 = 99 lies above the 0 of 2000 and becomes 1999.
TEST(DosDateToDayNumber, DecodesPackedDates) {
  const CalendarToday in2000 = MakeCalendarToday(2000, 6, 1);
  EXPECT_EQ(DosDateToDayNumber(in2000, 0x279F), DayNumberOf(1999, 12, 31));
  EXPECT_EQ(DosDateToDayNumber(in2000, 0x282F), DayNumberOf(2000, 1, 15));
  const CalendarToday in2005 = MakeCalendarToday(2005, 7, 1);
  EXPECT_EQ(DosDateToDayNumber(in2005, 0x32DE), DayNumberOf(2005, 6, 30));
}

TEST(DosDateToDayNumber, RejectsWhatIsNoCalendarDate) {
  const CalendarToday today = MakeCalendarToday(2026, 12, 16);
  // Only the year bits are set, so each case can add its own month and day.
  const std::uint16_t year2020 = (2020 - 1980) << 9;
  EXPECT_FALSE(DosDateToDayNumber(today, year2020 | (13 << 5) | 1));  // month 13
  EXPECT_FALSE(DosDateToDayNumber(today, year2020 | (0 << 5) | 1));   // month 0
  EXPECT_FALSE(DosDateToDayNumber(today, year2020 | (6 << 5) | 0));   // day 0
  EXPECT_FALSE(DosDateToDayNumber(today, year2020 | (6 << 5) | 31));  // 31 June
  // 29 February is refused in 2021 and accepted in 2020, so the check must use the unpacked year.
  EXPECT_FALSE(DosDateToDayNumber(today, ((2021 - 1980) << 9) | (2 << 5) | 29));
  EXPECT_TRUE(DosDateToDayNumber(today, year2020 | (2 << 5) | 29));
}

// From 16 December to 1 January are 16 days, counted across the year's end.
TEST(AgeInDays, IsNegativeForFutureDates) {
  const CalendarToday today = MakeCalendarToday(2026, 12, 16);
  EXPECT_EQ(AgeInDays(today, DayNumberOf(2026, 12, 6)), 10);
  EXPECT_EQ(AgeInDays(today, DayNumberOf(2026, 12, 16)), 0);
  EXPECT_EQ(AgeInDays(today, DayNumberOf(2027, 1, 1)), -16);
}

}  // namespace
}  // namespace dlward
