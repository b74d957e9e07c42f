#include "outbound/bundle_analysis.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/binary_fields.h"
#include "common/calendar.h"
#include "common/number_text.h"
#include "platform/dos_names.h"
#include "platform/system.h"
#include "run/dos_search.h"
#include "run/screen_log.h"
#include "run/settings.h"
#include "run/text_lines.h"

namespace dlward {
namespace {

// ---------------------------------------------------------------- bundle formats
//
// Where each format keeps the signature and the date of its first entry
// (file offsets; dates are 16-bit little-endian packed dates, bits 0-4 day,
// 5-8 month, 9-15 years since 1980, unless said otherwise).

// ARC family: 29-byte member headers from offset 0: mark 0x1A, method byte,
// name, stored size, date word at 19. The method byte names the variant.
constexpr unsigned char kArcMark = 0x1A;
constexpr unsigned char kPakMethod = 0x08;
constexpr unsigned char kHypMethod = 0x48;
constexpr unsigned char kArcPlusMethod = 0x14;
constexpr int kArcDate = 19;

// ARJ main header: 60 EA, ..., host system at 7; creation time at 12-13
// and creation date at 14-15, or a 32-bit Unix time at 12-15 when the host
// system is Unix.
constexpr unsigned char kArjId0 = 0x60;
constexpr unsigned char kArjId1 = 0xEA;
constexpr std::size_t kArjHostSystem = 7;
constexpr unsigned char kArjUnixHost = 2;
constexpr int kArjUnixTime = 12;
constexpr int kArjDate = 14;

// LZH header: method "-lh5-" from 2, time at 15-16 and date at 17-18, the
// header level at 20; level 2 holds a 32-bit Unix time at 15-18.
constexpr std::size_t kLzhMethod = 2;
constexpr std::size_t kLzhLevel = 20;
constexpr unsigned char kLzhUnixLevel = 2;
constexpr int kLzhUnixTime = 15;
constexpr int kLzhDate = 17;

// ZIP: the first local file header "PK", its date at 12.
constexpr int kZipDate = 12;

// ZOO: the archive tag at 20; entries begin at 42, the first one's date at 56.
constexpr std::size_t kZooTag = 20;
constexpr unsigned char kZooTagBytes[] = {0xDC, 0xA7, 0xC4, 0xFD};
constexpr int kZooDate = 56;

// RAR: the 7-byte marker "Rar!...", then the archive header whose size word
// lies at 12; the first file header follows it and has its date at 22
// within it, so at 7 + 22 + size.
constexpr std::size_t kRarArchiveHeaderSize = 12;
constexpr int kRarDateBeforeHeader = 29;

constexpr char kUnknownArchive[] = "Unknown ARC-File";

bool ByteIs(const unsigned char* head, std::size_t size, std::size_t offset, unsigned char value) {
  return offset < size && head[offset] == value;
}

bool BytesAre(const unsigned char* head, std::size_t size, std::size_t offset,
              std::string_view bytes) {
  if (offset + bytes.size() > size) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (head[offset + i] != static_cast<unsigned char>(bytes[i])) return false;
  }
  return true;
}

ArchiveKind ArcFamily(unsigned char method) {
  switch (method) {
    case kPakMethod:
      return {"PAK", kArcDate};
    case kHypMethod:
      return {"HYP", kArcDate};
    case kArcPlusMethod:
      return {"ARC+", kArcDate};
    default:
      return {"ARC", kArcDate};
  }
}

ArchiveKind Arj(const unsigned char* head, std::size_t size) {
  const bool unixTime = ByteIs(head, size, kArjHostSystem, kArjUnixHost);
  return {"ARJ", kArjDate, unixTime, unixTime ? kArjUnixTime : 0};
}

ArchiveKind Lzh(const unsigned char* head, std::size_t size) {
  const bool unixTime = ByteIs(head, size, kLzhLevel, kLzhUnixLevel);
  return {"LZH", kLzhDate, unixTime, unixTime ? kLzhUnixTime : 0};
}

ArchiveKind Rar(const unsigned char* head, std::size_t size) {
  std::uint32_t headerSize = 0;
  if (kRarArchiveHeaderSize + 2 <= size)
    headerSize = GetLittleEndian(head + kRarArchiveHeaderSize, 2);
  return {"RAR", kRarDateBeforeHeader + static_cast<int>(headerSize)};
}

bool IsZoo(const unsigned char* head, std::size_t size) {
  return BytesAre(head, size, kZooTag,
                  std::string_view(reinterpret_cast<const char*>(kZooTagBytes), 4));
}

// ---------------------------------------------------------------- findings and log

// What the scan of a downlink reuses from one file to the next: closed
// files and strings keep their room, so that the files of a night cost no
// allocation each for their names.
struct ScanRoom {
  platform::File listed;           // the flow file or packet in hand
  platform::File bundle;           // the bundle its line names
  std::string pattern;             // what the search looks for
  std::vector<std::string> names;  // what the search found
  std::string hostDir;             // where it found them
  std::string name;                // the full name of the file in hand
};

struct Scan {
  RunLog& log;
  const RunSettings& settings;
  const CalendarToday& today;
  const NodeRecord& node;
  NodeFindings& findings;
  ScanRoom& room;
};

// A line of the processing log: its parts go into the log's buffer one
// after the other, without a string of their own put together first.
void LogDetail(Scan& scan, std::string_view text, std::string_view more = {},
               std::string_view end = {}) {
  if (!HasFlag(scan.settings, kLogProcessing)) return;
  LogLine(scan.log, text, more, end);
}

void CountAge(Scan& scan, int age) {
  NodeFindings& findings = scan.findings;
  const auto days = static_cast<float>(age);
  // A date in the future gives a negative age and leaves oldestAge alone.
  if (days > findings.oldestAge) findings.oldestAge = days;
  // Mail dated after today tells of a clock that runs behind.
  if (-age > findings.daysAhead) findings.daysAhead = -age;
  if (age > scan.node.passiveAfterDays) findings.overdue = true;
  if (HasFlag(scan.settings, kLogProcessing)) {
    LogDetail(scan, ">      Age : ", NumberCharsOf(age).View(), " day(s)");
  }
}

// A damaged date must not end the night's run for every node after this
// one: the item is counted but not aged.
void CountDay(Scan& scan, std::optional<DayNumber> day) {
  if (!day) {
    LogDetail(scan, "Unknown Date ?");
    return;
  }
  CountAge(scan, AgeInDays(scan.today, *day));
}

// `width` little-endian bytes at `offset` of an open file; nothing when the
// file ends before.
Failure ReadLittleEndian(const platform::File& file, std::uint64_t offset, std::size_t width,
                         std::optional<std::uint32_t>* value) {
  unsigned char bytes[4];
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(file, offset, bytes, width, &got)) return f;
  *value = got == width ? std::optional(GetLittleEndian(bytes, width)) : std::nullopt;
  return Failure{};
}

