// The directories a run writes into or reads the waiting mail from, checked
// once before any node is touched: a hub whose drive table is wrong must not
// be reported "nothing waiting" node by node, nor fail halfway through the
// night at the first pause.
#pragma once

#include <string>
#include <vector>

#include "app/run_state.h"
#include "platform/failure.h"

namespace dlward {

// A directory the run writes into, by the label of the System-Info section.
struct WrittenDirectory {
  const char* field;
  const std::string* path;  // in the configuration model
};

// The main outbound and the inbound always; the netmail directory when the
// notification template exists or AutoDel is on.
std::vector<WrittenDirectory> WrittenDirectories(const Run& run);

// One warning line when the notification template is not in the current
// directory: its name there and what the run therefore does not write.
void WarnAboutMissingTemplate(Run& run);

// The main outbound and the inbound always; the netmail directory when the
// notification template exists or AutoDel is on. One entry per directory
// that is missing or on an unmapped drive, in that order.
std::vector<Failure> MissingDirectories(const Run& run);

// Full run: the first missing directory ends the run (its failure number,
// the configuration field, the DOS path, the host path tried, how drives
// are mapped). Test run: a warning line for each one on the screen and in
// the log, and the run goes on.
Failure CheckDirectories(Run& run);

// The warning line of a test run for one missing directory.
std::string MissingDirectoryWarning(const Failure& failure);

}  // namespace dlward
