#include "app/run_lock.h"

#include <string>
#include <vector>

#include "run/flag_file.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

constexpr char kLockLeaf[] = "DLWARD.LCK";
// A run writes its lock right after creating it: an empty lock this old
// was left by a run killed in between.
constexpr std::int64_t kEmptyLockGraceSeconds = 60;

std::string LockName(const Run& run) { return run.config.system.outboundDir + "\\" + kLockLeaf; }

bool LeftByKilledRun(const FlagHolder& holder) {
  return IsLeftByKilledRun(holder) || (holder.empty && holder.ageSeconds > kEmptyLockGraceSeconds);
}

Failure EndAsSecondRun(Run& run, const std::string& name, const FlagHolder& holder) {
  std::string holderText = "another DLWard run";
  if (holder.processId > 0) holderText += " (process " + std::to_string(holder.processId) + ")";
  const std::string message = "The run lock " + name + " is held by " + holderText + " since " +
                              AgeText(holder.ageSeconds) + ": this run ends and changes nothing.";
  return EndRunWithMessage(run.screen, run.log, kExitRunLocked, message);
}

// Takes over a lock of a killed run, or ends the run when another one holds it.
Failure TakeExistingLock(Run& run, const std::string& name) {
  const FlagHolder holder = InspectFlag(name);
  if (!LeftByKilledRun(holder)) return EndAsSecondRun(run, name, holder);
  if (Failure f = RemoveFlag(name)) return f;
  LogLine(run.log, "Run lock " + name + " of a killed run taken over");
  run.afterKilledRun = true;
  Failure failure = CreateFlag(name);
  // Another run took it over in the same moment.
  if (failure.number == kFileExists) return EndAsSecondRun(run, name, InspectFlag(name));
  return failure;
}

Failure RemoveLeftovers(Run& run) {
  for (const std::string* directory :
       {&run.config.system.inboundDir, &run.config.system.netmailDir}) {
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
  Failure failure = CreateFlag(name);
  if (failure.number == kPathNotFound) return Failure{};
  if (failure.number == kFileExists) failure = TakeExistingLock(run, name);
  if (failure) return failure;
  run.runLock = name;
  return RemoveLeftovers(run);
}

Failure ReleaseRunLock(Run& run) {
  if (run.runLock.empty()) return Failure{};
  Failure failure = RemoveFlag(run.runLock);
  run.runLock.clear();
  return failure;
}

}  // namespace dlward
