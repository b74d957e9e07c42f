#include "app/node_loop.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/rehearsal.h"
#include "maintenance/auto_delete.h"
#include "maintenance/node_decision.h"
#include "maintenance/status_report.h"
#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "netmail/waiting_requests.h"
#include "outbound/downlink_outbound.h"
#include "platform/files.h"
#include "run/dos_search.h"
#include "run/dry_run.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

constexpr int kFirstNodeRow = 4;
constexpr int kLastNodeRow = 24;

struct LoopState {
  std::uint32_t nodeIndex = 0;  // of the node in hand, in the node table
  int screenRow = kFirstNodeRow;
  bool logHeaderWritten = false;
  NotificationTemplate notification;  // read once, for the first node paused
  // Our pause requests still in the inbound, read when the first downlink
  // is due to be paused.
  bool waitingLookedFor = false;
  std::vector<WaitingRequest> waiting;
  // Where the downlink in hand keeps its mail, made again for each one in
  // the room of the one before.
  DownlinkOutbound outbound;
};

// Shown on a line that stays, as the lines of downlinks set passive do.
void KeepRow(LoopState& state) {
  // Rows 4 to 24 list the nodes set passive; the 22nd starts at row 4 again.
  if (++state.screenRow > kLastNodeRow) state.screenRow = kFirstNodeRow;
}

// 12345 as "12,345": the summary is read by people.
std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

void WriteNodeLine(Screen& screen, const NodeRecord& node, int row) {
  ClearRow(screen, row);
  SetColor(screen, screen.palette.colorText);
  WriteOwnText(screen, "Processing NODE > ");
  SetColor(screen, screen.palette.colorValue);
  WriteText(screen, node.nodeName);
  WriteOwnText(screen, "  ");
  SetColor(screen, screen.palette.colorTitle);
  WriteText(screen, node.address);
  WriteOwnText(screen, "  ");
  SetColor(screen, screen.palette.colorText);
  ShowScreen(screen);
}

void LogNodeHead(Run& run, LoopState& state, const NodeRecord& node) {
  if (!HasFlag(run.settings, kLogProcessing)) return;
  if (!state.logHeaderWritten) {
    LogLine(run.log, LogHeading("Processing - Node"));
    state.logHeaderWritten = true;
  }
  LogEmptyLine(run.log);
  LogLineOf(run.log, {"Node/Addr. : ", node.nodeName, "  [ ", node.address, " ]"});
  LogLine(run.log, "Status     : ", kStatusText[node.passive ? 1 : 0]);
}

void WriteResult(Run& run, int color, const char* result, const NodeFindings& findings) {
  SetColor(run.screen, color);
  WriteOwnText(run.screen, result);
  EndLine(run.screen);
  if (!HasFlag(run.settings, kLogProcessing)) return;
  // The log keeps its seven-digit number form; --status gives the exact count.
  LogFileLength(run.log, static_cast<float>(findings.totalBytes));
  LogLine(run.log, "Result     : ", result);
}

Failure SetPassive(Run& run, LoopState& state, const NodeRecord& node,
                   const NodeFindings& findings) {
  WriteResult(run, run.screen.palette.colorAlert, "Set PASSIVE", findings);
  if (HasFlag(run.settings, kLogProcessing) && HasFlag(run.settings, kFileMgrPause)) {
    LogLine(run.log, "FileMgr    : Set PASSIVE");
  }
  KeepRow(state);
  Failure failure =
      SetNodePassive(run.settings, run.config, run.log, run.numbering, state.notification, node);
  SetColor(run.screen, run.screen.palette.colorText);
  if (!failure) ++run.tally.paused;
  return failure;
}

// The request to the area manager, or with -F to the file manager, that a
// run before this one left for `node` and that is not tossed yet.
Failure FindWaitingPause(Run& run, LoopState& state, const NodeRecord& node,
                         const WaitingRequest** found) {
  if (!state.waitingLookedFor) {
    if (Failure f = FindWaitingRequests(run.config, &state.waiting)) return f;
    state.waitingLookedFor = true;
  }
  *found = WaitingRequestOf(state.waiting, node.address, "AreaFix");
  if (*found == nullptr && HasFlag(run.settings, kFileMgrPause)) {
    *found = WaitingRequestOf(state.waiting, node.address, run.settings.fileMgrName);
  }
  return Failure{};
}

