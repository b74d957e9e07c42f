// The path resolver on a POSIX host: drive letters through the drive table,
// each component matched without regard to case in its directory's cached
// listing.
#include <algorithm>
#include <optional>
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
// the rest of the name below it.
Failure SplitStart(std::string_view name, std::string* start, std::string_view* rest) {
  *rest = name;
  start->clear();
  if (HasDrive(name)) {
    const auto& mappings = DriveMappings();
    const DriveMapping* drive = FindDrive(mappings, name[0]);
    if (drive == nullptr) {
      Failure failure = Fail(kDeviceUnavailable, "resolve", std::string(name));
      failure.hint = DriveMappingHint();
      return failure;
    }
    *start = drive->hostDir;
    rest->remove_prefix(2);
  } else if (!name.empty() && IsSeparator(name[0])) {
    *start = "/";
  }
  return {};
}

std::vector<std::string_view> Components(std::string_view rest) {
  std::vector<std::string_view> components;
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > 0) components.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return components;
}

}  // namespace

Failure ResolvePath(std::string_view name, std::string* hostPath) {
  std::string path;
  std::string_view rest;
  if (Failure failure = SplitStart(name, &path, &rest)) return failure;
  // On a drive, "." and ".." are taken as DOS takes them: by name, and never
  // above the drive's root, so a name from a flow file cannot climb out of
  // the directory the drive is mapped to.
  const bool onDrive = HasDrive(name);
  struct Level {
    std::size_t pathSize;
    bool existed;
  };
  std::vector<Level> levels;
  bool exists = true;  // below a missing component nothing can be matched
  for (const std::string_view component : Components(rest)) {
    if (onDrive && component == ".") continue;
    if (onDrive && component == "..") {
      if (levels.empty()) continue;
      path.resize(levels.back().pathSize);
      exists = levels.back().existed;
      levels.pop_back();
      continue;
    }
    levels.push_back({path.size(), exists});
    std::string_view chosen = component;
    if (exists && component != "." && component != "..") {
      const DirectoryListing* listing = CachedListing(path);
      std::optional<ListingEntry> entry;
      if (listing != nullptr) entry = MatchListingEntry(*listing, component);
      exists = entry.has_value();
      if (entry) chosen = entry->name;
    }
    AppendComponent(path, chosen);
  }
  *hostPath = path.empty() ? "." : path;
  return {};
}

}  // namespace dlward::platform
