/*
 * Moves a downlink's waiting mail into dated holding directories instead of deleting it, and puts
 * it back on request. HoldWaitingMail writes a manifest before the first file moves; that manifest
 * and two empty mark files are the only state kept between runs. TendHoldingArea walks the area
 * day by day, finishes holds and restores that were stopped midway, then purges days older than
 * the limit. RestoreHeld picks directories through ListHeldDownlinks and hands them to
 * RestoreDirectory. Steps may be repeated after a stop because moves look at what is on disk
 * first, and the marks are written in a fixed order around them.
 */
#include "maintenance/holding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ftn_address.h"
#include "outbound/bundle_analysis.h"
#include "platform/dos_names.h"
#include "platform/file_moves.h"
#include "platform/file_operations.h"
#include "platform/system.h"
#include "run/dos_path.h"
#include "run/dos_search.h"
#include "run/flag_file.h"
#include "run/temporary_file.h"
#include "run/text_lines.h"

namespace dlward {
namespace {

// These names tell how far a directory got. A manifest without HELD.OK is a hold still to be
// finished, a manifest with HELD.OK is a complete hold, and RESTORE.GO beside a manifest is a
// restore under way, whether or not HELD.OK is there.
constexpr char kManifestLeaf[] = "MANIFEST.TXT";
constexpr char kHeldMark[] = "HELD.OK";
constexpr char kRestoreMark[] = "RESTORE.GO";
// Compared exactly when a manifest is read, so changing this text makes ReadManifest refuse the
// manifests already on disk.
constexpr char kManifestTitle[] = "DLWard holding manifest";
// A date directory being purged: renamed first, so that no restore ever
// works from half of it, then removed; the next run finishes it.
constexpr char kPurgeSuffix[] = ".DEL";

struct HeldEntry {
  std::string held;    // name in the holding directory
  std::string source;  // where it came from
};

// What a later run needs to finish or undo a hold without the scan that led to it: the outbound
// bases to place busy flags for, and where each held file came from. The address may not be empty,
// or ReadManifest refuses the manifest.
struct Manifest {
  std::string address;
  std::string name;
  std::string date;
  std::vector<std::string> flagBases;
  std::vector<HeldEntry> files;
  std::vector<std::pair<std::string, std::string>> lines;  // flow file, line
};

// Expects a directory without a trailing separator. DirectoryPart returns one with it, so its
// result is prefixed to a leaf directly and not passed through here.
std::string Join(const std::string& directory, const std::string& leaf) {
  return directory + "\\" + leaf;
}

std::string LeafOf(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

// "2:240/100.0" as a directory name: "2.240.100.0".
std::string AddressDirectory(std::string address) {
  std::replace(address.begin(), address.end(), ':', '.');
  std::replace(address.begin(), address.end(), '/', '.');
  return address;
}

// The remainders bound the digits, so the eight characters and the terminator fit the buffer: 7
// March 2024 gives "20240307". AgeOfDate reads the same form back.
std::string DateText(const platform::LocalTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", now.year % 10000, now.month % 100,
                now.day % 100);
  return text;
}

// Days since a YYYYMMDD directory name; -1 for any other name.
int AgeOfDate(const CalendarToday& today, const std::string& date) {
  if (date.size() != 8 || !std::all_of(date.begin(), date.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return -1;
  }
  // std::stoi cannot throw here, as the name was checked to be eight digits. With today 15 March
  // 2024, "20240301" gives 14; a date still to come gives a negative number, which may also be -1.
  const int year = std::stoi(date.substr(0, 4));
  const int month = std::stoi(date.substr(4, 2));
  const int day = std::stoi(date.substr(6, 2));
  if (!IsCalendarDate(year, month, day)) return -1;
  return today.todayDayNumber - DayNumberOf(year, month, day);
}

// Whether a file (or directory) of that name exists; a failure other than
// "not there" is returned.
Failure Exists(const std::string& name, bool* exists) {
  std::int64_t seconds = 0;
  // Asking for the age serves as the test for existence. A caller has to look at the returned
  // failure before *exists, which is false for an unexpected error too.
  Failure failure = platform::GetFileAge(name, &seconds);
  *exists = !failure;
  if (failure.number == kFileNotFound || failure.number == kPathNotFound) return Failure{};
  return failure;
}

// The file is closed even when reading failed, and the reading failure is the one reported. The
// buffer is cut to the bytes really read, in case the file is shorter than its size said.
Failure ReadAll(const std::string& name, std::string* bytes) {
  platform::File file;
  if (Failure f = platform::OpenForReading(name, &file)) return f;
  std::uint64_t size = 0;
  Failure failure = platform::GetFileSize(file, &size);
  if (!failure) {
    bytes->assign(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    failure = platform::ReadAt(file, 0, bytes->data(), bytes->size(), &got);
    bytes->resize(got);
  }
  Failure closed = platform::Close(file);
  return failure ? failure : closed;
}

// A file that appears only whole and synced: written under a temporary
// name beside it, synced, renamed.
Failure WriteWhole(const std::string& directory, const std::string& name,
                   const std::string& bytes) {
  std::string temporary;
  if (Failure f = WriteTemporaryFile(directory + "\\", bytes, &temporary)) return f;
  if (Failure f = PutInPlace(temporary, name)) return f;
  return SyncNewNames();
}

// Used before a step that changes the disk, so the line is written out first. MoveIntoHolding and
// PutBack then test log.failure and move nothing that could not be logged.
void LogAndFlush(RunLog& log, const std::string& line) {
  LogLine(log, line);
  FlushLog(log);
}

// ---------------------------------------------------------------- manifest

std::string ManifestText(const Manifest& manifest) {
  // One record a line, its key and values parted by tabs. The last line counts the File records,
  // "End", tab, "2" for two files, which lets ReadManifest notice a file that was cut short.
  std::string text = std::string(kManifestTitle) + "\r\n";
  text += "Address\t" + manifest.address + "\r\nName\t" + manifest.name + "\r\nHeld\t" +
          manifest.date + "\r\n";
  for (const std::string& base : manifest.flagBases) text += "Flag\t" + base + "\r\n";
  for (const HeldEntry& entry : manifest.files) {
    text += "File\t" + entry.held + "\t" + entry.source + "\r\n";
  }
  for (const auto& [flow, line] : manifest.lines) text += "Line\t" + flow + "\t" + line + "\r\n";
  return text + "End\t" + std::to_string(manifest.files.size()) + "\r\n";
}

// Always gives at least one field, an empty one for an empty line, so TakeManifestLine may look at
// f[0] without a test. "File", tab, "a", tab, "b" gives three.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
       tab = line.find('\t', start)) {
    fields.emplace_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.emplace_back(line.substr(start));
  return fields;
}

// A line with an unknown key or the wrong number of fields is passed over silently. For a File
// line this still comes out, because the number of files then differs from the one on the End
// line.
void TakeManifestLine(const std::vector<std::string>& f, Manifest* manifest, long* end) {
  if (f[0] == "Address" && f.size() == 2) manifest->address = f[1];
  if (f[0] == "Name" && f.size() == 2) manifest->name = f[1];
  if (f[0] == "Held" && f.size() == 2) manifest->date = f[1];
  if (f[0] == "Flag" && f.size() == 2) manifest->flagBases.push_back(f[1]);
  if (f[0] == "File" && f.size() == 3) manifest->files.push_back({f[1], f[2]});
  if (f[0] == "Line" && f.size() == 3) manifest->lines.emplace_back(f[1], f[2]);
  if (f[0] == "End" && f.size() == 2) *end = std::strtol(f[1].c_str(), nullptr, 10);
}

// A manifest is written whole; one without its title, its end line or
// with another number of files than the end line says was cut or altered
// by something else, and nothing is done after it.
Failure ReadManifest(const std::string& directory, Manifest* manifest) {
  const std::string name = Join(directory, kManifestLeaf);
  bool titled = false;
  long end = -1;
  Failure failure = ForEachTextLine(name, 4096, [&](std::string_view line) {
    if (!titled) titled = line == kManifestTitle;
    // This has to come before TakeManifestLine, or the End line would cancel itself. A File line
    // after the end sets it to -2, and the check below refuses the manifest.
    if (end >= 0) end = -2;  // something after the end line
    if (titled) TakeManifestLine(Fields(line), manifest, &end);
    return Failure{};
  });
  if (failure) return failure;
  if (!titled || end < 0 || static_cast<std::size_t>(end) != manifest->files.size() ||
      manifest->address.empty()) {
    // TendDownlink knows a damaged manifest by this failure number and leaves such a directory
    // alone. With another number, one damaged manifest would end the whole tending.
    return Fail(kReadPastEnd, "read the holding manifest (cut short or damaged; nothing done)",
                name);
  }
  return Failure{};
}

// ---------------------------------------------------------------- busy flags

struct HoldFlags {
  std::vector<std::string> created;
  std::string other;  // a flag of the mailer's
};

// Another live flag (.BSY or .CSY, any spelling) of the node than ours.
Failure FindOtherFlag(const std::string& base, const std::string& ours, std::string* other) {
  platform::RefreshDirectoryEntry(base + ".BSY");
  platform::RefreshDirectoryEntry(base + ".CSY");
  std::vector<std::string> names;
  const std::string pattern = base + ".?SY";
  if (Failure f = SearchFailure(platform::FindNames(pattern, &names), pattern)) return f;
  for (const std::string& leaf : names) {
    const std::string name = DirectoryPart(base) + leaf;
    // The pattern ends in ".?SY", so the third character from the end is the one that varies: 'B'
    // for "12345678.BSY", 'C' for "12345678.CSY". Other letters are no busy flags here and are
    // passed over.
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(leaf.end()[-3])));
    if (name == ours || (kind != 'B' && kind != 'C')) continue;
    // A flag whose run was killed does not count as the mailer's; the search goes on, as a live
    // one may follow.
    if (IsLeftByKilledRun(InspectFlag(name))) continue;
    *other = name;
    return Failure{};
  }
  return Failure{};
}

// Places our flag first and looks for others only afterwards. Looking first would leave a gap in
// which the mailer could place its own unseen. A foreign live flag is no Failure: it is reported
// in flags->other.
Failure TakeFlag(const std::string& base, HoldFlags* flags) {
  const std::string name = BusyFlagName(base);
  Failure failure = PlaceFlag(name);
  // A flag left by a killed run is removed and placing is tried once more. If another program
  // takes the name in between, the second try finds it and it counts as the other's flag.
  if (failure.number == kFileExists && IsLeftByKilledRun(InspectFlag(name))) {
    if (Failure f = RemoveFlag(name)) return f;
    failure = PlaceFlag(name);
  }
  if (failure.number == kFileExists) {
    flags->other = name;
    return Failure{};
  }
  // Without the directory no flag can be placed, so this base is passed over and the others are
  // still taken.
  if (failure.number == kPathNotFound) return Failure{};
  if (failure) return failure;
  // Recorded before the search for other flags, so that ReleaseFlags removes it even when that
  // search fails or finds one.
  flags->created.push_back(name);
  return FindOtherFlag(base, name, &flags->other);
}

// Stops at the first base that is busy. The flags placed until then stay in flags->created for the
// caller to release.
Failure TakeFlags(const Manifest& manifest, HoldFlags* flags) {
  for (const std::string& base : manifest.flagBases) {
    if (Failure f = TakeFlag(base, flags)) return f;
    if (!flags->other.empty()) return Failure{};
  }
  return Failure{};
}

// Goes on after a failure, so one flag that cannot be removed does not leave the rest standing;
// the first failure is returned.
Failure ReleaseFlags(const HoldFlags& flags) {
  Failure first;
  for (const std::string& name : flags.created) {
    Failure failure = RemoveFlag(name);
    if (failure && !first) first = failure;
  }
  return first;
}

// ---------------------------------------------------------------- holding

void AddFile(Manifest* manifest, std::set<std::string>* seen, const std::string& source) {
  // Names that differ only in case are one file, so a bundle named by two flow files is listed and
  // moved once.
  if (!seen->insert(platform::UpperCaseCp437(source)).second) return;
  char number[8];
  // The number keeps files with the same leaf from different directories apart: the first two
  // become "001-A.PKT" and "002-A.PKT".
  std::snprintf(number, sizeof number, "%03zu-", (manifest->files.size() + 1) % 1000);
  manifest->files.push_back({number + LeafOf(source), source});
}

// The files AutoDel's plan would remove, in its order (the files flow files
// name, the packets, the flow files last), and every line of the flow files,
// which a restore appends again.
Failure CollectHeldFiles(RunLog& log, const std::vector<std::string>& files, Manifest* manifest) {
  std::set<std::string> seen;
  for (const std::string& path : files) {
    if (IsFlowFile(path)) {
      Failure failure = ForEachTextLine(path, kLongestFlowLine, [&](std::string_view line) {
        if (!line.empty()) manifest->lines.emplace_back(path, std::string(line));
        return Failure{};
      });
      // A flow file gone since the scan is left out of the manifest. Other files are not tested
      // here; MoveIntoHolding passes over those that have gone by then.
      if (failure.number == kFileNotFound) {
        LogLine(log, ">  AutoDel : " + path + " is gone since the scan");
        continue;
      }
      if (failure) return failure;
    }
    AddFile(manifest, &seen, path);
  }
  return Failure{};
}

Failure MakeHoldDirectory(const Manifest& manifest, std::string* directory) {
  const std::string day = Join(kHoldingDirectory, manifest.date);
  if (Failure f = platform::MakeDirectory(kHoldingDirectory)) return f;
  if (Failure f = platform::MakeDirectory(day)) return f;
  const std::string base = Join(day, AddressDirectory(manifest.address));
  for (int n = 1; n < 1000; ++n) {
    *directory = n == 1 ? base : base + "-" + std::to_string(n);
    bool exists = false;
    if (Failure f = Exists(*directory, &exists)) return f;
    if (!exists) return platform::MakeDirectory(*directory);
  }
  return Fail(kFileExists, "create a holding directory", base);
}

// Moves every file of the manifest not yet held; one held already (a run
// stopped midway) or gone from the outbound is passed over.
Failure MoveIntoHolding(RunLog& log, bool logLines, const std::string& directory,
                        const Manifest& manifest) {
  // Each file is judged by what is on disk now, not by a note of progress, so FinishHold can run
  // the same loop over a hold that stopped after any file.
  for (const HeldEntry& entry : manifest.files) {
    const std::string held = Join(directory, entry.held);
    bool isHeld = false;
    bool waits = false;
    if (Failure f = Exists(held, &isHeld)) return f;
    if (Failure f = Exists(entry.source, &waits)) return f;
    if (isHeld || !waits) continue;
    if (logLines) LogAndFlush(log, "Held: " + entry.source);
    if (log.failure) return log.failure;
    Failure failure = platform::MoveFileWhole(entry.source, held);
    // The file may vanish between the test above and the move, which is treated like one that was
    // gone already.
    if (failure && failure.number != kFileNotFound) return failure;
  }
  // Written last, after all moves. Until it is there FinishStopped takes the hold for unfinished,
  // so writing it earlier would leave the remaining files in the outbound for good.
  return WriteWhole(directory, Join(directory, kHeldMark), "");
}

// A run stopped while it wrote a manifest or a mark left the temporary
// file; only the run lock's holder comes here, so no other run of ours is
// writing one.
Failure RemoveTemporaries(const std::string& directory) {
  std::vector<std::string> removed;
  return RemoveLeftoverTemporaryFiles(directory + "\\", &removed);
}

// ---------------------------------------------------------------- restoring

void Tell(Screen* screen, RunLog& log, const std::string& line) {
  // The screen is null when tending finishes a stopped restore; the log gets the line either way.
  if (screen != nullptr) {
    WriteText(*screen, line);
    EndLine(*screen);
  }
  LogAndFlush(log, line);
}

// A flow file the mailer has written anew since: the held lines are added
// to it, unless a restore stopped midway already did.
Failure MergeFlowFile(const std::string& held, const std::string& source) {
  std::string present;
  std::string lines;
  if (Failure f = ReadAll(source, &present)) return f;
  if (Failure f = ReadAll(held, &lines)) return f;
  // The lines come from the held copy of the flow file. If a stopped restore had replaced the flow
  // file but not yet deleted the held copy, they are found here and only the deletion is left. An
  // empty held file is found in any text, so it adds nothing.
  if (present.find(lines) == std::string::npos) {
    // Without this the first held line would run on from an unfinished last one: "^A.MO0" and
    // "^B.MO1" would become a single line naming neither bundle.
    if (!present.empty() && present.back() != '\n' && present.back() != '\r') present += "\r\n";
    std::string temporary;
    // Written and synced whole before it takes the flow file's place.
    if (Failure f = WriteTemporaryFile(DirectoryPart(source), present + lines, &temporary))
      return f;
    if (Failure f = platform::RenameReplacing(temporary, source)) {
      // On this path the flow file and the held copy both stay, so the restore can be tried again.
      DiscardTemporaryFile(temporary);
      return f;
    }
    // The new name is synced before the held copy is deleted, so that a crash in between cannot
    // lose the lines from both places.
    if (Failure f = platform::SyncDirectoryOf(source)) return f;
  }
  return platform::DeleteFile(held);
}

Failure PutBack(Screen* screen, RunLog& log, const std::string& directory, const HeldEntry& entry) {
  const std::string held = Join(directory, entry.held);
  bool isHeld = false;
  bool present = false;
  if (Failure f = Exists(held, &isHeld)) return f;
  // Either it was never moved into holding or an earlier, stopped restore has put it back; both
  // count as done.
  if (!isHeld) return Failure{};
  if (Failure f = Exists(entry.source, &present)) return f;
  Tell(screen, log, "Restored: " + entry.source);
  if (log.failure) return log.failure;
  // Only a flow file may meet an existing file of its name, as its lines can be added. A flow file
  // that is absent is moved back like any other file.
  if (present && IsFlowFile(entry.source)) return MergeFlowFile(held, entry.source);
  return platform::MoveFileWhole(held, entry.source);
}

// Refuses before anything moves: a held file whose name is taken again.
Failure CheckNothingInTheWay(const std::string& directory, const Manifest& manifest) {
  for (const HeldEntry& entry : manifest.files) {
    // Flow files are left out because PutBack merges them with what is there.
    if (IsFlowFile(entry.source)) continue;
    bool isHeld = false;
    bool present = false;
    if (Failure f = Exists(Join(directory, entry.held), &isHeld)) return f;
    if (Failure f = Exists(entry.source, &present)) return f;
    if (isHeld && present) {
      return Fail(kFileExists, "restore (a file of that name exists again; nothing restored)",
                  entry.source);
    }
  }
  return Failure{};
}

// Lets a removal be repeated after a stopped run had already done it.
Failure RemoveIfThere(const std::string& name) {
  Failure failure = platform::DeleteFile(name);
  return failure.number == kFileNotFound ? Failure{} : failure;
}

Failure ClearRestored(const std::string& directory);

Failure PutEverythingBack(Screen* screen, RunLog& log, const std::string& directory,
                          const Manifest& manifest) {
  // The bundles first: the mailer never sees a flow-file line naming a
  // bundle that is not back yet.
  for (const bool flow : {false, true}) {
    for (const HeldEntry& entry : manifest.files) {
      if (IsFlowFile(entry.source) != flow) continue;
      if (Failure f = PutBack(screen, log, directory, entry)) return f;
    }
  }
  // Reached only when every file was put back. After a failure the manifest and RESTORE.GO stay,
  // and the next tending goes on from there.
  return ClearRestored(directory);
}

// The order matters: the manifest is read first because it names the flags to take, the flags are
// held before looking for files in the way, and the mark is written before the first move. With
// the flags in hand the mailer should leave the node's outbound alone until the end.
Failure RestoreDirectory(Screen* screen, RunLog& log, const std::string& directory) {
  if (Failure f = RemoveTemporaries(directory)) return f;
  Manifest manifest;
  if (Failure f = ReadManifest(directory, &manifest)) return f;
  bool continuing = false;
  if (Failure f = Exists(Join(directory, kRestoreMark), &continuing)) return f;
  HoldFlags flags;
  Failure failure = TakeFlags(manifest, &flags);
  if (!failure && !flags.other.empty()) {
    failure =
        Fail(kAccessError, "restore (the mailer holds the downlink's busy flag; nothing restored)",
             flags.other);
  }
  // A restore being continued skips this check, which was passed before its mark was written. A
  // file now at its old place may be one the stopped run put there.
  if (!failure && !continuing) failure = CheckNothingInTheWay(directory, manifest);
  if (!failure && !continuing) {
    // From here on the restore has to be finished and not undone. Without the mark a stopped
    // restore would look like a complete hold, and tending would leave it half restored.
    failure = WriteWhole(directory, Join(directory, kRestoreMark), "");
  }
  if (!failure) failure = PutEverythingBack(screen, log, directory, manifest);
  // Reached on every path after TakeFlags. A failure to release is reported only when nothing went
  // wrong before it.
  Failure released = ReleaseFlags(flags);
  return failure ? failure : released;
}

// ---------------------------------------------------------------- tending

Failure RemoveTree(const std::string& directory) {
  // Works from the inside out, as a directory must be empty to be removed. The first failure stops
  // it; for a purged day the next run starts again with what is left.
  std::vector<platform::DirectoryEntry> entries;
  if (Failure f = platform::ListEntries(directory, &entries)) return f;
  for (const platform::DirectoryEntry& entry : entries) {
    const std::string name = Join(directory, entry.name);
    if (Failure f = entry.directory ? RemoveTree(name) : platform::DeleteFile(name)) return f;
  }
  return platform::RemoveEmptyDirectory(directory);
}

// The comparison is exact, letter case included.
bool Has(const std::vector<platform::DirectoryEntry>& entries, const char* leaf) {
  return std::any_of(entries.begin(), entries.end(),
                     [leaf](const platform::DirectoryEntry& e) { return e.name == leaf; });
}

// A directory without a manifest was left by a run stopped before its
// manifest was in place (nothing was moved yet) or after a restore had
// removed it: only our marks and temporary files can be in it.
Failure ClearUnlisted(const std::string& directory,
                      const std::vector<platform::DirectoryEntry>& entries) {
  // All entries are looked at before any is deleted. A single one that is not ours, or a
  // subdirectory, leaves the whole directory untouched, and that counts as success.
  for (const platform::DirectoryEntry& entry : entries) {
    const bool ours = entry.name == kHeldMark || entry.name == kRestoreMark ||
                      (entry.name.starts_with("DLWARD") && entry.name.ends_with(".$$$"));
    if (!ours || entry.directory) return Failure{};
  }
  for (const platform::DirectoryEntry& entry : entries) {
    if (Failure f = platform::DeleteFile(Join(directory, entry.name))) return f;
  }
  return platform::RemoveEmptyDirectory(directory);
}

// The directory of a restored downlink goes, its manifest first, so a
// stopped run leaves nothing a later run would restore twice; the day's
// directory goes with its last downlink.
Failure ClearRestored(const std::string& directory) {
  // RemoveIfThere and not a plain deletion, so that a missing manifest does not stop the clearing
  // of the rest.
  if (Failure f = RemoveIfThere(Join(directory, kManifestLeaf))) return f;
  std::vector<platform::DirectoryEntry> entries;
  if (Failure f = platform::ListEntries(directory, &entries)) return f;
  if (Failure f = ClearUnlisted(directory, entries)) return f;
  // DirectoryPart keeps the trailing separator, which is cut off here. Removing the day fails
  // while other downlinks are still in it; that is expected and ignored.
  const std::string day = DirectoryPart(directory);
  (void)platform::RemoveEmptyDirectory(day.substr(0, day.size() - 1));
  return Failure{};
}

// The flags of the stopped run cannot be counted on, so they are taken anew from the manifest's
// bases. A busy node is logged and counts as success: HELD.OK is still missing, so the next
// tending tries again.
Failure FinishHold(RunLog& log, const std::string& directory) {
  Manifest manifest;
  if (Failure f = ReadManifest(directory, &manifest)) return f;
  HoldFlags flags;
  Failure failure = TakeFlags(manifest, &flags);
  if (!failure && !flags.other.empty()) {
    LogLine(log, "Holding    : " + flags.other + " exists, the hold in " + directory +
                     " is finished later");
  } else if (!failure) {
    LogAndFlush(log, "Holding    : finishing the hold a stopped run began in " + directory);
    failure = MoveIntoHolding(log, true, directory, manifest);
  }
  Failure released = ReleaseFlags(flags);
  return failure ? failure : released;
}

Failure FinishStopped(RunLog& log, const std::string& directory,
                      const std::vector<platform::DirectoryEntry>& entries) {
  // RESTORE.GO is tested before HELD.OK. In the other order a half-restored directory would pass
  // for a complete hold or, without HELD.OK, have its restored files moved back into holding.
  if (Has(entries, kRestoreMark)) {
    LogAndFlush(log, "Holding    : finishing the restore a stopped run began in " + directory);
    return RestoreDirectory(nullptr, log, directory);
  }
  if (!Has(entries, kHeldMark)) return FinishHold(log, directory);
  return Failure{};
}

// A damaged manifest is the operator's to look at; it does not keep the
// night from its work.
Failure TendDownlink(RunLog& log, const std::string& directory) {
  std::vector<platform::DirectoryEntry> entries;
  if (Failure f = platform::ListEntries(directory, &entries)) return f;
  if (!Has(entries, kManifestLeaf)) return ClearUnlisted(directory, entries);
  // The entries were listed before this, so they may name temporary files now gone. FinishStopped
  // looks only for the marks in them, which this does not touch.
  if (Failure f = RemoveTemporaries(directory)) return f;
  Failure failure = FinishStopped(log, directory, entries);
  if (failure.number != kReadPastEnd) return failure;
  LogLine(log, "Holding    : " + failure.file + " is damaged; " + directory + " is left as it is");
  return Failure{};
}

// Counts mail only: a directory with the manifest, HELD.OK and three held files gives 3. It adds
// to *held, so the caller passes a fresh one.
Failure HeldOf(const std::string& directory, HeldDownlink* held) {
  std::vector<platform::DirectoryEntry> entries;
  if (Failure f = platform::ListEntries(directory, &entries)) return f;
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.directory || entry.name == kManifestLeaf || entry.name == kHeldMark ||
        entry.name == kRestoreMark) {
      continue;
    }
    held->bytes += entry.size;
    ++held->files;
  }
  return Failure{};
}