// Asking again before the first request is tossed would pause twice and
// tell the downlink and the sysop twice.
void ReportWaitingPause(Run& run, LoopState& state, const WaitingRequest& waiting,
                        const NodeFindings& findings) {
  WriteResult(run, run.screen.palette.colorAlert, "Pause request waits", findings);
  KeepRow(state);
  if (HasFlag(run.settings, kLogProcessing)) {
    LogLine(run.log, "Waiting    : pause request of " + waiting.dateText +
                         " still waits in the inbound (" + waiting.packet + ")");
  }
  SetColor(run.screen, run.screen.palette.colorText);
}

// For the metrics file: what the node was found in, before the run acted.
void NoteDownlink(Run& run, const LoopState& state, NextStep step, const NodeFindings* findings) {
  if (run.settings.metricsFile.empty()) return;
  run.downlinkFigures.push_back(FiguresOf(state.nodeIndex, step, findings));
}

Failure ProcessActiveNode(Run& run, LoopState& state, const NodeRecord& node,
                          const DownlinkOutbound& outbound, const KeptScan* kept) {
  NodeFindings findings;
  if (Failure f = ScanOrTakeKept(run.log, run.settings, run.today, node, outbound, kept, nullptr,
                                 findings)) {
    return f;
  }
  int inDays = 0;
  NoteDownlink(run, state, ActiveNextStep(run.settings, node, findings, &inDays), &findings);
  if (!findings.mailFound) {
    if (HasFlag(run.settings, kLogProcessing)) LogLine(run.log, "[ No MailPaket found ! ]");
    return Failure{};
  }
  if (ShouldSetPassive(run.settings, node, findings)) {
    const WaitingRequest* waiting = nullptr;
    if (Failure f = FindWaitingPause(run, state, node, &waiting)) return f;
    if (waiting != nullptr) {
      ReportWaitingPause(run, state, *waiting, findings);
      return Failure{};
    }
    return SetPassive(run, state, node, findings);
  }
  WriteResult(run, run.screen.palette.colorOk, "OK", findings);
  SetColor(run.screen, run.screen.palette.colorText);
  return Failure{};
}

void ShowDeletion(Run& run, LoopState& state, std::int64_t files, std::int64_t bytes) {
  const std::string counted =
      Grouped(files) + (files == 1 ? " file, " : " files, ") + Grouped(bytes) + " bytes";
  WriteText(run.screen, run.settings.dryRun ? "AutoDel: would delete " + counted
                                            : "AutoDel: " + counted + " deleted");
  EndLine(run.screen);
  KeepRow(state);
}

Failure AutoDelete(Run& run, LoopState& state, AutoDelParts& parts, const NodeRecord& node,
                   const DownlinkOutbound& outbound, const KeptScan* kept) {
  NodeFindings findings;
  AutoDelOutcome outcome;
  const NightTally before = run.tally;
  Failure failure = AutoDeleteNode(parts, node, outbound, findings, &outcome, kept);
  if (!failure) {
    int inDays = 0;
    NoteDownlink(run, state, PassiveNextStep(outcome, &inDays), &findings);
  }
  if (outcome.dummyNamed && outcome.remainingDays >= 1) ++run.tally.countingDown;
  if (run.settings.dryRun) {
    if (outcome.filesNamed > 0) ShowDeletion(run, state, outcome.filesNamed, outcome.bytesNamed);
  } else if (run.tally.filesDeleted > before.filesDeleted) {
    ShowDeletion(run, state, run.tally.filesDeleted - before.filesDeleted,
                 run.tally.bytesDeleted - before.bytesDeleted);
  }
  return failure;
}

// `kept`: the guard's scan of the node, or null when the guard did not count.
Failure ProcessNode(Run& run, LoopState& state, const NodeRecord& node, const KeptScan* kept) {
  WriteNodeLine(run.screen, node, state.screenRow);
  LogNodeHead(run, state, node);
  ++run.tally.downlinksLookedAt;
  AutoDelParts parts = PartsOf(run);
  // Where the downlink's mail lies, worked out here once for all that
  // follows.
  RefillDownlinkOutbound(run.config, node, state.outbound);
  const DownlinkOutbound& outbound = state.outbound;
  const bool autoDel = node.passive && HasFlag(run.settings, kAutoDelete);
  if (run.afterKilledRun && !autoDel) {
    if (Failure f = RemoveFlagsOfKilledRun(parts, outbound)) return f;
  }
  if (!node.passive) return ProcessActiveNode(run, state, node, outbound, kept);
  if (!autoDel) {
    NoteDownlink(run, state, NextStep::kPassive, nullptr);  // its outbound is not looked at
    return Failure{};
  }
  return AutoDelete(run, state, parts, node, outbound, kept);
}

