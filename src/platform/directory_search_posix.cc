// The directory search on a POSIX host, over the cached listings.
#include <sys/stat.h>

#include <ctime>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/directory_search.h"
#include "platform/host_calls.h"
#include "platform/host_names.h"
#include "platform/path_resolver.h"
#include "platform/system.h"

namespace dlward::platform {
namespace {

using Entry = ListingEntry;
using Listing = DirectoryListing;

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::uint16_t PackedDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The packed date of a modification time, held to the range the format can
// carry (1980-01-01 to 2107-12-31).
std::uint16_t PackedDateOf(time_t modified) {
  const LocalTime local = LocalTimeOf(static_cast<long long>(modified));
  if (local.year < 1980) return PackedDate(1980, 1, 1);
  if (local.year > 2107) return PackedDate(2107, 12, 31);
  return PackedDate(local.year, local.month, local.day);
}

// Size and date come from the disk at search time, not from the listing, so
// files the program wrote since the listing was read show what they hold.
bool DescribeRegularFile(const std::string& hostDir, const Entry& entry, FoundFile* found) {
  std::string path = hostDir.empty() ? "." : hostDir;
  AppendComponent(path, entry.name);
  struct stat info {};
  if (entry.directory || Counted(stat(path.c_str(), &info)) != 0 || !S_ISREG(info.st_mode))
    return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  found->name = entry.name;
  found->size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 4294967295u));
  found->dosDate = PackedDateOf(info.st_mtime);
  return true;
}

// Splits a pattern into its directory part (up to the last separator, or the
// drive) and its last component.
void SplitPattern(std::string_view pattern, std::string_view* directory, std::string_view* last) {
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    ++cut;
  } else {
    cut = HasDrive(pattern) ? 2 : 0;
  }
  *directory = pattern.substr(0, cut);
  *last = pattern.substr(cut);
}

void CollectMatches(const std::string& hostDir, const Listing& listing, std::string_view last,
                    std::vector<FoundFile>* matches) {
  const std::string upperPattern = UpperName(last);
  // Entries are sorted by upper-cased name: only the run that starts with the
  // pattern's fixed prefix can match ("00F004D2.?LO" looks at a handful of
  // entries of a large outbound).
  const std::string prefix = upperPattern.substr(0, upperPattern.find_first_of("*?"));
  for (const Entry& entry : ListingEntriesFrom(listing, prefix)) {
    FoundFile found;
    if (entry.name[0] == '.' || !WildcardMatch(upperPattern, UpperName(entry.name))) continue;
    if (DescribeRegularFile(hostDir, entry, &found)) matches->push_back(std::move(found));
  }
}

}  // namespace

int FindFiles(std::string_view pattern, std::vector<FoundFile>* matches) {
  constexpr int kFound = 0;
  constexpr int kNoFile = 2;
  constexpr int kNoPath = 3;
  constexpr int kNoMoreFiles = 18;
  matches->clear();
  std::string_view directory;
  std::string_view last;
  SplitPattern(pattern, &directory, &last);
  std::string hostDir;
  if (ResolvePath(directory, &hostDir)) return kNoPath;
  const Listing* listing = CachedListing(hostDir);
  if (listing == nullptr) return kNoPath;
  CollectMatches(hostDir, *listing, last, matches);
  if (!matches->empty()) return kFound;
  return last.find_first_of("*?") == std::string_view::npos ? kNoFile : kNoMoreFiles;
}

}  // namespace dlward::platform