std::optional<DayNumber> LocalDayNumber(std::uint32_t unixTime) {
  const platform::LocalTime local = platform::LocalTimeOf(unixTime);
  if (!IsCalendarDate(local.year, local.month, local.day)) return std::nullopt;
  return DayNumberOf(local.year, local.month, local.day);
}

// ---------------------------------------------------------------- bundles

// Flow-file lines may start with a mark telling the mailer what to do with
// the file after sending it; any other line is a plain path.
constexpr std::string_view kFlowMarks = "#^-~!@";
// A bundle this short cannot hold an archive header.
constexpr std::uint64_t kLongestEmptyBundle = 24;

std::string_view BundlePath(std::string_view line) {
  if (!line.empty() && kFlowMarks.find(line[0]) != std::string_view::npos) line.remove_prefix(1);
  return line;
}

// The day code of kWeekdayName the two letters after a dot spell, as a bit
// of its own; 0 for none. Unix tools name bundles in lower case
// ("00f004d2.we0"): the day code counts in either case, as it does for
// AutoDel.
unsigned DayCodeBit(char first, char second) {
  const char upperFirst = platform::UpperAscii(first);
  const char upperSecond = platform::UpperAscii(second);
  for (unsigned day = 0; day < std::size(kWeekdayName); ++day) {
    if (upperFirst == kWeekdayName[day][0] && upperSecond == kWeekdayName[day][1]) return 1U << day;
  }
  return 0;
}