Failure PurgeDay(RunLog& log, const CalendarToday& today, const std::string& day) {
  std::vector<HeldDownlink> all;
  if (Failure f = ListHeldDownlinks(today, &all)) return f;
  for (const HeldDownlink& held : all) {
    // The whole area is listed and narrowed to this day. The added separator makes the comparison
    // match the form DirectoryPart returns.
    if (DirectoryPart(held.directory) != day + "\\") continue;
    LogLine(log, "Purged     : " + held.directory + " (" + held.address + ", held " +
                     std::to_string(held.ageDays) + " days, " + std::to_string(held.files) +
                     " files, " + std::to_string(held.bytes) + " bytes)");
  }
  FlushLog(log);
  // Nothing is removed unless the log lines saying what goes were written.
  if (log.failure) return log.failure;
  const std::string purging = day + kPurgeSuffix;
  // Once renamed, the day no longer shows in ListHeldDownlinks and cannot be restored. TendDay
  // knows it by its ending and goes straight to RemoveTree.
  if (Failure f = platform::RenameNoReplace(day, purging)) return f;
  return RemoveTree(purging);
}

// Stopped work is finished before the age is looked at, so an old hold whose restore had begun is
// put back and not purged.
Failure TendDay(RunLog& log, const CalendarToday& today, int holdDays,
                const platform::DirectoryEntry& entry) {
  const std::string day = Join(kHoldingDirectory, entry.name);
  if (entry.name.ends_with(kPurgeSuffix)) return RemoveTree(day);
  std::vector<platform::DirectoryEntry> downlinks;
  if (Failure f = platform::ListEntries(day, &downlinks)) return f;
  for (const platform::DirectoryEntry& downlink : downlinks) {
    if (!downlink.directory) continue;
    if (Failure f = TendDownlink(log, Join(day, downlink.name))) return f;
  }
  const int age = AgeOfDate(today, entry.name);
  // With a limit of 30, a day of age 30 stays and one of 31 goes; a limit of 0 purges nothing. A
  // directory whose name is no date has age -1 and is never purged for age.
  if (holdDays > 0 && age > holdDays) return PurgeDay(log, today, day);
  (void)platform::RemoveEmptyDirectory(day);  // a day whose downlinks were all restored
  return Failure{};
}

