#include "run/run_sequence.h"

#include <cstdlib>
#include <new>

#include "config/config_check.h"
#include "config/config_reader.h"
#include "maintenance/node_loop.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/command_line.h"
#include "run/file_helpers.h"
#include "run/run_state.h"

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

void StartUp(Run& run, std::string_view commandTail) {
  run.screen.terminal = platform::ConsoleIsTerminal();
  ClearScreen(run.screen);
  run.settings = InitSettings(platform::EnvironmentValue("FE"),
                              platform::StartDirectoryFileName("DLWARD.DMY"));
  ParseCommandLine(run.settings, commandTail);
  CheckScreen(run.screen);
}

Failure WriteTestTrailer(RunLog& log) {
  LogLine(log, std::string(60, '*'));
  LogEmptyLine(log);
  LogEmptyLine(log);
  return CloseLog(log);
}

Failure Steps(Run& run) {
  if (Failure f = ReadToday(&run.today)) return f;
  if (Failure f = ShowHeader(run.screen, run.log, run.settings, platform::ReadLocalTime())) {
    return f;
  }
  platform::File configuration;
  if (Failure f = OpenConfiguration(run, &configuration)) return f;
  if (Failure f = ReadConfiguration(run, configuration)) return f;
  FlushLog(run.log);
  if (run.log.failure) return run.log.failure;
  if (HasFlag(run.settings, kTestMode)) return WriteTestTrailer(run.log);
  if (Failure f = ProcessNodes(run)) return f;
  return CloseLog(run.log);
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

int ErrorExit(Screen& screen, const Failure& failure) {
  SetColors(screen, 7, 0);
  WriteMessageLine(screen, "SystemError No.:" + FieldText(failure.number));
  WriteMessageLine(screen, "DOS-Error      :" + FieldText(0));
  WriteMessageLine(screen, "Failed         : " + failure.operation + " " + failure.file);
  platform::CloseAllFiles();
  return failure.number;
}

int RunProgram(std::string_view commandTail) {
  platform::InitProcess();
  std::set_new_handler(OutOfMemory);
  Run run;
  StartUp(run, commandTail);
  const Failure failure = Steps(run);
  FlushLog(run.log);  // every line written before a failure stays in the log
  const int exitCode = failure.number > 4 ? ErrorExit(run.screen, failure) : failure.number;
  platform::CloseAllFiles();
  FinishScreen(run.screen);
  return exitCode;
}

}  // namespace dlward
