// One run at a time: a run holds the host's lock on DLWARD.LCK in the main
// outbound from before it writes anything (the log included) to its end.
// Two runs at once (a cron overlap) would write every pause twice and
// delete files under each other. The kernel drops the lock however the run
// ends, so no lock is ever stale and none is taken over.
#pragma once

#include "app/run_state.h"
#include "platform/failure.h"
#include "run/exit_codes.h"

namespace dlward {

// Takes the lock and writes the process id and start time into it for
// people to read; then opens the held log and shows the held screen. When
// the lock file was already there, the run before did not end: the line
// says so and this run removes that run's leftovers. Fails with
// kExitRunLocked, one line on standard error and the held screen and log
// dropped, when another run holds the lock.
Failure TakeRunLock(Run& run);
// Removes the lock file and drops the lock; nothing when none was taken.
Failure ReleaseRunLock(Run& run);

}  // namespace dlward
