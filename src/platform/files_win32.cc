// File access on a Windows host: DOS-form names become native paths (a
// drive of DLWARD_DRIVES mapped to another directory, long paths given the
// "\\?\" form), the directory search with FindFirstFileW, and the cache of
// directory listings. The file system itself compares names without regard
// to case, so names are passed through and never matched by hand.
//
// The program's texts are bytes in the hub's DOS code page: they become
// UTF-16 with the OEM code page and come back the same way, so a name with
// bytes above 127 is kept, never dropped.
// win32_text.h brings in windows.h and takes back the names it makes macros.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

#include "platform/directory_listing.h"
#include "platform/directory_match.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/win32_text.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

// ---------------------------------------------------------------- names

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back()) && path[path.size() - 2] != ':') {
    path.pop_back();
  }
  return path;
}

void AppendComponent(std::string& path, std::string_view component) {
  if (!path.empty() && !IsSeparator(path.back())) path += '\\';
  path += component;
}

// ---------------------------------------------------------------- drives

// DLWARD_DRIVES, e.g. "C=D:\hubs\test;E=\\server\fido". Unset, drive
// letters are the real ones.
std::vector<DriveMapping> DriveMappings() {
  return ParseDriveMappings(EnvironmentValue("DLWARD_DRIVES"), WithoutTrailingSeparators);
}

bool DriveExists(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(UpperAscii(letter)), L':', L'\\', L'\0'};
  return GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

