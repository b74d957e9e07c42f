// Runs that must leave the disk exactly as they found it: a dry run, which
// decides everything a real run decides and names what it would do, and the
// status reports. Which run is one is decided once, at start-up, by
// StartReadOnlyRun: it throws the platform layer's switch, after which every
// call that would change the disk is refused, so a write that forgets to
// ask changes nothing. The places that narrate instead of writing ask
// OnlyNarrates, which is that switch: what is narrated and what is refused
// cannot drift apart.
#pragma once

#include "platform/write_guard.h"
#include "run/settings.h"

namespace dlward {

inline bool LeavesDiskAlone(const RunSettings& settings) {
  return settings.dryRun || settings.statusReport != StatusReport::kNone;
}

// The output the operator named for the run itself, the metrics file, is
// written all the same; nothing else.
inline void StartReadOnlyRun(const RunSettings& settings) {
  if (!LeavesDiskAlone(settings)) return;
  platform::RefuseWrites();
  if (!settings.metricsFile.empty()) platform::AllowOutput(settings.metricsFile);
}

// True in a run that must leave the disk alone: where a real run changes
// the disk, this one names what it would do, or does nothing.
inline bool OnlyNarrates() { return platform::WritesRefused(); }

}  // namespace dlward
