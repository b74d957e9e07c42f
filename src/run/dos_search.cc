/*
 * Runs a pattern search and keeps its first match, and turns a refused directory listing into a
 * failure.
 */
#include "run/dos_search.h"

#include <utility>
#include <vector>

#include "platform/files.h"
#include "run/dos_path.h"

namespace dlward {

Failure SearchFailure(int result, std::string_view pattern) {
  if (result != kSearchAccessDenied) return Failure{};
  std::string directory = DirectoryPart(pattern);
  if (directory.empty()) directory = ".";
  std::string hostPath;
  // A path that cannot be resolved does not replace the access failure; it is reported with an
  // empty host path.
  if (platform::ResolvePath(directory, &hostPath)) hostPath.clear();
  return FailAt(kAccessError, "search", std::move(directory), std::move(hostPath));
}

int FileFindFirst(FileProbe& probe, std::string_view pattern) {
  probe.foundDir = DirectoryPart(pattern);
  // Cleared before the search, so a miss cannot leave an earlier name behind.
  probe.foundName.clear();
  std::vector<platform::FoundFile> matches;
  const int result = platform::FindFiles(pattern, &matches);
  if (result != kSearchFound) return result;
  const platform::FoundFile& found = matches.front();
  probe.foundName = found.name;
  probe.foundDate = found.dosDate;
  probe.foundSize = found.size;
  return kSearchFound;
}

}  // namespace dlward