// A name below a drive: "." and ".." taken by name and never above the
// drive's root, so a name from a flow file cannot climb out of the directory
// the drive stands for.
std::string BelowDrive(std::string root, std::string_view rest) {
  std::vector<std::string_view> kept;
  for (const std::string_view component : PathComponents(rest)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  if (kept.empty() && (root.empty() || root.back() != '\\')) root += '\\';
  for (const auto component : kept) AppendComponent(root, component);
  return root;
}

// ---------------------------------------------------------------- host calls

// Counts a call to the host and passes its result on. The shipped build
// only passes it on, inlined even without optimisation.
#ifdef DLWARD_TEST_HOOKS
std::uint64_t hostCalls = 0;

template <typename Result>
Result Counted(Result result) {
  ++hostCalls;
  return result;
}
#else
template <typename Result>
[[gnu::always_inline]] inline Result Counted(Result result) {
  return result;
}
#endif

// ---------------------------------------------------------------- directory cache

// A listing holds only the entries the directory search may find: regular
// files that are neither hidden nor system files, as the DOS search had it.
using Entry = ListingEntry;
using Listing = DirectoryListing;

struct DirectoryCache {
  std::map<std::wstring, Listing> listings;  // by upper-cased full path
  std::uint64_t diskReads = 0;
};

DirectoryCache& Cache() {
  static DirectoryCache cache;
  return cache;
}

// Every spelling of a directory (relative, other case, trailing separator)
// gives the same key.
std::wstring DirectoryKey(const std::string& hostDir) {
  std::wstring full = FullPath(NativePath(hostDir.empty() ? "." : hostDir));
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

bool IsListable(DWORD attributes) {
  constexpr DWORD kLeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (attributes & kLeftOut) == 0;
}

bool ReadListing(const std::string& hostDir, Listing* listing) {
  std::string pattern = hostDir.empty() ? "." : hostDir;
  AppendComponent(pattern, "*");
  WIN32_FIND_DATAW item{};
  const HANDLE search = Counted(FindFirstFileExW(NativePath(pattern).c_str(), FindExInfoBasic,
                                                 &item, FindExSearchNameMatch, nullptr, 0));
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root directory has no "." entry to find.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  } else {
    do {
      if (!IsListable(item.dwFileAttributes)) continue;
      if (!AppendReadEntry(*listing, OemFromWide(item.cFileName), false, true)) {
        FindClose(search);
        return false;
      }
    } while (Counted(FindNextFileW(search, &item)));
    // A search that stops on anything but its end read only part of the
    // directory: a listing that misses files must not pass for the whole.
    const DWORD stop = GetLastError();
    FindClose(search);
    if (stop != ERROR_NO_MORE_FILES) return false;
  }
  SortListing(*listing);
  ++Cache().diskReads;
  return true;
}

bool IsDirectory(const std::string& hostDir) {
  const DWORD attributes =
      Counted(GetFileAttributesW(NativePath(hostDir.empty() ? "." : hostDir).c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const Listing* CachedListing(const std::string& hostDir) {
  auto& listings = Cache().listings;
  const std::wstring key = DirectoryKey(hostDir);
  if (auto found = listings.find(key); found != listings.end()) return &found->second;
  if (!IsDirectory(hostDir)) return nullptr;
  Listing listing;
  if (!ReadListing(hostDir, &listing)) return nullptr;
  return &listings.emplace(key, std::move(listing)).first->second;
}

void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* leaf) {
  const std::size_t cut = hostPath.find_last_of("\\/");
  if (cut == std::string::npos) {
    *directory = HasDrive(hostPath) ? hostPath.substr(0, 2) : "";
    *leaf = hostPath.substr(directory->size());
    return;
  }
  *directory = hostPath.substr(0, cut + 1);
  *leaf = hostPath.substr(cut + 1);
}

Listing* CachedParentListing(const std::string& hostPath, std::string* leaf) {
  std::string directory;
  SplitHostPath(hostPath, &directory, leaf);
  auto found = Cache().listings.find(DirectoryKey(directory));
  return found == Cache().listings.end() ? nullptr : &found->second;
}

// Names that differ only in case are one file here: the listing keeps one
// entry per file, in the spelling on disk, and drops every spelling of a
// name that goes.
void ForgetEverySpelling(Listing& listing, const std::string& leaf) {
  while (const std::optional<Entry> entry = MatchListingEntry(listing, leaf)) {
    RemoveListingEntry(listing, std::string(entry->name));
  }
}

void NoteCreated(const std::string& hostPath) {
  std::string leaf;
  Listing* listing = CachedParentListing(hostPath, &leaf);
  if (listing != nullptr && !MatchListingEntry(*listing, leaf)) {
    AddListingEntry(*listing, leaf);
  }
}

void NoteRemoved(const std::string& hostPath) {
  std::string leaf;
  if (Listing* listing = CachedParentListing(hostPath, &leaf)) ForgetEverySpelling(*listing, leaf);
}

// ---------------------------------------------------------------- directory search

std::uint16_t PackedDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr long long kFileTimeToUnix = 11644473600LL;

long long UnixTimeOf(const FILETIME& time) {
  const auto ticks =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<long long>(ticks / 10000000ULL) - kFileTimeToUnix;
}

// The packed date of a last-write time in local time, held to the range the
// format can carry (1980-01-01 to 2107-12-31).
std::uint16_t PackedDateOf(const FILETIME& modified) {
  const LocalTime local = LocalTimeOf(UnixTimeOf(modified));
  if (local.year < 1980) return PackedDate(1980, 1, 1);
  if (local.year > 2107) return PackedDate(2107, 12, 31);
  return PackedDate(local.year, local.month, local.day);
}

// A directory that is there but could not be listed is no missing one;
// neither is one the search may not even look at.
bool ExistsUnlisted(const std::string& hostDir) {
  const DWORD attributes =
      Counted(GetFileAttributesW(NativePath(hostDir.empty() ? "." : hostDir).c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_ACCESS_DENIED;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Size and date come from the disk at search time, not from the listing, so
// files the program wrote since the listing was read show what they hold.
bool DescribeRegularFile(const std::string& hostDir, const ListingEntry& entry, FoundFile* found) {
  std::string path = hostDir.empty() ? "." : hostDir;
  AppendComponent(path, entry.name);
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!Counted(GetFileAttributesExW(NativePath(path).c_str(), GetFileExInfoStandard, &info)) ||
      !IsListable(info.dwFileAttributes)) {
    return false;
  }
  const auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  found->name = entry.name;
  found->size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 4294967295u));
  found->dosDate = PackedDateOf(info.ftLastWriteTime);
  return true;
}

// The listing read from disk holds only what the search may find; an entry
// the program added since is asked about on disk.
bool IsRegularFile(const std::string& hostDir, const ListingEntry& entry) {
  if (entry.regular) return true;
  std::string path = hostDir.empty() ? "." : hostDir;
  AppendComponent(path, entry.name);
  const DWORD attributes = Counted(GetFileAttributesW(NativePath(path).c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && IsListable(attributes);
}

const DirectoryListing* ListingToSearch(std::string_view directory, std::string* hostDir,
                                        int* result) {
  if (!directory.empty() && ResolvePath(directory, hostDir)) return nullptr;
  const DirectoryListing* listing = CachedListing(*hostDir);
  if (listing == nullptr && ExistsUnlisted(*hostDir)) *result = kSearchAccessDenied;
  return listing;
}

namespace {

// ---------------------------------------------------------------- open files

// File::descriptor is an index into this table of handles.
std::vector<HANDLE>& Handles() {
  static std::vector<HANDLE> handles;
  return handles;
}

HANDLE HandleOf(const File& file) {
  const auto& handles = Handles();
  if (file.descriptor < 0 || static_cast<std::size_t>(file.descriptor) >= handles.size()) {
    return INVALID_HANDLE_VALUE;
  }
  return handles[static_cast<std::size_t>(file.descriptor)];
}

int Register(HANDLE handle) {
  auto& handles = Handles();
  for (std::size_t slot = 0; slot < handles.size(); ++slot) {
    if (handles[slot] == INVALID_HANDLE_VALUE) {
      handles[slot] = handle;
      return static_cast<int>(slot);
    }
  }
  handles.push_back(handle);
  return static_cast<int>(handles.size() - 1);
}

Failure HostFailure(DWORD hostError, const char* operation, std::string_view name,
                    std::string_view hostPath) {
  return FailAt(HostFailureNumber(static_cast<int>(hostError), hostPath), operation,
                std::string(name), std::string(hostPath));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `hostPath`, the host path of `name`.
Failure OpenHostPath(std::string_view name, const std::string& hostPath, DWORD access,
                     DWORD disposition, const char* operation, File* file) {
  if ((access & GENERIC_WRITE) != 0 || disposition != OPEN_EXISTING) {
    if (Failure refused = RefuseWrite(operation, name, hostPath)) return refused;
  }
  const HANDLE handle = Counted(CreateFileW(NativePath(hostPath).c_str(), access, kShareAll,
                                            nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle == INVALID_HANDLE_VALUE) return HostFailure(GetLastError(), operation, name, hostPath);
  // A device name (CON, NUL, a pipe) opens too: for the program only
  // regular files are files.
  if (Counted(GetFileType(handle)) != FILE_TYPE_DISK) {
    Counted(CloseHandle(handle));
    return FailAt(kAccessError, operation, std::string(name), hostPath);
  }
  if (disposition != OPEN_EXISTING) NoteCreated(hostPath);
  *file = File{Register(handle), std::string(name), hostPath};
  return {};
}

Failure OpenFile(std::string_view name, DWORD access, DWORD disposition, const char* operation,
                 File* file) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  return OpenHostPath(name, hostPath, access, disposition, operation, file);
}

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

Failure RefuseRename(std::string_view from, const std::string& fromHost, std::string_view to,
                     const std::string& toHost) {
  if (Failure refused = RefuseWrite("rename", from, fromHost)) return refused;
  return RefuseWrite("rename to", to, toHost);
}

}  // namespace

Failure ResolvePath(std::string_view name, std::string* hostPath) {
  if (HasDrive(name)) {
    const auto mappings = DriveMappings();
    const DriveMapping* drive = FindDrive(mappings, name[0]);
    const std::string root = drive != nullptr ? drive->hostDir : std::string(name.substr(0, 2));
    // A drive letter the machine does not have fails as an unmapped one does
    // on other hosts.
    if (drive == nullptr && !DriveExists(name[0])) {
      Failure failure = Fail(kDeviceUnavailable, "resolve", std::string(name));
      failure.hint = DriveMappingHint();
      return failure;
    }
    // A drive-relative name ("C:FILE") is taken from the drive's root.
    *hostPath = BelowDrive(root, name.substr(2));
    return {};
  }
  *hostPath = name.empty() ? "." : std::string(name);
  // Relative, rooted and UNC names ("\\server\fido\out") are native already.
  std::replace(hostPath->begin(), hostPath->end(), '/', '\\');
  return {};
}

Failure OpenForReading(std::string_view name, File* file) {
  return OpenFile(name, GENERIC_READ, OPEN_EXISTING, "open", file);
}

Failure OpenFoundForReading(std::string_view name, const std::string& hostDir,
                            std::string_view found, File* file) {
  std::string hostPath = hostDir;
  AppendComponent(hostPath, found);
  return OpenHostPath(name, hostPath, GENERIC_READ, OPEN_EXISTING, "open", file);
}

Failure CreateFile(std::string_view name, File* file) {
  return OpenFile(name, kReadWrite, CREATE_ALWAYS, "create", file);
}

Failure CreateNewFile(std::string_view name, File* file) {
  return OpenFile(name, kReadWrite, CREATE_NEW, "create", file);
}

Failure OpenForAppending(std::string_view name, File* file) {
  return OpenFile(name, kReadWrite, OPEN_EXISTING, "open", file);
}

// The listing is told of it all the same: the rename that follows drops it.
Failure CreateUnlistedFile(std::string_view name, std::string hostPath, File* file) {
  return OpenHostPath(name, hostPath, kReadWrite, CREATE_NEW, "create", file);
}

// The registry keeps native paths, which the name gives on this host as
// cheaply as the host path does.
void RemoveIfInterrupted(std::string_view name, const std::string& /*hostPath*/) {
  RemoveIfInterrupted(name);
}

Failure ReadAt(const File& file, std::uint64_t offset, void* buffer, std::size_t size,
               std::size_t* got) {
  auto* bytes = static_cast<char*>(buffer);
  *got = 0;
  while (*got < size) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + *got;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - *got, 1u << 30));
    DWORD count = 0;
    if (!Counted(ReadFile(HandleOf(file), bytes + *got, chunk, &count, &at))) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return HostFailure(error, "read", file.name, file.hostPath);
    }
    if (count == 0) break;
    *got += count;
  }
  return {};
}

Failure GetFileSize(const File& file, std::uint64_t* size) {
  LARGE_INTEGER length{};
  if (!Counted(GetFileSizeEx(HandleOf(file), &length))) {
    return HostFailure(GetLastError(), "read", file.name, file.hostPath);
  }
  *size = static_cast<std::uint64_t>(length.QuadPart);
  return {};
}

Failure Append(File& file, std::string_view bytes) {
  if (Failure refused = RefuseWrite("write", file.name, file.hostPath)) return refused;
  const HANDLE handle = HandleOf(file);
  while (!bytes.empty()) {
    // Offset 0xFFFFFFFF:FFFFFFFF writes at the end of the file.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFFu;
    atEnd.OffsetHigh = 0xFFFFFFFFu;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD count = 0;
    if (!Counted(WriteFile(handle, bytes.data(), chunk, &count, &atEnd))) {
      return HostFailure(GetLastError(), "write", file.name, file.hostPath);
    }
    if (count == 0) return FailAt(kDiskFull, "write", file.name, file.hostPath);
    bytes.remove_prefix(count);
  }
  return {};
}

Failure SetFileSize(File& file, std::uint64_t size) {
  if (Failure refused = RefuseWrite("write", file.name, file.hostPath)) return refused;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!Counted(SetFileInformationByHandle(HandleOf(file), FileEndOfFileInfo, &end, sizeof end))) {
    return HostFailure(GetLastError(), "write", file.name, file.hostPath);
  }
  return {};
}

Failure Close(File& file) {
  const HANDLE handle = HandleOf(file);
  const int descriptor = file.descriptor;
  file.descriptor = -1;
  if (handle == INVALID_HANDLE_VALUE) return {};
  Handles()[static_cast<std::size_t>(descriptor)] = INVALID_HANDLE_VALUE;
  if (!Counted(CloseHandle(handle))) {
    return HostFailure(GetLastError(), "close", file.name, file.hostPath);
  }
  return {};
}

Failure DeleteFile(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("delete", name, hostPath)) return refused;
  if (!Counted(DeleteFileW(NativePath(hostPath).c_str()))) {
    return HostFailure(GetLastError(), "delete", name, hostPath);
  }
  NoteRemoved(hostPath);
  return {};
}

