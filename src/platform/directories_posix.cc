// Whether the directories a run will write into exist, told in terms an
// operator of this host can act on: the host path tried and the drive table.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/system.h"

namespace dlward::platform {

std::string DriveMappingHint() {
  const char* value = std::getenv("DLWARD_DRIVES");
  const std::string example = "LETTER=host directory, ';' between, e.g. C=/srv/fido/c;D=/mnt/hub";
  if (value == nullptr || *value == '\0') {
    return "DLWARD_DRIVES is not set, so no drive letter is mapped (" + example + ")";
  }
  return "drives are mapped by DLWARD_DRIVES=" + std::string(value) + " (" + example + ")";
}

Failure CheckDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  struct stat info {};
  Failure failure;
  if (stat(hostPath.c_str(), &info) != 0) {
    failure = FailAt(HostFailureNumber(errno, hostPath), "find", std::string(name), hostPath);
    // A missing directory is a path not found, whether or not its parent is.
    if (failure.number == kFileNotFound) failure.number = kPathNotFound;
  } else if (!S_ISDIR(info.st_mode)) {
    failure = FailAt(kPathNotFound, "find", std::string(name), hostPath);
  } else {
    return Failure{};
  }
  failure.hint = DriveMappingHint();
  return failure;
}

}  // namespace dlward::platform
