// Runs that must leave the disk exactly as they found it: a dry run, which
// decides everything a real run decides and names what it would do, and the
// status reports. Every place that creates, writes or deletes a file asks
// LeavesDiskAlone first.
#pragma once

#include "run/settings.h"

namespace dlward {

inline bool LeavesDiskAlone(const RunSettings& settings) {
  return settings.dryRun || settings.statusReport != StatusReport::kNone;
}

}  // namespace dlward
