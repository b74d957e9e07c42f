// What the rehearsals (--dry-run, --status) check beyond deciding: that the
// real run could write where it writes and delete what AutoDel would
// delete. Each problem is a warning line; the first one's failure number
// becomes the rehearsal's exit code, the number the real run would end with.
#pragma once

#include "app/run_state.h"
#include "platform/failure.h"

namespace dlward {

// The main outbound, the inbound and (when the template exists or AutoDel
// is on) the netmail directory, each that exists: can files be created and
// deleted in it?
void RehearseDirectoryWrites(Run& run);

// Every file the dry run named for deletion (run.dryRunDeleted): could the
// real run delete it?
void RehearseDeletions(Run& run);

// For a status report: the files AutoDel would delete for each passive
// downlink, reckoned without a word on the screen or in the log, then
// checked as RehearseDeletions checks them.
Failure RehearseStatusDeletions(Run& run);

}  // namespace dlward