// "2.240.100.0" or "2.240.100.0-2" back to "2:240/100.0".
std::string AddressOfDirectory(const std::string& leaf) {
  std::string address = leaf.substr(0, leaf.find('-'));
  const std::size_t first = address.find('.');
  const std::size_t second = address.find('.', first + 1);
  if (first == std::string::npos || second == std::string::npos) return address;
  address[first] = ':';
  address[second] = '/';
  return address;
}

// "2:240/100" as the run writes addresses: "2:240/100.0".
std::string CanonicalAddress(const std::string& text) {
  std::string full = text;
  // Only a dot after the slash counts as the start of a point number, so "2:240/100" gets ".0" and
  // "2:240/100.5" stays. Text that does not parse is returned as typed.
  if (full.find('.', full.find('/') == std::string::npos ? 0 : full.find('/')) ==
      std::string::npos) {
    full += ".0";
  }
  const auto parsed = ParseFtnAddress(full);
  return parsed ? FormatFtnAddress(*parsed) : text;
}

}  // namespace

// Takes no busy flags itself, but records each base so that FinishHold and RestoreDirectory can
// take them later.
Failure HoldWaitingMail(AutoDelParts& parts, const NodeRecord& node,
                        const DownlinkOutbound& outbound, const std::vector<std::string>& files) {
  Manifest manifest;
  manifest.address = node.address;
  manifest.name = node.nodeName;
  manifest.date = DateText(platform::ReadLocalTime());
  for (const OutboundPlace& place : outbound.places) {
    // Returned before anything is created, so a place without a usable name leaves no trace in the
    // holding area.
    if (place.unnamed) return place.unnamed;
    manifest.flagBases.push_back(place.base);
  }
  if (Failure f = CollectHeldFiles(parts.log, files, &manifest)) return f;
  std::string directory;
  if (Failure f = MakeHoldDirectory(manifest, &directory)) return f;
  // The manifest has to be in place before the first move, or a stop would leave held files with
  // no record of where they belong. If writing it fails nothing has moved, so the new directory is
  // removed again if it is empty.
  if (Failure f = WriteWhole(directory, Join(directory, kManifestLeaf), ManifestText(manifest))) {
    (void)platform::RemoveEmptyDirectory(directory);
    return f;
  }
  // Counted as soon as the manifest is in place, even if a move then fails, because a later
  // tending finishes that hold.
  ++parts.tally.heldDownlinks;
  const bool logLines = HasFlag(parts.settings, kLogProcessing);
  if (logLines) LogLine(parts.log, "Held in    : " + directory);
  return MoveIntoHolding(parts.log, logLines, directory, manifest);
}

