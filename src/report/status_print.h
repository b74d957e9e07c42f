// The status report as --status and --status=json print it: the reckoned
// downlinks, most urgent first, on standard output.
#pragma once

#include <vector>

#include "maintenance/status_report.h"
#include "run/settings.h"

namespace dlward {

// Most urgent first; equal urgency keeps the table order.
void SortByUrgency(std::vector<DownlinkStatus>& rows);

// Sorts `rows` by urgency and writes the form `settings.statusReport` asks
// for to standard output.
void PrintStatusReport(const RunSettings& settings, std::vector<DownlinkStatus>& rows);

}  // namespace dlward
