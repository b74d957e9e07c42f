// The status report's text form.
#pragma once

#include <string>
#include <vector>

#include "maintenance/status_report.h"

namespace dlward {

// One table, in the order of `rows`, and a summary line. Names are shown as
// code page 437; control characters in caret form.
std::string StatusTable(const std::vector<DownlinkStatus>& rows);

}  // namespace dlward
