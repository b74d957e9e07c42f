/*
 * Counts the downlinks a run would pause or delete for, and holds both actions back when either
 * count is above its limit. CountForMassAction takes the rows one at a time and SetMassLimits then
 * fixes the limits; only after that do MassActionHeldBack and MassActionWarning have complete
 * figures to work on.
 */
#include "maintenance/mass_guard.h"

#include <algorithm>

namespace dlward {
namespace {

// A negative option takes the default; 0 is kept as it is, because it means no limit.
int LimitOf(int option, int lookedAt) { return option < 0 ? DefaultMassLimit(lookedAt) : option; }

bool Above(int count, int limit) { return limit > 0 && count > limit; }

std::string LimitText(int limit) { return limit > 0 ? std::to_string(limit) : "none"; }

}  // namespace

// 40 downlinks give a limit of 10; 15 would give 3, which is raised to 4.
int DefaultMassLimit(int lookedAt) { return std::max(lookedAt / 4, 4); }

bool MassGuardCanTrip(const RunSettings& settings, int lookedAt) {
  // A row has one next step and adds at most 1 to either count, so neither can exceed lookedAt.
  // With the default limit of 4, four downlinks cannot trip the guard and five can.
  const auto canTrip = [lookedAt](int limit) { return limit > 0 && lookedAt > limit; };
  return canTrip(LimitOf(settings.maxPause, lookedAt)) ||
         canTrip(LimitOf(settings.maxDelete, lookedAt));
}

bool MassGuardIsOff(const RunSettings& settings) {
  return settings.maxPause == 0 && settings.maxDelete == 0;
}

void CountForMassAction(const DownlinkStatus& row, MassReckoning& reckoning) {
  ++reckoning.lookedAt;
  if (row.next == NextStep::kOverdue) ++reckoning.wouldPause;
  if (row.next == NextStep::kAutoDelDue) ++reckoning.wouldDelete;
  reckoning.daysAhead = std::max(reckoning.daysAhead, row.findings.daysAhead);
}

void SetMassLimits(const RunSettings& settings, MassReckoning& reckoning) {
  // The default depends on lookedAt, so the limits have to be set after the last row is counted.
  reckoning.pauseLimit = LimitOf(settings.maxPause, reckoning.lookedAt);
  reckoning.deleteLimit = LimitOf(settings.maxDelete, reckoning.lookedAt);
}

MassReckoning ReckonMassAction(const RunSettings& settings,
                               const std::vector<DownlinkStatus>& rows) {
  MassReckoning reckoning;
  for (const DownlinkStatus& row : rows) CountForMassAction(row, reckoning);
  SetMassLimits(settings, reckoning);
  return reckoning;
}

bool MassActionHeldBack(const MassReckoning& reckoning) {
  return Above(reckoning.wouldPause, reckoning.pauseLimit) ||
         Above(reckoning.wouldDelete, reckoning.deleteLimit);
}

std::string MassActionWarning(const MassReckoning& reckoning) {
  std::string line = "Warning: mass action held back, nothing paused or deleted: of " +
                     std::to_string(reckoning.lookedAt) + " downlinks " +
                     std::to_string(reckoning.wouldPause) + " would be paused (limit " +
                     LimitText(reckoning.pauseLimit) + "), AutoDel would delete for " +
                     std::to_string(reckoning.wouldDelete) + " (limit " +
                     LimitText(reckoning.deleteLimit) + "); ";
  // A lead of a single day is not mentioned; the clock is named from 2 days on.
  if (reckoning.daysAhead > 1) {
    line +=
        "the clock is " + std::to_string(reckoning.daysAhead) + " days behind the newest mail; ";
  }
  return line +
         "check the clock, a mailer outage, an outbound restored from a backup; "
         "--max-pause=N and --max-delete=N (0: no limit) lift it for one run";
}

}  // namespace dlward
