// What the directory search needs of a POSIX host: the cached listing of a
// pattern's directory and the look at each file on disk.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/directory_match.h"
#include "platform/directory_search.h"
#include "platform/host_calls.h"
#include "platform/host_names.h"
#include "platform/path_resolver.h"
#include "platform/system.h"

namespace dlward::platform {
namespace {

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

// A directory that is there but could not be listed (no permission to read
// it, a read that failed) is no missing one; neither is one the search may
// not even look at.
bool ExistsUnlisted(const std::string& hostDir) {
  struct stat info {};
  if (Counted(stat(hostDir.empty() ? "." : hostDir.c_str(), &info)) != 0) return errno == EACCES;
  return S_ISDIR(info.st_mode);
}

}  // namespace

// Size and date come from the disk at search time, not from the listing, so
// files the program wrote since the listing was read show what they hold.
bool DescribeRegularFile(const std::string& hostDir, const ListingEntry& entry, FoundFile* found) {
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

// A regular file, or a link to one: the listing tells most entries' type
// (a file, a directory); a link, or a file system that does not say, needs
// the disk.
bool IsRegularFile(const std::string& hostDir, const ListingEntry& entry) {
  if (entry.regular || entry.directory) return entry.regular;
  std::string path = hostDir.empty() ? "." : hostDir;
  AppendComponent(path, entry.name);
  struct stat info {};
  return Counted(stat(path.c_str(), &info)) == 0 && S_ISREG(info.st_mode);
}

const DirectoryListing* ListingToSearch(std::string_view directory, std::string* hostDir,
                                        int* result) {
  Failure failure;
  const DirectoryListing* listing = ResolveListedDirectory(directory, hostDir, &failure);
  if (failure) return nullptr;
  if (listing == nullptr && ExistsUnlisted(*hostDir)) *result = kSearchAccessDenied;
  return listing;
}

}  // namespace dlward::platform
