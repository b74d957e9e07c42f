#include "app/rehearsal.h"

#include <string>

#include "app/directory_check.h"
#include "maintenance/auto_delete.h"
#include "maintenance/node_decision.h"
#include "platform/files.h"

namespace dlward {
namespace {

std::string Reason(const Failure& failure) {
  switch (failure.number) {
    case kAccessError:
      return "access denied";
    case kPermissionDenied:
      return "the disk is write-protected";
    default:
      return "failure " + std::to_string(failure.number);
  }
}

void WarnRehearsal(Run& run, const std::string& what, const Failure& failure) {
  Warn(run, "Warning: the real run could not " + what + ": " + Reason(failure) +
                "; it would end with " + std::to_string(failure.number));
  if (!run.rehearsalFailure) run.rehearsalFailure = failure;
}

}  // namespace

void RehearseDirectoryWrites(Run& run) {
  for (const WrittenDirectory& directory : WrittenDirectories(run)) {
    if (platform::CheckDirectory(*directory.path)) continue;  // missing: told already
    const Failure failure = platform::CheckWritableDirectory(*directory.path);
    if (!failure) continue;
    WarnRehearsal(run,
                  "write into " + std::string(directory.field) + " " + *directory.path +
                      " (host path " + failure.hostPath + ")",
                  failure);
  }
}

void RehearseDeletions(Run& run) {
  for (const std::string& hostPath : run.dryRunDeleted) {
    const Failure failure = platform::CheckDeletable(hostPath);
    if (failure) WarnRehearsal(run, "delete " + hostPath, failure);
  }
}

Failure RehearseStatusDeletions(Run& run) {
  if (!HasFlag(run.settings, kAutoDelete)) return Failure{};
  // The reckoning narrates to a log that is not open and to a screen that
  // is never shown: the report on standard output stays as it is.
  Screen silent;
  RunLog closed;
  for (const NodeRecord& node : run.config.nodeTable) {
    if (!HandledNode(node) || !node.passive) continue;
    AutoDelParts parts{silent,    closed,        run.settings,      run.config,
                       run.today, run.numbering, run.dryRunDeleted, run.afterKilledRun,
                       nullptr};
    NodeFindings findings;
    if (Failure f = AutoDeleteNode(parts, node, findings)) return f;
    silent.pending.clear();
  }
  RehearseDeletions(run);
  return Failure{};
}

}  // namespace dlward
