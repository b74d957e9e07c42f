// What a run does about the holding area and the guard against mass action
// around the node loop, and the --restore mode.
#pragma once

#include "app/run_state.h"
#include "platform/failure.h"

namespace dlward {

// Before the first downlink: counts what the run would pause and delete for
// and, above a limit, ends the run with kExitMassAction and one warning line
// (a dry run the same; a status report only warns). Nothing when both
// limits are off.
Failure GuardAgainstMassAction(Run& run);

// With the run lock taken: finishes what a stopped run left in the holding
// area and purges held downlinks older than --hold's days.
Failure TendHolding(Run& run);

// --status: the held downlinks below the table (standard output, text form
// only) and the guard's warning (standard error).
void ReportHoldingAndGuard(Run& run);

// --restore=ADDRESS[@DATE]: takes the run lock and puts the held mail back.
Failure RestoreMode(Run& run);

}  // namespace dlward
