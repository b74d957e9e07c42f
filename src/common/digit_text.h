// Numbers as the fixed digits that names, dates and message ids spell them
// in: two decimal digits, or upper-case hexadecimal of a given width.
#pragma once

#include <string>

namespace dlward {

// The last two decimal digits of `value` (0 to 99 give "00" to "99"), at
// `at`.
inline void PutTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// The same as a string of its own.
inline std::string TwoDigits(int value) {
  char digits[2];
  PutTwoDigits(digits, value);
  return std::string(digits, 2);
}

// `value` in upper-case hexadecimal, filled on the left with "0" to `width`
// digits, appended to `out`; a value that needs more digits gets them all.
inline void AppendHexDigits(std::string& out, unsigned value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[2 * sizeof value];  // from the end, the lowest digit last
  std::size_t first = sizeof digits;
  do {
    digits[--first] = kDigits[value % 16];
    value /= 16;
  } while (value != 0);
  const std::size_t count = sizeof digits - first;
  if (width > static_cast<int>(count)) out.append(static_cast<std::size_t>(width) - count, '0');
  out.append(digits + first, count);
}

// The same as a string of its own.
inline std::string HexDigits(unsigned value, int width) {
  std::string text;
  AppendHexDigits(text, value, width);
  return text;
}

}  // namespace dlward
