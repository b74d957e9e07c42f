// The status report's reckoning: for every downlink the run would look at,
// what waits for it and what the run does next, by the same scans and
// decisions as the node loop and AutoDel. Read-only: nothing is written to
// disk and no log is kept. How the report shows it is drawn in report/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "config/config_model.h"
#include "maintenance/auto_delete.h"
#include "outbound/node_findings.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// What comes next for a downlink, most urgent first.
enum class NextStep : std::uint8_t {
  kUnreadable,      // its mail could not be looked at: the run would stop there
  kAutoDelDue,      // tonight's run deletes its mail
  kOverdue,         // tonight's run pauses it
  kDue,             // paused in `inDays` days unless it polls
  kAutoDelPending,  // passive; its mail is deleted in `inDays` days
  kOk,              // mail waits, but the conditions (-P, -X) keep it active
  kNoMail,          // active, nothing waits
  kPassive,         // passive; AutoDel does not apply
};

// What comes next for an active downlink whose scan found `findings`;
// *inDays is set for kDue.
NextStep ActiveNextStep(const RunSettings& settings, const NodeRecord& node,
                        const NodeFindings& findings, int* inDays);
// What comes next for a passive downlink AutoDel reckoned `outcome` for;
// *inDays is set for kAutoDelPending.
NextStep PassiveNextStep(const AutoDelOutcome& outcome, int* inDays);

struct DownlinkStatus {
  NodeRecord node;
  NodeFindings findings;
  NextStep next = NextStep::kNoMail;
  int inDays = 0;   // kDue, kAutoDelPending
  Failure failure;  // kUnreadable
  // CollectStatus: the work list AutoDel begins with, for a passive
  // downlink it comes to, so that the report's rehearsal needs no second
  // scan.
  std::vector<std::string> workList;
};

// One handled node, from a scan of `outbound` that writes its log lines to
// `log`: its findings and next step. For a passive node AutoDel comes to,
// the work list it begins with goes to `workList` when that is not null.
DownlinkStatus ReckonDownlink(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                              const NodeRecord& node, const DownlinkOutbound& outbound,
                              std::vector<std::string>* workList);

// Every handled node in table order, with its findings and next step (and
// AutoDel's work list where it comes to the node).
std::vector<DownlinkStatus> CollectStatus(RunLog& log, const RunSettings& settings,
                                          const Configuration& config, const CalendarToday& today);

}  // namespace dlward
