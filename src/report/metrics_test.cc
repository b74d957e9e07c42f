/*
 * Checks the text RenderMetrics produces, gathered in memory; no test here writes a file. Each
 * test builds a node table and a RunMetrics whose figures refer to that table by index, renders
 * them, then looks for whole lines that must be there or fragments that must not. The cases are
 * label escaping and left-out series, a run whose downlinks are incomplete, and output handed over
 * in pieces.
 */
#include "report/metrics.h"

#include <gtest/gtest.h>

#include <string>

namespace dlward {
namespace {

NodeRecord Node(const std::string& address, const std::string& name, int days) {
  NodeRecord node;
  node.address = address;
  node.nodeName = name;
  node.passiveAfterDays = days;
  return node;
}

// mailFound follows from the byte count, so Waiting(0, 0) is an outbound that was scanned and
// found empty. One that was not scanned is a null findings pointer instead.
NodeFindings Waiting(std::uint64_t bytes, float age) {
  NodeFindings findings;
  findings.mailFound = bytes > 0;
  findings.totalBytes = bytes;
  findings.oldestAge = age;
  return findings;
}

std::string Rendered(const RunMetrics& metrics, const NodeTable& nodes) {
  std::string text;
  RenderMetrics(metrics, nodes, [&](std::string_view piece) { text += piece; });
  return text;
}

// Matches a whole line by the newlines on both sides, so that a sought value of 5030 is not found
// in 50300. The very first line of the text has no newline before it and would not match.
bool Has(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(Metrics, DownlinkLinesCarryEscapedLabelsAndSkipWhatWasNotMeasured) {
  NodeTable nodes;
  // A quote, a backslash, a line feed and code page 437's u-umlaut.
  AppendNode(nodes, Node("2:240/1.0", "Jo \"Q\" B\\S\n\x81", 7));
  AppendNode(nodes, Node("2:240/2.0", "Fresh", 10));
  AppendNode(nodes, Node("2:240/3.0", "Away", 5));
  AppendNode(nodes, Node("2:240/1.0", "Same address again", 9));
  RunMetrics metrics;
  metrics.downlinksComplete = true;
  const NodeFindings old = Waiting(50300, 20.7f);
  const NodeFindings none = Waiting(0, 0);
  metrics.downlinks = {
      FiguresOf(0, NextStep::kOverdue, &old), FiguresOf(1, NextStep::kNoMail, &none),
      FiguresOf(2, NextStep::kPassive, nullptr), FiguresOf(3, NextStep::kOverdue, &old)};
  const std::string text = Rendered(metrics, nodes);
  // Quote and backslash each gain a backslash, the line feed becomes the two characters ^J, and
  // byte 0x81 becomes the two UTF-8 bytes of u-umlaut.
  const std::string first = "{address=\"2:240/1.0\",name=\"Jo \\\"Q\\\" B\\\\S^J\xC3\xBC\"}";
  EXPECT_TRUE(Has(text, "dlward_downlink_waiting_bytes" + first + " 50300")) << text;
  // The age counts in whole days: 20.7 becomes 20, and 20 * 86400 is 1728000.
  EXPECT_TRUE(Has(text, "dlward_downlink_oldest_mail_age_seconds" + first + " 1728000")) << text;
  EXPECT_TRUE(Has(text, "dlward_downlink_passive_after_seconds" + first + " 604800")) << text;
  // No mail: bytes 0, no age. Not scanned: neither, but its days.
  EXPECT_TRUE(Has(text, "dlward_downlink_waiting_bytes{address=\"2:240/2.0\",name=\"Fresh\"} 0"));
  EXPECT_EQ(text.find("dlward_downlink_oldest_mail_age_seconds{address=\"2:240/2.0\""),
            std::string::npos);
  EXPECT_EQ(text.find("dlward_downlink_waiting_bytes{address=\"2:240/3.0\""), std::string::npos);
  EXPECT_TRUE(Has(
      text, "dlward_downlink_passive_after_seconds{address=\"2:240/3.0\",name=\"Away\"} 432000"));
  // The second downlink of an address would repeat a series: left out.
  EXPECT_EQ(text.find("Same address again"), std::string::npos);
  // Both downlinks of the repeated address count here: the totals are labelled by state, so no
  // series repeats.
  EXPECT_TRUE(Has(text, "dlward_downlinks{state=\"overdue\"} 2"));
  EXPECT_TRUE(Has(text, "dlward_downlinks{state=\"autodel-due\"} 0"));
}

TEST(Metrics, AFailedRunReportsItsEndButNoDownlinks) {
  NodeTable nodes;
  AppendNode(nodes, Node("2:240/1.0", "A", 7));
  RunMetrics metrics;
  metrics.exitCode = 76;
  metrics.endTime = 1797480000.25;
  // downlinksComplete stays false, so this entry must show neither in lines of its own nor in the
  // totals.
  metrics.downlinks = {FiguresOf(0, NextStep::kNoMail, nullptr)};
  const std::string text = Rendered(metrics, nodes);
  EXPECT_TRUE(Has(text, "dlward_run_exit_code 76")) << text;
  EXPECT_TRUE(Has(text, "dlward_run_end_timestamp_seconds 1797480000.250")) << text;
  EXPECT_EQ(text.find("dlward_downlinks"), std::string::npos);
  EXPECT_EQ(text.find("dlward_downlink_"), std::string::npos);
}

TEST(Metrics, ALargeHubComesInPieces) {
  // 32,000 entries of 24 bytes are 768,000 bytes; a larger field would break that budget.
  static_assert(sizeof(DownlinkFigures) <= 24, "32,000 downlinks in three quarters of a megabyte");
  NodeTable nodes;
  RunMetrics metrics;
  metrics.downlinksComplete = true;
  const NodeFindings found = Waiting(1000, 3);
  for (std::uint32_t i = 0; i < 3000; ++i) {
    AppendNode(nodes, Node("2:240/" + std::to_string(i) + ".0", "Node", 7));
    metrics.downlinks.push_back(FiguresOf(i, NextStep::kDue, &found));
  }
  std::size_t pieces = 0;
  std::size_t largest = 0;
  std::string text;
  RenderMetrics(metrics, nodes, [&](std::string_view piece) {
    ++pieces;
    largest = std::max(largest, piece.size());
    text += piece;
  });
  EXPECT_GT(pieces, 1u);
  EXPECT_LT(largest, 128u * 1024);
  EXPECT_TRUE(Has(text, "dlward_downlinks{state=\"due\"} 3000"));
  EXPECT_TRUE(
      Has(text, "dlward_downlink_waiting_bytes{address=\"2:240/2999.0\",name=\"Node\"} 1000"));
}

}  // namespace
}  // namespace dlward
