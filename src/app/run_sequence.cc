#include "app/run_sequence.h"

#include <cstdlib>
#include <new>

#include "app/command_line.h"
#include "app/directory_check.h"
#include "app/node_loop.h"
#include "app/option_check.h"
#include "app/rehearsal.h"
#include "app/run_lock.h"
#include "app/run_metrics.h"
#include "app/run_state.h"
#include "app/safety_steps.h"
#include "app/usage.h"
#include "common/number_text.h"
#include "config/config_load.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/console_text.h"
#include "run/dry_run.h"
#include "run/exit_codes.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

// Memory runs out only in pathological configurations; the run then ends
// with its failure number instead of by a signal. Nothing here allocates,
// and the handler is removed first, so it cannot call itself again.
void OutOfMemory() {
  std::set_new_handler(nullptr);
  platform::WriteErrorConsole(
      "SystemError No.: 7 \nDOS-Error      : 0 \nFailed         : allocate memory\n");
  platform::CloseAllFiles();
  std::_Exit(kOutOfMemory);
}

std::string FieldText(int number) { return NumberText(number, 7) + " "; }

// Today's date, taken once; a clock that gives no calendar date would make
// every age meaningless.
Failure ReadToday(CalendarToday* today) {
  const platform::LocalTime now = platform::ReadLocalTime();
  if (!IsCalendarDate(now.year, now.month, now.day)) {
    return Fail(kInternalError, "read the date from", "the system clock");
  }
  *today = MakeCalendarToday(now.year, now.month, now.day);
  return Failure{};
}

// Help, version and usage errors are answered before the screen is
// cleared or anything is read or written; -1 when the run goes on.
int AnswerWithoutRunning(const CommandLineResult& command) {
  switch (command.action) {
    case CommandAction::kUsageError:
      platform::WriteErrorConsole("dlward: unknown option \"" + command.badWord +
                                  "\"; dlward --help lists the options\n");
      return kExitUsageError;
    case CommandAction::kShowHelp:
      platform::WriteConsole(UsageText());
      return kExitOk;
    case CommandAction::kShowVersion:
      platform::WriteConsole(VersionText());
      return kExitOk;
    case CommandAction::kRun:
      break;
  }
  return -1;
}

// A dry run shows the processing details always: they are where it names
// what it would do.
void PrepareReadOnlyRun(Run& run) {
  if (run.settings.dryRun && !HasFlag(run.settings, kTestMode)) {
    run.settings.flags |= kLogProcessing;
  }
  // A status report is read by programs as well as people: only the report
  // goes to standard output, as plain text; messages go to standard error.
  if (run.settings.statusReport != StatusReport::kNone) run.screen.terminal = false;
}

// A run that changes the hub holds the run lock before it writes anything.
bool TakesRunLock(const RunSettings& settings) {
  return !OnlyNarrates() && !HasFlag(settings, kTestMode);
}

void StartUp(Run& run) {
  run.screen.terminal = platform::ConsoleIsTerminal();
  // A restore logs every file it puts back, with or without -L.
  if (!run.settings.restoreTarget.empty()) run.settings.flags |= kLetterG;
  PrepareReadOnlyRun(run);
  StartReadOnlyRun(run.settings);
  run.screen.held = run.log.held = TakesRunLock(run.settings);
  ClearScreen(run.screen);
}

// One line, on the screen (standard error in plain mode) and in the log.
void WarnAboutUnusedWords(Run& run, const std::vector<std::string>& words) {
  if (words.empty()) return;
  std::string line = "Warning: no option uses";
  for (const std::string& word : words) line += " \"" + word + "\"";
  line += "; dlward --help lists the options";
  Warn(run, line);
}

void WarnAll(Run& run, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) Warn(run, line);
}

bool StatusRun(const Run& run) { return run.settings.statusReport != StatusReport::kNone; }

// Files that steer deletions are trusted less when root deletes for them;
// the log, which the sysop reads after a night with deletions, says so.
void WarnAboutSuperuser(Run& run) {
  if (!platform::RunsAsSuperuser() || !HasFlag(run.settings, kAutoDelete)) return;
  LogLine(run.log,
          "Warning: AutoDel runs as root; let the hub's own user run dlward. Nothing is deleted "
          "that a flow file others than its owner may write names");
}

Failure WriteTestTrailer(RunLog& log) {
  WriteLogTrailer(log);
  return CloseLog(log);
}

