#include "app/run_lock.h"

#include <string>
#include <vector>

#include "common/digit_text.h"
#include "platform/directory_cache.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

constexpr char kLockLeaf[] = "DLWARD.LCK";

std::string LockName(const Run& run) { return run.config.system.outboundDir + "\\" + kLockLeaf; }

// "4711 DLWard 2026-12-17 03:15:00": who holds the lock, for people.
std::string LockText() {
  const platform::LocalTime now = platform::ReadLocalTime();
  return std::to_string(platform::ProcessId()) + " DLWard " + std::to_string(now.year) + "-" +
         TwoDigits(now.month) + "-" + TwoDigits(now.day) + " " + TwoDigits(now.hour) + ":" +
         TwoDigits(now.minute) + ":" + TwoDigits(now.second) + "\n";
}

Failure EndAsSecondRun(Run& run, const std::string& name) {
  DiscardHeld(run.screen, run.log);
  std::string hostPath;
  (void)platform::ResolvePath(name, &hostPath);
  platform::WriteErrorConsole("dlward: another run holds the run lock " + name + " (" + hostPath +
                              "); this run ends and changes nothing\n");
  return Fail(kExitRunLocked, "", "");
}

Failure WriteLockText(platform::File& lock) {
  if (Failure f = platform::SetFileSize(lock, 0)) return f;
  if (Failure f = platform::Append(lock, LockText())) return f;
  return platform::SyncFile(lock);
}

// The inbound and the netmail directory always (their temporary files are
// found by name, cheaply); after a run that did not end also the main
// outbound, where it wrote the deletion record and flags under such names.
Failure RemoveLeftovers(Run& run) {
  const std::string outbound = run.config.system.outboundDir + "\\";
  std::vector<const std::string*> directories = {&run.config.system.inboundDir,
                                                 &run.config.system.netmailDir};
  if (run.afterKilledRun) directories.push_back(&outbound);
  for (const std::string* directory : directories) {
    std::vector<std::string> removed;
    if (Failure f = RemoveLeftoverTemporaryFiles(*directory, &removed)) return f;
    for (const std::string& name : removed) {
      LogLine(run.log, "Removed " + name + ", a temporary file left by a killed run");
    }
  }
  return Failure{};
}

}  // namespace

Failure TakeRunLock(Run& run) {
  const std::string name = LockName(run);
  bool locked = false;
  bool existed = false;
  if (Failure f = platform::LockFile(name, &run.lockFile, &locked, &existed)) return f;
  if (!locked) return EndAsSecondRun(run, name);
  // The directories were read before the lock was held, while another run
  // may still have been writing requests or deleting mail: everything this
  // run decides on is read again under the lock.
  platform::ForgetDirectoryListings();
  run.runLock = name;
  run.afterKilledRun = existed;
  if (Failure f = OpenHeldLog(run.log)) return f;
  ReleaseScreen(run.screen);
  if (Failure f = WriteLockText(run.lockFile)) return f;
  if (existed) {
    LogLine(run.log, "Run lock " + name + " left by a run that did not end: its leftovers go");
  }
  return RemoveLeftovers(run);
}

Failure ReleaseRunLock(Run& run) {
  if (run.runLock.empty()) return Failure{};
  // Removed while still locked: a run that opened the file meanwhile finds,
  // once it has the lock, that the name leads elsewhere, and tries again.
  Failure failure = platform::DeleteFile(run.runLock);
  const Failure closed = platform::Close(run.lockFile);
  run.runLock.clear();
  return failure ? failure : closed;
}

}  // namespace dlward
