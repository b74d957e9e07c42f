#include "maintenance/would_delete.h"

#include <cstdint>

#include "platform/files.h"
#include "run/file_helpers.h"
#include "run/screen_log.h"

namespace dlward {
Failure NarrateBusyFlag(RunLog& log, const std::string& name) {
  const std::string directory = name.substr(0, name.find_last_of("\\/") + 1);
  FileProbe probe;
  const int result = FileFindFirst(probe, directory + "*");
  if (Failure f = SearchFailure(result, directory)) return f;
  if (result == kSearchNoPath) return Failure{};
  LogLine(log, "Would take  : busy flag " + name);
  return Failure{};
}

Failure NarrateDeletion(RunLog& log, std::set<std::string>& named, const std::string& name) {
  if (name.find_first_of("*?") != std::string::npos) return Failure{};
  FileProbe probe;
  const int result = FileFindFirst(probe, name);
  if (result != kSearchFound) return SearchFailure(result, name);
  std::string hostPath;
  if (platform::ResolvePath(name, &hostPath)) return Failure{};
  if (!named.insert(hostPath).second) return Failure{};
  LogLine(log, "Would delete: " + name + " (" + std::to_string(probe.foundSize) + " bytes)");
  return Failure{};
}

}  // namespace dlward