// Whether the dot at `dot` is the one of the dummy file of a paused node,
// in any case: AutoDel counts the days down by these lines.
bool DummyFileAt(std::string_view line, std::size_t dot) {
  constexpr std::string_view kDummy = "DLWARD.DMY";
  constexpr std::size_t kDotAt = kDummy.find('.');
  if (dot < kDotAt || dot - kDotAt + kDummy.size() > line.size()) return false;
  const std::string_view candidate = line.substr(dot - kDotAt, kDummy.size());
  return std::equal(candidate.begin(), candidate.end(), kDummy.begin(),
                    [](char a, char b) { return platform::UpperAscii(a) == b; });
}

bool EndsDirectory(char c) { return c == '\\' || c == '/' || c == ':'; }

// What the dots of a flow-file line tell, found in one pass over them.
struct LineDots {
  unsigned dayCodes = 0;    // a bit for each day code that follows a dot
  bool namesDummy = false;  // the dummy file is named somewhere in the line
  bool startsName = false;  // a dot begins the path or follows a directory
};

// The dots of `line` from `dot`, its first; the path it names begins at
// `pathStart`, after the mark.
LineDots DotsOf(std::string_view line, std::size_t dot, std::size_t pathStart) {
  LineDots dots;
  for (; dot != std::string_view::npos; dot = line.find('.', dot + 1)) {
    if (dot + 2 < line.size()) dots.dayCodes |= DayCodeBit(line[dot + 1], line[dot + 2]);
    if (!dots.namesDummy) dots.namesDummy = DummyFileAt(line, dot);
    if (dot == pathStart || (dot > pathStart && EndsDirectory(line[dot - 1]))) {
      dots.startsName = true;
    }
  }
  return dots;
}

// Whether the name in `path` begins with a dot: a hidden name.
bool NamesHiddenFile(std::string_view path) {
  const auto leafStart = std::find_if(path.rbegin(), path.rend(), EndsDirectory);
  const auto leaf = static_cast<std::size_t>(path.rend() - leafStart);
  return leaf < path.size() && path[leaf] == '.';
}

// A bundle path as the line gives it and what the line's dots tell of it.
struct BundleName {
  std::string_view path;
  bool wildcards = false;    // holds "*" or "?": names no single file
  bool mayBeHidden = false;  // some dot begins a name: the name may be hidden
};

// Opens a bundle that is a normal file; a missing one, a directory, a device
// or a name with wildcards is passed over (false) without creating anything.
// The open itself refuses what is missing or no regular file; only a hidden
// name (which the directory search never shows) needs the search first.
bool OpenBundle(const BundleName& bundle, platform::File* file) {
  if (bundle.wildcards) return false;
  if (bundle.mayBeHidden && NamesHiddenFile(bundle.path)) {
    std::vector<platform::FoundFile> matches;
    if (platform::FindFiles(bundle.path, &matches) != kSearchFound) return false;
  }
  return !platform::OpenForReading(bundle.path, file);
}

// The day of the bundle's first entry; nothing when the bytes there are
// missing or hold no calendar date. The head already read holds the date of
// every format but a few with long headers.
Failure BundleDay(const platform::File& file, const ArchiveKind& kind, const CalendarToday& today,
                  const unsigned char* head, std::size_t headSize, std::optional<DayNumber>* day) {
  const int offset = kind.unixTime ? kind.unixTimeOffset : kind.dateOffset;
  const std::size_t width = kind.unixTime ? 4 : 2;
  std::optional<std::uint32_t> value;
  const auto at = static_cast<std::size_t>(offset);
  if (offset >= 0 && at + width <= headSize) {
    value = GetLittleEndian(head + at, width);
  } else if (Failure f =
                 ReadLittleEndian(file, static_cast<std::uint64_t>(offset), width, &value)) {
    return f;
  }
  if (!value) return Failure{};
  *day = kind.unixTime ? LocalDayNumber(*value)
                       : DosDateToDayNumber(today, static_cast<std::uint16_t>(*value));
  return Failure{};
}

