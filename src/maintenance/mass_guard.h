// The guard against a night that goes wrong as a whole: a clock that jumped
// ahead, a mailer that was down for a week or an outbound restored from an
// old backup makes every downlink look overdue at once. Before the first
// downlink is paused the run counts what it would pause and what AutoDel
// would delete for, with the same decisions the status report uses; above
// the limit it does neither.
#pragma once

#include <string>
#include <vector>

#include "maintenance/status_report.h"
#include "run/settings.h"

namespace dlward {

struct MassReckoning {
  int lookedAt = 0;     // downlinks the run looks at
  int wouldPause = 0;   // overdue active ones
  int wouldDelete = 0;  // passive ones whose AutoDel is due
  int pauseLimit = 0;   // 0: no limit
  int deleteLimit = 0;
  int daysAhead = 0;  // the most days any bundle or packet is dated after today
};

// The default limit for `lookedAt` downlinks: a quarter of them, never
// below four (so five is the fewest that trips it).
int DefaultMassLimit(int lookedAt);

MassReckoning ReckonMassAction(const RunSettings& settings,
                               const std::vector<DownlinkStatus>& rows);

// The same a downlink at a time, for a count that keeps no rows: each
// downlink's status counted in, then the limits set for the number seen.
void CountForMassAction(const DownlinkStatus& row, MassReckoning& reckoning);
void SetMassLimits(const RunSettings& settings, MassReckoning& reckoning);

// True when the pauses or the deletions are above their limit.
bool MassActionHeldBack(const MassReckoning& reckoning);

// The one warning line: the counts, the limits, the likely causes (a clock
// behind the newest mail is named) and how to lift the guard.
std::string MassActionWarning(const MassReckoning& reckoning);

// Whether a run looking at `lookedAt` downlinks could go above a limit at
// all; when not, the counting (a scan of every downlink before the first
// one is handled) is skipped.
bool MassGuardCanTrip(const RunSettings& settings, int lookedAt);
// Whether both limits are off (--max-pause=0 --max-delete=0): then no
// number of downlinks can trip the guard, and they need not be counted.
bool MassGuardIsOff(const RunSettings& settings);

}  // namespace dlward
