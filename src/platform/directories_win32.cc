// Whether the directories a run will write into exist, told in terms an
// operator of a Windows host can act on: the native path tried and how drive
// letters are taken.
#include "platform/files.h"
#include "platform/system.h"
#include "platform/win32_text.h"

namespace dlward::platform {

std::string DriveMappingHint() {
  const std::string value = EnvironmentValue("DLWARD_DRIVES");
  const std::string example =
      "LETTER=directory, ';' between, e.g. C=D:\\HUBCOPY;E=\\\\server\\fido";
  if (value.empty()) {
    return "DLWARD_DRIVES is not set, so drive letters are this machine's own (" + example + ")";
  }
  return "drives are mapped by DLWARD_DRIVES=" + value + " (" + example + ")";
}

Failure CheckDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  const DWORD attributes = GetFileAttributesW(NativePath(hostPath).c_str());
  Failure failure;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int number = HostFailureNumber(static_cast<int>(GetLastError()), hostPath);
    failure = FailAt(number, "find", std::string(name), hostPath);
    // A missing directory is a path not found, whether or not its parent is.
    if (failure.number == kFileNotFound) failure.number = kPathNotFound;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    failure = FailAt(kPathNotFound, "find", std::string(name), hostPath);
  } else {
    return Failure{};
  }
  failure.hint = DriveMappingHint();
  return failure;
}

}  // namespace dlward::platform