Failure MeasureBundle(Scan& scan, const platform::File& file, std::string_view path) {
  std::uint64_t size = 0;
  if (Failure f = platform::GetFileSize(file, &size)) return f;
  if (size <= kLongestEmptyBundle) return Failure{};
  scan.findings.totalBytes += size;
  scan.findings.mailFound = true;
  if (HasFlag(scan.settings, kLogProcessing)) {
    LogUpperCasedLine(scan.log, "Analyse    : ", path);
  }
  unsigned char head[kArchiveHeadSize];
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(file, 0, head, sizeof head, &got)) return f;
  const ArchiveKind kind = IdentifyArchive(head, got);
  LogDetail(scan, "Arc-Format : ", kind.name);
  if (kind.dateOffset == 0) {
    LogDetail(scan, "Unknown Archiv ?");
    return Failure{};
  }
  std::optional<DayNumber> day;
  if (Failure f = BundleDay(file, kind, scan.today, head, got, &day)) return f;
  CountDay(scan, day);
  return Failure{};
}

// Measures an open bundle and closes it. The one failure it returns is made
// where the caller takes it: a failure holds four strings, and moving it
// out costs more than the scan of a line.
Failure MeasureAndClose(Scan& scan, platform::File& file, std::string_view path) {
  Failure failure = MeasureBundle(scan, file, path);
  Failure closed = platform::Close(file);
  if (!failure && closed) failure = std::move(closed);
  return failure;
}

Failure AnalyseBundle(Scan& scan, const BundleName& bundle) {
  platform::File& file = scan.room.bundle;
  if (!OpenBundle(bundle, &file)) return Failure{};
  return MeasureAndClose(scan, file, bundle.path);
}

Failure AnalyseFlowLine(Scan& scan, std::string_view line) {
  // Most lines of a long flow file name no bundle: cheap to pass over.
  const std::size_t firstDot = line.find('.');
  if (firstDot == std::string_view::npos) return Failure{};
  BundleName bundle{BundlePath(line)};
  const LineDots dots = DotsOf(line, firstDot, line.size() - bundle.path.size());
  if (dots.namesDummy) ++scan.findings.dummyLines;
  if (dots.dayCodes == 0) return Failure{};
  bundle.wildcards = bundle.path.find('*') != std::string_view::npos ||
                     bundle.path.find('?') != std::string_view::npos;
  bundle.mayBeHidden = dots.startsName;
  // A line holding the codes of two days is analysed once for each.
  for (unsigned codes = dots.dayCodes; codes != 0; codes &= codes - 1) {
    if (Failure f = AnalyseBundle(scan, bundle)) return f;
  }
  return Failure{};
}

// ---------------------------------------------------------------- packets

// Packet header: the creation date as signed 16-bit words.
constexpr std::size_t kPacketYear = 4;   // a full year, or two digits / years since 1900
constexpr std::size_t kPacketMonth = 6;  // 0 for January
constexpr std::size_t kPacketDay = 8;
constexpr std::size_t kPacketDateEnd = 10;
// Tossers write the full year; older ones a two-digit year.
constexpr int kFirstFullYear = 1980;

int SignedWordAt(const unsigned char* bytes, std::size_t offset) {
  return GetInt16(bytes + offset);
}

std::optional<DayNumber> PacketDay(const unsigned char* header, const CalendarToday& today) {
  const int stored = SignedWordAt(header, kPacketYear);
  const int year = stored >= kFirstFullYear ? stored : ExpandYear(today, stored);
  const int month = SignedWordAt(header, kPacketMonth) + 1;
  const int day = SignedWordAt(header, kPacketDay);
  if (!IsCalendarDate(year, month, day)) return std::nullopt;
  return DayNumberOf(year, month, day);
}

// The packet's date; nothing when it is cut short before the date ends.
Failure ReadPacketDay(const platform::File& file, const CalendarToday& today,
                      std::optional<DayNumber>* day) {
  unsigned char header[kPacketDateEnd];
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(file, 0, header, sizeof header, &got)) return f;
  if (got == sizeof header) *day = PacketDay(header, today);
  return Failure{};
}

// A packet counts with the size the DOS search would give it, at most
// 4294967295 bytes.
constexpr std::uint64_t kLargestSearchSize = 4294967295u;

