// The path resolver on a POSIX host: drive letters through the drive table,
// each component matched without regard to case in its directory's cached
// listing.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/drive_table.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/path_resolver.h"

namespace dlward::platform {
namespace {

// The host directory a name starts from ("" for the current directory) and
// the rest of the name below it; false when the name's drive is not
// mapped. The start points into the drive table or is a literal: no copy
// is made for every name.
bool SplitStart(std::string_view name, bool onDrive, std::string_view* start,
                std::string_view* rest) {
  *rest = name;
  *start = {};
  if (onDrive) {
    const DriveMapping* drive = FindDrive(DriveMappings(), name[0]);
    if (drive == nullptr) return false;
    *start = drive->hostDir;
    rest->remove_prefix(2);
  } else if (!name.empty() && IsSeparator(name[0])) {
    *start = "/";
  }
  return true;
}

Failure UnmappedDrive(std::string_view name) {
  Failure failure = Fail(kDeviceUnavailable, "resolve", std::string(name));
  failure.hint = DriveMappingHint();
  return failure;
}

// The host path of `rest` below `path`, each component matched in its
// directory's listing. On a drive, "." and ".." are taken as DOS takes them:
// by name, and never above the drive's root, so a name from a flow file
// cannot climb out of the directory the drive is mapped to. *exists tells
// whether every component was found.
void ResolveComponents(std::string_view rest, bool onDrive, std::string* path, bool* exists) {
  struct Level {
    std::size_t pathSize;
    bool existed;
  };
  std::vector<Level> levels;
  *exists = true;  // below a missing component nothing can be matched
  for (const std::string_view component : PathComponents(rest)) {
    if (onDrive && component == ".") continue;
    if (onDrive && component == "..") {
      if (levels.empty()) continue;
      path->resize(levels.back().pathSize);
      *exists = levels.back().existed;
      levels.pop_back();
      continue;
    }
    levels.push_back({path->size(), *exists});
    std::string_view chosen = component;
    if (*exists && component != "." && component != "..") {
      const DirectoryListing* listing = CachedListing(*path);
      std::optional<ListingEntry> entry;
      if (listing != nullptr) entry = MatchListingEntry(*listing, component);
      *exists = entry.has_value();
      if (entry) chosen = entry->name;
    }
    AppendComponent(*path, chosen);
  }
}

// The folders of absolute names, resolved once: a run opens thousands of
// files in the same few directories. Keyed by the folder part as written
// and checked against the drive's directory, which tests may change; the
// program creates no directories, and whatever forgets the listings
// forgets these too.
struct ResolvedFolder {
  std::string start;                          // the drive's directory, or "/"
  std::string hostDir;                        // the folder on the host
  bool exists = false;                        // every component of it was found
  const DirectoryListing* listing = nullptr;  // when it exists and can be read
};

struct FolderMemo {
  std::unordered_map<std::string, ResolvedFolder, TextHash, std::equal_to<>> folders;
  std::uint64_t generation = 0;
  // The entry of the last folder asked for: names come in runs from the
  // same folder, and comparing the text is cheaper than hashing it. The
  // key it views lives in the map.
  std::string_view lastPart;
  ResolvedFolder* last = nullptr;
};

ResolvedFolder& MemoEntry(FolderMemo& memo, std::string_view folderPart) {
  if (memo.last != nullptr && memo.lastPart == folderPart) return *memo.last;
  auto found = memo.folders.find(folderPart);
  if (found == memo.folders.end()) found = memo.folders.emplace(folderPart, ResolvedFolder{}).first;
  memo.lastPart = found->first;
  memo.last = &found->second;
  return found->second;
}

const ResolvedFolder& Folder(std::string_view folderPart, std::string_view start,
                             std::string_view rest, bool onDrive, bool* resolvedNow) {
  static FolderMemo memo;
  if (memo.generation != ListingGeneration()) {
    memo.folders.clear();
    memo.last = nullptr;
    memo.generation = ListingGeneration();
  }
  ResolvedFolder& folder = MemoEntry(memo, folderPart);
  if (folder.start != start || folder.hostDir.empty()) {
    folder.start = start;
    folder.hostDir = start;
    ResolveComponents(rest, onDrive, &folder.hostDir, &folder.exists);
    folder.listing = folder.exists ? CachedListing(folder.hostDir) : nullptr;
    *resolvedNow = true;
  }
  return folder;
}

// The host path of `name`. When `name` is a folder the memo keeps
// ("C:\FIDO\OUT\"), *folderListing is its listing, if it is known: one
// the memo holds, or none when the memo has just failed to read it. A
// listing that failed earlier is asked for again, as a search always did.
Failure Resolve(std::string_view name, std::string* hostPath,
                std::optional<const DirectoryListing*>* folderListing) {
  const bool onDrive = HasDrive(name);
  std::string_view start;
  std::string_view rest;
  if (!SplitStart(name, onDrive, &start, &rest)) return UnmappedDrive(name);
  const std::size_t cut = LastSeparator(rest);
  const std::string_view leaf = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
  if (start.empty() || cut == std::string_view::npos || leaf == "." || leaf == "..") {
    std::string path(start);
    bool exists = false;
    ResolveComponents(rest, onDrive, &path, &exists);
    *hostPath = path.empty() ? "." : path;
    return {};
  }
  // A folder's own name ends in a separator: the whole of it is the folder.
  bool resolvedNow = false;
  const ResolvedFolder& folder = Folder(name.substr(0, name.size() - leaf.size()), start,
                                        rest.substr(0, cut), onDrive, &resolvedNow);
  if (leaf.empty()) {
    *hostPath = folder.hostDir;
    if (folderListing != nullptr && (folder.listing != nullptr || resolvedNow)) {
      *folderListing = folder.listing;
    }
    return {};
  }
  std::string_view chosen = leaf;
  if (folder.listing != nullptr) {
    const auto entry = MatchListingEntry(*folder.listing, leaf, LastListingRun());
    if (entry) chosen = entry->name;
  }
  hostPath->reserve(folder.hostDir.size() + 1 + chosen.size());  // one allocation, not two
  *hostPath = folder.hostDir;
  AppendComponent(*hostPath, chosen);
  return {};
}

}  // namespace

Failure ResolvePath(std::string_view name, std::string* hostPath) {
  return Resolve(name, hostPath, nullptr);
}

const DirectoryListing* ResolveListedDirectory(std::string_view directory, std::string* hostDir,
                                               Failure* failure) {
  std::optional<const DirectoryListing*> listing;
  *failure = Resolve(directory, hostDir, &listing);
  if (*failure) return nullptr;
  return listing ? *listing : CachedListing(*hostDir);
}

}  // namespace dlward::platform
