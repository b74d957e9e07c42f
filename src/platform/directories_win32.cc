// Whether the directories a run will write into exist, told in terms an
// operator of a Windows host can act on: the native path tried and how drive
// letters are taken.
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/win32_text.h"

namespace dlward::platform {

std::string DriveMappingHint() {
  const std::string value = EnvironmentValue("DLWARD_DRIVES");
  const std::string example =
      "LETTER=directory, ';' between, e.g. \"C=D:\\HUBCOPY;E=\\\\server\\fido\"";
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

std::vector<std::string> DriveTableProblems() {
  const std::string value = EnvironmentValue("DLWARD_DRIVES");
  std::vector<std::string> problems = IgnoredDriveEntries(value);
  for (const DriveMapping& drive : ParseDriveMappings(value, [](std::string d) { return d; })) {
    const DWORD attributes = GetFileAttributesW(NativePath(drive.hostDir).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    problems.push_back("\"" + std::string(1, drive.letter) + "=" + drive.hostDir +
                       "\": no such directory on this machine");
  }
  return problems;
}

std::string FullHostPath(std::string_view name) {
  std::string hostPath;
  if (ResolvePath(name, &hostPath)) return "";
  return OemFromWide(FullPath(WideFromOem(hostPath)));
}

// Windows lets a program write into a directory that carries the read-only
// attribute; what it refuses shows in the access rights, which are asked
// for by opening the directory for adding files.
Failure CheckWritableDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  const HANDLE handle = CreateFileW(NativePath(hostPath).c_str(), FILE_ADD_FILE | FILE_DELETE_CHILD,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return Failure{};
  }
  const int number = HostFailureNumber(static_cast<int>(GetLastError()), hostPath);
  return FailAt(number, "write into", std::string(name), hostPath);
}

// A file with the read-only attribute cannot be deleted.
Failure CheckDeletable(const std::string& hostPath) {
  const DWORD attributes = GetFileAttributesW(NativePath(hostPath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return Failure{};
  }
  return FailAt(kAccessError, "delete (read-only)", hostPath, hostPath);
}

}  // namespace dlward::platform
