#include "maintenance/would_delete.h"

#include <cstdint>

#include "platform/files.h"
#include "run/file_helpers.h"
#include "run/screen_log.h"

namespace dlward {
Failure NarrateBusyFlag(RunLog& log, const std::string& name) {
  const std::string directory = name.substr(0, name.find_last_of("\\/") + 1);
  FileProbe probe;
  if (FileFindFirst(probe, directory + "*") == kSearchNoPath) return Failure{};
  LogLine(log, "Would take  : busy flag " + name);
  return Failure{};
}

void NarrateDeletion(RunLog& log, std::set<std::string>& named, const std::string& name) {
  if (name.find_first_of("*?") != std::string::npos) return;
  FileProbe probe;
  if (FileFindFirst(probe, name) != kSearchFound) return;
  std::string hostPath;
  if (platform::ResolvePath(name, &hostPath)) return;
  if (!named.insert(hostPath).second) return;
  LogLine(log, "Would delete: " + name + " (" + std::to_string(probe.foundSize) + " bytes)");
}

}  // namespace dlward
