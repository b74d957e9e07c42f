// What the status report and the metrics file call a downlink's next step,
// the status text of one downlink, and the counts the summaries give.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "maintenance/status_report.h"

namespace dlward {

// Every step, most urgent first: the order of the summaries.
inline constexpr NextStep kAllSteps[] = {
    NextStep::kUnreadable,     NextStep::kAutoDelDue, NextStep::kOverdue, NextStep::kDue,
    NextStep::kAutoDelPending, NextStep::kOk,         NextStep::kNoMail,  NextStep::kPassive};

// The word of a step in the JSON form and the metrics: "autodel-due",
// "no-mail", ...
const char* NextStepCode(NextStep step);
// The word of a step in the summary line: "AutoDel due", "no mail", ...
const char* NextStepSummaryWord(NextStep step);

// "ok", "due in 3 days", "overdue", "no mail", "passive",
// "passive, AutoDel in 5 days", "AutoDel due", or the failure.
std::string NextText(const DownlinkStatus& row);

// How many downlinks are at each step (indexed by the step) and how many
// bytes wait for the passive ones.
struct StatusSummary {
  int count[std::size(kAllSteps)] = {};
  std::uint64_t passiveBytes = 0;
};

StatusSummary Summarise(const std::vector<DownlinkStatus>& rows);

}  // namespace dlward
