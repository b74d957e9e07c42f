// Numbers and short texts as every screen line, log line and message shows
// them.
#pragma once

#include <string>
#include <string_view>

namespace dlward {

// A number as text: a leading blank or "-", at most `digits` significant
// digits, no "0" before the point, the exponent form beyond `digits` digits
// ("1.234568E+07", ".5", "1E+07").
std::string NumberText(double value, int digits);

// Tabs become blanks; leading and trailing blanks are removed.
std::string TrimText(std::string_view text);

// TrimText(NumberText(value, 7)): how numbers appear in every text.
std::string NumberString(double value);

// TrimText(NumberText(value, digits)) kept in place, for `digits` up to 30:
// a log line takes it without a string made for it.
struct NumberChars {
  char chars[40];
  std::size_t size = 0;

  std::string_view View() const { return {chars, size}; }
};
NumberChars NumberCharsOf(double value, int digits = 7);

}  // namespace dlward
