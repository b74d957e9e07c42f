#include "run/screen_log.h"

#include <gtest/gtest.h>

#include "platform/directory_cache.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

// Hundredths of 50 and above add a second. The carry runs through minutes and hours but stops
// before the date: 23:59:59 and 50 hundredths on 12-31 gives 00:00:00, still on 12-31.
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

// The frame takes 7 characters, so the dashes number 53 less the title's length: "Node - Info" has
// 11 characters and gets 42.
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

// Lines made later take their place among the held ones: the log of a run
// that held it is the log of one that did not. A discarded log makes none.
TEST(HeldLog, WritesLaterBlocksWhereTheyWereAsked) {
  test::TempDir dir;
  RunSettings settings;
  settings.logName = dir.path.string() + "\\DLWARD.LOG";
  // Both passes write the same file name, so the second has to replace the log of the first for
  // the comparison to hold.
  settings.flags = kNewLog;
  std::string logs[2];
  for (const bool held : {false, true}) {
    Screen screen;
    RunLog log;
    log.held = held;
    ASSERT_FALSE(ShowHeader(screen, log, settings, platform::LocalTime{2026, 1, 5, 7, 8, 9, 0}));
    LogLine(log, "before");
    LogLater(log, [](RunLog& later) { LogLine(later, "from the model"); });
    LogLine(log, "after");
    LogLater(log, [](RunLog& later) { LogLine(later, "last"); });
    ASSERT_FALSE(CloseLog(log));
    logs[held] = test::ReadFile(dir / "DLWARD.LOG");
  }
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_NE(logs[0].find("before\r\nfrom the model\r\nafter\r\nlast\r\n"), std::string::npos);

  Screen screen;
  RunLog discarded;
  discarded.held = true;
  ASSERT_FALSE(ShowHeader(screen, discarded, settings, platform::LocalTime{}));
  bool made = false;
  LogLater(discarded, [&made](RunLog&) { made = true; });
  DiscardHeld(screen, discarded);
  EXPECT_FALSE(OpenHeldLog(discarded));
  EXPECT_FALSE(made);
}

// The log grows its room as lines come, of any length and of one, two or
// three parts, and writes what it holds whenever it has collected enough:
// the file holds every line whole and in order.
TEST(RunLog, EveryLineReachesTheFileWholeAndInOrder) {
  test::TempDir dir;
  platform::ForgetDirectoryListings();  // those of the tests before know nothing of `dir`
  RunSettings settings;
  settings.logName = dir.path.string() + "\\DLWARD.LOG";
  settings.flags = kNewLog;
  Screen screen;
  RunLog log;
  ASSERT_FALSE(ShowHeader(screen, log, settings, platform::LocalTime{2026, 1, 5, 7, 8, 9, 0}));
  FlushLog(log);
  const std::string header = test::ReadFile(dir / "DLWARD.LOG");
  std::string expected;
  const std::size_t lengths[] = {0, 1, 15, 40000, 3, 100000, 0, 7};
  for (int round = 0; round < 300; ++round) {
    const std::size_t length = lengths[round % 8];
    const std::string a(length, static_cast<char>('a' + round % 26));
    const std::string b(round % 5, 'b');
    const std::string c(round % 3, 'c');
    if (round % 4 == 0) {
      LogLine(log, a);
      expected += a + "\r\n";
    } else if (round % 4 == 1) {
      LogLine(log, a, b);
      expected += a + b + "\r\n";
    } else if (round % 4 == 2) {
      LogLine(log, a, b, c);
      expected += a + b + c + "\r\n";
    } else {
      LogEmptyLine(log);
      expected += "\r\n";
    }
  }
  ASSERT_FALSE(CloseLog(log));
  EXPECT_EQ(test::ReadFile(dir / "DLWARD.LOG"), header + expected);
}

}  // namespace
}  // namespace dlward
