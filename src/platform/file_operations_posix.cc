// Deleting and renaming on a POSIX host, keeping the cached listings true.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/directory_cache_internal.h"
#include "platform/directory_match.h"
#include "platform/directory_search.h"
#include "platform/drive_table.h"
#include "platform/fault_injection.h"
#include "platform/file_operations.h"
#include "platform/host_calls.h"
#include "platform/host_names.h"
#include "platform/path_resolver.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

// Renames without replacing; 0 or the host error.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  // The kernel checks for the target and renames in one step, so no file can appear under that
  // name in between.
  if (Counted(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)) == 0)
    return 0;
  // Only a missing flag or a missing call leads on to the link; EEXIST, EXDEV and the rest go back
  // to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the flag: a second link fails on an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  // For a moment the file has both names. If the old one cannot be removed, the new one is taken
  // back, and errno is saved before that unlink can change it.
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
  // EEXIST is about the target by definition. For other errors lstat looks at the source itself,
  // so a dangling link still counts as present.
  if (error != EEXIST && Counted(lstat(fromHost.c_str(), &info)) != 0) {
    return HostFailure(error, "rename", from, fromHost);
  }
  return HostFailure(error, "rename", to, toHost);
}

// A rename writes at both ends: one directory loses a name, the other gains one. The source is
// asked first, so its refusal is the one reported when both would be refused.
Failure RefuseRename(std::string_view from, const std::string& fromHost, std::string_view to,
                     const std::string& toHost) {
  if (Failure refused = RefuseWrite("rename", from, fromHost)) return refused;
  return RefuseWrite("rename to", to, toHost);
}

// RenameNoReplace once both host paths are known; `fromListed`: the cached
// listing may hold `from`. A `from` it does not hold that stays because
// `to` is taken is made known to it.
Failure RenameResolved(std::string_view from, const std::string& fromHost, std::string_view to,
                       const std::string& toHost, bool fromListed) {
  if (Failure refused = RefuseRename(from, fromHost, to, toHost)) return refused;
  int error = 0;
  if (FaultFires(FaultKind::kRename, toHost, &error) ||
      (error = RenameWithoutReplacing(fromHost, toHost)) != 0) {
    if (error == EEXIST && !fromListed) NoteCreated(fromHost);
    return RenameFailure(error, from, fromHost, to, toHost);
  }
  if (fromListed) NoteRemoved(fromHost);
  NoteCreated(toHost);
  return {};
}

}  // namespace

Failure DeleteFile(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("delete", name, hostPath)) return refused;
  int injected = 0;
  if (FaultFires(FaultKind::kDelete, hostPath, &injected)) {
    return HostFailure(injected, "delete", name, hostPath);
  }
  // unlink removes a symbolic link itself, not the file it points to. The cached listing is told
  // only after success.
  if (Counted(unlink(hostPath.c_str())) != 0) return HostFailure(errno, "delete", name, hostPath);
  NoteRemoved(hostPath);
  return {};
}

Failure RenameNoReplace(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  return RenameResolved(from, fromHost, to, toHost, true);
}

// A directory whose listing is not cached (forgotten since `from` was
// made, or unreadable) is left to the resolver, which reads it or takes
// the name as given.
Failure RenameNoReplaceBeside(std::string_view from, const std::string& fromHost, bool fromListed,
                              std::string_view to, std::string_view toLeaf, std::string* toHost) {
  if (toLeaf.empty() || !HostPathBeside(fromHost, toLeaf, toHost)) {
    if (Failure failure = ResolvePath(to, toHost)) return failure;
  }
  return RenameResolved(from, fromHost, to, *toHost, fromListed);
}

Failure RenameReplacing(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  if (Failure refused = RefuseRename(from, fromHost, to, toHost)) return refused;
  struct stat info {};
  // rename would replace a symbolic link without complaint, so the target is examined with lstat
  // first. When lstat fails, usually because there is no such file, the rename goes ahead.
  if (Counted(lstat(toHost.c_str(), &info)) == 0 && !S_ISREG(info.st_mode)) {
    return FailAt(kAccessError, "rename", std::string(to), toHost);
  }
  int error = 0;
  if (FaultFires(FaultKind::kRename, toHost, &error) ||
      (Counted(rename(fromHost.c_str(), toHost.c_str())) != 0 && (error = errno) != 0)) {
    return RenameFailure(error, from, fromHost, to, toHost);
  }
  // Removed is noted before created: if both names are the same, rename succeeds without doing
  // anything, and the name must still end up listed.
  NoteRemoved(fromHost);
  NoteCreated(toHost);
  return {};
}

