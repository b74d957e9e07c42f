// Day numbers and ages in days. Day numbers count calendar days exactly
// (Gregorian leap years by the 4/100/400 rule), so the difference of two day
// numbers is the true number of days between the dates.
#pragma once

#include <cstdint>
#include <optional>

namespace dlward {

using DayNumber = std::int32_t;

struct CalendarToday {
  int todayYear2 = 0;   // last two digits of the current year (0 for 2000)
  int centuryBase = 0;  // 2000 for the years 2000 to 2099
  DayNumber todayDayNumber = 0;
};

// Number of days before the first of each month in a common year.
inline constexpr int kMonthStartDay[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// True for a real calendar date (month 1..12, day 1..days of that month).
bool IsCalendarDate(int year, int month, int day);

// Day number of a date. REQUIRES: month 1..12. Days outside the month simply
// enter the sum, as they would in any day count.
DayNumber DayNumberOf(int year, int month, int day);

CalendarToday MakeCalendarToday(int year, int month, int day);

// A year from a file: a count of years since 1900 (80..207) or a two-digit
// year, expanded around today's century.
int ExpandYear(const CalendarToday& today, int value);

// The date in a packed file-system date word (bits 0-4 day, 5-8 month,
// 9-15 years since 1980); nothing when it is not a calendar date.
struct PackedDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
PackedDate UnpackDosDate(std::uint16_t packed, const CalendarToday& today);
std::optional<DayNumber> DosDateToDayNumber(const CalendarToday& today, std::uint16_t packed);

// Today's day number minus `day`: negative for a date in the future.
int AgeInDays(const CalendarToday& today, DayNumber day);

}  // namespace dlward