Failure MeasurePacket(Scan& scan, const platform::File& file, const std::string& name,
                      std::uint64_t size, std::optional<DayNumber>* day) {
  scan.findings.mailFound = true;
  LogDetail(scan, "Analyse    : ", name);
  scan.findings.totalBytes += std::min(size, kLargestSearchSize);
  return ReadPacketDay(file, scan.today, day);
}

// ---------------------------------------------------------------- the search

// A flow file or packet to read: its full name and, when a search has just
// found it, the host directory it listed and the name found there, so that
// the open looks nothing up again.
struct ListedFile {
  const std::string& name;
  const std::string* hostDir = nullptr;
  std::string_view found;
};

// A file the search found, opened; its size comes with the open. A file
// that is gone fails with kFileNotFound.
Failure OpenFound(const ListedFile& listed, platform::File* file, std::uint64_t* size) {
  if (Failure f = listed.hostDir != nullptr ? platform::OpenFoundForReading(
                                                  listed.name, *listed.hostDir, listed.found, file)
                                            : platform::OpenForReading(listed.name, file)) {
    return f;
  }
  return platform::GetFileSize(*file, size);
}

// Reads an open file of `size` bytes with `read` and, once it is closed,
// hands on to `report`; an empty file is closed unread and not reported.
// One failure returned, as in MeasureAndClose.
template <typename Read, typename Report>
Failure ReadAndClose(platform::File& file, std::uint64_t size, Read read, Report report) {
  Failure failure = size == 0 ? Failure{} : read(file, size);
  Failure closed = platform::Close(file);
  if (!failure && closed) failure = std::move(closed);
  if (!failure && size > 0) report();
  return failure;
}

// Opens a file the search found and reads it as ReadAndClose does.
template <typename Read, typename Report>
Failure WithFoundFile(const ListedFile& listed, platform::File& file, Read read, Report report) {
  std::uint64_t size = 0;
  if (Failure f = OpenFound(listed, &file, &size)) return f;
  return ReadAndClose(file, size, read, report);
}

Failure FlowFile(Scan& scan, const ListedFile& listed) {
  const std::string& name = listed.name;
  std::uint64_t overlong = 0;
  const auto analyse = [&scan](std::string_view line) { return AnalyseFlowLine(scan, line); };
  const auto read = [&scan, &name, &analyse, &overlong](const platform::File& file, std::uint64_t) {
    LogDetail(scan, "Found      : ", name);
    return ForEachLineOf(file, kLongestFlowLine, analyse, &overlong);
  };
  return WithFoundFile(listed, scan.room.listed, read, [&scan, &overlong] {
    if (overlong == 0) return;
    LogDetail(scan, "Damaged    : " + std::to_string(overlong) + " line(s) longer than " +
                        std::to_string(kLongestFlowLine) + " bytes passed over");
  });
}

Failure PacketFile(Scan& scan, const ListedFile& listed) {
  const std::string& name = listed.name;
  std::optional<DayNumber> day;
  const auto read = [&scan, &name, &day](const platform::File& file, std::uint64_t size) {
    return MeasurePacket(scan, file, name, size, &day);
  };
  return WithFoundFile(listed, scan.room.listed, read, [&scan, &day] { CountDay(scan, day); });
}

using Analysis = Failure (*)(Scan&, const ListedFile&);

// Whether a name of the search for "<base>.???" has an extension ending in
// the two capitals `end` ("LO" of ".?LO"), letters matched as the search
// matches them.
bool EndsIn(std::string_view found, std::string_view end) {
  return found.size() > 1 && platform::UpperAscii(found[found.size() - 2]) == end[0] &&
         platform::UpperAscii(found[found.size() - 1]) == end[1];
}

