// The directory search in its DOS form: the first match of a pattern, and
// the failure a directory that cannot be listed ends the run with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/directory_search.h"
#include "platform/failure.h"

namespace dlward {

// What a directory search (FileFindFirst, platform::FindFiles) returns: the
// platform search's own results.
using platform::kSearchAccessDenied;
using platform::kSearchFound;
using platform::kSearchNoFile;
using platform::kSearchNoMoreFiles;
using platform::kSearchNoPath;

// A directory that cannot be listed is not an empty one: a search result of
// kSearchAccessDenied becomes access denied (75) naming the directory part
// of `pattern` and its host path, so the run ends rather than taking the
// directory for empty. No failure for any other result.
Failure SearchFailure(int result, std::string_view pattern);

// Result of the directory search: its first match.
struct FileProbe {
  std::string foundDir;         // the pattern up to and including its last "\\"
  std::string foundName;        // name of the match as stored; empty after a miss
  std::uint32_t foundDate = 0;  // packed date of the match
  std::uint32_t foundSize = 0;
};

// kSearchFound on a match (fields set), else kSearchNoFile, kSearchNoPath,
// kSearchAccessDenied or kSearchNoMoreFiles; a miss leaves foundDate and foundSize unchanged.
int FileFindFirst(FileProbe& probe, std::string_view pattern);

}  // namespace dlward
