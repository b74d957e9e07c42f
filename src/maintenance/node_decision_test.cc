/*
 * Checks the pause decision at the edges of its conditions, the FileLen text and its twin in the
 * log, and the countdown of RemainingDays. The functions get records filled in by hand, and the
 * log is read back from its memory buffers.
 */
#include "maintenance/node_decision.h"

#include <gtest/gtest.h>

#include "maintenance/auto_delete.h"

namespace dlward {
namespace {

TEST(ShouldSetPassive, AppliesTheSizeAndExportConditions) {
  const struct {
    const char* what;
    std::uint16_t flags;
    float minPacketKb;
    bool exportByName;
    bool overdue;
    std::uint64_t totalBytes;
    bool passive;
  } cases[] = {
      {"not overdue", 0, 0, false, false, 500000, false},
      {"overdue", 0, 0, false, true, 10, true},
      {"100 kbytes exactly", kSizeCondition, 100, false, true, 102400, false},
      {"one byte short of 101 kbytes", kSizeCondition, 100, false, true, 103423, false},
      {"101 kbytes", kSizeCondition, 100, false, true, 103424, true},
      {"half a kbyte limit", kSizeCondition, 0.5f, false, true, 1024, true},
      {"exported by name", kExportAllCondition, 0, true, true, 10, false},
      {"exported to all", kExportAllCondition, 0, false, true, 10, true},
      {"by name without the condition", 0, 0, true, true, 10, true},
  };
  for (const auto& c : cases) {
    // The records are made afresh for each case, so a flag or limit set for one cannot carry over
    // to the next.
    RunSettings settings;
    settings.flags = c.flags;
    settings.minPacketKb = c.minPacketKb;
    NodeRecord node;
    node.exportByName = c.exportByName;
    NodeFindings findings;
    findings.overdue = c.overdue;
    findings.mailFound = true;
    findings.totalBytes = c.totalBytes;
    EXPECT_EQ(ShouldSetPassive(settings, node, findings), c.passive) << c.what;
  }
}

TEST(FileLengthLine, WritesBytesAndRoundedKbytes) {
  EXPECT_EQ(FileLengthLine(103423), "FileLen    : 103423 bytes  ( 101 kbytes )");
  EXPECT_EQ(FileLengthLine(25), "FileLen    : 25 bytes  ( 0 kbytes )");
  // The float holds this number exactly, as it is below 2^24; the exponent comes from writing
  // eight digits with seven. The kbytes, about 12056.3, are rounded and written in full.
  EXPECT_EQ(FileLengthLine(12345678), "FileLen    : 1.234568E+07 bytes  ( 12056 kbytes )");
}

// The log's line is the same text, in the buffer as in a dry run's log.
TEST(LogFileLength, WritesTheFileLengthLine) {
  for (const bool dryRun : {false, true}) {
    RunLog log;
    log.open = true;
    log.toConsole = dryRun;
    // 1e30 bytes are about 9.8E+26 kbytes, beyond 15 digits, so here the kbytes take the exponent
    // form too.
    for (const float bytes : {103423.0f, 12345678.0f, 1e30f}) LogFileLength(log, bytes);
    const std::string expected = FileLengthLine(103423) + "\r\n" + FileLengthLine(12345678) +
                                 "\r\n" + FileLengthLine(1e30f) + "\r\n";
    EXPECT_EQ(dryRun ? log.consoleText : std::string(log.pending.View()), expected) << dryRun;
  }
}

TEST(RemainingDays, CountsDownToZero) {
  NodeRecord node;
  node.passiveAfterDays = 10;
  const struct {
    float oldestAge;
    int remaining;
  } cases[] = {{25, 6}, {30, 1}, {31, 0}, {40, 0}, {0, 31}};
  // The expected values are 10 days times 3, plus 1, less the age: 31 - 25 is 6, and an age of 40
  // gives 0 instead of -9.
  for (const auto& c : cases) {
    EXPECT_EQ(RemainingDays(node, 3, c.oldestAge), c.remaining) << c.oldestAge;
  }
  node.passiveAfterDays = 255;
  // The product is 8355585, far above the 32767 that a signed 16-bit number can hold.
  EXPECT_EQ(RemainingDays(node, 32767, 0), 255 * 32767 + 1) << "no 16-bit overflow";
}

}  // namespace
}  // namespace dlward
