/*
 * Runs a command line in a child process and returns its output, how it ended and its peak memory.
 * RunProcess builds the argument list from optional wrappers, the program and its arguments,
 * completes the environment, then spawns and waits. Output goes to files in a temporary directory,
 * not pipes, so the child cannot block on a pipe nobody is reading. A program ending in .exe is
 * started through Wine with its drive mapping translated to Windows paths.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "support/temp_dir.h"

namespace dlward::test {
namespace {

bool HasEntry(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env) {
    // The equals sign keeps PATH from matching an entry such as PATHEXT=.
    if (entry.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

bool IsWindowsProgram(const std::string& program) {
  return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

// "/tmp/x/c" as Wine's drive Z: names it: "Z:\tmp\x\c".
std::string WindowsPath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

// A Windows build started under Wine: DLWARD_DRIVES names Windows
// directories, and Wine finds its prefix and stays quiet.
std::vector<std::string> WineEnvironment(std::vector<std::string> env) {
  for (auto& entry : env) {
    if (entry.rfind("DLWARD_DRIVES=", 0) != 0) continue;
    std::string converted = "DLWARD_DRIVES=";
    // The view points into entry, so entry is replaced only after the loop. C=/tmp/c;D=/tmp/d
    // becomes C=Z:\tmp\c;D=Z:\tmp\d: the first two characters of each item, letter and equals
    // sign, stay as they are.
    std::string_view rest = std::string_view(entry).substr(converted.size());
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(';'), rest.size());
      const std::string_view item = rest.substr(0, end);
      if (converted.back() != '=') converted += ';';
      converted += item.size() > 2
                       ? std::string(item.substr(0, 2)) + WindowsPath(std::string(item.substr(2)))
                       : std::string(item);
      // The last item has no semicolon after it, so the step is clipped to what remains.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    entry = converted;
  }
  // The child gets only the entries in env, so these are copied from the parent unless the caller
  // set them.
  for (const char* name : {"HOME", "WINEPREFIX", "WINESERVER", "WINELOADER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && !HasEntry(env, name)) env.push_back(std::string(name) + "=" + value);
  }
  if (!HasEntry(env, "WINEDEBUG")) env.push_back("WINEDEBUG=-all");
  return env;
}

std::vector<std::string> CompleteEnvironment(std::vector<std::string> env) {
  if (!HasEntry(env, "PATH")) env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  if (!HasEntry(env, "TZ")) env.push_back("TZ=UTC");
  // Sanitizer settings reach the child so a report fails the test.
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && !HasEntry(env, "ASAN_OPTIONS")) {
    env.push_back(std::string("ASAN_OPTIONS=") + asan);
  }
  return env;
}

// The pointers refer into texts, which must outlive the spawn and stay unchanged after this call;
// the null pointer ends the list, as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// DLWARD_TEST_BINARY, when set, names another build of the program: the
// Windows build's dlward.exe runs the same end-to-end tests under Wine.
std::string DlwardBinary() {
  const char* other = std::getenv("DLWARD_TEST_BINARY");
  return other != nullptr && *other != '\0' ? other : DLWARD_BINARY;
}

bool DlwardRunsOnWindows() { return IsWindowsProgram(DlwardBinary()); }

ProcessResult RunProcess(const ProcessCommand& command) {
  TempDir capture;
  const std::string outPath = (capture / "out").string();
  const std::string errPath = (capture / "err").string();
  std::vector<std::string> argv;
  // Each wrapper executes what follows it, and the size limit and user change carry over. With
  // both as root, the list reads prlimit, setpriv, wine if needed, then the program.
  if (command.fileSizeLimit != 0) {
    argv = {"prlimit", "--fsize=" + std::to_string(command.fileSizeLimit), "--"};
  }
  if (command.unprivileged && geteuid() == 0) {
    argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  const std::string program = command.program.empty() ? DlwardBinary() : command.program;
  if (IsWindowsProgram(program)) argv.push_back("wine");
  argv.push_back(program);
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> env = CompleteEnvironment(command.environment);
  if (IsWindowsProgram(program)) env = WineEnvironment(std::move(env));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child opens these before it executes argv[0], so under setpriv the descriptors are already
  // open when the user changes, and that user needs no access to the capture directory.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
  if (!command.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.workingDir.c_str());
  }
  pid_t pid = 0;
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(env);
  ProcessResult result;
  // A failed spawn returns the default result: exit code -1 with signal 0, which sets it apart
  // from a process ended by a signal.
  if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                   envPointers.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  // The usage of this child alone (a wrapper execs it, so it is the same
  // process); Linux gives the largest resident set in KiB.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakMemoryKib = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Read after the wait, when the output is complete, and before capture's destructor removes the
  // files.
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

std::string HostPathOf(const std::filesystem::path& path) {
  return DlwardRunsOnWindows() ? WindowsPath(path.string()) : path.string();
}

}  // namespace dlward::test