// Analyses the names found in `directory` whose extension ends in `end`,
// in the order the search found them; each opens by what the search found,
// so that its size comes with the open and no file is looked at twice.
Failure AnalyseFound(Scan& scan, const std::string& directory, std::string_view end,
                     std::vector<std::string>* workList, Analysis analyse) {
  // One buffer for the names: the folder stays, each found name replaces
  // the one before.
  const std::size_t directorySize = directory.size();
  std::string& name = scan.room.name;
  name.assign(directory);
  for (const std::string& found : scan.room.names) {
    if (!EndsIn(found, end)) continue;
    name.replace(directorySize, std::string::npos, found);
    Failure failure = analyse(scan, {name, &scan.room.hostDir, found});
    // Sent and removed by the mailer between the listing and the reading:
    // nothing waits there any more.
    if (failure.number == kFileNotFound) {
      LogLine(scan.log, name + " is gone since the scan");
      continue;
    }
    if (failure) return failure;
    if (workList != nullptr) workList->push_back(name);
  }
  return Failure{};
}

// The flow files (".?LO") and then the packets (".?UT") of a place. One
// search finds both: they are the names of three letters after the base
// that end so, and the listing tells the rest apart in the same pass.
Failure ScanPlaceWith(Scan& scan, const OutboundPlace& place, std::vector<std::string>* workList) {
  if (place.unnamed) return place.unnamed;
  std::string& pattern = scan.room.pattern;
  pattern.assign(place.base);
  pattern += ".???";
  const int result = platform::FindNames(pattern, &scan.room.names, &scan.room.hostDir);
  if (Failure f = SearchFailure(result, pattern)) return f;
  // The names found lie in the base's directory, the place's own.
  if (Failure f = AnalyseFound(scan, place.directory, "LO", workList, FlowFile)) return f;
  return AnalyseFound(scan, place.directory, "UT", workList, PacketFile);
}

}  // namespace

ArchiveKind IdentifyArchive(const unsigned char* head, std::size_t size) {
  if (ByteIs(head, size, 0, kArcMark) && size > 1) return ArcFamily(head[1]);
  if (ByteIs(head, size, 0, kArjId0) && ByteIs(head, size, 1, kArjId1)) return Arj(head, size);
  if (BytesAre(head, size, kLzhMethod, "-l")) return Lzh(head, size);
  if (BytesAre(head, size, 0, "PK")) return {"ZIP", kZipDate};
  if (IsZoo(head, size)) return {"ZOO", kZooDate};
  if (BytesAre(head, size, 0, "Rar!")) return Rar(head, size);
  return {kUnknownArchive, 0};
}

Failure ScanPlace(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                  const NodeRecord& node, const OutboundPlace& place,
                  std::vector<std::string>* workList, NodeFindings& findings) {
  ScanRoom room;
  Scan scan{log, settings, today, node, findings, room};
  return ScanPlaceWith(scan, place, workList);
}

Failure ScanDownlink(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                     const NodeRecord& node, const DownlinkOutbound& outbound,
                     std::vector<std::string>* workList, NodeFindings& findings) {
  // The room stays from one downlink to the next, as it does from one file
  // to the next: a night of downlinks allocates nothing for it after the
  // first. A file a failure left open is closed as the scan ends.
  static ScanRoom room;
  Scan scan{log, settings, today, node, findings, room};
  Failure failure;
  for (const OutboundPlace& place : outbound.places) {
    failure = ScanPlaceWith(scan, place, workList);
    if (failure) break;
  }
  (void)platform::Close(room.listed);
  (void)platform::Close(room.bundle);
  return failure;
}

Failure ScanOrTakeKept(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                       const NodeRecord& node, const DownlinkOutbound& outbound,
                       const KeptScan* kept, std::vector<std::string>* workList,
                       NodeFindings& findings) {
  if (kept == nullptr)
    return ScanDownlink(log, settings, today, node, outbound, workList, findings);
  LogLines(log, kept->logText);
  findings = kept->findings;
  if (workList != nullptr)
    workList->insert(workList->end(), kept->workList.begin(), kept->workList.end());
  return kept->failure;
}

Failure AnalyseFlowFile(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                        const NodeRecord& node, const std::string& name, NodeFindings& findings) {
  ScanRoom room;
  Scan scan{log, settings, today, node, findings, room};
  return FlowFile(scan, {name, nullptr, {}});
}

Failure AnalysePacketFile(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                          const NodeRecord& node, const std::string& name, NodeFindings& findings) {
  ScanRoom room;
  Scan scan{log, settings, today, node, findings, room};
  return PacketFile(scan, {name, nullptr, {}});
}

}  // namespace dlward
