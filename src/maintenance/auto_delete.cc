#include "maintenance/auto_delete.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "maintenance/holding.h"
#include "maintenance/would_delete.h"
#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "outbound/bundle_analysis.h"
#include "outbound/outbound_naming.h"
#include "platform/directory_search.h"
#include "platform/system.h"
#include "run/dry_run.h"
#include "run/file_helpers.h"
#include "run/flag_file.h"
#include "run/temporary_file.h"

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

void LogProcessingLine(RunLog& log, const RunSettings& settings, const std::string& line) {
  if (HasFlag(settings, kLogProcessing)) LogLine(log, line);
}

// The work list is kept in memory and written to DLWARD.TMP as a record of
// what this node's deletion would cover; the deletion works from memory, so
// nothing another process puts in that file can steer it.
Failure CollectWorkList(AutoDelParts& parts, const NodeRecord& node, NodeFindings& findings,
                        std::vector<std::string>* workList, bool* written) {
  for (const std::string& address : ScannedAddresses(node)) {
    if (Failure f = ScanNodeOutbound(parts.log, parts.settings, parts.config, parts.today, node,
                                     address, workList, findings))
      return f;
  }
  if (LeavesDiskAlone(parts.settings)) return Failure{};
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

// A flow file the mailer has sent and removed since the scan is gone, as
// AutoDel would have it: noted in the log, no reason to end the run.
Failure ForEachFlowLine(RunLog& log, const std::string& path, const TextLineHandler& onLine) {
  Failure failure = ForEachTextLine(path, kLongestFlowLine, onLine);
  if (failure.number != kFileNotFound) return failure;
  LogLine(log, ">  AutoDel : " + path + " is gone since the scan");
  return Failure{};
}

// Logs the remaining days for every flow-file line the scan found naming
// the dummy file, and notes them in the outcome. The scan has just read the
// flow files: they are read again only under the busy flag, before anything
// is deleted. A deletion a killed run began is due whatever the mail left
// says: that run had found it due, and what it deleted took the age along.
void CountDownDummy(RunLog& log, const RunSettings& settings, const NodeRecord& node,
                    const NodeFindings& findings, bool deletionBegun, AutoDelOutcome* outcome) {
  if (findings.dummyLines == 0) return;
  const int remaining =
      deletionBegun ? 0 : RemainingDays(node, settings.deleteFactor, findings.oldestAge);
  for (int line = 0; line < findings.dummyLines; ++line) {
    LogProcessingLine(log, settings,
                      ">  AutoDel : Active in " + NumberString(remaining) + " day(s) !");
  }
  outcome->dummyNamed = true;
  outcome->remainingDays = remaining;
}

// The busy flags AutoDel holds while it deletes; the mailer does not touch
// a node whose flag exists, and AutoDel does not touch a node whose flag
// the mailer holds.
struct BusyFlags {
  std::vector<std::string> created;
  std::string heldByOther;  // a flag of another program
  FlagHolder holder;        // what that flag says
};

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Our flag in the spelling the mailers look for: on a host that tells
// names apart by case they check "00f004d2.bsy" (which DOS emulators show
// as 00F004D2.BSY); elsewhere any spelling is the same name.
std::string FlagName(const std::string& base) {
  if (!platform::NamesAreCaseSensitive()) return base + ".BSY";
  const std::string directory = DirectoryPart(base);
  return directory + LowerCase(base.substr(directory.size())) + ".bsy";
}

void ReportScreenAndLog(AutoDelParts& parts, const std::string& text) {
  SetColor(parts.screen, parts.screen.palette.colorAlert);
  WriteText(parts.screen, text);
  EndLine(parts.screen);
  SetColor(parts.screen, parts.screen.palette.colorText);
  LogLine(parts.log, ">  AutoDel : " + text);
}

// A flag of ours whose process is gone was left by a killed run: it would
// block the node for us and for the mailer for good.
Failure RemoveIfLeftByKilledRun(AutoDelParts& parts, const std::string& name, bool* removed) {
  const FlagHolder holder = InspectFlag(name);
  *removed = IsLeftByKilledRun(holder);
  if (!*removed) return Failure{};
  if (Failure f = RemoveFlag(name)) return f;
  ReportScreenAndLog(parts, "removed " + name + ", left by a killed run (process " +
                                std::to_string(holder.processId) + ")");
  return Failure{};
}

// Whether the node's flags are looked up on disk first or taken from the
// cached listing as it is.
enum class FlagView { kOnDisk, kListed };

// The node's busy flags (.BSY and .CSY) a pattern finds, each with its
// directory. kOnDisk: as the disk holds them now, for the cached listing
// does not show a flag another program has created or removed since it was
// read, so the node's flag names are asked about again. A directory that
// cannot be listed may hide the mailer's flag, so it ends the run rather
// than pass for one without flags.
Failure NodeFlags(const std::string& base, const char* extension, FlagView view,
                  std::vector<std::string>* names) {
  if (view == FlagView::kOnDisk) {
    platform::RefreshDirectoryEntry(base + ".BSY");
    platform::RefreshDirectoryEntry(base + ".CSY");
  }
  const std::string pattern = base + extension;
  std::vector<platform::FoundFile> found;
  if (Failure f = SearchFailure(platform::FindFiles(pattern, &found), pattern)) return f;
  const std::string directory = DirectoryPart(base);
  for (const platform::FoundFile& file : found) {
    const char kind =
        static_cast<char>(std::toupper(static_cast<unsigned char>(file.name.end()[-3])));
    if (kind == 'B' || kind == 'C') names->push_back(directory + file.name);
  }
  return Failure{};
}

// Every .bsy and .csy flag of the node, in any spelling, but ours.
Failure FindOtherFlag(AutoDelParts& parts, const std::string& base, const std::string& ours,
                      std::string* other) {
  // The search must see the disk as it is now that our flag exists.
  std::vector<std::string> flags;
  if (Failure f = NodeFlags(base, ".?SY", FlagView::kOnDisk, &flags)) return f;
  for (const std::string& name : flags) {
    if (name == ours) continue;
    bool removed = false;
    if (Failure f = RemoveIfLeftByKilledRun(parts, name, &removed)) return f;
    if (!removed) {
      *other = name;
      return Failure{};
    }
  }
  return Failure{};
}

// The flag that took our name, in its spelling on disk (the mailer's
// 00F004D2.BSY where we asked for 00f004d2.bsy).
std::string NameOnDisk(const std::string& name) {
  platform::RefreshDirectoryEntry(name);
  std::vector<platform::FoundFile> found;
  if (platform::FindFiles(name, &found) != kSearchFound) return name;
  return DirectoryPart(name) + found.front().name;
}

// A dry run takes no flag: it names the flag a real run would take, or the
// one that would keep a real run from the node (a killed run's flag of ours
// would be removed, so it keeps nothing).
Failure ConsiderBusyFlag(AutoDelParts& parts, const std::string& base, const std::string& name,
                         BusyFlags& flags) {
  std::vector<std::string> others;
  if (Failure f = NodeFlags(base, ".?SY", FlagView::kOnDisk, &others)) return f;
  for (const std::string& other : others) {
    if (IsLeftByKilledRun(InspectFlag(other))) continue;
    flags.heldByOther = other;
    return Failure{};
  }
  return NarrateBusyFlag(parts.log, name);
}

// Creates our flag first and only then looks for another one, so a mailer
// that takes the node at the same moment is always seen by one of the two.
Failure TakeBusyFlag(AutoDelParts& parts, const std::string& base, BusyFlags& flags) {
  const std::string name = FlagName(base);
  if (LeavesDiskAlone(parts.settings)) return ConsiderBusyFlag(parts, base, name, flags);
  Failure failure = PlaceFlag(name);
  bool removed = false;
  if (failure.number == kFileExists) {
    if (Failure f = RemoveIfLeftByKilledRun(parts, name, &removed)) return f;
    failure = removed ? PlaceFlag(name) : failure;
  }
  if (failure.number == kFileExists) {
    flags.heldByOther = NameOnDisk(name);
    return Failure{};
  }
  // No outbound directory for this address: nothing of it can be deleted.
  if (failure.number == kPathNotFound) return Failure{};
  if (failure) return failure;
  flags.created.push_back(name);
  return FindOtherFlag(parts, base, name, &flags.heldByOther);
}

Failure TakeBusyFlags(AutoDelParts& parts, const NodeRecord& node, BusyFlags& flags) {
  for (const std::string& address : ScannedAddresses(node)) {
    std::string base;
    if (Failure f = NodeFileBase(parts.config, address, &base)) return f;
    if (Failure f = TakeBusyFlag(parts, base, flags)) return f;
    if (!flags.heldByOther.empty()) {
      flags.holder = InspectFlag(flags.heldByOther);
      return Failure{};
    }
  }
  return Failure{};
}

Failure ReleaseBusyFlags(const BusyFlags& flags) {
  Failure first;
  for (const std::string& name : flags.created) {
    // A flow-file line may have named the flag itself: gone is what we want.
    Failure failure = RemoveFlag(name);
    if (failure && !first) first = failure;
  }
  return first;
}

// The operator learns of a node AutoDel had to leave, and of a flag that
// has stood so long that no session can still hold it.
void ReportHeldByOther(AutoDelParts& parts, const BusyFlags& flags) {
  constexpr std::int64_t kDay = std::int64_t{24} * 3600;
  std::string text = "busy flag " + flags.heldByOther + " (" + AgeText(flags.holder.ageSeconds) +
                     " old), nothing deleted";
  if (flags.holder.ageSeconds > kDay) text += "; older than a day: probably stale, not ours";
  SetColor(parts.screen, parts.screen.palette.colorAlert);
  WriteText(parts.screen, text);
  EndLine(parts.screen);
  SetColor(parts.screen, parts.screen.palette.colorText);
  LogProcessingLine(parts.log, parts.settings,
                    ">  AutoDel : " + flags.heldByOther + " exists, nothing deleted !");
}

// The busy flags of the node that a killed run of ours left: it held them
// only while it deleted the node's mail, so that deletion was under way.
// That run ended before this one took the run lock, so its flags are in
// the listing of this run; a flag listed but gone since is no one's (it
// cannot be read) and stays alone.
Failure FlagsOfKilledRun(const Configuration& config, const NodeRecord& node,
                         std::vector<std::string>* left) {
  for (const std::string& address : ScannedAddresses(node)) {
    std::string base;
    if (Failure f = NodeFileBase(config, address, &base)) return f;
    std::vector<std::string> flags;
    if (Failure f = NodeFlags(base, ".BSY", FlagView::kListed, &flags)) return f;
    for (const std::string& name : flags) {
      if (IsLeftByKilledRun(InspectFlag(name))) left->push_back(name);
    }
  }
  return Failure{};
}

// A busy flag is written under a temporary name in its directory first: a
// run killed before the rename left that file there. Removed only after a
// killed run, whose lock this run holds now: no other run of ours is
// writing one.
Failure RemoveTemporaryFlags(AutoDelParts& parts, const NodeRecord& node) {
  if (!parts.afterKilledRun) return Failure{};
  for (const std::string& address : ScannedAddresses(node)) {
    std::string base;
    if (Failure f = NodeFileBase(parts.config, address, &base)) return f;
    std::vector<std::string> removed;
    if (Failure f = RemoveLeftoverTemporaryFiles(DirectoryPart(base), &removed)) {
      return f;
    }
    for (const std::string& name : removed) {
      LogLine(parts.log, "Removed " + name + ", a temporary file left by a killed run");
    }
  }
  return Failure{};
}

// A run killed while it deleted a node's mail left the node's flag, and no
// later run would take the flag again if nothing were due any more: look
// for it whenever the node comes up. *deletionBegun: such a flag was there,
// and the deletion it guarded is to be finished. A dry run only looks.
Failure RecoverFlagsOfKilledRun(AutoDelParts& parts, const NodeRecord& node, bool* deletionBegun) {
  std::vector<std::string> left;
  if (Failure f = FlagsOfKilledRun(parts.config, node, &left)) return f;
  *deletionBegun = !left.empty();
  if (LeavesDiskAlone(parts.settings)) return Failure{};
  for (const std::string& name : left) {
    bool removed = false;
    if (Failure f = RemoveIfLeftByKilledRun(parts, name, &removed)) return f;
  }
  return RemoveTemporaryFlags(parts, node);
}

Failure WriteDeletionNotice(AutoDelParts& parts, const NodeRecord& node) {
  StoredMessageRequest notice;
  if (Failure f = SysopNoticeRequest(parts.config, &notice)) return f;
  notice.body = SysopNoticeBody(node, "has no Mail-/FilePackets !",
                                node.passiveAfterDays * parts.settings.deleteFactor);
  return WriteStoredMessage(parts.settings, parts.config, parts.log, parts.numbering, notice);
}

// A file named by a flow-file line that is gone, is no normal file (a
// directory), or lies behind a path that cannot be resolved is passed over;
// one in a directory that cannot be listed ends the run. The listing tells
// a regular file without a look at the disk; one gone since is found gone
// by the deletion.
Failure IsNormalFile(const std::string& name, bool* normal) {
  *normal = false;
  if (name.find_first_of("*?") != std::string::npos) return Failure{};
  std::vector<std::string> found;
  const int result = platform::FindNames(name, &found);
  *normal = result == kSearchFound;
  return SearchFailure(result, name);
}

// The line of a deletion is in the log before the file goes: a log that can
// no longer be written (a full disk) stops the deleting, so the log never
// misses a file deleted.
Failure LogDeletion(AutoDelParts& parts, const std::string& name) {
  LogProcessingLine(parts.log, parts.settings, "Deleting: " + name);
  FlushLog(parts.log);  // on disk, not in the buffer, before the file goes
  return parts.log.failure;
}

void CountDeleted(AutoDelParts& parts) {
  if (parts.tally != nullptr) ++parts.tally->filesDeleted;
}

Failure DeleteMarkedFiles(AutoDelParts& parts, const std::string& flowFile) {
  return ForEachFlowLine(parts.log, flowFile, [&parts](std::string_view line) {
    if (line.empty() || (line[0] != '#' && line[0] != '^')) return Failure{};
    const std::string named(line.substr(1));
    if (LeavesDiskAlone(parts.settings)) {
      return NarrateDeletion(parts.log, parts.dryRunDeleted, named, parts.settings.holdDays > 0);
    }
    if (Failure f = LogDeletion(parts, named)) return f;
    bool normal = false;
    if (Failure f = IsNormalFile(named, &normal)) return f;
    if (!normal) return Failure{};
    Failure deleted = platform::DeleteFile(named);
    if (deleted && deleted.number != kFileNotFound) return deleted;
    if (!deleted) CountDeleted(parts);
    return Failure{};
  });
}

Failure DeleteWaitingMail(AutoDelParts& parts, const std::vector<std::string>& workList) {
  for (const std::string& path : workList) {
    if (IsFlowFile(path)) {
      if (Failure f = DeleteMarkedFiles(parts, path)) return f;
    }
    if (LeavesDiskAlone(parts.settings)) {
      if (Failure f =
              NarrateDeletion(parts.log, parts.dryRunDeleted, path, parts.settings.holdDays > 0))
        return f;
      continue;
    }
    if (Failure f = LogDeletion(parts, path)) return f;
    // Gone already (a flow-file line named it too): what was asked for holds.
    Failure deleted = platform::DeleteFile(path);
    if (deleted && deleted.number != kFileNotFound) return deleted;
    if (!deleted) CountDeleted(parts);
  }
  return Failure{};
}

Failure DeleteUnderBusyFlags(AutoDelParts& parts, const NodeRecord& node,
                             const std::vector<std::string>& workList) {
  BusyFlags flags;
  Failure failure = TakeBusyFlags(parts, node, flags);
  if (!failure && !flags.heldByOther.empty()) {
    ReportHeldByOther(parts, flags);
  } else if (!failure) {
    failure = WriteDeletionNotice(parts, node);
    // With a holding area the mail is moved aside instead, to be restored.
    const bool hold = parts.settings.holdDays > 0 && !LeavesDiskAlone(parts.settings);
    if (!failure) {
      failure = hold ? HoldWaitingMail(parts, node, workList) : DeleteWaitingMail(parts, workList);
    }
  }
  Failure released = ReleaseBusyFlags(flags);
  return failure ? failure : released;
}

Failure CheckAndDelete(AutoDelParts& parts, const NodeRecord& node, const NodeFindings& findings,
                       const std::vector<std::string>& workList, bool deletionBegun,
                       AutoDelOutcome* outcome) {
  CountDownDummy(parts.log, parts.settings, node, findings, deletionBegun, outcome);
  // Every dummy line gives the same count: the deletion is due when it is 0.
  if (!outcome->dummyNamed || outcome->remainingDays >= 1) return Failure{};
  return DeleteUnderBusyFlags(parts, node, workList);
}

}  // namespace

