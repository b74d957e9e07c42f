/*
 * Holds the wording for each step and the counting behind the summaries, so that the reports agree
 * with one another.
 */
#include "report/status_words.h"

namespace dlward {
namespace {

struct StepWords {
  const char* code;     // JSON
  const char* summary;  // summary line
};

// The switch has no default, so a compiler that checks enum switches can point out a step without
// words. The members are string literals, so the pointers stay valid after the returned struct is
// gone.
StepWords WordsOf(NextStep step) {
  switch (step) {
    case NextStep::kUnreadable:
      return {"unreadable", "unreadable"};
    case NextStep::kAutoDelDue:
      return {"autodel-due", "AutoDel due"};
    case NextStep::kOverdue:
      return {"overdue", "overdue"};
    case NextStep::kDue:
      return {"due", "due"};
    case NextStep::kAutoDelPending:
      return {"autodel-pending", "AutoDel pending"};
    case NextStep::kOk:
      return {"ok", "ok"};
    case NextStep::kNoMail:
      return {"no-mail", "no mail"};
    case NextStep::kPassive:
      break;
  }
  return {"passive", "passive"};
}

std::string Days(int days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

}  // namespace

const char* NextStepCode(NextStep step) { return WordsOf(step).code; }

const char* NextStepSummaryWord(NextStep step) { return WordsOf(step).summary; }

std::string NextText(const DownlinkStatus& row) {
  switch (row.next) {
    case NextStep::kUnreadable:
      return "unreadable: " + row.failure.operation + " " + row.failure.file + " (" +
             std::to_string(row.failure.number) + ")";
    case NextStep::kAutoDelDue:
      return "AutoDel due";
    case NextStep::kOverdue:
      return "overdue";
    case NextStep::kDue:
      return "due in " + Days(row.inDays);
    case NextStep::kAutoDelPending:
      return "passive, AutoDel in " + Days(row.inDays);
    case NextStep::kOk:
      return "ok";
    case NextStep::kNoMail:
      return "no mail";
    case NextStep::kPassive:
      break;
  }
  return "passive";
}

StatusSummary Summarise(const std::vector<DownlinkStatus>& rows) {
  StatusSummary summary;
  for (const DownlinkStatus& row : rows) {
    // The step's numeric value is the index, so the values must stay below the length of
    // kAllSteps, which sizes the array.
    ++summary.count[static_cast<int>(row.next)];
    // Goes by the node's own flag, not the step: a passive downlink awaiting AutoDel counts too.
    if (row.node.passive) summary.passiveBytes += row.findings.totalBytes;
  }
  return summary;
}

}  // namespace dlward