Failure TendHoldingArea(RunLog& log, const CalendarToday& today, int holdDays) {
  std::vector<platform::DirectoryEntry> days;
  Failure failure = platform::ListEntries(kHoldingDirectory, &days);
  // Without a holding directory nothing was ever held, which is no failure.
  if (failure.number == kPathNotFound || failure.number == kFileNotFound) return Failure{};
  if (failure) return failure;
  for (const platform::DirectoryEntry& day : days) {
    if (!day.directory) continue;
    if (Failure f = TendDay(log, today, holdDays, day)) return f;
  }
  return Failure{};
}

Failure ListHeldDownlinks(const CalendarToday& today, std::vector<HeldDownlink>* held) {
  std::vector<platform::DirectoryEntry> days;
  Failure failure = platform::ListEntries(kHoldingDirectory, &days);
  if (failure.number == kPathNotFound || failure.number == kFileNotFound) return Failure{};
  if (failure) return failure;
  for (const platform::DirectoryEntry& day : days) {
    // Days being purged are left out, as they may already be half removed.
    if (!day.directory || day.name.ends_with(kPurgeSuffix)) continue;
    const std::string dayName = Join(kHoldingDirectory, day.name);
    std::vector<platform::DirectoryEntry> downlinks;
    if (Failure f = platform::ListEntries(dayName, &downlinks)) return f;
    for (const platform::DirectoryEntry& downlink : downlinks) {
      if (!downlink.directory) continue;
      // A directory whose name is no date, or lies in the future, is shown with age 0 and not a
      // negative one.
      HeldDownlink one{Join(dayName, downlink.name), AddressOfDirectory(downlink.name), day.name,
                       std::max(AgeOfDate(today, day.name), 0)};
      if (Failure f = HeldOf(one.directory, &one)) return f;
      held->push_back(one);
    }
  }
  return Failure{};
}