Failure Steps(Run& run, const std::vector<std::string>& unusedWords) {
  if (Failure f = ReadToday(&run.today)) return f;
  if (!StatusRun(run)) {
    if (Failure f = ShowHeader(run.screen, run.log, run.settings, platform::ReadLocalTime())) {
      return f;
    }
  }
  WarnAboutUnusedWords(run, unusedWords);
  WarnAll(run, OptionWarnings(run.settings));
  if (Failure f = LoadConfiguration(run.settings, run.screen, run.log, &run.config)) return f;
  WarnAll(run, GroupWarnings(run.settings, run.config.nodeTable));
  FlushLog(run.log);
  if (run.log.failure) return run.log.failure;
  if (Failure f = CheckDirectories(run)) return f;
  // What AutoDel never deletes, for the rehearsals as for the real run.
  run.protectedFiles = FindProtectedFiles(run.settings, run.config);
  WarnAboutMissingTemplate(run);
  if (OnlyNarrates() && !HasFlag(run.settings, kTestMode)) {
    RehearseDirectoryWrites(run);
  }
  if (StatusRun(run)) {
    if (Failure f = ReportStatus(run)) return f;
    ReportHoldingAndGuard(run);
    return RehearseStatusDeletions(run);
  }
  if (HasFlag(run.settings, kTestMode)) return WriteTestTrailer(run.log);
  WarnAboutSuperuser(run);
  if (!run.settings.restoreTarget.empty()) return RestoreMode(run);
  // A dry run changes nothing on disk, the lock and the leftovers included.
  if (TakesRunLock(run.settings)) {
    if (Failure f = TakeRunLock(run)) return f;
    if (Failure f = FinishRecordedDeletion(run)) return f;
  }
  if (Failure f = TendHolding(run)) return f;
  if (Failure f = GuardAgainstMassAction(run)) return f;
  if (Failure f = ProcessNodes(run)) return f;
  if (Failure f = CloseLog(run.log)) return f;
  return run.nodeFailure;
}

}  // namespace

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const auto& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  return tail;
}

std::vector<std::string> FailureLines(const Failure& failure) {
  std::vector<std::string> lines = {"SystemError No.:" + FieldText(failure.number),
                                    "DOS-Error      :" + FieldText(0),
                                    "Failed         : " + failure.operation + " " + failure.file};
  if (!failure.hostPath.empty() && failure.hostPath != failure.file) {
    lines.push_back("Host path      : " + failure.hostPath);
  }
  if (!failure.hint.empty()) lines.push_back("Drives         : " + failure.hint);
  return lines;
}

int ErrorExit(Screen& screen, const Failure& failure) {
  SetColors(screen, kLightGray, kBlack);
  for (const std::string& line : FailureLines(failure)) WriteMessageLine(screen, line);
  platform::CloseAllFiles();
  return failure.number;
}

int RunProgram(std::string_view commandTail) {
  const double startedAt = platform::SteadySeconds();
  platform::InitProcess();
  std::set_new_handler(OutOfMemory);
  Run run;
  run.settings = InitSettings(platform::EnvironmentValue("FE"),
                              platform::StartDirectoryFileName("DLWARD.DMY"));
  const CommandLineResult command = ParseCommandLine(run.settings, commandTail);
  if (const int answered = AnswerWithoutRunning(command); answered >= 0) {
    return answered;
  }
  StartUp(run);
  Failure failure = Steps(run, command.unusedWords);
  // Whatever the run put in place is on the disk under its name, however it ended.
  if (Failure synced = SyncNewNames(); !failure) failure = synced;
  // A run that ended before it came to the lock (no configuration, no
  // outbound) has nothing to guard: its lines go to the log as they are.
  if (failure.number != kExitRunLocked) (void)OpenHeldLog(run.log);
  FlushLog(run.log);  // every line written before a failure stays in the log
  // Released on every way out; the kernel drops it however the run ends.
  const Failure released = ReleaseRunLock(run);
  if (!failure) failure = released;
  const bool ownMessage = failure.number <= kExitLastOwnMessage ||
                          failure.number == kExitRunLocked || failure.number == kExitMassAction;
  // The log of an unattended night ends with why it ended.
  if (!ownMessage) {
    for (const std::string& line : FailureLines(failure)) LogLine(run.log, line);
    FlushLog(run.log);
  }
  int exitCode = ownMessage ? failure.number : ErrorExit(run.screen, failure);
  if (exitCode == kExitOk && run.rehearsalFailure) exitCode = run.rehearsalFailure.number;
  exitCode = WriteRunMetrics(run, exitCode, startedAt);
  platform::CloseAllFiles();
  FinishScreen(run.screen);
  // A dry run's log follows the screen, as far as the run got.
  if (run.log.toConsole) platform::WriteConsole("\n" + ConsoleLogText(run.log.consoleText));
  return exitCode;
}

}  // namespace dlward
