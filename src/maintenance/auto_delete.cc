#include "maintenance/auto_delete.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "outbound/bundle_analysis.h"
#include "outbound/outbound_naming.h"
#include "platform/system.h"
#include "run/file_helpers.h"

namespace dlward {
namespace {

// A flow file is named by its extension (.FLO, .HLO, ...), whatever the
// case on disk and whatever the directories above it are called.
bool IsFlowFile(std::string_view path) {
  const std::string upper = UpperCase(path);
  const std::size_t dot = upper.find_last_of(".\\/");
  return dot != std::string::npos && upper[dot] == '.' && upper.size() - dot == 4 &&
         upper.ends_with("LO");
}

void LogProcessingLine(Run& run, const std::string& line) {
  if (HasFlag(run.settings, kLogProcessing)) LogLine(run.log, line);
}

// The work list is kept in memory and written to DLWARD.TMP as a record of
// what this node's deletion would cover; the deletion works from memory, so
// nothing another process puts in that file can steer it.
Failure CollectWorkList(Run& run, const NodeRecord& node, NodeFindings& findings,
                        std::vector<std::string>* workList, bool* written) {
  for (const std::string& address : ScannedAddresses(node)) {
    if (Failure f = ScanNodeOutbound(run, node, address, workList, findings)) return f;
  }
  platform::File file;
  if (Failure f = platform::CreateFile(kWorkListName, &file)) return f;
  *written = true;
  platform::RemoveIfInterrupted(kWorkListName);
  std::string text;
  for (const std::string& path : *workList) text += path + "\r\n";
  Failure failure = platform::Append(file, text);
  Failure closed = platform::Close(file);
  return failure ? failure : closed;
}

// Logs the remaining days for every flow-file line that still names the
// dummy file; true when some count reached 0.
Failure SearchDummy(Run& run, const NodeRecord& node, const std::vector<std::string>& workList,
                    const NodeFindings& findings, bool* deleteDue) {
  for (const std::string& path : workList) {
    if (!IsFlowFile(path)) continue;
    std::vector<std::string> lines;
    if (Failure f = ReadTextLines(path, &lines)) return f;
    for (const std::string& line : lines) {
      if (UpperCase(line).find("DLWARD.DMY") == std::string::npos) continue;
      const int remaining = RemainingDays(node, run.settings.deleteFactor, findings.oldestAge);
      LogProcessingLine(run, ">  AutoDel : Active in " + NumberString(remaining) + " day(s) !");
      if (remaining < 1) *deleteDue = true;
    }
  }
  return Failure{};
}

// The busy flags AutoDel holds while it deletes; the mailer does not touch
// a node whose flag exists, and AutoDel does not touch a node whose flag
// the mailer holds.
struct BusyFlags {
  std::vector<std::string> created;
  std::string heldByOther;  // a flag that already existed
};

bool FlagExists(Run& run, const std::string& name) { return FileFindFirst(run.probe, name) == 0; }

// The flag in the mailer's spelling: a mailer that names its files in small
// letters (as on Unix) looks for its flags in small letters too.
std::string FlagName(const std::string& base, const std::vector<std::string>& workList) {
  const std::size_t split = base.find_last_of("\\/") + 1;
  const std::string leaf = base.substr(split);
  for (const std::string& path : workList) {
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (UpperCase(name).starts_with(leaf) && name != UpperCase(name)) {
      std::string lower = leaf;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return base.substr(0, split) + lower + ".bsy";
    }
  }
  return base + ".BSY";
}

Failure TakeBusyFlag(Run& run, const std::string& base, const std::vector<std::string>& workList,
                     BusyFlags& flags) {
  // The search matches either spelling of the flag. The listings cached
  // since the run began do not show a flag the mailer has created
  // meanwhile: the disk is asked again for these names only.
  for (const char* extension : {".BSY", ".CSY"}) {
    platform::RefreshDirectoryEntry(base + extension);
    if (FlagExists(run, base + extension)) {
      flags.heldByOther = run.probe.foundDir + run.probe.foundName;
      return Failure{};
    }
  }
  const std::string name = FlagName(base, workList);
  platform::File flag;
  Failure failure = platform::CreateNewFile(name, &flag);
  if (failure.number == kFileExists) {
    flags.heldByOther = name;
    return Failure{};
  }
  // No outbound directory for this address: nothing of it can be deleted.
  if (failure.number == kPathNotFound) return Failure{};
  if (failure) return failure;
  platform::RemoveIfInterrupted(name);
  flags.created.push_back(name);
  return platform::Close(flag);
}

Failure TakeBusyFlags(Run& run, const NodeRecord& node, const std::vector<std::string>& workList,
                      BusyFlags& flags) {
  for (const std::string& address : ScannedAddresses(node)) {
    std::string base;
    if (Failure f = NodeFileBase(run.config, address, &base)) return f;
    if (Failure f = TakeBusyFlag(run, base, workList, flags)) return f;
    if (!flags.heldByOther.empty()) return Failure{};
  }
  return Failure{};
}

Failure ReleaseBusyFlags(const BusyFlags& flags) {
  Failure first;
  for (const std::string& name : flags.created) {
    Failure failure = platform::DeleteFile(name);
    platform::ForgetIfInterrupted(name);
    // A flow-file line may have named the flag itself: gone is what we want.
    if (failure && failure.number != kFileNotFound && !first) first = failure;
  }
  return first;
}

Failure WriteDeletionNotice(Run& run, const NodeRecord& node) {
  StoredMessageRequest notice;
  if (Failure f = SysopNoticeRequest(run.config, &notice)) return f;
  notice.body = SysopNoticeBody(node, "has no Mail-/FilePackets !",
                                node.passiveAfterDays * run.settings.deleteFactor);
  return WriteStoredMessage(run, notice);
}

// A file named by a flow-file line that is gone, is no normal file (a
// directory), or lies behind a path that cannot be resolved is passed over.
bool IsNormalFile(Run& run, const std::string& name) {
  return name.find_first_of("*?") == std::string::npos && FileFindFirst(run.probe, name) == 0;
}

Failure DeleteMarkedFiles(Run& run, const std::string& flowFile) {
  std::vector<std::string> lines;
  if (Failure f = ReadTextLines(flowFile, &lines)) return f;
  for (const std::string& line : lines) {
    if (line.empty() || (line[0] != '#' && line[0] != '^')) continue;
    const std::string named = line.substr(1);
    LogProcessingLine(run, "Deleting: " + named);
    if (!IsNormalFile(run, named)) continue;
    if (Failure f = platform::DeleteFile(named); f && f.number != kFileNotFound) return f;
  }
  return Failure{};
}

Failure DeleteWaitingMail(Run& run, const std::vector<std::string>& workList) {
  for (const std::string& path : workList) {
    if (IsFlowFile(path)) {
      if (Failure f = DeleteMarkedFiles(run, path)) return f;
    }
    LogProcessingLine(run, "Deleting: " + path);
    // Gone already (a flow-file line named it too): what was asked for holds.
    if (Failure f = platform::DeleteFile(path); f && f.number != kFileNotFound) return f;
  }
  return Failure{};
}

Failure DeleteUnderBusyFlags(Run& run, const NodeRecord& node,
                             const std::vector<std::string>& workList) {
  BusyFlags flags;
  Failure failure = TakeBusyFlags(run, node, workList, flags);
  if (!failure && !flags.heldByOther.empty()) {
    LogProcessingLine(run, ">  AutoDel : " + flags.heldByOther + " exists, nothing deleted !");
  } else if (!failure) {
    failure = WriteDeletionNotice(run, node);
    if (!failure) failure = DeleteWaitingMail(run, workList);
  }
  Failure released = ReleaseBusyFlags(flags);
  return failure ? failure : released;
}

Failure CheckAndDelete(Run& run, const NodeRecord& node, const NodeFindings& findings,
                       const std::vector<std::string>& workList) {
  bool deleteDue = false;
  if (Failure f = SearchDummy(run, node, workList, findings, &deleteDue)) return f;
  if (!deleteDue) return Failure{};
  return DeleteUnderBusyFlags(run, node, workList);
}

}  // namespace

int RemainingDays(const NodeRecord& node, int deleteFactor, float oldestAge) {
  const double remaining =
      static_cast<double>(node.passiveAfterDays) * deleteFactor - oldestAge + 1;
  return static_cast<int>(std::clamp(std::round(remaining), 0.0, 2147483647.0));
}

Failure AutoDeleteNode(Run& run, const NodeRecord& node, NodeFindings& findings) {
  std::vector<std::string> workList;
  bool written = false;
  Failure failure = CollectWorkList(run, node, findings, &workList, &written);
  if (!failure) failure = CheckAndDelete(run, node, findings, workList);
  // Only the work list this call wrote is removed, never a file of that
  // name it could not replace.
  if (!written) return failure;
  Failure removed = platform::DeleteFile(kWorkListName);
  platform::ForgetIfInterrupted(kWorkListName);
  if (removed.number == kFileNotFound) removed = Failure{};
  return failure ? failure : removed;
}

}  // namespace dlward
