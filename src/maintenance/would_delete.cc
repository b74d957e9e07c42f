#include "maintenance/would_delete.h"

#include <cstdint>
#include <vector>

#include "platform/directory_search.h"
#include "platform/files.h"
#include "run/dos_path.h"
#include "run/dos_search.h"
#include "run/screen_log.h"

namespace dlward {

// Whether the flag's directory exists is asked by the flag's own name: a
// search of the whole directory would look at every file in it, for every
// node, while the name is a single lookup in its listing.
Failure NarrateBusyFlag(RunLog& log, const std::string& name) {
  const std::string directory = DirectoryPart(name);
  std::vector<std::string> found;
  const int result = platform::FindNames(name, &found);
  if (Failure f = SearchFailure(result, directory)) return f;
  if (result == kSearchNoPath) return Failure{};
  LogLine(log, "Would take  : busy flag " + name);
  return Failure{};
}

Failure NarrateDeletion(RunLog& log, std::set<std::string>& named, const std::string& name,
                        bool hold) {
  if (name.find_first_of("*?") != std::string::npos) return Failure{};
  FileProbe probe;
  const int result = FileFindFirst(probe, name);
  if (result != kSearchFound) return SearchFailure(result, name);
  std::string hostPath;
  if (platform::ResolvePath(name, &hostPath)) return Failure{};
  if (!named.insert(hostPath).second) return Failure{};
  LogLine(log, (hold ? "Would hold  : " : "Would delete: ") + name + " (" +
                   std::to_string(probe.foundSize) + " bytes)");
  return Failure{};
}

}  // namespace dlward