namespace {

// RenameNoReplace for a `from` whose host path is known: only `to` is
// resolved, into *toHost.
Failure RenameFromHost(std::string_view from, const std::string& fromHost, std::string_view to,
                       std::string* toHost) {
  if (Failure failure = ResolvePath(to, toHost)) return failure;
  if (Failure refused = RefuseRename(from, fromHost, to, *toHost)) return refused;
  // Without MOVEFILE_REPLACE_EXISTING an existing target is an error.
  if (!Counted(MoveFileExW(NativePath(fromHost).c_str(), NativePath(*toHost).c_str(), 0))) {
    const DWORD error = GetLastError();
    const bool sourceMissing =
        error == ERROR_FILE_NOT_FOUND ||
        Counted(GetFileAttributesW(NativePath(fromHost).c_str())) == INVALID_FILE_ATTRIBUTES;
    return sourceMissing ? HostFailure(error, "rename", from, fromHost)
                         : HostFailure(error, "rename", to, *toHost);
  }
  NoteRemoved(fromHost);
  NoteCreated(*toHost);
  return {};
}

}  // namespace

Failure RenameNoReplace(std::string_view from, std::string_view to) {
  std::string fromHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  std::string toHost;
  return RenameFromHost(from, fromHost, to, &toHost);
}

