#include "common/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/digit_text.h"

namespace dlward {
namespace {

TEST(NumberText, FollowsTheDigitRules) {
  // The pairs of neighbours mark where the form changes: with 7 digits, 0.0000001 still fits as "
  // .0000001", but 0.00000001 would need 8 places and turns to " 1E-08". In 99999995 the rounding
  // carries through all the nines and raises the exponent.
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {5, 7, " 5"},
      {-3, 7, "-3"},
      {0, 7, " 0"},
      {0.5, 7, " .5"},
      {1.5, 7, " 1.5"},
      {123456, 7, " 123456"},
      {9999999, 7, " 9999999"},
      {12345678, 7, " 1.234568E+07"},
      {10000000, 7, " 1E+07"},
      {0.0000001234, 7, " 1.234E-07"},
      {-0.25, 7, "-.25"},
      {-0.001, 7, "-.001"},
      {0.0000001, 7, " .0000001"},
      {0.00000001, 7, " 1E-08"},
      {99999995, 7, " 1E+08"},
      {12345665, 7, " 1.234567E+07"},  // an exact tie rounds up
      {10000005, 7, " 1.000001E+07"},
      {0.125, 2, " .13"},
      {1e100, 7, " 1E+100"},
      {static_cast<float>(0.1), 7, " .1"},
      {static_cast<float>(1234.567), 7, " 1234.567"},
      {123456789012345.0, 15, " 123456789012345"},
      {1234567890123456.0, 15, " 1.23456789012346E+15"},
      {100.0 / 1024.0 * 1024.0, 15, " 100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value, c.digits), c.text) << c.value << " digits " << c.digits;
  }
}

TEST(TrimText, RemovesBlanksAndTabsAtTheEnds) {
  EXPECT_EQ(TrimText(" \t a b\t "), "a b");
  EXPECT_EQ(TrimText(" \t\t  "), "");
  EXPECT_EQ(TrimText(NumberText(-0.25, 7)), "-.25");
  // A whole number gets its digits directly, without the padded text.
  EXPECT_EQ(NumberString(42), "42");
}

// The whole numbers take a way of their own; every number, whole or not,
// within the digits or beyond them, up to the longest exponent form of 15
// digits, comes out as the trimmed padded text.
TEST(NumberCharsOf, GivesTheTrimmedTextOfEveryNumber) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int digits;
  } cases[] = {
      {0, 7},
      {-0.0, 7},
      {7, 7},
      {-42, 7},
      {9999999, 7},
      {-9999999, 7},
      {10000000, 7},
      {12345678, 7},
      {0.5, 7},
      {-1.25, 7},
      {1e100, 7},
      {-1e100, 7},
      {kInfinity, 7},
      {999999999999999.0, 15},
      {1e15, 15},
      {4096, 15},
      {123, 2},
      {12, 2},
      {5, 0},
      {5, 16},
      {2.5e-7, 15},
      {kNotANumber, 7},
      {-1.23456789012345e-300, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberCharsOf(c.value, c.digits).View(), TrimText(NumberText(c.value, c.digits)))
        << c.value << " " << c.digits;
  }
  EXPECT_EQ(NumberString(-9999999), "-9999999");
  EXPECT_EQ(NumberString(12345678), "1.234568E+07");
}

// Filled to the width, never cut to it: a zone of 4096 has four digits
// where three are asked for, and all eight of the largest value come.
TEST(DigitText, HexDigitsFillToTheWidthAndKeepEveryDigit) {
  const struct {
    unsigned value;
    int width;
    const char* text;
  } cases[] = {
      {0, 4, "0000"},
      {0, 0, "0"},
      {0xABC, 4, "0ABC"},
      {0x1000, 3, "1000"},
      {0x12, 10, "0000000012"},
      {0xFFFFFFFF, 8, "FFFFFFFF"},
      {0xFFFFFFFF, 0, "FFFFFFFF"},
      {0x7FFF, 8, "00007FFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexDigits(c.value, c.width), c.text) << c.value;
}

}  // namespace
}  // namespace dlward
