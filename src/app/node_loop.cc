#include "app/node_loop.h"

#include <string>

#include "maintenance/auto_delete.h"
#include "maintenance/node_decision.h"
#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "outbound/bundle_analysis.h"
#include "run/file_helpers.h"

namespace dlward {
namespace {

constexpr int kFirstNodeRow = 4;
constexpr int kLastNodeRow = 24;

struct LoopState {
  int screenRow = kFirstNodeRow;
  bool logHeaderWritten = false;
  NotificationTemplate notification;  // read once, for the first node paused
};

void WriteNodeLine(Screen& screen, const NodeRecord& node, int row) {
  ClearRow(screen, row);
  SetColor(screen, screen.palette.colorText);
  WriteText(screen, "Processing NODE > ");
  SetColor(screen, screen.palette.colorValue);
  WriteText(screen, node.nodeName + "  ");
  SetColor(screen, screen.palette.colorTitle);
  WriteText(screen, node.address + "  ");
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
  LogLine(run.log, "Node/Addr. : " + node.nodeName + "  [ " + node.address + " ]");
  LogLine(run.log, std::string("Status     : ") + kStatusText[node.passive ? 1 : 0]);
}

void WriteResult(Run& run, int color, const char* result, const NodeFindings& findings) {
  SetColor(run.screen, color);
  WriteText(run.screen, result);
  EndLine(run.screen);
  if (!HasFlag(run.settings, kLogProcessing)) return;
  LogLine(run.log, FileLengthLine(findings.totalBytes));
  LogLine(run.log, std::string("Result     : ") + result);
}

Failure SetPassive(Run& run, LoopState& state, const NodeRecord& node,
                   const NodeFindings& findings) {
  WriteResult(run, run.screen.palette.colorAlert, "Set PASSIVE", findings);
  if (HasFlag(run.settings, kLogProcessing) && HasFlag(run.settings, kFileMgrPause)) {
    LogLine(run.log, "FileMgr    : Set PASSIVE");
  }
  // Rows 4 to 24 list the nodes set passive; the 22nd starts at row 4 again.
  if (++state.screenRow > kLastNodeRow) state.screenRow = kFirstNodeRow;
  Failure failure =
      SetNodePassive(run.settings, run.config, run.log, run.numbering, state.notification, node);
  SetColor(run.screen, run.screen.palette.colorText);
  return failure;
}

Failure ProcessActiveNode(Run& run, LoopState& state, const NodeRecord& node) {
  NodeFindings findings;
  if (Failure f = ScanNode(run.log, run.settings, run.config, run.today, node, findings)) return f;
  if (!findings.mailFound) {
    if (HasFlag(run.settings, kLogProcessing)) LogLine(run.log, "[ No MailPaket found ! ]");
    return Failure{};
  }
  if (ShouldSetPassive(run.settings, node, findings)) {
    return SetPassive(run, state, node, findings);
  }
  WriteResult(run, run.screen.palette.colorOk, "OK", findings);
  SetColor(run.screen, run.screen.palette.colorText);
  return Failure{};
}

AutoDelParts PartsOf(Run& run) {
  return AutoDelParts{run.screen,         run.log,         run.settings,      run.config,
                      run.today,          run.numbering,   run.dryRunDeleted, run.tally,
                      run.protectedFiles, run.nodeFailure, run.afterKilledRun};
}

Failure ProcessNode(Run& run, LoopState& state, const NodeRecord& node) {
  WriteNodeLine(run.screen, node, state.screenRow);
  LogNodeHead(run, state, node);
  AutoDelParts parts = PartsOf(run);
  const bool autoDel = node.passive && HasFlag(run.settings, kAutoDelete);
  if (run.afterKilledRun && !autoDel) {
    if (Failure f = RemoveFlagsOfKilledRun(parts, node)) return f;
  }
  if (!node.passive) return ProcessActiveNode(run, state, node);
  if (!autoDel) return Failure{};
  NodeFindings findings;
  return AutoDeleteNode(parts, node, findings);
}

Failure WriteTrailer(Run& run) {
  if (!HasFlag(run.settings, kLogProcessing)) return Failure{};
  LogEmptyLine(run.log);
  LogLine(run.log, std::string(60, '*'));
  LogEmptyLine(run.log);
  LogEmptyLine(run.log);
  return CloseLog(run.log);
}

// The file attach of the dummy file carries its name as the subject, which
// holds 72 characters: a longer start directory is refused before any node
// is touched rather than halfway through pausing one.
Failure CheckDummyPath(const RunSettings& settings) {
  if (!HasFlag(settings, kAutoDelete) || settings.dummyPath.size() <= kMaxSubject) {
    return Failure{};
  }
  return Fail(kInvalidArgument, "name in a file attach (72 characters at most) the dummy file",
              settings.dummyPath);
}

}  // namespace

Failure FinishRecordedDeletion(Run& run) {
  AutoDelParts parts = PartsOf(run);
  Failure failure = FinishRecordedDeletion(parts);
  FlushLog(run.log);
  FlushScreen(run.screen);
  return failure ? failure : run.log.failure;
}

Failure ProcessNodes(Run& run) {
  if (Failure f = CheckDummyPath(run.settings)) return f;
  if (Failure f = CheckTemplateSize(run.settings)) return f;
  LoopState state;
  for (const NodeRecord& node : run.config.nodeTable) {
    if (!HandledNode(node)) continue;
    Failure failure = ProcessNode(run, state, node);
    FlushLog(run.log);
    FlushScreen(run.screen);
    if (failure) return failure;
    if (run.log.failure) return run.log.failure;
  }
  return WriteTrailer(run);
}

}  // namespace dlward
