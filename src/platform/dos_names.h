// DOS names as the program is given them, alike on every host: separators,
// drive letters, the upper-casing the listings are sorted by, and the drive
// table of DLWARD_DRIVES. Nothing here calls the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_listing.h"

namespace dlward::platform {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last separator of `name` is; npos when it has none. A plain
// loop from the end: a search for any of a set of characters calls memchr
// for every byte it passes.
inline std::size_t LastSeparator(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The same upper-casing the listings are sorted by, so that a prefix taken
// from an upper-cased pattern finds its run of entries.
inline std::string UpperName(std::string_view name) { return UpperListingName(name); }

inline bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && UpperAscii(name[0]) >= 'A' &&
         UpperAscii(name[0]) <= 'Z';
}

// The components of a name between its separators; empty ones (doubled or
// trailing separators) are left out.
std::vector<std::string_view> PathComponents(std::string_view name);

struct DriveMapping {
  char letter = 0;  // upper case
  std::string hostDir;
};

// The value of DLWARD_DRIVES, e.g. "C=/srv/fido/c;D=/mnt/hub" or
// "C=D:\hubs\test;E=\\server\fido". Entries without a letter, "=" or
// directory are ignored. Each directory is passed through `hostForm`, which
// takes off trailing separators as the host spells its directories.
using HostDirectoryForm = std::string (*)(std::string directory);
std::vector<DriveMapping> ParseDriveMappings(std::string_view value, HostDirectoryForm hostForm);

// The entries of DLWARD_DRIVES that ParseDriveMappings ignores, each as
// "\"entry\" is ignored: why". Empty entries (";;", a trailing ";") are
// harmless and not named.
std::vector<std::string> IgnoredDriveEntries(std::string_view value);

// The mapping of `letter` (either case); nullptr when it is not mapped.
const DriveMapping* FindDrive(const std::vector<DriveMapping>& mappings, char letter);

}  // namespace dlward::platform
