#include "app/rehearsal.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/directory_check.h"
#include "app/node_loop.h"
#include "maintenance/auto_delete.h"
#include "maintenance/node_decision.h"
#include "maintenance/status_report.h"
#include "platform/files.h"

namespace dlward {
namespace {

std::string Reason(const Failure& failure) {
  switch (failure.number) {
    case kAccessError:
      return "access denied";
    case kWriteProtected:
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

namespace {

// The host paths of the written directories the real run could not write
// into: the files in them are not named one by one again.
std::set<std::string> UnwritableDirectories(const Run& run) {
  std::set<std::string> unwritable;
  for (const WrittenDirectory& directory : WrittenDirectories(run)) {
    if (platform::CheckWritableDirectory(*directory.path)) {
      std::string hostPath = platform::FullHostPath(*directory.path);
      while (hostPath.size() > 1 && (hostPath.back() == '/' || hostPath.back() == '\\')) {
        hostPath.pop_back();
      }
      unwritable.insert(hostPath);
    }
  }
  return unwritable;
}

std::string ParentOf(const std::string& hostPath) {
  const std::size_t separator = hostPath.find_last_of("/\\");
  return separator == std::string::npos ? "." : hostPath.substr(0, separator);
}

}  // namespace

void RehearseDeletions(Run& run) {
  // One line per directory: a directory the run may not change would
  // otherwise give a line for every file in it.
  std::map<std::string, std::vector<std::string>> refused;
  Failure first;
  for (const std::string& hostPath : run.dryRunDeleted) {
    const Failure failure = platform::CheckDeletable(hostPath);
    if (!failure) continue;
    if (!first) first = failure;
    refused[ParentOf(hostPath)].push_back(hostPath);
  }
  const std::set<std::string> told = UnwritableDirectories(run);
  for (const auto& [directory, files] : refused) {
    if (told.contains(directory)) continue;
    std::string what = "delete " + files.front();
    if (files.size() > 1) {
      what += " and " + std::to_string(files.size() - 1) + " more in " + directory;
    }
    WarnRehearsal(run, what, first);
  }
  if (!run.rehearsalFailure && first) run.rehearsalFailure = first;
}

Failure RehearseStatusDeletions(Run& run) {
  if (!HasFlag(run.settings, kAutoDelete)) return Failure{};
  // The reckoning narrates to a log that is not open and to a screen that
  // is never shown: the report on standard output stays as it is.
  // Each downlink's outbound is not scanned again: the report's rows (the
  // handled nodes in table order) hold what its scan found.
  Screen silent;
  RunLog closed;
  std::size_t row = 0;
  for (const NodeRecord& node : run.config.nodeTable) {
    if (!HandledNode(node)) continue;
    const DownlinkStatus& status = run.statusRows[row++];
    if (!node.passive) continue;
    // Its own tally: a report counts nothing as done.
    NightTally uncounted;
    AutoDelParts parts = PartsOf(run, silent, closed, uncounted);
    NodeFindings findings;
    const KeptScan kept{status.findings, status.failure, "", status.workList};
    const DownlinkOutbound outbound = DownlinkOutboundOf(run.config, node);
    if (Failure f = AutoDeleteNode(parts, node, outbound, findings, nullptr, &kept)) return f;
    silent.pending.clear();
  }
  RehearseDeletions(run);
  return Failure{};
}

}  // namespace dlward
