/*
 * Turns calendar dates into running day numbers, so that an age is a plain subtraction. A packed
 * file date is first unpacked, its year expanded around today's, then checked, and only then
 * counted. CalendarToday, made once from the current date, carries what the later steps need.
 */
#include "common/calendar.h"

namespace dlward {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kLength[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// The month is tested first because DaysInMonth uses it as an array index.
bool IsCalendarDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

DayNumber DayNumberOf(int year, int month, int day) {
  // Days of the whole years before `year`, counted from 1 January of year 1.
  const int before = year - 1;
  // 1 January of year 1 gets number 1. For 2000: 729635 + 499 - 19 + 4 = 730119.
  const DayNumber yearStart = 365 * before + before / 4 - before / 100 + before / 400;
  const int leapDay = (month > 2 && IsLeapYear(year)) ? 1 : 0;
  return yearStart + kMonthStartDay[month - 1] + leapDay + day;
}

CalendarToday MakeCalendarToday(int year, int month, int day) {
  CalendarToday today;
  today.todayYear2 = year % 100;
  today.centuryBase = year / 100 * 100;
  today.todayDayNumber = DayNumberOf(year, month, day);
  return today;
}

int ExpandYear(const CalendarToday& today, int value) {
  // With today in 2026, 80 gives 1980 and 126 gives 2026.
  if (value > today.todayYear2) return value - 100 + today.centuryBase;
  return value + today.centuryBase;
}

PackedDate UnpackDosDate(std::uint16_t packed, const CalendarToday& today) {
  PackedDate date;
  date.day = packed & 31;
  date.month = (packed >> 5) & 15;
  date.year = ExpandYear(today, (packed >> 9) + 80);
  return date;
}

std::optional<DayNumber> DosDateToDayNumber(const CalendarToday& today, std::uint16_t packed) {
  const PackedDate date = UnpackDosDate(packed, today);
  // The four month bits can hold 0 or 13 to 15, which would index outside kMonthStartDay.
  if (!IsCalendarDate(date.year, date.month, date.day)) return std::nullopt;
  return DayNumberOf(date.year, date.month, date.day);
}

int AgeInDays(const CalendarToday& today, DayNumber day) { return today.todayDayNumber - day; }

}  // namespace dlward
