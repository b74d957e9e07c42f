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
// Returns 0 with at least one match, 2 when nothing matches a name without
// wildcards, 18 when nothing matches a pattern with wildcards, 3 when the
// directory does not exist, 5 (access denied) when it exists but cannot be
// listed.
int FindFiles(std::string_view pattern, std::vector<FoundFile>* matches);

// The same search for the names alone, with the same results: a name the
// directory listing already shows to be a regular file is taken as it is,
// without asking the disk for its size and date (a directory of 100,000
// messages costs one listing, not 100,000 more calls).
int FindNames(std::string_view pattern, std::vector<std::string>* names);

}  // namespace dlward::platform