std::string HeldListing(const std::vector<HeldDownlink>& held) {
  std::string text;
  for (const HeldDownlink& one : held) {
    text += "Held: " + one.address + " since " + one.date + " (" + std::to_string(one.ageDays) +
            " days), " + std::to_string(one.files) + " files, " + std::to_string(one.bytes) +
            " bytes in " + one.directory + "\n";
  }
  return text;
}

// Takes "2:240/100" or "2:240/100@20240301". Both sides of the comparison use the full form
// "2:240/100.0", so the address may be typed without its point.
Failure RestoreHeld(Screen& screen, RunLog& log, const CalendarToday& today,
                    const std::string& target) {
  const std::size_t at = target.find('@');
  const std::string address = CanonicalAddress(target.substr(0, at));
  const std::string date = at == std::string::npos ? "" : target.substr(at + 1);
  std::vector<HeldDownlink> all;
  if (Failure f = ListHeldDownlinks(today, &all)) return f;
  std::vector<HeldDownlink> chosen;
  std::set<std::string> days;
  for (const HeldDownlink& one : all) {
    if (one.address != address || (!date.empty() && one.date != date)) continue;
    chosen.push_back(one);
    days.insert(one.date);
  }
  if (chosen.empty()) {
    return Fail(kFileNotFound,
                "restore (nothing is held for it in " + std::string(kHoldingDirectory) + ")",
                target);
  }
  // Several holds of one day are all restored, but holds of different days are refused with a list
  // of the dates, and nothing is moved until one is named.
  if (days.size() > 1) {
    std::string list;
    for (const std::string& day : days) list += (list.empty() ? "" : ", ") + day;
    return Fail(kFileExists, "restore (held on " + list + ": name one as ADDRESS@DATE)", target);
  }
  // A later hold of the same day goes back first, so the flow-file lines
  // come back in the order they were written.
  for (auto one = chosen.rbegin(); one != chosen.rend(); ++one) {
    // The first failure ends the loop; directories restored before it stay restored, and the
    // others are still held.
    if (Failure f = RestoreDirectory(&screen, log, one->directory)) return f;
  }
  return Failure{};
}

}  // namespace dlward