// The file system matches the name itself: nothing to find beside `from`,
// and the listing holds `from` (CreateUnlistedFile notes it here).
Failure RenameNoReplaceBeside(std::string_view from, const std::string& fromHost,
                              bool /*fromListed*/, std::string_view to, std::string_view /*toLeaf*/,
                              std::string* toHost) {
  return RenameFromHost(from, fromHost, to, toHost);
}

Failure RenameReplacing(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  if (Failure refused = RefuseRename(from, fromHost, to, toHost)) return refused;
  const DWORD attributes = Counted(GetFileAttributesW(NativePath(toHost).c_str()));
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return FailAt(kAccessError, "rename", std::string(to), toHost);
  }
  if (!Counted(MoveFileExW(NativePath(fromHost).c_str(), NativePath(toHost).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
    return HostFailure(GetLastError(), "rename", to, toHost);
  }
  NoteRemoved(fromHost);
  NoteCreated(toHost);
  return {};
}

Failure SyncFile(File& file) {
  if (Failure refused = RefuseWrite("write", file.name, file.hostPath)) return refused;
  if (!Counted(FlushFileBuffers(HandleOf(file)))) {
    return HostFailure(GetLastError(), "write", file.name, file.hostPath);
  }
  return {};
}

// The lock is one byte far beyond the end of the file, so the process id
// and start time written in it stay readable to anyone who looks.
Failure LockFile(std::string_view name, File* file, bool* locked, bool* existed) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("lock", name, hostPath)) return refused;
  *locked = false;
  *existed = false;
  HANDLE handle = Counted(CreateFileW(NativePath(hostPath).c_str(), kReadWrite, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
    *existed = true;
    handle = Counted(CreateFileW(NativePath(hostPath).c_str(), kReadWrite, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A lock file being removed by the run that ends: it still holds it.
    if (*existed && error == ERROR_ACCESS_DENIED) return {};
    return HostFailure(error, "create", name, hostPath);
  }
  OVERLAPPED at{};
  at.OffsetHigh = 1;
  if (!Counted(
          LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))) {
    const DWORD error = GetLastError();
    Counted(CloseHandle(handle));
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return {};
    return HostFailure(error, "lock", name, hostPath);
  }
  if (!*existed) NoteCreated(hostPath);
  *file = File{Register(handle), std::string(name), hostPath};
  *locked = true;
  return {};
}

void CloseAllFiles() {
  for (HANDLE& handle : Handles()) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
}

namespace {

std::int64_t UnixTimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return UnixTimeOf(now);
}

}  // namespace

