#include "run/screen_log.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

TEST(RunHeaderDateTime, RoundsTheSecondsWithoutTouchingTheDate) {
  const struct {
    platform::LocalTime now;
    const char* text;
  } cases[] = {
      {{2026, 1, 5, 7, 8, 9, 49}, "01-05-2026        07:08:09"},
      {{2026, 1, 5, 7, 8, 9, 50}, "01-05-2026        07:08:10"},
      {{2026, 1, 5, 7, 59, 59, 99}, "01-05-2026        08:00:00"},
      {{2026, 12, 31, 23, 59, 59, 50}, "12-31-2026        00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunHeaderDateTime(c.now), c.text) << c.text;
    EXPECT_EQ(RunHeaderDateTime(c.now).size(), 26u);
  }
}

TEST(LogHeading, FillsTitlesToSixtyCharacters) {
  const struct {
    const char* title;
    std::size_t dashes;
  } cases[] = {{"System - Info", 40},
               {"AKA - Info", 43},
               {"Group - Info", 41},
               {"Node - Info", 42},
               {"Processing - Node", 36}};
  for (const auto& c : cases) {
    const std::string heading = LogHeading(c.title);
    EXPECT_EQ(heading, "-=[ " + std::string(c.title) + " ]=" + std::string(c.dashes, '-'));
    EXPECT_EQ(heading.size(), 60u) << c.title;
  }
}

}  // namespace
}  // namespace dlward
