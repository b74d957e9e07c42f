// What the outbound scan found for the node being processed.
#pragma once

#include <cstdint>

namespace dlward {

struct NodeFindings {
  float oldestAge = 0;           // largest age in days of any analysed item; never below 0
  bool overdue = false;          // some item is older than the node's passive-after days
  bool mailFound = false;        // at least one bundle or packet was analysed
  std::uint64_t totalBytes = 0;  // sum of the lengths of the analysed items, exact
  int dummyLines = 0;            // flow-file lines that name the dummy file DLWARD.DMY
  int daysAhead = 0;             // the most days an analysed item is dated after today
};

}  // namespace dlward