Failure GetFileAge(std::string_view name, std::int64_t* seconds) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!Counted(GetFileAttributesExW(NativePath(hostPath).c_str(), GetFileExInfoStandard, &info))) {
    return HostFailure(GetLastError(), "examine", name, hostPath);
  }
  const std::int64_t age = UnixTimeNow() - UnixTimeOf(info.ftLastWriteTime);
  *seconds = age > 0 ? age : 0;
  return {};
}

// The file system compares names without regard to case: a flag in any
// spelling is the flag every mailer looks for.
bool NamesAreCaseSensitive() { return false; }

std::uint64_t DirectoryReadCount() { return Cache().diskReads; }

#ifdef DLWARD_TEST_HOOKS
std::uint64_t HostCallCount() { return hostCalls; }
#endif

// Here the file system answers for every spelling at once: the listing is
// told whether the file exists now, in the spelling it has on disk.
void RefreshDirectoryEntry(std::string_view name) {
  std::string hostPath;
  std::string leaf;
  if (ResolvePath(name, &hostPath)) return;
  Listing* listing = CachedParentListing(hostPath, &leaf);
  if (listing == nullptr || leaf.empty()) return;
  ForgetEverySpelling(*listing, leaf);
  WIN32_FIND_DATAW item{};
  const HANDLE search = Counted(FindFirstFileExW(NativePath(hostPath).c_str(), FindExInfoBasic,
                                                 &item, FindExSearchNameMatch, nullptr, 0));
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  if (IsListable(item.dwFileAttributes)) AddListingEntry(*listing, OemFromWide(item.cFileName));
}

