#include "maintenance/auto_delete.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "outbound/bundle_analysis.h"
#include "outbound/outbound_naming.h"
#include "run/file_helpers.h"

namespace dlward {
namespace {

// The addresses AutoDel looks under: the mail address, and the node
// address when its text differs.
std::vector<std::string> ScannedAddresses(const NodeRecord& node) {
  std::vector<std::string> addresses = {node.mailAddress};
  if (node.address != node.mailAddress) addresses.push_back(node.address);
  return addresses;
}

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

Failure WriteWorkList(Run& run, const NodeRecord& node, NodeFindings& findings) {
  platform::File workList;
  if (Failure f = platform::CreateFile(kWorkListName, &workList)) return f;
  for (const std::string& address : ScannedAddresses(node)) {
    if (Failure f = ScanNodeOutbound(run, node, address, &workList, findings)) {
      (void)platform::Close(workList);
      return f;
    }
  }
  return platform::Close(workList);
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

Failure TakeBusyFlag(Run& run, const std::string& base, BusyFlags& flags) {
  for (const char* extension : {".BSY", ".CSY"}) {
    if (FlagExists(run, base + extension)) {
      flags.heldByOther = base + extension;
      return Failure{};
    }
  }
  platform::File flag;
  Failure failure = platform::CreateNewFile(base + ".BSY", &flag);
  if (failure.number == kFileExists) {
    flags.heldByOther = base + ".BSY";
    return Failure{};
  }
  // No outbound directory for this address: nothing of it can be deleted.
  if (failure.number == kPathNotFound) return Failure{};
  if (failure) return failure;
  flags.created.push_back(base + ".BSY");
  return platform::Close(flag);
}

Failure TakeBusyFlags(Run& run, const NodeRecord& node, BusyFlags& flags) {
  for (const std::string& address : ScannedAddresses(node)) {
    std::string base;
    if (Failure f = NodeFileBase(run.config, address, &base)) return f;
    if (Failure f = TakeBusyFlag(run, base, flags)) return f;
    if (!flags.heldByOther.empty()) return Failure{};
  }
  return Failure{};
}

Failure ReleaseBusyFlags(const BusyFlags& flags) {
  Failure first;
  for (const std::string& name : flags.created) {
    Failure failure = platform::DeleteFile(name);
    if (failure && !first) first = failure;
  }
  return first;
}

Failure WriteDeletionNotice(Run& run, const NodeRecord& node) {
  StoredMessageRequest notice;
  if (Failure f = SysopNoticeRequest(run.config, &notice)) return f;
  const int days = node.passiveAfterDays * run.settings.deleteFactor;
  notice.body = "\r> " + node.nodeName + " [" + node.address + "] <\r\r " +
                "... has no Mail-/FilePackets !\r\r" + " The DownLink didn't poll since " +
                NumberString(days) + " days.\r\r\r";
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
    if (Failure f = platform::DeleteFile(path)) return f;
  }
  return Failure{};
}

Failure DeleteUnderBusyFlags(Run& run, const NodeRecord& node,
                             const std::vector<std::string>& workList) {
  BusyFlags flags;
  Failure failure = TakeBusyFlags(run, node, flags);
  if (!failure && !flags.heldByOther.empty()) {
    LogProcessingLine(run, ">  AutoDel : " + flags.heldByOther + " exists, nothing deleted !");
  } else if (!failure) {
    failure = WriteDeletionNotice(run, node);
    if (!failure) failure = DeleteWaitingMail(run, workList);
  }
  Failure released = ReleaseBusyFlags(flags);
  return failure ? failure : released;
}

Failure CheckAndDelete(Run& run, const NodeRecord& node, NodeFindings& findings) {
  if (Failure f = WriteWorkList(run, node, findings)) return f;
  std::vector<std::string> workList;
  if (Failure f = ReadTextLines(kWorkListName, &workList)) return f;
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
  Failure failure = CheckAndDelete(run, node, findings);
  Failure removed = platform::DeleteFile(kWorkListName);
  if (removed.number == kFileNotFound) removed = Failure{};
  return failure ? failure : removed;
}

}  // namespace dlward
