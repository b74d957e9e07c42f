// Open files on a POSIX host, and the list of the descriptors the program
// holds, which ErrorExit closes in one go.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/fault_injection.h"
#include "platform/host_calls.h"
#include "platform/host_names.h"
#include "platform/open_files.h"
#include "platform/path_resolver.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

// A file opened for reading only keeps the size its open found: the
// program reads such a file once, straight after opening it.
struct OpenDescriptor {
  int descriptor = -1;
  std::int64_t readOnlySize = -1;  // -1 for writable files
};

std::vector<OpenDescriptor>& OpenDescriptors() {
  static std::vector<OpenDescriptor> descriptors;
  return descriptors;
}

// Searched from the end: the file asked about is mostly the one opened
// last, behind the few the run keeps open throughout (the log, the lock).
OpenDescriptor* FindOpen(int descriptor) {
  auto& open = OpenDescriptors();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (it->descriptor == descriptor) return &*it;
  }
  return nullptr;
}

bool Unregister(int descriptor) {
  auto& open = OpenDescriptors();
  OpenDescriptor* found = FindOpen(descriptor);
  if (found == nullptr) return false;
  *found = open.back();
  open.pop_back();
  return true;
}

bool IsRegularFile(int descriptor, std::int64_t* size) {
  struct stat info;  // fstat fills it in
  if (Counted(fstat(descriptor, &info)) != 0 || !S_ISREG(info.st_mode)) return false;
  *size = static_cast<std::int64_t>(info.st_size);
  return true;
}

// Makes `file` the open `descriptor`, closing what it held before. Its
// strings keep their room: a scan that opens thousands of files through
// one File allocates nothing for their names.
void Take(File* file, int descriptor, std::string_view name, std::string* hostPath) {
  if (file->descriptor >= 0) (void)Close(*file);
  file->descriptor = descriptor;
  file->name.assign(name);
  file->hostPath.swap(*hostPath);
}

// A closed file lends the room of its host path to the new one; an open
// one keeps it until the new file is open.
std::string HostPathRoom(File* file) {
  std::string hostPath;
  if (file->descriptor < 0) hostPath.swap(file->hostPath);
  return hostPath;
}

