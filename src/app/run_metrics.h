// The run's side of the metrics file: the figures of a status run, and the
// file written once the run's exit code is known, whatever way it ended.
#pragma once

#include "app/run_state.h"
#include "platform/failure.h"

namespace dlward {

// The status report, keeping each downlink's figures when --metrics asks;
// its rows stay in run.statusRows for the steps after it.
Failure ReportStatus(Run& run);

// Writes the file --metrics names (nothing without it) for a run that
// started at `startedAt` (platform::SteadySeconds) and ends with
// `exitCode`. Returns the exit code: the run's own, or, when only the
// metrics could not be written, that failure's number (its lines on the
// screen or standard error), so a monitor that sees no fresh file learns
// why from the run itself.
int WriteRunMetrics(Run& run, int exitCode, double startedAt);

}  // namespace dlward
