// The directory search with DOS semantics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dlward::platform {

// Directory search with DOS semantics. The last component of `pattern` may
// hold "*" and "?"; letters match without regard to case; only regular files
// (a link counts as what it points to) whose names do not begin with "." are
// found. Matches come sorted by their upper-cased names.
struct FoundFile {
  std::string name;           // as stored on disk
  std::uint32_t size = 0;     // capped at 4294967295
  std::uint16_t dosDate = 0;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
};
// The results of a search, in the numbers of the DOS search it follows.
inline constexpr int kSearchFound = 0;         // at least one match
inline constexpr int kSearchNoFile = 2;        // nothing matches a name without wildcards
inline constexpr int kSearchNoPath = 3;        // the directory does not exist
inline constexpr int kSearchAccessDenied = 5;  // it exists but cannot be listed
inline constexpr int kSearchNoMoreFiles = 18;  // nothing (more) matches a pattern with wildcards

int FindFiles(std::string_view pattern, std::vector<FoundFile>* matches);

// The same search for the names alone, with the same results: a name the
// directory listing already shows to be a regular file is taken as it is,
// without asking the disk for its size and date (a directory of 100,000
// messages costs one listing, not 100,000 more calls).
int FindNames(std::string_view pattern, std::vector<std::string>* names);
// And the host directory they lie in (*hostDir), to open them by with
// OpenFoundForReading.
int FindNames(std::string_view pattern, std::vector<std::string>* names, std::string* hostDir);

}  // namespace dlward::platform
