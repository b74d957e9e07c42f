// The process, the clock and the console of the host.
#pragma once

#include <string>
#include <string_view>

namespace dlward::platform {

// Called once at start: output to a closed pipe, and a file grown to the
// file-size limit, must end the run through its exit code, not a signal.
void InitProcess();

// Files that must not outlive the run, such as the busy flags it holds
// while deleting and files it has not finished writing: the handler of the
// terminating signals an operator, cron or a time limit sends (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1/2, SIGXCPU; installed by
// InitProcess, which ignores SIGXFSZ so that a file-size limit fails the
// write like a full disk) removes the ones still registered before the run ends by
// that signal. A handful at a time.
void RemoveIfInterrupted(std::string_view name);
// The same for a name whose host path the caller has just resolved.
void RemoveIfInterrupted(std::string_view name, const std::string& hostPath);
void ForgetIfInterrupted(std::string_view name);

// This program's process id, and whether a process of that id still runs
// (a flag or lock naming a process that is gone was left by a killed run).
long ProcessId();
bool ProcessIsRunning(long processId);

// The value of an environment variable; empty when it is unset.
std::string EnvironmentValue(const char* name);

// The name of `fileName` in the directory that is current at start: in DOS
// form below a drive of DLWARD_DRIVES ("C:\FIDO\DLWARD.DMY", "C:\\DLWARD.DMY"
// in the drive's root), otherwise the host path ("/home/fido/DLWARD.DMY").
std::string StartDirectoryFileName(std::string_view fileName);

struct LocalTime {
  int year = 0;   // four digits
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  long long unixTime = 0;  // the same moment in seconds since 1970-01-01 UTC
};

// Local date and time (TZ is honoured).
LocalTime ReadLocalTime();
// Converts a Unix time to the local calendar date and time.
LocalTime LocalTimeOf(long long unixTime);
// For tests, in the test build of the platform layer only: the clock
// answers `clock()` until it is set back to nullptr.
void ReplaceClock(LocalTime (*clock)());

// Seconds since 1970-01-01 00:00 UTC, with their fraction: when a run ended.
double UnixSeconds();
// Seconds on a clock that only goes forward, from an unspecified start:
// how long a run took, whatever is done to the wall clock meanwhile.
double SteadySeconds();

// True when standard output is a terminal, TERM is not "dumb" and NO_COLOR
// is unset: the screen then gets ANSI colours and cursor positions.
bool ConsoleIsTerminal();
void WriteConsole(std::string_view text);       // standard output
void WriteErrorConsole(std::string_view text);  // standard error

// Examples in the terms of this host, for the help text: a log file, a
// DLWARD_DRIVES value written as this host's command line needs it (";"
// splits a Unix shell line unless quoted), and how a nightly run is started.
struct HostExamples {
  std::string logFile;
  std::string drives;
  std::string nightlyHeading;  // ends with ":"
  std::string nightlyLines;    // each indented by two blanks, ended by "\n"
};
HostExamples HelpExamples();

// The failure number of a host error code (errno) for `path`: ENOENT is 53,
// or 76 when a directory of the path is missing.
int HostFailureNumber(int hostError, std::string_view hostPath);

}  // namespace dlward::platform
