// What AutoDel does in a dry run where a real run takes a busy flag or
// deletes a file: it names them in the log, with the size of each file, and
// touches nothing.
#pragma once

#include <string>

#include "app/run_state.h"
#include "platform/failure.h"

namespace dlward {

// "Would take  : busy flag <name>", unless the directory of the flag does
// not exist (the real run then has nothing there to protect or delete).
Failure NarrateBusyFlag(Run& run, const std::string& name);

// "Would delete: <name> (<size> bytes)" for a normal file the real run
// would delete; a name that is no normal file (gone, a directory, a
// wildcard) and one already named in this run are passed over, as the real
// deletion passes over them.
void NarrateDeletion(Run& run, const std::string& name);

}  // namespace dlward