Failure RemoveFlagsOfKilledRun(AutoDelParts& parts, const NodeRecord& node) {
  bool deletionBegun = false;
  return RecoverFlagsOfKilledRun(parts, node, &deletionBegun);
}

int RemainingDays(const NodeRecord& node, int deleteFactor, float oldestAge) {
  const double remaining =
      static_cast<double>(node.passiveAfterDays) * deleteFactor - oldestAge + 1;
  return static_cast<int>(std::clamp(std::round(remaining), 0.0, 2147483647.0));
}

Failure ReckonAutoDel(RunLog& log, const RunSettings& settings, const Configuration& config,
                      const CalendarToday& today, const NodeRecord& node, NodeFindings& findings,
                      AutoDelOutcome* outcome) {
  std::vector<std::string> workList;
  for (const std::string& address : ScannedAddresses(node)) {
    if (Failure f =
            ScanNodeOutbound(log, settings, config, today, node, address, &workList, findings)) {
      return f;
    }
  }
  std::vector<std::string> left;
  if (Failure f = FlagsOfKilledRun(config, node, &left)) return f;
  CountDownDummy(log, settings, node, findings, !left.empty(), outcome);
  return Failure{};
}

Failure AutoDeleteNode(AutoDelParts& parts, const NodeRecord& node, NodeFindings& findings,
                       AutoDelOutcome* outcome) {
  AutoDelOutcome reckoned;
  if (outcome == nullptr) outcome = &reckoned;
  std::vector<std::string> workList;
  bool written = false;
  bool deletionBegun = false;
  Failure failure = RecoverFlagsOfKilledRun(parts, node, &deletionBegun);
  if (!failure) failure = CollectWorkList(parts, node, findings, &workList, &written);
  if (!failure) failure = CheckAndDelete(parts, node, findings, workList, deletionBegun, outcome);
  // Only the work list this call wrote is removed, never a file of that
  // name it could not replace.
  if (!written) return failure;
  Failure removed = platform::DeleteFile(kWorkListName);
  platform::ForgetIfInterrupted(kWorkListName);
  if (removed.number == kFileNotFound) removed = Failure{};
  return failure ? failure : removed;
}

}  // namespace dlward
