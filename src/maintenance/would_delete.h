// What AutoDel does in a dry run where a real run takes a busy flag or
// deletes a file: it names them in the log, with the size of each file, and
// touches nothing.
#pragma once

#include <set>
#include <string>

#include "platform/failure.h"
#include "run/screen_log.h"

namespace dlward {

// "Would take  : busy flag <name>", unless the directory of the flag does
// not exist (the real run then has nothing there to protect or delete).
Failure NarrateBusyFlag(RunLog& log, const std::string& name);

// "Would delete: <name> (<size> bytes)" for a normal file the real run
// would delete; a name that is no normal file (gone, a directory, a
// wildcard) and one already named in this run are passed over, as the real
// deletion passes over them.
// `named` holds the host paths of the files named so far. With `hold` the
// line says "Would hold  :": the file would go to the holding area.
// A file in a directory that cannot be listed ends the run, as it ends the
// real deletion.
Failure NarrateDeletion(RunLog& log, std::set<std::string>& named, const std::string& name,
                        bool hold = false);

}  // namespace dlward
