// What the node loop and the status report decide alike for one downlink:
// whether it is handled, what waits for it, and whether it is paused.
#pragma once

#include <string>

#include "common/calendar.h"
#include "config/config_model.h"
#include "outbound/downlink_outbound.h"
#include "outbound/node_findings.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// The scan of an active node: each place of its outbound record, into one
// `findings`.
Failure ScanNode(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                 const NodeRecord& node, const DownlinkOutbound& outbound, NodeFindings& findings);

// The decision for an active node with mail waiting.
bool ShouldSetPassive(const RunSettings& settings, const NodeRecord& node,
                      const NodeFindings& findings);

// "FileLen    : <bytes> bytes  ( <kbytes> kbytes )"
std::string FileLengthLine(float totalBytes);
// The same line in the log, made in its buffer.
void LogFileLength(RunLog& log, float totalBytes);

}  // namespace dlward