Failure WriteTrailer(Run& run) {
  if (!HasFlag(run.settings, kLogProcessing)) return Failure{};
  LogEmptyLine(run.log);
  WriteLogTrailer(run.log);
  return CloseLog(run.log);
}

// The file attach of the dummy file carries its name as the subject, which
// holds 72 characters. The attach is written only beside a notification, so
// only with a template is a longer start directory refused, before any node
// is touched rather than halfway through pausing one; without one AutoDel
// runs wherever the program starts.
Failure CheckDummyPath(const RunSettings& settings) {
  if (!HasFlag(settings, kAutoDelete) || settings.dummyPath.size() <= kMaxSubject) {
    return Failure{};
  }
  const std::string templateName = settings.progBaseName + "." + settings.templateExt;
  FileProbe probe;
  const int result = FileFindFirst(probe, templateName);
  if (Failure f = SearchFailure(result, templateName)) return f;
  if (result != kSearchFound) return Failure{};
  return Fail(kInvalidArgument, "name in a file attach (72 characters at most) the dummy file",
              settings.dummyPath);
}

// One line for the cron mail: what the night did, and where the log is.
void WriteNightSummary(Run& run) {
  const NightTally& tally = run.tally;
  const auto count = [](std::int64_t n, const char* what) {
    return Grouped(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string line = "Night: " + count(tally.downlinksLookedAt, "downlink") + " looked at, " +
                     std::to_string(tally.paused) + " paused, " +
                     std::to_string(tally.countingDown) + " counting down to AutoDel, " +
                     std::to_string(tally.deletedDownlinks) + " deleted (" +
                     count(tally.filesDeleted, "file") + ", " + Grouped(tally.bytesDeleted) +
                     " bytes), " + count(tally.warnings, "warning") + "; ";
  const std::string log = run.log.open ? platform::FullHostPath(run.settings.logName) : "";
  line += log.empty() ? "no log (-L keeps one)" : "log " + log;
  MoveCursor(run.screen, kLastNodeRow + 1, 1);
  WriteLine(run.screen, line);
}

}  // namespace

AutoDelParts PartsOf(Run& run, Screen& screen, RunLog& log, NightTally& tally) {
  return AutoDelParts{screen,
                      log,
                      run.settings,
                      run.config,
                      run.today,
                      run.numbering,
                      run.dryRunDeleted,
                      tally,
                      run.protectedFiles,
                      run.nodeFailure,
                      run.afterKilledRun};
}

AutoDelParts PartsOf(Run& run) { return PartsOf(run, run.screen, run.log, run.tally); }

Failure FinishRecordedDeletion(Run& run) {
  AutoDelParts parts = PartsOf(run);
  Failure failure = FinishRecordedDeletion(parts);
  if (!failure) failure = SyncNewNames();
  FlushLog(run.log);
  FlushScreen(run.screen);
  return failure ? failure : run.log.failure;
}

Failure ProcessNodes(Run& run) {
  if (Failure f = CheckDummyPath(run.settings)) return f;
  if (Failure f = CheckTemplateSize(run.settings)) return f;
  LoopState state;
  std::uint32_t nodeIndex = 0;
  std::size_t handled = 0;
  for (const NodeRecord& node : run.config.nodeTable) {
    state.nodeIndex = nodeIndex++;
    if (!HandledNode(node)) continue;
    KeptScan* kept = run.keptScans.empty() ? nullptr : &run.keptScans[handled++];
    Failure failure = ProcessNode(run, state, node, kept);
    if (kept != nullptr) *kept = KeptScan{};  // done with: its memory goes now
    if (!failure) failure = SyncNewNames();
    FlushLog(run.log);
    FlushScreen(run.screen);
    if (failure) return failure;
    if (run.log.failure) return run.log.failure;
  }
  if (run.settings.dryRun) RehearseDeletions(run);
  if (!OnlyNarrates()) WriteNightSummary(run);
  run.downlinksComplete = true;
  return WriteTrailer(run);
}

}  // namespace dlward
