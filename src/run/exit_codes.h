// The program's own exit codes; every other code is a failure number (see
// platform/failure.h) written by ErrorExit.
#pragma once

namespace dlward {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNoConfiguration = 1;   // FASTECHO.CFG not found
inline constexpr int kExitWrongRevision = 2;     // not the one layout read
inline constexpr int kExitUnsuitableMailer = 3;  // not a Binkley-style mailer
// Exit codes up to this one end the run with messages already written.
inline constexpr int kExitLastOwnMessage = 4;
// An unknown long option: one line on standard error, nothing read or
// written. No failure number uses it.
inline constexpr int kExitUsageError = 10;
// Another run holds the run lock: one line on standard error, nothing
// written. No failure number uses it (11 is a failure's).
inline constexpr int kExitRunLocked = 12;
// The guard against mass action held the run back: it would have paused or
// deleted for more downlinks than the limit; nothing was paused or deleted.
inline constexpr int kExitMassAction = 14;

}  // namespace dlward
