// Runs the built dlward (or another program) as a child process and
// collects what it wrote and how it ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dlward::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  long peakMemoryKib = 0;  // the largest resident set of the process, in KiB
};

struct ProcessCommand {
  std::string program;  // DLWARD_BINARY when empty
  std::vector<std::string> arguments;
  std::filesystem::path workingDir;
  // NAME=value entries replacing the whole environment; PATH and TZ=UTC are
  // added unless given.
  std::vector<std::string> environment;
  // Run as user "nobody" when the tests run as root (as in CI), so that
  // read-only files and directories really are read-only to the program.
  // The directories it works in must then be open to others.
  bool unprivileged = false;
  // When not 0: no file the process writes may grow beyond this many bytes
  // (RLIMIT_FSIZE, through prlimit); a write past it fails as on a full disk.
  std::uint64_t fileSizeLimit = 0;
};

ProcessResult RunProcess(const ProcessCommand& command);

// The dlward binary of this build.
std::string DlwardBinary();
// True when that binary is a Windows build (dlward.exe, run under Wine):
// host paths are then native and flags spelt in capitals.
bool DlwardRunsOnWindows();
// `path` as that binary names it on its host: "Z:\tmp\x" under Wine.
std::string HostPathOf(const std::filesystem::path& path);

}  // namespace dlward::test
