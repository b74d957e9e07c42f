/*
 * Turns the scan of each handled downlink into a row holding its findings and its next step.
 * CollectStatus walks the node table, and ReckonDownlink scans the node, then leaves the choice of
 * step to ActiveNextStep, or to PassiveNextStep when the node is passive and AutoDel is on. A
 * failed scan overrides whatever step was chosen.
 */
#include "maintenance/status_report.h"

#include <utility>

#include "maintenance/auto_delete.h"
#include "maintenance/node_decision.h"
#include "outbound/bundle_analysis.h"
#include "run/settings.h"

namespace dlward {

NextStep ActiveNextStep(const RunSettings& settings, const NodeRecord& node,
                        const NodeFindings& findings, int* inDays) {
  if (!findings.mailFound) return NextStep::kNoMail;
  if (ShouldSetPassive(settings, node, findings)) return NextStep::kOverdue;
  // The same decision once the oldest item has aged past the limit: when
  // the size or export condition still keeps the node, nothing is coming.
  NodeFindings aged = findings;
  aged.overdue = true;
  // Mail already overdue here was kept by a condition alone, so no day count applies.
  if (findings.overdue || !ShouldSetPassive(settings, node, aged)) return NextStep::kOk;
  // Overdue is an age above the passive-after days.
  *inDays = node.passiveAfterDays + 1 - static_cast<int>(findings.oldestAge);
  // For example, 10 passive-after days and an oldest age of 7.5 give 10 + 1 - 7 = 4.
  return NextStep::kDue;
}

NextStep PassiveNextStep(const AutoDelOutcome& outcome, int* inDays) {
  if (!outcome.dummyNamed) return NextStep::kPassive;
  // 0 days left means due now; 1 is still pending.
  if (outcome.remainingDays < 1) return NextStep::kAutoDelDue;
  *inDays = outcome.remainingDays;
  return NextStep::kAutoDelPending;
}

DownlinkStatus ReckonDownlink(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                              const NodeRecord& node, const DownlinkOutbound& outbound,
                              std::vector<std::string>* workList) {
  DownlinkStatus row;
  row.node = node;
  if (!node.passive) {
    row.failure = ScanNode(log, settings, today, node, outbound, row.findings);
    row.next = ActiveNextStep(settings, node, row.findings, &row.inDays);
  } else if (!HasFlag(settings, kAutoDelete)) {
    // With AutoDel off the node is still scanned for its findings, but workList stays untouched.
    row.failure = ScanNode(log, settings, today, node, outbound, row.findings);
    row.next = NextStep::kPassive;
  } else {
    row.failure = ScanDownlink(log, settings, today, node, outbound, workList, row.findings);
    row.next = PassiveNextStep(AutoDelOutcomeOf(settings, node, row.findings), &row.inDays);
  }
  // This must follow the branches: they choose a step even from the findings of a scan that
  // failed.
  if (row.failure) row.next = NextStep::kUnreadable;
  return row;
}

std::vector<DownlinkStatus> CollectStatus(RunLog& log, const RunSettings& settings,
                                          const Configuration& config, const CalendarToday& today) {
  std::vector<DownlinkStatus> rows;
  for (const NodeRecord& node : config.nodeTable) {
    if (!HandledNode(node)) continue;
    // A fresh list for each node keeps names from the previous one out of its row.
    std::vector<std::string> workList;
    rows.push_back(
        ReckonDownlink(log, settings, today, node, DownlinkOutboundOf(config, node), &workList));
    rows.back().workList = std::move(workList);
  }
  return rows;
}

}  // namespace dlward
