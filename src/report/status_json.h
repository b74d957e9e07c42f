// The status report's JSON form, for programs that read it.
#pragma once

#include <string>
#include <vector>

#include "maintenance/status_report.h"
#include "platform/system.h"
#include "run/settings.h"

namespace dlward {

// One document, pure ASCII (everything else escaped), the downlinks in the
// order of `rows`.
std::string StatusJson(const RunSettings& settings, const std::vector<DownlinkStatus>& rows,
                       const platform::LocalTime& now);

}  // namespace dlward