Failure GetFileAge(std::string_view name, std::int64_t* seconds) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  struct stat info {};
  // stat follows links, so the age is that of the file a link points to.
  if (stat(hostPath.c_str(), &info) != 0) return HostFailure(errno, "examine", name, hostPath);
  // At clock 1000 a file modified at 940 is 60 seconds old; one modified at 1060 gives -60, which
  // becomes 0.
  const std::int64_t age = static_cast<std::int64_t>(time(nullptr)) - info.st_mtime;
  *seconds = age > 0 ? age : 0;
  return {};
}

bool NamesAreCaseSensitive() { return true; }

namespace {

// The directories synced stay open for the run: a run syncs the same few
// (inbound, netmail, outbound) again and again.
int DirectoryDescriptor(std::string_view directory) {
  static std::vector<std::pair<std::string, int>> open;
  for (const auto& [path, descriptor] : open) {
    if (path == directory) return descriptor;
  }
  const std::string path(directory);
  const int descriptor = Counted(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor >= 0) open.emplace_back(path, descriptor);
  return descriptor;
}

// The directory that holds `hostPath`, within it.
std::string_view HostDirectoryOf(const std::string& hostPath) {
  std::string_view leaf;
  const std::string_view directory = HostDirectoryPart(hostPath, &leaf);
  return directory.empty() ? "." : directory;
}

}  // namespace

Failure SyncDirectoryOf(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  return SyncDirectoryOf(name, hostPath);
}

Failure SyncDirectoryOf(std::string_view name, const std::string& hostPath) {
  const std::string_view directory = HostDirectoryOf(hostPath);
  if (Failure refused = RefuseWrite("sync the directory of", name, hostPath)) return refused;
  const int descriptor = DirectoryDescriptor(directory);
  if (descriptor < 0) return HostFailure(errno, "write", name, directory);
  int error = 0;
  if (FaultFires(FaultKind::kSync, directory, &error) ||
      (Counted(fsync(descriptor)) != 0 && (error = errno) != 0)) {
    return HostFailure(error, "write", name, directory);
  }
  return {};
}

