/*
 * Puts the downlinks in order of urgency and writes them to the console as JSON or as a table.
 */
#include "report/status_print.h"

#include <algorithm>
#include <utility>

#include "platform/system.h"
#include "report/status_json.h"
#include "report/status_table.h"

namespace dlward {

void SortByUrgency(std::vector<DownlinkStatus>& rows) {
  const auto rank = [](const DownlinkStatus& row) {
    // Pauses and deletions still to come share one scale: the days left.
    const bool counting = row.next == NextStep::kDue || row.next == NextStep::kAutoDelPending;
    // The other steps rank by their numeric NextStep value, lower first, so reordering that enum
    // changes the report. A deletion in 2 days comes before a pause in 5.
    const int step = counting ? static_cast<int>(NextStep::kDue) : static_cast<int>(row.next);
    return std::pair(step, counting ? row.inDays : 0);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
}

// The caller's vector itself is left sorted.
void PrintStatusReport(const RunSettings& settings, std::vector<DownlinkStatus>& rows) {
  SortByUrgency(rows);
  if (settings.statusReport == StatusReport::kJson) {
    platform::WriteConsole(StatusJson(settings, rows, platform::ReadLocalTime()));
  } else {
    platform::WriteConsole(StatusTable(rows));
  }
}

}  // namespace dlward
