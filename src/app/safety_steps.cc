#include "app/safety_steps.h"

#include <string>
#include <utility>
#include <vector>

#include "app/node_loop.h"
#include "app/run_lock.h"
#include "maintenance/auto_delete.h"
#include "maintenance/holding.h"
#include "maintenance/mass_guard.h"
#include "maintenance/node_decision.h"
#include "maintenance/status_report.h"
#include "run/dry_run.h"
#include "run/exit_codes.h"

namespace dlward {
namespace {

// The decisions of the status report, from the rows it was printed from.
MassReckoning Reckon(const Run& run) { return ReckonMassAction(run.settings, run.statusRows); }

// The guard's count from the scan the node loop goes on with: each handled
// downlink is scanned once, here, and what the loop needs of it is kept
// (its log lines in a log of their own, AutoDel's work list only for a
// passive downlink AutoDel comes to; nothing of one it does not scan).
KeptScan ScanToKeep(Run& run, const NodeRecord& node, MassReckoning& reckoning) {
  RunLog lines;
  lines.open = run.log.open;
  lines.toConsole = true;
  KeptScan kept;
  const bool autoDel = node.passive && HasFlag(run.settings, kAutoDelete);
  const DownlinkStatus row =
      ReckonDownlink(lines, run.settings, run.today, node, DownlinkOutboundOf(run.config, node),
                     autoDel ? &kept.workList : nullptr);
  CountForMassAction(row, reckoning);
  if (node.passive && !autoDel) return KeptScan{};
  kept.findings = row.findings;
  kept.failure = row.failure;
  kept.logText = std::move(lines.consoleText);
  // Kept for every downlink until the node loop comes to it: no room to spare.
  kept.logText.shrink_to_fit();
  return kept;
}

MassReckoning ReckonAndKeepScans(Run& run) {
  MassReckoning reckoning;
  run.keptScans.clear();
  for (const NodeRecord& node : run.config.nodeTable) {
    if (HandledNode(node)) run.keptScans.push_back(ScanToKeep(run, node, reckoning));
  }
  SetMassLimits(run.settings, reckoning);
  return reckoning;
}

// A night held back still frees the downlinks from the busy flags a killed
// run left: they would keep the mailer away from them until a night that
// passes the guard. Only the holder of the run lock learns of a killed run.
Failure RemoveFlagsOfKilledRunEverywhere(Run& run) {
  if (!run.afterKilledRun) return Failure{};
  AutoDelParts parts = PartsOf(run);
  for (const NodeRecord& node : run.config.nodeTable) {
    if (!HandledNode(node)) continue;
    if (Failure f = RemoveFlagsOfKilledRun(parts, DownlinkOutboundOf(run.config, node))) return f;
  }
  return Failure{};
}

bool GuardCanTrip(const Run& run) {
  if (MassGuardIsOff(run.settings)) return false;
  int lookedAt = 0;
  const NodeTable& table = run.config.nodeTable;
  for (std::size_t i = 0; i < table.nodes.size(); ++i) {
    lookedAt += HandledNode(NodeFieldsOf(table, i)) ? 1 : 0;
  }
  return MassGuardCanTrip(run.settings, lookedAt);
}

}  // namespace

Failure GuardAgainstMassAction(Run& run) {
  if (!GuardCanTrip(run)) return Failure{};
  const MassReckoning reckoning = ReckonAndKeepScans(run);
  if (!MassActionHeldBack(reckoning)) return Failure{};
  const std::string line = MassActionWarning(reckoning);
  ++run.tally.warnings;
  WriteMessageLine(run.screen, line);
  LogLine(run.log, line);
  if (Failure f = RemoveFlagsOfKilledRunEverywhere(run)) return f;
  if (Failure f = CloseLog(run.log)) return f;
  return Fail(kExitMassAction, "", "");
}

Failure TendHolding(Run& run) {
  if (OnlyNarrates()) return Failure{};
  Failure failure = TendHoldingArea(run.log, run.today, run.settings.holdDays);
  FlushLog(run.log);
  return failure ? failure : run.log.failure;
}

void ReportHoldingAndGuard(Run& run) {
  std::vector<HeldDownlink> held;
  if (run.settings.statusReport == StatusReport::kText && !ListHeldDownlinks(run.today, &held) &&
      !held.empty()) {
    platform::WriteConsole(HeldListing(held));
  }
  if (!GuardCanTrip(run)) return;
  const MassReckoning reckoning = Reckon(run);
  if (MassActionHeldBack(reckoning)) {
    platform::WriteErrorConsole(MassActionWarning(reckoning) + "\n");
  }
}

Failure RestoreMode(Run& run) {
  // A dry run names what is held and puts nothing back.
  if (OnlyNarrates()) {
    std::vector<HeldDownlink> held;
    if (Failure f = ListHeldDownlinks(run.today, &held)) return f;
    platform::WriteConsole(HeldListing(held));
    return CloseLog(run.log);
  }
  // A restore a stopped run began is finished by the restore itself, so
  // the holding area is not tended first: the same command simply goes on.
  if (Failure f = TakeRunLock(run)) return f;
  Failure failure = RestoreHeld(run.screen, run.log, run.today, run.settings.restoreTarget);
  FlushLog(run.log);
  if (failure) return failure;
  return CloseLog(run.log);
}

}  // namespace dlward