namespace {

// "/a/./b//../c" as "/a/c": the path the names spell, links not followed.
std::string LexicalPath(std::string_view path) {
  std::string result;
  result.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      const std::size_t last = result.rfind('/');
      result.resize(last == std::string::npos ? 0 : last);
    } else if (!part.empty() && part != ".") {
      result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result.empty() ? "/" : result;
}

// Whether LexicalPath would give `path` back as it is: absolute, without
// empty, "." or ".." components and without a closing "/" (but "/").
bool IsLexical(std::string_view path) {
  if (path == "/") return true;
  if (!path.starts_with('/') || path.ends_with('/')) return false;
  for (std::size_t slash = 0; slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const std::string_view rest = path.substr(slash + 1);
    if (rest.starts_with('/') || rest == "." || rest.starts_with("./") || rest == ".." ||
        rest.starts_with("../")) {
      return false;
    }
  }
  return true;
}

std::string AbsolutePath(const std::string& hostPath) {
  if (IsLexical(hostPath)) return hostPath;
  if (hostPath.starts_with("/")) return LexicalPath(hostPath);
  char current[PATH_MAX];
  if (getcwd(current, sizeof current) == nullptr) return LexicalPath("/" + hostPath);
  return LexicalPath(std::string(current) + "/" + hostPath);
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // Empty stands for any failure of realpath: a missing directory, but also one on the way that
  // may not be searched.
  return Counted(realpath(path.c_str(), resolved)) != nullptr ? std::string(resolved) : "";
}

bool Below(std::string_view path, std::string_view directory) {
  if (directory == "/") return true;
  return path.starts_with(directory) &&
         (path.size() == directory.size() || path[directory.size()] == '/');
}

const ExaminedDirectories::Directory* FindKnown(const ExaminedDirectories& known,
                                                const std::string& path) {
  for (const ExaminedDirectories::Directory& directory : known.known) {
    if (directory.path == path) return &directory;
  }
  return nullptr;
}

// A drive's root is resolved once a node, whichever of its directories the
// node's files lie in. Noted as the directory it is: no link lies between a
// root and itself, so it is not reached through one.
std::string DriveRootRealPath(const std::string& root, ExaminedDirectories& known) {
  // The result is a copy, since a later push_back may move the entries of the list.
  if (const ExaminedDirectories::Directory* found = FindKnown(known, root)) return found->real;
  known.known.push_back({root, RealPath(root)});
  return known.known.back().real;
}

// The directory the sysop gave (a mapped drive's root) may itself be a
// link: only links below it count. Without one, any link on the way does.
std::string ExpectedRealParent(const std::string& parent, const std::vector<DriveMapping>& drives,
                               ExaminedDirectories& known) {
  // The longest matching root wins: with "/srv" and "/srv/c" both mapped, "/srv/c/out" is measured
  // from "/srv/c".
  std::string anchor;
  for (const DriveMapping& drive : drives) {
    const std::string root = AbsolutePath(drive.hostDir);
    if (Below(parent, root) && root.size() > anchor.size()) anchor = root;
  }
  // With no root above it, the path is expected to resolve to itself, so a link anywhere on the
  // way makes a difference.
  if (anchor.empty()) return parent;
  const std::string realAnchor = DriveRootRealPath(anchor, known);
  if (realAnchor.empty()) return parent;
  // If root "/srv/c" is a link to "/data/c", then "/srv/c/out" is expected at "/data/c/out". If
  // "out" is itself a link elsewhere, the real path differs and throughLink is set.
  const std::string rest = anchor == "/" ? parent : parent.substr(anchor.size());
  // Joining "/" and "/out" would give "//out", which never equals a real path, so the rest stands
  // alone.
  if (realAnchor == "/") return rest.empty() ? "/" : rest;
  return realAnchor + rest;
}

// Asked for every file: a root given as a plain absolute path (as it mostly
// is) is compared as it stands, without making it absolute again.
bool OutsideDrives(const std::string& path, const std::vector<DriveMapping>& drives) {
  if (drives.empty()) return false;
  for (const DriveMapping& drive : drives) {
    const bool below = IsLexical(drive.hostDir) ? Below(path, drive.hostDir)
                                                : Below(path, AbsolutePath(drive.hostDir));
    if (below) return false;
  }
  return true;
}

// One call where realpath makes one for every directory on the way (and
// ExpectedRealParent as many again for the drive's root): a path the kernel
// resolves without meeting a symbolic link is its own real path, and so is
// every directory on it, the drive's root too. Nothing is remembered from
// one node to the next; any failure (a link on the way, a missing
// directory, a kernel without openat2) takes the walk.
bool ResolvesWithoutLinks(const std::string& path) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long descriptor = Counted(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  if (descriptor < 0) return false;
  Counted(close(static_cast<int>(descriptor)));
  return true;
#else
  (void)path;
  return false;
#endif
}

ExaminedDirectories::Directory ExamineDirectory(const std::string& parent,
                                                const std::vector<DriveMapping>& drives,
                                                ExaminedDirectories& known) {
  if (ResolvesWithoutLinks(parent)) return {parent, parent, false};
  ExaminedDirectories::Directory directory{parent, RealPath(parent)};
  if (!directory.real.empty()) {
    directory.throughLink = directory.real != ExpectedRealParent(parent, drives, known);
  }
  return directory;
}

const ExaminedDirectories::Directory& KnownDirectory(const std::string& parent,
                                                     const std::vector<DriveMapping>& drives,
                                                     ExaminedDirectories& known) {
  if (const ExaminedDirectories::Directory* found = FindKnown(known, parent)) return *found;
  // Examined into a local first, because ExamineDirectory may add a drive's root to the same list.
  // The reference returned holds only until the next entry is added.
  ExaminedDirectories::Directory examined = ExamineDirectory(parent, drives, known);
  known.known.push_back(std::move(examined));
  return known.known.back();
}

// What the directories of `name` say of it; *path: its absolute host path.
Failure ExaminePath(std::string_view name, DeletionView* view, ExaminedDirectories& known,
                    std::string* path) {
  *view = DeletionView{};
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  *path = AbsolutePath(hostPath);
  // The path is absolute, so a slash is always found.
  const std::size_t slash = path->rfind('/');
  const std::string parent = slash == 0 ? "/" : path->substr(0, slash);
  const std::vector<DriveMapping>& drives = DriveMappings();
  view->outsideDrives = OutsideDrives(*path, drives);
  const ExaminedDirectories::Directory& directory = KnownDirectory(parent, drives, known);
  // Missing directories are not a failure: the caller gets an empty canonicalPath, with
  // outsideDrives already set.
  if (directory.real.empty()) return {};
  // Only the directories are resolved and the last name is kept as spelled: "/srv/c/out/1.pkt"
  // with its directory really at "/data/c/out" becomes "/data/c/out/1.pkt". A real path of "/" is
  // left out to avoid a double slash.
  view->canonicalPath = (directory.real == "/" ? "" : directory.real) + path->substr(slash);
  view->throughLink = directory.throughLink;
  return {};
}

}  // namespace

