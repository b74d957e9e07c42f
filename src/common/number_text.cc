#include "common/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dlward {
namespace {

// The significant digits of |value| rounded to `digits`, trailing zeros
// dropped, and E with |value| = 0.d1d2... x 10^E. printf would round an
// exact tie to even; here a following digit of 5 or more rounds up.
void Digits(double magnitude, int digits, std::string* mantissa, int* exponent) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits + 20, magnitude);
  const std::string text = buffer;
  const std::size_t e = text.find('e');
  std::string all;
  for (char c : text.substr(0, e)) {
    if (c != '.') all.push_back(c);
  }
  *exponent = std::atoi(text.c_str() + e + 1) + 1;
  *mantissa = all.substr(0, static_cast<std::size_t>(digits));
  if (all[static_cast<std::size_t>(digits)] >= '5') {
    std::size_t i = mantissa->size();
    while (i > 0 && (*mantissa)[i - 1] == '9') (*mantissa)[--i] = '0';
    if (i == 0) {  // 9999999 became 10000000: one more integer digit
      mantissa->insert(0, "1");
      mantissa->pop_back();
      ++*exponent;
    } else {
      ++(*mantissa)[i - 1];
    }
  }
  while (mantissa->size() > 1 && mantissa->back() == '0') mantissa->pop_back();
}

constexpr int kExactDigits = 15;  // every whole number of 15 digits is exact in a double
constexpr double kPowersOfTen[kExactDigits + 1] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A whole number of at most `digits` digits, the usual case (counts, sizes,
// days), needs no rounding: its sign and decimal digits are its text, put
// in `chars` (24 bytes). The end of the text; null for every other value.
char* WholeNumberChars(double value, int digits, char* chars) {
  if (digits < 1 || digits > kExactDigits) return nullptr;
  const double magnitude = std::fabs(value);
  if (!(magnitude < kPowersOfTen[digits])) return nullptr;
  // Below 10^15 the whole part converts exactly: equal to it means whole.
  const auto whole = static_cast<long long>(value);
  if (static_cast<double>(whole) != value) return nullptr;
  return std::to_chars(chars, chars + 24, whole).ptr;
}

std::string ExponentForm(const std::string& mantissa, int exponent) {
  std::string text = mantissa.substr(0, 1);
  if (mantissa.size() > 1) text += "." + mantissa.substr(1);
  const int shown = exponent - 1;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "E%c%02d", shown < 0 ? '-' : '+',
                shown < 0 ? -shown : shown);
  return text + buffer;
}

}  // namespace

std::string NumberText(double value, int digits) {
  if (!std::isfinite(value)) value = std::signbit(value) ? -DBL_MAX : DBL_MAX;
  std::string text = value < 0 ? "-" : " ";
  if (value == 0) return text + "0";
  char chars[24];
  if (char* end = WholeNumberChars(std::fabs(value), digits, chars)) {
    return text.append(chars, end);
  }
  std::string mantissa;
  int exponent = 0;
  Digits(value < 0 ? -value : value, digits, &mantissa, &exponent);
  const int k = static_cast<int>(mantissa.size());
  if (exponent >= k && exponent <= digits) {
    return text + mantissa + std::string(static_cast<std::size_t>(exponent - k), '0');
  }
  if (exponent < k && k - exponent <= digits) {
    if (exponent > 0) {
      const auto split = static_cast<std::size_t>(exponent);
      return text + mantissa.substr(0, split) + "." + mantissa.substr(split);
    }
    return text + "." + std::string(static_cast<std::size_t>(-exponent), '0') + mantissa;
  }
  return text + ExponentForm(mantissa, exponent);
}

std::string TrimText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c == '\t') c = ' ';
  }
  const std::size_t first = result.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const std::size_t last = result.find_last_not_of(' ');
  return result.substr(first, last - first + 1);
}

std::string NumberString(double value) { return std::string(NumberCharsOf(value).View()); }

NumberChars NumberCharsOf(double value, int digits) {
  NumberChars number;
  if (char* end = WholeNumberChars(value, digits, number.chars)) {
    number.size = static_cast<std::size_t>(end - number.chars);
    return number;
  }
  number.size = TrimText(NumberText(value, digits)).copy(number.chars, sizeof number.chars);
  return number;
}

}  // namespace dlward
