/*
 * Gathers what a run leaves for the metrics file and writes it at the end. ReportStatus fills the
 * downlink figures and the status rows in the shared Run; WriteRunMetrics later joins those
 * figures with the tally and the numbering counters, once the exit code is known.
 */
#include "app/run_metrics.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/run_sequence.h"
#include "maintenance/node_decision.h"
#include "maintenance/status_report.h"
#include "platform/system.h"
#include "report/metrics.h"
#include "report/status_print.h"
#include "run/dry_run.h"

namespace dlward {
namespace {

// The order decides when several apply: a status report wins over test mode, and test mode over a
// dry run.
RunMode ModeOf(const RunSettings& settings) {
  if (settings.statusReport != StatusReport::kNone) return RunMode::kStatus;
  if (HasFlag(settings, kTestMode)) return RunMode::kTest;
  return settings.dryRun ? RunMode::kDryRun : RunMode::kNightly;
}

// The rows hold the handled nodes in table order.
void KeepStatusFigures(Run& run, const std::vector<DownlinkStatus>& rows) {
  std::size_t row = 0;
  std::uint32_t nodeIndex = 0;
  for (const NodeRecord& node : run.config.nodeTable) {
    const std::uint32_t index = nodeIndex++;
    // The index counts every node of the table, row only the handled ones: if the second of three
    // nodes is not handled, rows[1] belongs to index 2.
    if (!HandledNode(node) || row >= rows.size()) continue;
    const DownlinkStatus& status = rows[row++];
    const bool measured = status.next != NextStep::kUnreadable;
    // An unreadable outbound passes no findings, so its figures are not taken for measured ones.
    run.downlinkFigures.push_back(
        FiguresOf(index, status.next, measured ? &status.findings : nullptr));
  }
  run.downlinksComplete = true;
}

}  // namespace

Failure ReportStatus(Run& run) {
  std::vector<DownlinkStatus> rows = CollectStatus(run.log, run.settings, run.config, run.today);
  if (!run.settings.metricsFile.empty()) KeepStatusFigures(run, rows);
  // The report sorts its rows by urgency; the steps after it go on with
  // them in table order.
  std::vector<DownlinkStatus> printed = rows;
  PrintStatusReport(run.settings, printed);
  run.statusRows = std::move(rows);
  return Failure{};
}

int WriteRunMetrics(Run& run, int exitCode, double startedAt) {
  if (run.settings.metricsFile.empty()) return exitCode;
  RunMetrics metrics;
  metrics.mode = ModeOf(run.settings);
  metrics.exitCode = exitCode;
  metrics.tally = run.tally;
  metrics.tally.requestsWritten = run.numbering.packetsWritten;
  metrics.tally.messagesWritten = run.numbering.messagesWritten;
  // A failed run never reports its downlinks as complete, even when all figures were gathered.
  metrics.downlinksComplete = run.downlinksComplete && exitCode == 0;
  // Moves the figures out of the run, so this can be done only once.
  metrics.downlinks = std::move(run.downlinkFigures);
  metrics.durationSeconds = platform::SteadySeconds() - startedAt;
  metrics.endTime = platform::UnixSeconds();
  const Failure failure = WriteMetricsFile(run.settings.metricsFile, metrics, run.config.nodeTable);
  if (!failure) return exitCode;
  const int written = ErrorExit(run.screen, failure);
  return exitCode == 0 ? written : exitCode;
}

}  // namespace dlward
