// What one run did, counted as it goes: the night's summary line and the
// metrics file are both written from it, so they cannot disagree.
#pragma once

#include <cstdint>

namespace dlward {

struct NightTally {
  int downlinksLookedAt = 0;  // handled by the node loop
  int paused = 0;             // downlinks asked to pause in this run
  int countingDown = 0;       // paused downlinks whose AutoDel is not yet due
  int deletedDownlinks = 0;   // downlinks whose waiting mail AutoDel removed
  int heldDownlinks = 0;      // downlinks whose waiting mail AutoDel moved to holding
  std::int64_t filesDeleted = 0;
  std::int64_t bytesDeleted = 0;
  int warnings = 0;  // warning lines written
  // Request packets and netmail messages put in place, taken from the
  // message numbering (which the writers count) when the run ends.
  int requestsWritten = 0;
  int messagesWritten = 0;
};

}  // namespace dlward
