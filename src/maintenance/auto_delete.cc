#include "maintenance/auto_delete.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "maintenance/holding.h"
#include "maintenance/would_delete.h"
#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "outbound/bundle_analysis.h"
#include "platform/directory_search.h"
#include "platform/dos_names.h"
#include "platform/system.h"
#include "run/dos_path.h"
#include "run/dos_search.h"
#include "run/dry_run.h"
#include "run/flag_file.h"
#include "run/temporary_file.h"
#include "run/text_lines.h"

namespace dlward {

namespace {

constexpr char kRecordHead[] = "DLWard deletion record";
constexpr char kRecordEnd[] = "End of record";

struct PlannedFile {
  std::string name;
  std::uint64_t size = 0;
};

struct DeletionPlan {
  std::vector<PlannedFile> files;      // in the order they go
  std::set<std::string> seen;          // canonical names, upper case: each file once
  std::vector<std::string> nodeBases;  // see CanonicalBases
  platform::ExaminedDirectories examined;
};

void LogProcessingLine(RunLog& log, const RunSettings& settings, const std::string& line) {
  if (HasFlag(settings, kLogProcessing)) LogLine(log, line);
}

// The work list is kept in memory and written to DLWARD.TMP as a record of
// what this node's deletion would cover; the deletion works from memory, so
// nothing another process puts in that file can steer it.
Failure CollectWorkList(AutoDelParts& parts, const NodeRecord& node,
                        const DownlinkOutbound& outbound, const KeptScan* kept,
                        NodeFindings& findings, std::vector<std::string>* workList, bool* written) {
  if (Failure f = ScanOrTakeKept(parts.log, parts.settings, parts.today, node, outbound, kept,
                                 workList, findings)) {
    return f;
  }
  if (OnlyNarrates()) return Failure{};
  platform::File file;
  // Known to the signal handler before it exists, so no moment leaves it.
  platform::RemoveIfInterrupted(kWorkListName);
  if (Failure f = platform::CreateFile(kWorkListName, &file)) {
    platform::ForgetIfInterrupted(kWorkListName);
    return f;
  }
  *written = true;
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
// is deleted.
void CountDownDummy(RunLog& log, const RunSettings& settings, const NodeRecord& node,
                    const NodeFindings& findings, AutoDelOutcome* outcome) {
  const AutoDelOutcome reckoned = AutoDelOutcomeOf(settings, node, findings);
  for (int line = 0; line < findings.dummyLines; ++line) {
    LogProcessingLine(
        log, settings,
        ">  AutoDel : Active in " + NumberString(reckoned.remainingDays) + " day(s) !");
  }
  outcome->dummyNamed = reckoned.dummyNamed;
  outcome->remainingDays = reckoned.remainingDays;
}

// The busy flags AutoDel holds while it deletes; the mailer does not touch
// a node whose flag exists, and AutoDel does not touch a node whose flag
// the mailer holds.
struct BusyFlags {
  std::vector<std::string> created;
  std::string heldByOther;  // a flag of another program
  FlagHolder holder;        // what that flag says
};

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

// The node's busy flags (.BSY and .CSY) as the cached listing shows them,
// each with its directory. A directory that cannot be listed may hide the
// mailer's flag, so it ends the run rather than pass for one without flags.
Failure ListedFlags(const std::string& base, const char* extension,
                    std::vector<std::string>* names) {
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

// The node's busy flags as the disk holds them now, but `ours` (the flag
// this run has just placed, or none): the cached listing does not show a
// flag another program has created or removed since it was read, so each
// spelling of the two flag names is asked about.
Failure FlagsOnDisk(const std::string& base, const std::string& ours,
                    std::vector<std::string>* names) {
  const std::string directory = DirectoryPart(base);
  const std::string oursLeaf = ours.empty() ? "" : ours.substr(DirectoryPart(ours).size());
  for (const char* extension : {".BSY", ".CSY"}) {
    const std::string name = base + extension;
    std::vector<std::string> leaves;
    const int result = platform::FindSpellingsOnDisk(name, oursLeaf, &leaves);
    if (Failure f = SearchFailure(result, name)) return f;
    for (const std::string& leaf : leaves) names->push_back(directory + leaf);
  }
  return Failure{};
}

// Every .bsy and .csy flag of the node, in any spelling, but ours.
Failure FindOtherFlag(AutoDelParts& parts, const std::string& base, const std::string& ours,
                      std::string* other) {
  // The search must see the disk as it is now that our flag exists.
  std::vector<std::string> flags;
  if (Failure f = FlagsOnDisk(base, ours, &flags)) return f;
  for (const std::string& name : flags) {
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
  if (Failure f = FlagsOnDisk(base, "", &others)) return f;
  for (const std::string& other : others) {
    if (IsLeftByKilledRun(InspectFlag(other))) continue;
    flags.heldByOther = other;
    return Failure{};
  }
  return NarrateBusyFlag(parts.log, name);
}

// Creates our flag first and only then looks for another one, so a mailer
// that takes the node at the same moment is always seen by one of the two.
Failure TakeBusyFlag(AutoDelParts& parts, const OutboundPlace& place, BusyFlags& flags) {
  const std::string& base = place.base;
  const std::string& name = place.busyFlag;
  if (OnlyNarrates()) return ConsiderBusyFlag(parts, base, name, flags);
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

Failure TakeBusyFlags(AutoDelParts& parts, const DownlinkOutbound& outbound, BusyFlags& flags) {
  for (const OutboundPlace& place : outbound.places) {
    if (place.unnamed) return place.unnamed;
    if (Failure f = TakeBusyFlag(parts, place, flags)) return f;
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

// The busy flags of the node that a stopped run of ours left. That run
// ended before this one took the run lock, so its flags are in the listing
// of this run; a flag listed but gone since is no one's (it cannot be read)
// and stays alone.
Failure FlagsOfKilledRun(const DownlinkOutbound& outbound, std::vector<std::string>* left) {
  for (const OutboundPlace& place : outbound.places) {
    if (place.unnamed) return place.unnamed;
    std::vector<std::string> flags;
    if (Failure f = ListedFlags(place.base, ".BSY", &flags)) return f;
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
Failure RemoveTemporaryFlags(AutoDelParts& parts, const DownlinkOutbound& outbound) {
  if (!parts.afterKilledRun) return Failure{};
  for (const OutboundPlace& place : outbound.places) {
    if (place.unnamed) return place.unnamed;
    std::vector<std::string> removed;
    if (Failure f = RemoveLeftoverTemporaryFiles(place.directory, &removed)) {
      return f;
    }
    for (const std::string& name : removed) {
      LogLine(parts.log, "Removed " + name + ", a temporary file left by a killed run");
    }
  }
  return Failure{};
}

// After a run that did not end, its busy flags and the temporary files
// they were written under may be left at any node, and would keep the
// mailer from it for good. Only the holder of the run lock learns of a
// killed run: a dry run or status report never takes the lock.
Failure RecoverFlagsOfKilledRun(AutoDelParts& parts, const DownlinkOutbound& outbound) {
  if (!parts.afterKilledRun) return Failure{};
  std::vector<std::string> left;
  if (Failure f = FlagsOfKilledRun(outbound, &left)) return f;
  for (const std::string& name : left) {
    bool removed = false;
    if (Failure f = RemoveIfLeftByKilledRun(parts, name, &removed)) return f;
  }
  return RemoveTemporaryFlags(parts, outbound);
}

Failure WriteDeletionNotice(AutoDelParts& parts, const NodeRecord& node) {
  StoredMessageRequest notice;
  if (Failure f = SysopNoticeRequest(parts.config, &notice)) return f;
  notice.body = SysopNoticeBody(node, "has no Mail-/FilePackets !",
                                node.passiveAfterDays * parts.settings.deleteFactor);
  return WriteStoredMessage(parts.settings, parts.config, parts.log, parts.numbering, notice);
}

// One file of the downlink's mail goes. Whatever is done to such a file
// is done here and nowhere else.
Failure DisposeOfFile(AutoDelParts& parts, const PlannedFile& file) {
  Failure failure = platform::DeleteFile(file.name);
  // Gone already (the mailer sent it, or it was named twice): as asked.
  if (failure.number == kFileNotFound) return Failure{};
  if (failure) return failure;
  ++parts.tally.filesDeleted;
  parts.tally.bytesDeleted += static_cast<std::int64_t>(file.size);
  return Failure{};
}

void AddExamined(DeletionPlan& plan, const std::string& name, const platform::DeletionView& view) {
  const std::string key =
      platform::UpperCaseCp437(view.canonicalPath.empty() ? name : view.canonicalPath);
  if (!plan.seen.insert(key).second) return;
  plan.files.push_back({name, view.size});
}

void AddToPlan(DeletionPlan& plan, const std::string& name) {
  platform::DeletionView view;
  (void)platform::ExamineForDeletion(name, &view, &plan.examined);
  AddExamined(plan, name, view);
}

void PlanNamedFile(AutoDelParts& parts, const std::string& refusedBy, const std::string& named,
                   DeletionPlan& plan) {
  std::string reason = refusedBy;
  if (reason.empty() && named.find_first_of("*?") != std::string::npos) reason = "a wildcard";
  platform::DeletionView view;
  if (reason.empty()) {
    reason = RefusalReason(parts.protectedFiles, plan.nodeBases, named, &view, plan.examined);
  }
  if (!reason.empty()) {
    LogRefusal(parts.log, named, reason);
    return;
  }
  AddExamined(plan, named, view);
}

// A flow file of the plan, with what the host said about it when the
// rule for root's runs asked: it is not asked twice.
struct PlannedFlowFile {
  std::string path;
  std::optional<platform::DeletionView> view;
};

// The files a flow file marks for deletion ("#") or truncation ("^"); *kept:
// its lines are not trusted, so it stays too, for the sysop to look at.
Failure PlanMarkedFiles(AutoDelParts& parts, PlannedFlowFile& flowFile, DeletionPlan& plan,
                        bool* kept) {
  const std::string refusedBy =
      FlowFileRefusal(parts.protectedFiles, flowFile.path, plan.examined, &flowFile.view);
  *kept = !refusedBy.empty();
  return ForEachFlowLine(parts.log, flowFile.path, [&](std::string_view line) {
    if (line.empty() || (line[0] != '#' && line[0] != '^')) return Failure{};
    PlanNamedFile(parts, refusedBy, std::string(line.substr(1)), plan);
    return Failure{};
  });
}

Failure NodeBases(const DownlinkOutbound& outbound, DeletionPlan& plan) {
  std::vector<std::string> bases;
  for (const OutboundPlace& place : outbound.places) {
    if (place.unnamed) return place.unnamed;
    bases.push_back(place.base);
  }
  plan.nodeBases = CanonicalBases(bases, plan.examined);
  return Failure{};
}

// What the deletion covers, in the order it goes: the files the flow files
// name, the packets, and the flow files last, so that a deletion stopped
// halfway leaves flow files that still name what is left, and the dummy
// that keeps the count-down.
Failure PlanDeletion(AutoDelParts& parts, const DownlinkOutbound& outbound,
                     const std::vector<std::string>& workList, DeletionPlan& plan) {
  if (Failure f = NodeBases(outbound, plan)) return f;
  std::vector<PlannedFlowFile> flowFiles;
  for (const std::string& path : workList) {
    if (!IsFlowFile(path)) continue;
    PlannedFlowFile flowFile{path, std::nullopt};
    bool kept = false;
    if (Failure f = PlanMarkedFiles(parts, flowFile, plan, &kept)) return f;
    if (!kept) flowFiles.push_back(std::move(flowFile));
  }
  for (const std::string& path : workList) {
    if (!IsFlowFile(path)) AddToPlan(plan, path);
  }
  for (const PlannedFlowFile& flowFile : flowFiles) {
    if (flowFile.view) {
      AddExamined(plan, flowFile.path, *flowFile.view);
    } else {
      AddToPlan(plan, flowFile.path);
    }
  }
  return Failure{};
}

// The record of a deletion under way, whole and on the disk before the
// first file goes: the downlink's address and the files, in order.
Failure WriteDeletionRecord(AutoDelParts& parts, const NodeRecord& node, const DeletionPlan& plan) {
  std::string text = std::string(kRecordHead) + "\r\n" + node.address + "\r\n";
  for (const PlannedFile& file : plan.files) text += file.name + "\r\n";
  text += std::string(kRecordEnd) + "\r\n";
  const std::string name = DeletionRecordName(parts.config);
  std::string temporary;
  if (Failure f = WriteTemporaryFile(DirectoryPart(name), text, &temporary)) return f;
  Failure failure = PutInPlace(temporary, name);
  if (failure.number == kFileExists) DiscardTemporaryFile(temporary);
  return failure;
}

Failure RemoveDeletionRecord(const Configuration& config) {
  Failure failure = platform::DeleteFile(DeletionRecordName(config));
  return failure.number == kFileNotFound ? Failure{} : failure;
}

std::string ReasonOf(const Failure& failure) {
  switch (failure.number) {
    case kAccessError:
      return "access denied, read-only or in use";
    case kWriteProtected:
      return "read-only file system";
    default:
      return "failure " + std::to_string(failure.number);
  }
}

// A file that cannot be deleted leaves the downlink as it is for the next
// night (the flow files go last, so they and the dummy stay) and the run
// goes on with the next one; it ends with the number of the first such
// failure.
void LeaveForNextNight(AutoDelParts& parts, const NodeRecord& node, const std::string& name,
                       const Failure& failure) {
  LogRefusal(parts.log, name, ReasonOf(failure));
  ReportScreenAndLog(parts, "stopped at " + name + " (failure " + std::to_string(failure.number) +
                                "), the rest of " + node.address + " stays for the next night");
  if (!parts.nodeFailure) parts.nodeFailure = failure;
}

Failure DeletePlannedFiles(AutoDelParts& parts, const NodeRecord& node, const DeletionPlan& plan,
                           bool recorded, bool* done) {
  for (const PlannedFile& file : plan.files) {
    LogProcessingLine(parts.log, parts.settings, "Deleting: " + file.name);
  }
  // The record and the flags under their names on the disk, and the log's
  // lines with them, before the first file goes. A log that cannot take the
  // lines stops the deletion before it begins; a record this run wrote then
  // stands for nothing.
  Failure synced = SyncNewNames();
  if (!synced) synced = SyncLog(parts.log);
  if (Failure f = synced) {
    if (!recorded) (void)RemoveDeletionRecord(parts.config);
    return f;
  }
  for (const PlannedFile& file : plan.files) {
    if (Failure failed = DisposeOfFile(parts, file)) {
      LeaveForNextNight(parts, node, file.name, failed);
      *done = false;
      return Failure{};
    }
  }
  *done = true;
  return Failure{};
}

// Recorded, deleted, told: the sysop's notice is written once the mail is
// gone, and the record removed only after the notice, so a run stopped at
// any point leaves a record the next run finishes.
Failure CarryOutPlan(AutoDelParts& parts, const NodeRecord& node, const DeletionPlan& plan,
                     const BusyFlags& flags, bool recorded) {
  if (plan.files.empty()) return WriteDeletionNotice(parts, node);
  if (!recorded) {
    if (Failure f = WriteDeletionRecord(parts, node, plan)) return f;
  }
  // The flags stay until the record is gone: the deletion they guard is
  // not over, whatever stops the run.
  for (const std::string& name : flags.created) platform::ForgetIfInterrupted(name);
  bool done = false;
  if (Failure f = DeletePlannedFiles(parts, node, plan, recorded, &done)) return f;
  if (done) {
    if (Failure f = WriteDeletionNotice(parts, node)) return f;
    ++parts.tally.deletedDownlinks;
  }
  return RemoveDeletionRecord(parts.config);
}

void NarratePlan(AutoDelParts& parts, const DeletionPlan& plan, AutoDelOutcome* outcome,
                 Failure* failure) {
  for (const PlannedFile& file : plan.files) {
    if (*failure) return;
    ++outcome->filesNamed;
    outcome->bytesNamed += static_cast<std::int64_t>(file.size);
    *failure =
        NarrateDeletion(parts.log, parts.dryRunDeleted, file.name, parts.settings.holdDays > 0);
  }
}

std::vector<std::string> PlannedNames(const DeletionPlan& plan) {
  std::vector<std::string> names;
  for (const PlannedFile& file : plan.files) names.push_back(file.name);
  return names;
}

Failure DeleteUnderBusyFlags(AutoDelParts& parts, const NodeRecord& node,
                             const DownlinkOutbound& outbound,
                             const std::vector<std::string>& workList, AutoDelOutcome* outcome) {
  BusyFlags flags;
  Failure failure = TakeBusyFlags(parts, outbound, flags);
  DeletionPlan plan;
  if (!failure && !flags.heldByOther.empty()) {
    ReportHeldByOther(parts, flags);
  } else if (!failure) {
    failure = PlanDeletion(parts, outbound, workList, plan);
  }
  if (!failure && flags.heldByOther.empty()) {
    if (OnlyNarrates()) {
      NarratePlan(parts, plan, outcome, &failure);
      if (!failure) failure = WriteDeletionNotice(parts, node);
    } else if (parts.settings.holdDays > 0) {
      // With a holding area the mail is moved aside instead, to be restored;
      // its manifest is the record of the move.
      failure = WriteDeletionNotice(parts, node);
      if (!failure) failure = HoldWaitingMail(parts, node, outbound, PlannedNames(plan));
    } else {
      failure = CarryOutPlan(parts, node, plan, flags, false);
    }
  }
  Failure released = ReleaseBusyFlags(flags);
  return failure ? failure : released;
}

Failure CheckAndDelete(AutoDelParts& parts, const NodeRecord& node,
                       const DownlinkOutbound& outbound, const NodeFindings& findings,
                       const std::vector<std::string>& workList, AutoDelOutcome* outcome) {
  CountDownDummy(parts.log, parts.settings, node, findings, outcome);
  // Every dummy line gives the same count: the deletion is due when it is 0.
  if (!outcome->dummyNamed || outcome->remainingDays >= 1) return Failure{};
  return DeleteUnderBusyFlags(parts, node, outbound, workList, outcome);
}

struct RecordText {
  std::vector<std::string> lines;
  bool whole = false;
};

Failure ReadDeletionRecord(const std::string& name, RecordText* record) {
  Failure failure = ForEachTextLine(name, kLongestFlowLine, [record](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    record->lines.emplace_back(line);
    return Failure{};
  });
  const auto& lines = record->lines;
  record->whole = lines.size() >= 3 && lines.front() == kRecordHead && lines.back() == kRecordEnd;
  return failure;
}

// The table makes each record as it is looked at: a copy is kept.
bool FindRecordedNode(const Configuration& config, const std::string& address, NodeRecord* found) {
  for (const NodeRecord& node : config.nodeTable) {
    if (node.address != address) continue;
    *found = node;
    return true;
  }
  return false;
}

// A record that is not whole was never put in place by a run of ours (it
// is written whole before it gets its name): nothing of it was deleted.
Failure DropRecord(AutoDelParts& parts, const std::string& name, const std::string& why) {
  LogLine(parts.log, "Removed " + name + ", " + why + ": nothing of it deleted");
  return RemoveDeletionRecord(parts.config);
}

// The files again under the rules, in case the record was changed since.
Failure FinishRecordedFiles(AutoDelParts& parts, const NodeRecord& node,
                            const std::vector<std::string>& lines) {
  const DownlinkOutbound outbound = DownlinkOutboundOf(parts.config, node);
  BusyFlags flags;
  Failure failure = TakeBusyFlags(parts, outbound, flags);
  if (!failure && !flags.heldByOther.empty()) {
    ReportHeldByOther(parts, flags);
    LogLine(parts.log, "The deletion record stays for the next run");
  } else if (!failure) {
    DeletionPlan plan;
    failure = NodeBases(outbound, plan);
    for (std::size_t at = 2; !failure && at + 1 < lines.size(); ++at) {
      PlanNamedFile(parts, "", lines[at], plan);
    }
    if (!failure) failure = CarryOutPlan(parts, node, plan, flags, true);
  }
  Failure released = ReleaseBusyFlags(flags);
  return failure ? failure : released;
}

}  // namespace

Failure FinishRecordedDeletion(AutoDelParts& parts) {
  const std::string name = DeletionRecordName(parts.config);
  RecordText record;
  Failure failure = ReadDeletionRecord(name, &record);
  if (failure.number == kFileNotFound) return Failure{};
  if (failure) return failure;
  if (!record.whole) return DropRecord(parts, name, "a deletion record that is not whole");
  NodeRecord node;
  if (!FindRecordedNode(parts.config, record.lines[1], &node)) {
    return DropRecord(parts, name, "the deletion record of a downlink the configuration lacks");
  }
  LogLine(parts.log, "AutoDel of " + node.nodeName + " [ " + node.address +
                         " ] was begun by a run that did not end; finished now (" + name + ")");
  return FinishRecordedFiles(parts, node, record.lines);
}

Failure RemoveFlagsOfKilledRun(AutoDelParts& parts, const DownlinkOutbound& outbound) {
  return RecoverFlagsOfKilledRun(parts, outbound);
}

int RemainingDays(const NodeRecord& node, int deleteFactor, float oldestAge) {
  const double remaining =
      static_cast<double>(node.passiveAfterDays) * deleteFactor - oldestAge + 1;
  return static_cast<int>(std::clamp(std::round(remaining), 0.0, 2147483647.0));
}

AutoDelOutcome AutoDelOutcomeOf(const RunSettings& settings, const NodeRecord& node,
                                const NodeFindings& findings) {
  AutoDelOutcome outcome;
  if (findings.dummyLines == 0) return outcome;
  outcome.dummyNamed = true;
  outcome.remainingDays = RemainingDays(node, settings.deleteFactor, findings.oldestAge);
  return outcome;
}

Failure AutoDeleteNode(AutoDelParts& parts, const NodeRecord& node,
                       const DownlinkOutbound& outbound, NodeFindings& findings,
                       AutoDelOutcome* outcome, const KeptScan* kept) {
  AutoDelOutcome reckoned;
  if (outcome == nullptr) outcome = &reckoned;
  std::vector<std::string> workList;
  bool written = false;
  Failure failure = RecoverFlagsOfKilledRun(parts, outbound);
  if (!failure) {
    failure = CollectWorkList(parts, node, outbound, kept, findings, &workList, &written);
  }
  if (!failure) failure = CheckAndDelete(parts, node, outbound, findings, workList, outcome);
  // Only the work list this call wrote is removed, never a file of that
  // name it could not replace.
  if (!written) return failure;
  Failure removed = platform::DeleteFile(kWorkListName);
  platform::ForgetIfInterrupted(kWorkListName);
  if (removed.number == kFileNotFound) removed = Failure{};
  return failure ? failure : removed;
}

}  // namespace dlward
