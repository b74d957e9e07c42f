// The directory cache on a POSIX host: one listing per directory (by
// device and inode), read from disk once per run.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/fault_injection.h"
#include "platform/host_calls.h"
#include "platform/host_names.h"
#include "platform/path_resolver.h"

namespace dlward::platform {
namespace {

using Entry = ListingEntry;
using Listing = DirectoryListing;

// A directory is identified by device and inode, so every name of it (a
// relative or absolute path, a second drive letter, a symbolic link) shares
// one listing and sees the changes the program makes.
using DirectoryKey = std::pair<dev_t, ino_t>;

struct DirectoryCache {
  std::map<DirectoryKey, Listing> listings;
  // The listing of each absolute host directory once looked up: the path
  // of a folder is resolved once per run, not stat-ed again on every name
  // that passes through it. The program creates and removes files, never
  // folders, so a folder keeps its listing for the run.
  std::unordered_map<std::string, Listing*, TextHash, std::equal_to<>> byPath;
  // The directory the last note was about, as byPath holds it: the files a
  // run creates and renames come in runs within one directory (a temporary
  // file and the name it is put in place under), and comparing the text is
  // cheaper than hashing it. The key it views lives in byPath.
  std::string_view lastParent;
  Listing* lastParentListing = nullptr;
  std::uint64_t diskReads = 0;
  std::uint64_t generation = 0;
};

DirectoryCache& Cache() {
  static DirectoryCache cache;
  return cache;
}

const char* DirectoryArgument(const std::string& hostDir) {
  return hostDir.empty() ? "." : hostDir.c_str();
}

bool DirectoryKeyOf(const std::string& hostDir, DirectoryKey* key) {
  struct stat info {};
  if (Counted(stat(DirectoryArgument(hostDir), &info)) != 0 || !S_ISDIR(info.st_mode)) return false;
  *key = {info.st_dev, info.st_ino};
  return true;
}

bool ReadListing(const std::string& hostDir, Listing* listing) {
  int injected = 0;
  if (FaultFires(FaultKind::kDirectoryRead, hostDir, &injected)) return false;
  DIR* stream = Counted(opendir(DirectoryArgument(hostDir)));
  if (stream == nullptr) return false;
  // readdir ends with a null both at the end and on a failure; only errno
  // tells them apart, and a listing cut short must not pass for the whole.
  bool whole = true;
  errno = 0;
  while (const dirent* item = readdir(stream)) {
    const std::string_view name = item->d_name;
    if (name != "." && name != ".." &&
        !AppendReadEntry(*listing, name, item->d_type == DT_DIR, item->d_type == DT_REG)) {
      whole = false;
      break;
    }
    errno = 0;
  }
  whole = whole && errno == 0;
  Counted(closedir(stream));
  if (!whole) return false;
  SortListing(*listing);
  ++Cache().diskReads;
  return true;
}

Listing* ListingByKey(const std::string& hostDir) {
  DirectoryKey key;
  if (!DirectoryKeyOf(hostDir, &key)) return nullptr;
  auto& listings = Cache().listings;
  if (auto found = listings.find(key); found != listings.end()) return &found->second;
  Listing listing;
  if (!ReadListing(hostDir, &listing)) return nullptr;
  return &listings.emplace(key, std::move(listing)).first->second;
}

}  // namespace

// A directory's text names the same directory all run, a relative one too:
// the program never changes its working directory, and whatever does (a
// test) forgets the listings.
Listing* CachedListing(const std::string& hostDir) {
  auto& byPath = Cache().byPath;
  if (auto found = byPath.find(hostDir); found != byPath.end()) return found->second;
  Listing* listing = ListingByKey(hostDir);
  if (listing != nullptr) byPath.emplace(hostDir, listing);
  return listing;
}

namespace {

// The listing of the directory holding `hostPath` as CachedParentListing
// gives it, and the last component; nothing is copied.
Listing* ParentListing(std::string_view hostPath, std::string_view* leaf) {
  const std::string_view directory = HostDirectoryPart(hostPath, leaf);
  DirectoryCache& cache = Cache();
  if (cache.lastParentListing != nullptr && cache.lastParent == directory) {
    return cache.lastParentListing;
  }
  if (auto found = cache.byPath.find(directory); found != cache.byPath.end()) {
    cache.lastParent = found->first;
    cache.lastParentListing = found->second;
    return found->second;
  }
  DirectoryKey key;
  if (!DirectoryKeyOf(std::string(directory), &key)) return nullptr;
  auto found = cache.listings.find(key);
  return found == cache.listings.end() ? nullptr : &found->second;
}

}  // namespace

Listing* CachedParentListing(const std::string& hostPath, std::string* leaf) {
  std::string_view leafPart;
  Listing* listing = ParentListing(hostPath, &leafPart);
  leaf->assign(leafPart);
  return listing;
}

void NoteCreated(const std::string& hostPath) {
  std::string_view leaf;
  if (Listing* listing = ParentListing(hostPath, &leaf)) AddListingEntry(*listing, leaf);
}

void NoteRemoved(const std::string& hostPath) {
  std::string_view leaf;
  if (Listing* listing = ParentListing(hostPath, &leaf)) RemoveListingEntry(*listing, leaf);
}

bool HostPathBeside(const std::string& hostPath, std::string_view leaf, std::string* beside) {
  std::string_view ownLeaf;
  const Listing* listing = ParentListing(hostPath, &ownLeaf);
  if (listing == nullptr) return false;
  const std::optional<Entry> entry = MatchListingEntry(*listing, leaf);
  const std::string_view chosen = entry ? entry->name : leaf;
  const std::size_t directorySize = hostPath.size() - ownLeaf.size();
  beside->reserve(directorySize + chosen.size());
  beside->assign(hostPath, 0, directorySize);
  beside->append(chosen);
  return true;
}

std::uint64_t DirectoryReadCount() { return Cache().diskReads; }

void ForgetDirectoryListings() {
  Cache().lastParent = {};
  Cache().lastParentListing = nullptr;
  Cache().byPath.clear();
  Cache().listings.clear();
  ++Cache().generation;
}

std::uint64_t ListingGeneration() { return Cache().generation; }

std::vector<std::string> SpellingsOf(const DirectoryListing& listing, const std::string& leaf) {
  const std::string upper = UpperCaseAscii(leaf);
  std::vector<std::string> spellings = {leaf, upper, LowerCaseAscii(leaf)};
  for (const Entry& entry : ListingEntriesFrom(listing, upper)) {
    if (UpperCaseAscii(entry.name) == upper) spellings.emplace_back(entry.name);
  }
  std::sort(spellings.begin(), spellings.end());
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  return spellings;
}

bool LearnSpelling(DirectoryListing& listing, const std::string& path, std::string_view spelling,
                   struct stat* info) {
  if (Counted(lstat(path.c_str(), info)) != 0) {
    RemoveListingEntry(listing, spelling);
    return false;
  }
  AddListingEntry(listing, spelling);
  return true;
}

void RefreshDirectoryEntry(std::string_view name) {
  std::string hostPath;
  std::string leaf;
  if (ResolvePath(name, &hostPath)) return;
  Listing* listing = CachedParentListing(hostPath, &leaf);
  if (listing == nullptr) return;
  std::string directory;
  SplitHostPath(hostPath, &directory, &leaf);
  for (const std::string& spelling : SpellingsOf(*listing, leaf)) {
    std::string path = directory;
    AppendComponent(path, spelling);
    struct stat info {};
    (void)LearnSpelling(*listing, path, spelling, &info);
  }
}

}  // namespace dlward::platform