// Every spelling is one name here: the refresh asks the file system once.
int FindSpellingsOnDisk(std::string_view name, std::string_view present,
                        std::vector<std::string>* names) {
  RefreshDirectoryEntry(name);
  return FindNamesBut(name, present, names);
}

void ForgetDirectoryListings() { Cache().listings.clear(); }

// ---------------------------------------------------------------- start directory

namespace {

std::string CurrentDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return ".";
  buffer.resize(length);
  return OemFromWide(buffer);
}

// The part of `path` below `directory` ("" for the directory itself),
// compared without regard to case, or false when it does not lie below it.
bool PathBelow(const std::string& path, const std::string& directory, std::string* below) {
  const std::string upperPath = UpperCaseAscii(path);
  std::string upperDir = UpperCaseAscii(directory);
  while (!upperDir.empty() && upperDir.back() == '\\') upperDir.pop_back();
  if (upperPath.compare(0, upperDir.size(), upperDir) != 0) return false;
  if (path.size() > upperDir.size() && path[upperDir.size()] != '\\') return false;
  *below = path.substr(std::min(upperDir.size() + 1, path.size()));
  return true;
}

}  // namespace

// "C:\FIDO\DLWARD.DMY"; "C:\\DLWARD.DMY" in a drive's root, the doubled
// backslash kept on every host for flow files and logs that already hold it.
std::string StartDirectoryFileName(std::string_view fileName) {
  const std::string current = CurrentDirectory();
  std::size_t bestLength = 0;
  std::string dosForm;
  for (const auto& drive : DriveMappings()) {
    const std::string directory = OemFromWide(FullPath(WideFromOem(drive.hostDir)));
    std::string below;
    if (!PathBelow(current, directory, &below)) continue;
    if (!dosForm.empty() && directory.size() <= bestLength) continue;
    bestLength = directory.size();
    dosForm = std::string{drive.letter, ':', '\\'} + UpperCaseAscii(below);
  }
  if (dosForm.empty()) dosForm = UpperCaseAscii(current);
  return dosForm + "\\" + std::string(fileName);
}

