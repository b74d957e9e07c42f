// AutoDel: the waiting mail of a downlink that was paused and has not
// polled since. While the dummy attach sent with the pause is still listed
// in one of its flow files, the node has not collected anything; once its
// oldest waiting item is older than DeleteFactor times its passive-after
// days, the sysop is told and the node's flow files, the bundles they mark
// for deletion or truncation, and its packets are deleted.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "config/config_model.h"
#include "maintenance/deletion_refusal.h"
#include "netmail/message_stamp.h"
#include "outbound/bundle_analysis.h"
#include "outbound/downlink_outbound.h"
#include "outbound/node_findings.h"
#include "platform/failure.h"
#include "run/night_tally.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

inline constexpr char kWorkListName[] = "DLWARD.TMP";

// What AutoDel works with: the screen and the log it reports to, the
// settings, the configuration and the day it reckons with, the numbering of
// the notice it writes, and (in a dry run) the host paths of the files it
// has named for deletion, so that a file named twice is counted once.
struct AutoDelParts {
  Screen& screen;
  RunLog& log;
  const RunSettings& settings;
  const Configuration& config;
  const CalendarToday& today;
  MessageNumbering& numbering;
  std::set<std::string>& dryRunDeleted;
  NightTally& tally;
  const ProtectedFiles& protectedFiles;
  // The first failure of a downlink AutoDel had to leave for the next night.
  Failure& nodeFailure;
  // The run lock's file was left by a run that did not end: busy flags and
  // the temporary files that run wrote them under may be left. Only then,
  // and only with the lock held, are they ours to remove.
  bool afterKilledRun = false;
};

// What AutoDel reckons for a passive node before it acts.
struct AutoDelOutcome {
  bool dummyNamed = false;  // some flow-file line still names the dummy file
  int remainingDays = 0;    // days left until deletion; 0: deletion is due
  // A rehearsal: the files its deletion would take, and their bytes.
  std::int64_t filesNamed = 0;
  std::int64_t bytesNamed = 0;
};

// REQUIRES: the node is passive, kAutoDelete is set, `findings` was reset.
// The work list DLWARD.TMP never remains after the call, also on failure.
// In a run that leaves the disk alone nothing is written or deleted: the
// work list stays in memory, and the busy flag, the notice and every file
// it would delete are named in the log instead. With `kept` (holding the
// work list) the node's outbound is not scanned again: see ScanOrTakeKept.
Failure AutoDeleteNode(AutoDelParts& parts, const NodeRecord& node,
                       const DownlinkOutbound& outbound, NodeFindings& findings,
                       AutoDelOutcome* outcome = nullptr, const KeptScan* kept = nullptr);

// What AutoDel reckons from the findings of the node's scan, without
// acting and without a word in the log: whether the dummy is still named,
// and the days left. For the status report and the guard.
AutoDelOutcome AutoDelOutcomeOf(const RunSettings& settings, const NodeRecord& node,
                                const NodeFindings& findings);

// A deletion a run that did not end had begun (its record DLWARD.DEL in the
// main outbound) is finished first thing after the run lock is taken, with
// a log line: the files the record names under the same rules, the notice,
// and the record removed. A record that is not whole is removed: nothing of
// it was deleted. Only call it with the run lock held.
Failure FinishRecordedDeletion(AutoDelParts& parts);

// Removes the busy flags a killed run of ours left for the node, and the
// temporary files such a flag was written under, deleting nothing else: for
// the nodes AutoDel does not come to in this run (active ones, or every node
// without kAutoDelete), once the run lock of a killed run was taken over. A
// flag left would keep the mailer from the node for good.
Failure RemoveFlagsOfKilledRun(AutoDelParts& parts, const DownlinkOutbound& outbound);

// Days left until deletion for a node whose oldest item is `oldestAge` days
// old; never below 0.
int RemainingDays(const NodeRecord& node, int deleteFactor, float oldestAge);

}  // namespace dlward
