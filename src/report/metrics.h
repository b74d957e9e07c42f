// The metrics file: what a run found and did, in the Prometheus text
// format, for node_exporter's textfile collector. The collector may read
// the file at any moment, so it is written whole under a temporary name in
// its own directory and then renamed over the previous night's file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_model.h"
#include "maintenance/status_report.h"
#include "platform/failure.h"
#include "run/night_tally.h"

namespace dlward {

// What the run found for one downlink, kept small: 32,000 downlinks take
// three quarters of a megabyte. Its name and address stay in the node table.
struct DownlinkFigures {
  std::uint64_t bytesWaiting = 0;  // exact, as the status report counts it
  std::uint32_t nodeIndex = 0;     // in Configuration::nodeTable
  float oldestAgeDays = 0;
  NextStep step = NextStep::kNoMail;
  bool measured = false;   // its outbound was scanned: bytes and age are known
  bool mailFound = false;  // some bundle or packet waits: the age means something
};

DownlinkFigures FiguresOf(std::uint32_t nodeIndex, NextStep step, const NodeFindings* findings);

// Which kind of run wrote the file.
enum class RunMode { kNightly, kDryRun, kStatus, kTest };

struct RunMetrics {
  RunMode mode = RunMode::kNightly;
  int exitCode = 0;
  double endTime = 0;  // seconds since the Unix epoch
  double durationSeconds = 0;
  NightTally tally;
  // The downlinks are known only when the run came through all of them; a
  // run that failed halfway would report a part as the whole.
  bool downlinksComplete = false;
  std::vector<DownlinkFigures> downlinks;  // in node-table order
};

// The file's text, handed to `sink` in pieces of some kilobytes, so that
// the per-downlink lines of a large hub never sit in memory together.
// Names are read as code page 437 and written as UTF-8. A downlink whose
// address came before gets no lines of its own: two series with the same
// labels would make the collector drop the whole file.
void RenderMetrics(const RunMetrics& metrics, const NodeTable& nodes,
                   const std::function<void(std::string_view)>& sink);

// Writes the file `name` (taken as written: a host path, a name relative to
// the current directory, or a DOS path on a mapped drive) under a temporary
// name in its directory, then puts it in place of the old one. Nothing but
// a regular file of that name is replaced; on failure the old file stays.
Failure WriteMetricsFile(const std::string& name, const RunMetrics& metrics,
                         const NodeTable& nodes);

}  // namespace dlward
