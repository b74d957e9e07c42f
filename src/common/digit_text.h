// Numbers as the fixed digits that names, dates and message ids spell them
// in: two decimal digits, or upper-case hexadecimal of a given width.
#pragma once

#include <string>

namespace dlward {

// The last two decimal digits of `value` (0 to 99 give "00" to "99").
inline std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// `value` in upper-case hexadecimal, filled on the left with "0" to `width`
// digits; a value that needs more digits gets them all.
inline std::string HexDigits(unsigned value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[2 * sizeof value];  // from the end, the lowest digit last
  std::size_t first = sizeof digits;
  do {
    digits[--first] = kDigits[value % 16];
    value /= 16;
  } while (value != 0);
  const std::size_t count = sizeof digits - first;
  std::string text;
  if (width > static_cast<int>(count)) text.assign(static_cast<std::size_t>(width) - count, '0');
  text.append(digits + first, count);
  return text;
}

}  // namespace dlward