// Opens `hostPath`, the host path of `name`. `injectable`: a fault injected
// into creating files may fire here; a second open for the same creation
// is no second creation to fail. `listed`: a file created is noted in its
// directory's cached listing.
Failure OpenHostPath(std::string_view name, std::string& hostPath, int flags, const char* operation,
                     File* file, bool injectable, bool listed = true) {
  if ((flags & (O_CREAT | O_ACCMODE)) != O_RDONLY) {
    if (Failure refused = RefuseWrite(operation, name, hostPath)) return refused;
  }
  int descriptor = -1;
  int injected = 0;
  if ((flags & O_CREAT) != 0 && injectable && FaultFires(FaultKind::kCreate, hostPath, &injected)) {
    return HostFailure(injected, operation, name, hostPath);
  }
  do {
    descriptor = Counted(open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return HostFailure(errno, operation, name, hostPath);
  // Opening a directory "succeeds" on POSIX, and a pipe would block the run:
  // for the program only regular files are files. A file O_EXCL created is
  // one (the open refuses any name that exists, a link too) and empty.
  // O_NONBLOCK stays: it changes nothing for a regular file.
  std::int64_t size = 0;
  if ((flags & O_EXCL) == 0 && !IsRegularFile(descriptor, &size)) {
    Counted(close(descriptor));
    return FailAt(kAccessError, operation, std::string(name), hostPath);
  }
  OpenDescriptors().push_back({descriptor, (flags & O_ACCMODE) == O_RDONLY ? size : -1});
  if ((flags & O_CREAT) != 0 && listed) NoteCreated(hostPath);
  Take(file, descriptor, name, &hostPath);
  return {};
}

Failure OpenFile(std::string_view name, int flags, const char* operation, File* file,
                 bool injectable = true) {
  std::string hostPath = HostPathRoom(file);
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  return OpenHostPath(name, hostPath, flags, operation, file, injectable);
}

}  // namespace

Failure OpenForReading(std::string_view name, File* file) {
  return OpenFile(name, O_RDONLY, "open", file);
}

Failure OpenFoundForReading(std::string_view name, const std::string& hostDir,
                            std::string_view found, File* file) {
  // A backslash a host name may hold separates a directory from a name
  // below it in the DOS name: that name is resolved as such.
  if (found.find('\\') != std::string_view::npos) return OpenForReading(name, file);
  std::string hostPath = HostPathRoom(file);
  hostPath.reserve(hostDir.size() + 1 + found.size());
  hostPath = hostDir;
  AppendComponent(hostPath, found);
  return OpenHostPath(name, hostPath, O_RDONLY, "open", file, true);
}

// Writable files are opened for reading too and always write at their end.
// Only a regular file is replaced: a link is not followed into truncating
// whatever it points to, and a pipe, device or directory of that name is
// never opened. Most often the name is free: the file is then created new,
// which no link or device can be, without a look at the name first.
Failure CreateFile(std::string_view name, File* file) {
  Failure created = OpenFile(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL, "create", file);
  if (created.number != kFileExists) return created;
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  struct stat info {};
  if (Counted(lstat(hostPath.c_str(), &info)) == 0 && !S_ISREG(info.st_mode)) {
    return FailAt(kAccessError, "create", std::string(name), hostPath);
  }
  return OpenFile(name, O_RDWR | O_APPEND | O_CREAT | O_TRUNC, "create", file, false);
}

Failure CreateNewFile(std::string_view name, File* file) {
  return OpenFile(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL, "create", file);
}

Failure OpenForAppending(std::string_view name, File* file) {
  return OpenFile(name, O_RDWR | O_APPEND, "open", file);
}

Failure ReadAt(const File& file, std::uint64_t offset, void* buffer, std::size_t size,
               std::size_t* got) {
  auto* bytes = static_cast<char*>(buffer);
  *got = 0;
  // Reading at the known end of a read-only file would only return nothing.
  if (const OpenDescriptor* open = FindOpen(file.descriptor); open && open->readOnlySize >= 0) {
    const auto end = static_cast<std::uint64_t>(open->readOnlySize);
    size =
        offset >= end ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset));
  }
  while (*got < size) {
    const ssize_t count = Counted(
        pread(file.descriptor, bytes + *got, size - *got, static_cast<off_t>(offset + *got)));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return HostFailure(errno, "read", file.name, file.hostPath);
    if (count == 0) break;
    *got += static_cast<std::size_t>(count);
  }
  return {};
}

