// The main work of a run: every handled downlink in table order, its screen
// line and log block, and the decision to leave it ("OK"), pause it
// ("Set PASSIVE") or, for a downlink already passive, hand it to AutoDel.
#pragma once

#include "app/run_state.h"
#include "maintenance/auto_delete.h"
#include "platform/failure.h"

namespace dlward {

// Handles every node with passive-after days above 0 that belongs to a
// processed group. With kLogProcessing the log gets a block per node and the
// closing trailer, and is closed.
Failure ProcessNodes(Run& run);

// Finishes the deletion a run that did not end had begun, before any node
// is handled (see the same name in maintenance/auto_delete.h).
Failure FinishRecordedDeletion(Run& run);

// The parts of the run AutoDel works with.
AutoDelParts PartsOf(Run& run);
// The same, reporting to `screen` and `log` and counting in `tally` instead
// of the run's own: for a reckoning that shows and counts nothing.
AutoDelParts PartsOf(Run& run, Screen& screen, RunLog& log, NightTally& tally);

}  // namespace dlward
