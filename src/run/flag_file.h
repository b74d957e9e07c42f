// Flag files: the busy flags AutoDel takes in the outbound.
// Ours are created exclusively and hold one line, our process id and the
// program's name ("1234 DLWard"), as mailers write their process id into
// theirs: a later run tells a flag left by a killed run from a live one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace dlward {

// Creates a busy flag, which appears only whole: written under a
// temporary name in its directory, then renamed to `name` unless that
// exists. A run killed at any moment leaves no empty flag, which a later
// run could not tell from a mailer's (those may be empty) and would have to
// leave in place for good.
Failure PlaceFlag(std::string_view name);
// Deletes the flag and forgets its registration; one already gone is fine.
Failure RemoveFlag(std::string_view name);

struct FlagHolder {
  bool ours = false;   // it holds our marker
  long processId = 0;  // the process id it names; 0: none readable
  bool empty = false;  // it holds nothing (yet)
  std::int64_t ageSeconds = 0;
};

// What an existing flag says about its holder; a flag that cannot be read
// is another program's.
FlagHolder InspectFlag(std::string_view name);

// A flag of ours that this run did not place was left by a run that was
// stopped: the run holds the run lock, so no other run of ours is alive,
// whatever process the flag names (process ids are reused).
inline bool IsLeftByKilledRun(const FlagHolder& holder) { return holder.ours; }

// "25 min", "5 h", "3 days": how long a flag has existed.
std::string AgeText(std::int64_t seconds);

}  // namespace dlward
