#include "support/run_binary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/temp_dir.h"

namespace dlward::test {
namespace {

bool HasEntry(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env) {
    if (entry.rfind(name + "=", 0) == 0) return true;
  }
  return false;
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

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string DlwardBinary() { return DLWARD_BINARY; }

ProcessResult RunProcess(const ProcessSpec& spec) {
  TempDir capture;
  const std::string outPath = (capture / "out").string();
  const std::string errPath = (capture / "err").string();
  std::vector<std::string> argv;
  if (spec.fileSizeLimit != 0) {
    argv = {"prlimit", "--fsize=" + std::to_string(spec.fileSizeLimit), "--"};
  }
  if (spec.unprivileged && geteuid() == 0) {
    argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  argv.push_back(spec.program.empty() ? DlwardBinary() : spec.program);
  argv.insert(argv.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> env = CompleteEnvironment(spec.environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
  if (!spec.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, spec.workingDir.c_str());
  }
  pid_t pid = 0;
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(env);
  ProcessResult result;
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
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace dlward::test
