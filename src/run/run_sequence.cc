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
// like every other failure, with its number, instead of by a signal.
void OutOfMemory() {
  Screen screen;
  screen.terminal = platform::ConsoleIsTerminal();
  std::_Exit(ErrorExit(screen, Fail(kOutOfMemory, "allocate", "memory")));
}

std::string FieldText(int number) { return NumberText(number, 7) + " "; }

void StartUp(Run& run, std::string_view commandTail) {
  run.screen.terminal = platform::ConsoleIsTerminal();
  ClearScreen(run.screen);
  run.settings = InitSettings(platform::EnvironmentValue("FE"),
                              platform::StartDirectoryFileName("DLWARD.DMY"));
  ParseCommandLine(run.settings, commandTail);
  CheckScreen(run.screen);
  const platform::LocalTime now = platform::ReadLocalTime();
  run.today = MakeCalendarToday(now.year, now.month, now.day);
}

Failure WriteTestTrailer(RunLog& log) {
  LogLine(log, std::string(60, '*'));
  LogEmptyLine(log);
  LogEmptyLine(log);
  return CloseLog(log);
}

Failure Steps(Run& run) {
  if (Failure f = ShowHeader(run.screen, run.log, run.settings, platform::ReadLocalTime())) {
    return f;
  }
  platform::File configuration;
  if (Failure f = OpenConfiguration(run, &configuration)) return f;
  if (Failure f = ReadConfiguration(run, configuration)) return f;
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
  const int exitCode = failure.number > 4 ? ErrorExit(run.screen, failure) : failure.number;
  platform::CloseAllFiles();
  FinishScreen(run.screen);
  return exitCode;
}

}  // namespace dlward
