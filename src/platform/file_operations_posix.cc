// Deleting and renaming on a POSIX host, keeping the cached listings true.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/fault_injection.h"
#include "platform/file_operations.h"
#include "platform/host_calls.h"
#include "platform/path_resolver.h"

namespace dlward::platform {
namespace {

// Renames without replacing; 0 or the host error.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (Counted(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the flag: a second link fails on an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) {
    const int error = errno;
    unlink(to.c_str());
    return error;
  }
  return 0;
}

// Which of the two names a failed rename is about: the source when it is
// missing, else the target.
Failure RenameFailure(int error, std::string_view from, const std::string& fromHost,
                      std::string_view to, const std::string& toHost) {
  struct stat info {};
  if (error != EEXIST && Counted(lstat(fromHost.c_str(), &info)) != 0) {
    return HostFailure(error, "rename", from, fromHost);
  }
  return HostFailure(error, "rename", to, toHost);
}

}  // namespace

Failure DeleteFile(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  int injected = 0;
  if (FaultFires(FaultKind::kDelete, hostPath, &injected)) {
    return HostFailure(injected, "delete", name, hostPath);
  }
  if (Counted(unlink(hostPath.c_str())) != 0) return HostFailure(errno, "delete", name, hostPath);
  NoteRemoved(hostPath);
  return {};
}

Failure RenameNoReplace(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  int error = 0;
  if (FaultFires(FaultKind::kRename, toHost, &error) ||
      (error = RenameWithoutReplacing(fromHost, toHost)) != 0) {
    return RenameFailure(error, from, fromHost, to, toHost);
  }
  NoteRemoved(fromHost);
  NoteCreated(toHost);
  return {};
}

Failure RenameReplacing(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  struct stat info {};
  if (Counted(lstat(toHost.c_str(), &info)) == 0 && !S_ISREG(info.st_mode)) {
    return FailAt(kAccessError, "rename", std::string(to), toHost);
  }
  int error = 0;
  if (FaultFires(FaultKind::kRename, toHost, &error) ||
      (Counted(rename(fromHost.c_str(), toHost.c_str())) != 0 && (error = errno) != 0)) {
    return RenameFailure(error, from, fromHost, to, toHost);
  }
  NoteRemoved(fromHost);
  NoteCreated(toHost);
  return {};
}

Failure GetFileAge(std::string_view name, std::int64_t* seconds) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  struct stat info {};
  if (stat(hostPath.c_str(), &info) != 0) return HostFailure(errno, "examine", name, hostPath);
  const std::int64_t age = static_cast<std::int64_t>(time(nullptr)) - info.st_mtime;
  *seconds = age > 0 ? age : 0;
  return {};
}

bool NamesAreCaseSensitive() { return true; }

}  // namespace dlward::platform