Failure CanonicalPathOf(std::string_view name, std::string* canonicalPath,
                        ExaminedDirectories& known) {
  // ExaminePath resets the view before anything can fail, so on failure the caller gets an empty
  // path and no stale one.
  DeletionView view;
  std::string path;
  Failure failure = ExaminePath(name, &view, known, &path);
  *canonicalPath = view.canonicalPath;
  return failure;
}

Failure ExamineForDeletion(std::string_view name, DeletionView* view, ExaminedDirectories* known) {
  // Stands in when the caller passes no memory, and is forgotten with this call.
  ExaminedDirectories once;
  std::string path;
  if (Failure failure = ExaminePath(name, view, known != nullptr ? *known : once, &path)) {
    return failure;
  }
  if (view->canonicalPath.empty()) return {};
  struct stat info {};
  // The entry itself is examined, so a symbolic link exists but is not regular. If lstat fails,
  // the view says the file does not exist and the call still succeeds.
  if (Counted(lstat(path.c_str(), &info)) != 0) return {};
  view->exists = true;
  view->regular = S_ISREG(info.st_mode);
  // Looks at the file's own mode bits, not its directory's: 0664 sets this, 0644 does not.
  view->writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  view->size = static_cast<std::uint64_t>(info.st_size);
  return {};
}

namespace {

// Whether `path` is a regular file now (through a link too); the listing
// learns whether its name exists.
bool RegularOnDisk(DirectoryListing& listing, const std::string& path, std::string_view leaf) {
  struct stat info {};
  if (!LearnSpelling(listing, path, leaf, &info)) return false;
  if (S_ISLNK(info.st_mode) && Counted(stat(path.c_str(), &info)) != 0) return false;
  return S_ISREG(info.st_mode);
}

}  // namespace

int FindSpellingsOnDisk(std::string_view name, std::string_view present,
                        std::vector<std::string>* names) {
  std::string hostPath;
  std::string leaf;
  // The listing was not read, or `name` does not resolve: the search for
  // it reads the directory and tells what is there.
  if (ResolvePath(name, &hostPath)) return FindNamesBut(name, present, names);
  DirectoryListing* listing = CachedParentListing(hostPath, &leaf);
  if (listing == nullptr || leaf.empty() || leaf.starts_with('.')) {
    return FindNamesBut(name, present, names);
  }
  std::string directory;
  SplitHostPath(hostPath, &directory, &leaf);
  bool found = false;
  for (const std::string& spelling : SpellingsOf(*listing, leaf)) {
    if (spelling == present) {
      found = true;
      continue;
    }
    std::string path = directory;
    AppendComponent(path, spelling);
    if (!RegularOnDisk(*listing, path, spelling)) continue;
    names->push_back(spelling);
    found = true;
  }
  return found ? kSearchFound : kSearchNoFile;
}

// Asks for the effective user, the one whose rights the kernel applies to file access.
bool RunsAsSuperuser() { return geteuid() == 0; }

}  // namespace dlward::platform