// NTFS and FAT log or write their directory changes themselves; a
// directory handle cannot be flushed without backup rights. Refused all the
// same where writes are, as on other hosts.
Failure SyncDirectoryOf(std::string_view name) {
  if (!WritesRefused()) return {};
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  return SyncDirectoryOf(name, hostPath);
}

Failure SyncDirectoryOf(std::string_view name, const std::string& hostPath) {
  if (!WritesRefused()) return {};
  return RefuseWrite("sync the directory of", name, hostPath);
}

namespace {

// Whether a directory between the mapped drive holding `path` (or the
// volume's root) and the file is a link or junction.
bool ReachedThroughLink(const std::string& path, const std::string& anchor) {
  std::string directory = path;
  while (true) {
    const std::size_t separator = directory.find_last_of('\\');
    if (separator == std::string::npos || separator < 3) return false;
    directory.resize(separator);
    if (!anchor.empty() && UpperCaseAscii(directory).size() <= anchor.size()) return false;
    const DWORD attributes = Counted(GetFileAttributesW(NativePath(directory).c_str()));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return true;
  }
}

bool KnownThroughLink(const std::string& path, const std::string& anchor,
                      ExaminedDirectories* known) {
  const std::string parent = path.substr(0, path.find_last_of('\\') + 1);
  if (known != nullptr) {
    for (const ExaminedDirectories::Directory& directory : known->known) {
      if (directory.path == parent) return directory.throughLink;
    }
  }
  const bool throughLink = ReachedThroughLink(path, anchor);
  if (known != nullptr) known->known.push_back({parent, "", throughLink});
  return throughLink;
}

// What the directories of `name` say of it; *path: its full host path.
Failure ExaminePath(std::string_view name, DeletionView* view, ExaminedDirectories* known,
                    std::string* path) {
  *view = DeletionView{};
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  *path = OemFromWide(FullPath(WideFromOem(hostPath)));
  std::string anchor;
  for (const auto& drive : DriveMappings()) {
    const std::string root = UpperCaseAscii(OemFromWide(FullPath(WideFromOem(drive.hostDir))));
    std::string below;
    if (PathBelow(*path, root, &below) && root.size() > anchor.size()) anchor = root;
  }
  view->outsideDrives = !DriveMappings().empty() && anchor.empty();
  view->canonicalPath = UpperCaseAscii(*path);
  view->throughLink = KnownThroughLink(*path, anchor, known);
  return {};
}

}  // namespace

Failure CanonicalPathOf(std::string_view name, std::string* canonicalPath,
                        ExaminedDirectories& known) {
  DeletionView view;
  std::string path;
  Failure failure = ExaminePath(name, &view, &known, &path);
  *canonicalPath = view.canonicalPath;
  return failure;
}

Failure ExamineForDeletion(std::string_view name, DeletionView* view, ExaminedDirectories* known) {
  std::string path;
  if (Failure failure = ExaminePath(name, view, known, &path)) return failure;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!Counted(GetFileAttributesExW(NativePath(path).c_str(), GetFileExInfoStandard, &info))) {
    return {};
  }
  const DWORD attributes = info.dwFileAttributes;
  view->exists = true;
  view->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  view->regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                 FILE_ATTRIBUTE_DEVICE)) == 0;
  return {};
}

// Rights on Windows are not a matter of one account: the rule for root's
// runs has no counterpart here.
bool RunsAsSuperuser() { return false; }

}  // namespace dlward::platform
