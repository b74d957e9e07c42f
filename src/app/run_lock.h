// One run at a time: a run takes the lock DLWARD.LCK in the main outbound
// before it reads the outbound, and releases it at its end. Two runs at once
// (a cron overlap) would write every pause twice and delete files under each
// other.
#pragma once

#include "app/run_state.h"
#include "platform/failure.h"
#include "run/exit_codes.h"

namespace dlward {

// Takes the lock (a lock left by a killed run is taken over, with a log
// line), then removes the temporary files a killed run left in the inbound
// and the netmail directory. Fails with kExitRunLocked, its message written
// and the log closed, when another run holds the lock. Without a main
// outbound directory there is nothing to lock: the run goes on.
Failure TakeRunLock(Run& run);
// Releases the lock TakeRunLock took; nothing when it took none.
Failure ReleaseRunLock(Run& run);

}  // namespace dlward
