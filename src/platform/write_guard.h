// The switch of a run that must leave the disk exactly as it found it (a
// dry run, a status report). Thrown once at start-up, it makes every call of
// the platform layer that would create, write, truncate, rename, move,
// delete or sync a file or directory, or take a lock, refuse: whatever the
// code above forgets to ask, nothing on disk changes. The one exception is
// an output the operator named for the run itself (the metrics file).
#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace dlward::platform {

// From now on, for the rest of the process, writes are refused.
void RefuseWrites();

// `name` stays writable while writes are refused, and so do the temporary
// files of our naming beside it ("DLWARD00.$$$" to "DLWARD99.$$$"), which it
// is written under before it takes its name.
void AllowOutput(std::string_view name);

// True once RefuseWrites was called: the run narrates what it would write.
bool WritesRefused();

// For the pieces of the platform layer, before they change the disk at
// `hostPath` (what `name` led to): a failure (kInternalError) naming the
// path when writes are refused and it is no allowed output. A refusal is
// a fault of the program, never of the hub: it is also told on standard
// error, so that it is seen even where a caller drops the failure.
Failure RefuseWrite(const char* operation, std::string_view name, const std::string& hostPath);

// The same test without a failure or a message: whether `hostPath` may be
// written now.
bool MayWrite(const std::string& hostPath);

}  // namespace dlward::platform
