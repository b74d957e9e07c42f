// Whether the directories a run will write into exist, told in terms an
// operator of this host can act on: the host path tried and the drive table.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos_names.h"
#include "platform/drive_table.h"
#include "platform/files.h"
#include "platform/system.h"

namespace dlward::platform {

std::string DriveMappingHint() {
  const char* value = std::getenv("DLWARD_DRIVES");
  const std::string example = "LETTER=host directory, ';' between, e.g. 'C=/srv/fido/c;D=/mnt/hub'";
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

std::vector<std::string> DriveTableProblems() {
  const char* value = std::getenv("DLWARD_DRIVES");
  std::vector<std::string> problems = IgnoredDriveEntries(value != nullptr ? value : "");
  for (const DriveMapping& drive : DriveMappings()) {
    struct stat info {};
    if (stat(drive.hostDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    problems.push_back("\"" + std::string(1, drive.letter) + "=" + drive.hostDir +
                       "\": no such directory on this host");
  }
  return problems;
}

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string ParentDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

}  // namespace

std::string FullHostPath(std::string_view name) {
  std::string hostPath;
  if (ResolvePath(name, &hostPath)) return "";
  if (!hostPath.starts_with('/')) hostPath = CurrentDirectory() + "/" + hostPath;
  return hostPath;
}

Failure CheckWritableDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (access(hostPath.c_str(), W_OK | X_OK) == 0) return Failure{};
  return FailAt(HostFailureNumber(errno, hostPath), "write into", std::string(name), hostPath);
}

// Removing an entry takes write and search permission on its directory; in
// a sticky directory (such as /tmp) also owning the file or the directory.
Failure CheckDeletable(const std::string& hostPath) {
  const std::string directory = ParentDirectory(hostPath);
  int error = access(directory.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
  struct stat dirInfo {};
  struct stat fileInfo {};
  if (error == 0 && stat(directory.c_str(), &dirInfo) == 0 && (dirInfo.st_mode & S_ISVTX) != 0 &&
      lstat(hostPath.c_str(), &fileInfo) == 0 && geteuid() != 0 && fileInfo.st_uid != geteuid() &&
      dirInfo.st_uid != geteuid()) {
    error = EACCES;
  }
  if (error == 0) return Failure{};
  return FailAt(HostFailureNumber(error, hostPath), "delete", hostPath, hostPath);
}

}  // namespace dlward::platform
