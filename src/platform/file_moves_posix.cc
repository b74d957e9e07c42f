// Moving files whole and the holding area's directories on a POSIX host.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/directory_cache_internal.h"
#include "platform/fault_injection.h"
#include "platform/file_moves.h"
#include "platform/host_calls.h"
#include "platform/path_resolver.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

// Works on the text alone and is never empty: "/srv/c/out" gives "/srv/c", "/out" gives "/", "out"
// gives ".".
std::string ParentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// A directory's entries reach the disk only when the directory is synced.
void SyncDirectory(const std::string& hostDir) {
  // Failures are not reported: callers have already changed the directory, and a missed sync does
  // not undo that.
  const int fd = Counted(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return;
  Counted(fsync(fd));
  Counted(close(fd));
}

// Returns 0 or the errno value; EXDEV from here makes MoveFileWhole copy instead.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (Counted(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)) == 0)
    return 0;
  // EINVAL (flag not supported by the file system) and ENOSYS (no such kernel call) fall through
  // to the link. Other errors, EEXIST and EXDEV among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (Counted(link(from.c_str(), to.c_str())) != 0) return errno;
  if (Counted(unlink(from.c_str())) != 0) {
    // Saved first, because the unlink that takes the new name back may overwrite errno.
    const int error = errno;
    unlink(to.c_str());
    return error;
  }
  return 0;
}

int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = Counted(write(fd, bytes, size));
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno and could repeat for ever, so it counts as a full disk.
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    // A short write resumes where it stopped: 4096 of 65536 bytes taken leaves 61440 to go.
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Copies `from` into the new file `to` and syncs it; 0 or the host error.
int CopyAndSync(const std::string& from, const std::string& to) {
  const int in = Counted(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in < 0) return errno;
  // O_EXCL insists on a new file, so CopyAcross must remove a leftover of that name first.
  const int out = Counted(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out < 0) {
    const int error = errno;
    Counted(close(in));
    return error;
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    // A regular file of 100000 bytes normally arrives as 65536, then 34464, then 0, which ends the
    // loop with error 0.
    const ssize_t got = Counted(read(in, buffer, sizeof buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    int injected = 0;
    if (FaultFires(FaultKind::kWrite, to, &injected)) {
      error = injected;
      break;
    }
    if ((error = WriteAll(out, buffer, static_cast<std::size_t>(got))) != 0) break;
  }
  // The bytes must be on disk before CopyAcross gives the copy its final name, or a power cut
  // could leave that name on an incomplete file.
  if (error == 0 && Counted(fsync(out)) != 0) error = errno;
  // close can still report a failed write, but it must not hide an earlier error.
  if (Counted(close(out)) != 0 && error == 0) error = errno;
  Counted(close(in));
  return error;
}

// Across file systems: copy beside the target, then rename, then delete
// the source. The copy has a name no mailer or tosser looks at.
Failure CopyAcross(std::string_view from, const std::string& fromHost, std::string_view to,
                   const std::string& toHost) {
  // "001" is copied as "001.$$$" in the same directory, so the rename that follows stays within
  // one file system.
  const std::string part = toHost + ".$$$";
  // One of this name was left by a run killed while it copied: ours, and
  // never given its final name.
  unlink(part.c_str());
  if (const int error = CopyAndSync(fromHost, part); error != 0) {
    unlink(part.c_str());
    return HostFailure(error, "copy", to, toHost);
  }
  // On this path a taken target name shows only after the copying; the copy is then dropped and
  // the source stays.
  if (const int error = RenameWithoutReplacing(part, toHost); error != 0) {
    unlink(part.c_str());
    return HostFailure(error, "rename", to, toHost);
  }
  NoteCreated(toHost);
  // The new name must be durable before the source is unlinked, or a power cut could lose both.
  SyncDirectory(ParentOf(toHost));
  int injected = 0;
  // From here on a failure leaves two complete files and names the source, as the target is
  // already in place.
  if (FaultFires(FaultKind::kDelete, fromHost, &injected)) {
    return HostFailure(injected, "delete", from, fromHost);
  }
  if (Counted(unlink(fromHost.c_str())) != 0) return HostFailure(errno, "delete", from, fromHost);
  NoteRemoved(fromHost);
  SyncDirectory(ParentOf(fromHost));
  return {};
}

}  // namespace

Failure MoveFileWhole(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  if (Failure refused = RefuseWrite("move", from, fromHost)) return refused;
  if (Failure refused = RefuseWrite("move to", to, toHost)) return refused;
  int error = 0;
  // An injected EXDEV lets a test reach CopyAcross on a single file system.
  if (!FaultFires(FaultKind::kRename, toHost, &error)) {
    error = RenameWithoutReplacing(fromHost, toHost);
  }
  if (error == EXDEV) return CopyAcross(from, fromHost, to, toHost);
  if (error != 0) {
    struct stat info {};
    // ENOENT can mean a missing source or a missing target directory; lstat tells which name to
    // report. EEXIST concerns the target, so it needs no look.
    const bool sourceMissing = error != EEXIST && Counted(lstat(fromHost.c_str(), &info)) != 0;
    return sourceMissing ? HostFailure(error, "move", from, fromHost)
                         : HostFailure(error, "move", to, toHost);
  }
  NoteRemoved(fromHost);
  NoteCreated(toHost);
  SyncDirectory(ParentOf(toHost));
  if (ParentOf(toHost) != ParentOf(fromHost)) SyncDirectory(ParentOf(fromHost));
  return {};
}

Failure MakeDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("create directory", name, hostPath)) return refused;
  int error = 0;
  if (FaultFires(FaultKind::kCreate, hostPath, &error)) {
    return HostFailure(error, "create directory", name, hostPath);
  }
  if (Counted(mkdir(hostPath.c_str(), 0755)) == 0) {
    NoteCreated(hostPath);
    SyncDirectory(ParentOf(hostPath));
    return {};
  }
  error = errno;
  struct stat info {};
  // stat follows links, so a link to a directory is accepted too, while a plain file of that name
  // stays an error.
  if (error == EEXIST && stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return HostFailure(error, "create directory", name, hostPath);
}

Failure RemoveEmptyDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("remove directory", name, hostPath)) return refused;
  if (Counted(rmdir(hostPath.c_str())) != 0) {
    return HostFailure(errno, "remove directory", name, hostPath);
  }
  NoteRemoved(hostPath);
  return {};
}

Failure ListEntries(std::string_view name, std::vector<DirectoryEntry>* entries) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  DIR* dir = Counted(opendir(hostPath.c_str()));
  if (dir == nullptr) return HostFailure(errno, "list", name, hostPath);
  // Cleared only once the directory is open, so a failed call leaves the caller's list as it was.
  entries->clear();
  while (const dirent* entry = readdir(dir)) {
    const std::string leaf = entry->d_name;
    if (leaf == "." || leaf == "..") continue;
    struct stat info {};
    // lstat does not follow links, so the next test leaves them out along with devices and
    // sockets. An entry that vanished since readdir is skipped.
    if (Counted(lstat((hostPath + "/" + leaf).c_str(), &info)) != 0) continue;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
    entries->push_back({leaf, S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_size)});
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return {};
}

}  // namespace dlward::platform