Failure GetFileSize(const File& file, std::uint64_t* size) {
  if (const OpenDescriptor* open = FindOpen(file.descriptor); open && open->readOnlySize >= 0) {
    *size = static_cast<std::uint64_t>(open->readOnlySize);
    return {};
  }
  struct stat info {};
  if (Counted(fstat(file.descriptor, &info)) != 0) {
    return HostFailure(errno, "read", file.name, file.hostPath);
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return {};
}

namespace {

// Writes all bytes; 0 or the host error.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = Counted(write(descriptor, bytes.data(), bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

}  // namespace

Failure Append(File& file, std::string_view bytes) {
  if (Failure refused = RefuseWrite("write", file.name, file.hostPath)) return refused;
  int error = 0;
  if (FaultFires(FaultKind::kWrite, file.hostPath, &error)) {
    (void)WriteAll(file.descriptor, bytes.substr(0, bytes.size() / 2));
  } else {
    error = WriteAll(file.descriptor, bytes);
  }
  if (error != 0) return HostFailure(error, "write", file.name, file.hostPath);
  return {};
}

Failure SetFileSize(File& file, std::uint64_t size) {
  if (Failure refused = RefuseWrite("write", file.name, file.hostPath)) return refused;
  int result = 0;
  do {
    result = Counted(ftruncate(file.descriptor, static_cast<off_t>(size)));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return HostFailure(errno, "write", file.name, file.hostPath);
  return {};
}

Failure Close(File& file) {
  const int descriptor = file.descriptor;
  file.descriptor = -1;
  // A descriptor CloseAllFiles has closed may already belong to another file.
  if (descriptor < 0 || !Unregister(descriptor)) return {};
  // After EINTR the descriptor is closed on Linux; retrying could close another.
  int error = Counted(close(descriptor)) != 0 && errno != EINTR ? errno : 0;
  if (FaultFires(FaultKind::kClose, file.hostPath, &error) || error != 0) {
    return HostFailure(error, "close", file.name, file.hostPath);
  }
  return {};
}

Failure SyncFile(File& file) {
  if (Failure refused = RefuseWrite("write", file.name, file.hostPath)) return refused;
  int error = 0;
  if (FaultFires(FaultKind::kSync, file.hostPath, &error) ||
      (Counted(fsync(file.descriptor)) != 0 && (error = errno) != 0)) {
    return HostFailure(error, "write", file.name, file.hostPath);
  }
  return {};
}

namespace {

// Opens the lock file, creating it when it is missing; -1 with errno set.
int OpenLockFile(const std::string& hostPath, bool* existed) {
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int descriptor = Counted(open(hostPath.c_str(), kFlags | O_CREAT | O_EXCL, 0644));
  *existed = descriptor < 0 && errno == EEXIST;
  if (*existed) descriptor = Counted(open(hostPath.c_str(), kFlags));
  return descriptor;
}

// The lock holds only while the name still leads to the file locked: a run
// ending removes its lock file, and a lock taken on that file after it was
// removed would guard nothing.
bool StillNamed(int descriptor, const std::string& hostPath) {
  struct stat open {};
  struct stat named {};
  return Counted(fstat(descriptor, &open)) == 0 && Counted(lstat(hostPath.c_str(), &named)) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

Failure LockFile(std::string_view name, File* file, bool* locked, bool* existed) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("lock", name, hostPath)) return refused;
  *locked = false;
  // A few tries: each one lost is a run that ended in between.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int descriptor = OpenLockFile(hostPath, existed);
    if (descriptor < 0 && errno == ENOENT && *existed) continue;
    if (descriptor < 0) return HostFailure(errno, "create", name, hostPath);
    std::int64_t size = 0;
    if (!IsRegularFile(descriptor, &size)) {
      Counted(close(descriptor));
      return FailAt(kAccessError, "lock", std::string(name), hostPath);
    }
    if (Counted(flock(descriptor, LOCK_EX | LOCK_NB)) != 0) {
      const int error = errno;
      Counted(close(descriptor));
      if (error == EWOULDBLOCK) return {};
      return HostFailure(error, "lock", name, hostPath);
    }
    if (!StillNamed(descriptor, hostPath)) {
      Counted(close(descriptor));
      continue;
    }
    OpenDescriptors().push_back({descriptor, -1});
    if (!*existed) NoteCreated(hostPath);
    *file = File{descriptor, std::string(name), hostPath};
    *locked = true;
    return {};
  }
  return FailAt(kAccessError, "lock", std::string(name), hostPath);
}

void CloseAllFiles() {
  for (const auto& open : OpenDescriptors()) close(open.descriptor);
  OpenDescriptors().clear();
}

#ifdef DLWARD_TEST_HOOKS
std::uint64_t HostCallCount() { return hostCalls; }
#endif

// As OpenHostPath creates a file new (O_EXCL: nothing of that name, a link
// neither, was there, so it is a regular file), but without the note.
Failure CreateUnlistedFile(std::string_view name, std::string hostPath, File* file) {
  return OpenHostPath(name, hostPath, O_RDWR | O_APPEND | O_CREAT | O_EXCL, "create", file, true,
                      false);
}

}  // namespace dlward::platform
