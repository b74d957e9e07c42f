// File access on a POSIX host: DOS-form names resolved against the drive
// table and case-insensitive directory entries, the directory search, and the
// cache of directory listings both of them read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <unordered_map>

#include "platform/directory_listing.h"
#include "platform/files.h"
#include "platform/system.h"

namespace dlward::platform {
namespace {

// ---------------------------------------------------------------- host calls

std::uint64_t hostCalls = 0;

// Counts a call to the host and passes its result on.
template <typename Result>
Result Counted(Result result) {
  ++hostCalls;
  return result;
}

// ---------------------------------------------------------------- names

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  return upper;
}

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && UpperAscii(name[0]) >= 'A' &&
         UpperAscii(name[0]) <= 'Z';
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void AppendComponent(std::string& path, std::string_view component) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += component;
}

// Splits a host path into its directory ("" for the current one) and the
// last component.
void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* leaf) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) {
    directory->clear();
    *leaf = hostPath;
    return;
  }
  *directory = slash == 0 ? "/" : hostPath.substr(0, slash);
  *leaf = hostPath.substr(slash + 1);
}

// ---------------------------------------------------------------- drives

struct DriveMapping {
  char letter = 0;  // upper case
  std::string hostDir;
};

// DLWARD_DRIVES, e.g. "C=/srv/fido/c;D=/mnt/hub". Entries without a letter,
// "=" or directory are ignored.
std::vector<DriveMapping> ParseDriveMappings(std::string_view rest) {
  std::vector<DriveMapping> mappings;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const char letter = entry.empty() ? '\0' : UpperAscii(entry[0]);
    if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z') continue;
    mappings.push_back({letter, WithoutTrailingSlashes(std::string(entry.substr(2)))});
  }
  return mappings;
}

// The table is parsed again only when the variable has changed (tests set it).
const std::vector<DriveMapping>& DriveMappings() {
  static std::string parsedValue;
  static std::vector<DriveMapping> mappings;
  const char* value = getenv("DLWARD_DRIVES");
  const std::string_view text = value != nullptr ? value : "";
  if (text != parsedValue || mappings.empty()) {
    parsedValue = text;
    mappings = ParseDriveMappings(text);
  }
  return mappings;
}

const DriveMapping* FindDrive(const std::vector<DriveMapping>& mappings, char letter) {
  for (const auto& mapping : mappings) {
    if (mapping.letter == UpperAscii(letter)) return &mapping;
  }
  return nullptr;
}

// ---------------------------------------------------------------- directory cache

using Entry = ListingEntry;
using Listing = DirectoryListing;

// A directory is identified by device and inode, so every name of it (a
// relative or absolute path, a second drive letter, a symbolic link) shares
// one listing and sees the changes the program makes.
using DirectoryKey = std::pair<dev_t, ino_t>;

struct DirectoryCache {
  std::map<DirectoryKey, Listing> listings;
  // The listing of each absolute host directory once looked up: the path
  // of a folder is resolved once per run, not stat-ed again on every name
  // that passes through it. The program creates and removes files, never
  // folders, so a folder keeps its listing for the run.
  std::unordered_map<std::string, Listing*> byPath;
  std::uint64_t diskReads = 0;
};

DirectoryCache& Cache() {
  static DirectoryCache cache;
  return cache;
}

const char* DirectoryArgument(const std::string& hostDir) {
  return hostDir.empty() ? "." : hostDir.c_str();
}

bool DirectoryKeyOf(const std::string& hostDir, DirectoryKey* key) {
  struct stat info {};
  if (Counted(stat(DirectoryArgument(hostDir), &info)) != 0 || !S_ISDIR(info.st_mode)) return false;
  *key = {info.st_dev, info.st_ino};
  return true;
}

bool ReadListing(const std::string& hostDir, Listing* listing) {
  DIR* stream = Counted(opendir(DirectoryArgument(hostDir)));
  if (stream == nullptr) return false;
  while (const dirent* item = readdir(stream)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    listing->read.push_back({std::string(name), item->d_type == DT_DIR, false});
  }
  Counted(closedir(stream));
  SortListing(*listing);
  ++Cache().diskReads;
  return true;
}

// The listing of a host directory, read from disk on first use; nullptr when
// it is not a readable directory.
Listing* ListingByKey(const std::string& hostDir) {
  DirectoryKey key;
  if (!DirectoryKeyOf(hostDir, &key)) return nullptr;
  auto& listings = Cache().listings;
  if (auto found = listings.find(key); found != listings.end()) return &found->second;
  Listing listing;
  if (!ReadListing(hostDir, &listing)) return nullptr;
  return &listings.emplace(key, std::move(listing)).first->second;
}

// Relative paths change their meaning with the current directory: only
// absolute ones are remembered by their text.
Listing* CachedListing(const std::string& hostDir) {
  const bool absolute = !hostDir.empty() && hostDir[0] == '/';
  auto& byPath = Cache().byPath;
  if (absolute) {
    if (auto found = byPath.find(hostDir); found != byPath.end()) return found->second;
  }
  Listing* listing = ListingByKey(hostDir);
  if (absolute && listing != nullptr) byPath.emplace(hostDir, listing);
  return listing;
}

// The listing of the directory holding `hostPath` when it is cached.
Listing* CachedParentListing(const std::string& hostPath, std::string* leaf) {
  std::string directory;
  SplitHostPath(hostPath, &directory, leaf);
  if (auto found = Cache().byPath.find(directory); found != Cache().byPath.end()) {
    return found->second;
  }
  DirectoryKey key;
  if (!DirectoryKeyOf(directory, &key)) return nullptr;
  auto found = Cache().listings.find(key);
  return found == Cache().listings.end() ? nullptr : &found->second;
}

void NoteCreated(const std::string& hostPath) {
  std::string leaf;
  if (Listing* listing = CachedParentListing(hostPath, &leaf)) AddListingEntry(*listing, leaf);
}

void NoteRemoved(const std::string& hostPath) {
  std::string leaf;
  if (Listing* listing = CachedParentListing(hostPath, &leaf)) RemoveListingEntry(*listing, leaf);
}

// ---------------------------------------------------------------- resolution

// The host directory a name starts from ("" for the current directory) and
// the rest of the name below it.
Failure SplitStart(std::string_view name, std::string* start, std::string_view* rest) {
  *rest = name;
  start->clear();
  if (HasDrive(name)) {
    const auto& mappings = DriveMappings();
    const DriveMapping* drive = FindDrive(mappings, name[0]);
    if (drive == nullptr) {
      Failure failure = Fail(kDeviceUnavailable, "resolve", std::string(name));
      failure.hint = DriveMappingHint();
      return failure;
    }
    *start = drive->hostDir;
    rest->remove_prefix(2);
  } else if (!name.empty() && IsSeparator(name[0])) {
    *start = "/";
  }
  return {};
}

std::vector<std::string_view> Components(std::string_view rest) {
  std::vector<std::string_view> components;
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > 0) components.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return components;
}

// ---------------------------------------------------------------- directory search

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::uint16_t PackedDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The packed date of a modification time, held to the range the format can
// carry (1980-01-01 to 2107-12-31).
std::uint16_t PackedDateOf(time_t modified) {
  const LocalTime local = LocalTimeOf(static_cast<long long>(modified));
  if (local.year < 1980) return PackedDate(1980, 1, 1);
  if (local.year > 2107) return PackedDate(2107, 12, 31);
  return PackedDate(local.year, local.month, local.day);
}

// Size and date come from the disk at search time, not from the listing, so
// files the program wrote since the listing was read show what they hold.
bool DescribeRegularFile(const std::string& hostDir, const Entry& entry, FoundFile* found) {
  std::string path = hostDir.empty() ? "." : hostDir;
  AppendComponent(path, entry.name);
  struct stat info {};
  if (entry.directory || Counted(stat(path.c_str(), &info)) != 0 || !S_ISREG(info.st_mode))
    return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  found->name = entry.name;
  found->size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 4294967295u));
  found->dosDate = PackedDateOf(info.st_mtime);
  return true;
}

// Splits a pattern into its directory part (up to the last separator, or the
// drive) and its last component.
void SplitPattern(std::string_view pattern, std::string_view* directory, std::string_view* last) {
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    ++cut;
  } else {
    cut = HasDrive(pattern) ? 2 : 0;
  }
  *directory = pattern.substr(0, cut);
  *last = pattern.substr(cut);
}

void CollectMatches(const std::string& hostDir, const Listing& listing, std::string_view last,
                    std::vector<FoundFile>* matches) {
  const std::string upperPattern = UpperName(last);
  // Entries are sorted by upper-cased name: only the run that starts with the
  // pattern's fixed prefix can match ("00F004D2.?LO" looks at a handful of
  // entries of a large outbound).
  const std::string prefix = upperPattern.substr(0, upperPattern.find_first_of("*?"));
  for (const Entry* entry : ListingEntriesFrom(listing, prefix)) {
    FoundFile found;
    if (entry->name[0] == '.' || !WildcardMatch(upperPattern, UpperName(entry->name))) continue;
    if (DescribeRegularFile(hostDir, *entry, &found)) matches->push_back(std::move(found));
  }
}

// ---------------------------------------------------------------- open files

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

OpenDescriptor* FindOpen(int descriptor) {
  for (auto& open : OpenDescriptors()) {
    if (open.descriptor == descriptor) return &open;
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

Failure HostFailure(int hostError, const char* operation, std::string_view name,
                    std::string_view hostPath) {
  return FailAt(HostFailureNumber(hostError, hostPath), operation, std::string(name),
                std::string(hostPath));
}

bool IsRegularFile(int descriptor, std::int64_t* size) {
  struct stat info {};
  if (Counted(fstat(descriptor, &info)) != 0 || !S_ISREG(info.st_mode)) return false;
  *size = static_cast<std::int64_t>(info.st_size);
  return true;
}

Failure OpenFile(std::string_view name, int flags, const char* operation, File* file) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  int descriptor = -1;
  do {
    descriptor = Counted(open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return HostFailure(errno, operation, name, hostPath);
  // Opening a directory "succeeds" on POSIX, and a pipe would block the run:
  // for the program only regular files are files.
  // O_NONBLOCK stays: it changes nothing for a regular file.
  std::int64_t size = 0;
  if (!IsRegularFile(descriptor, &size)) {
    Counted(close(descriptor));
    return FailAt(kAccessError, operation, std::string(name), hostPath);
  }
  OpenDescriptors().push_back({descriptor, (flags & O_ACCMODE) == O_RDONLY ? size : -1});
  if ((flags & O_CREAT) != 0) NoteCreated(hostPath);
  *file = File{descriptor, std::string(name), hostPath};
  return {};
}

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

Failure ResolvePath(std::string_view name, std::string* hostPath) {
  std::string path;
  std::string_view rest;
  if (Failure failure = SplitStart(name, &path, &rest)) return failure;
  // On a drive, "." and ".." are taken as DOS takes them: by name, and never
  // above the drive's root, so a name from a flow file cannot climb out of
  // the directory the drive is mapped to.
  const bool onDrive = HasDrive(name);
  struct Level {
    std::size_t pathSize;
    bool existed;
  };
  std::vector<Level> levels;
  bool exists = true;  // below a missing component nothing can be matched
  for (const std::string_view component : Components(rest)) {
    if (onDrive && component == ".") continue;
    if (onDrive && component == "..") {
      if (levels.empty()) continue;
      path.resize(levels.back().pathSize);
      exists = levels.back().existed;
      levels.pop_back();
      continue;
    }
    levels.push_back({path.size(), exists});
    std::string_view chosen = component;
    if (exists && component != "." && component != "..") {
      const Listing* listing = CachedListing(path);
      const Entry* entry = listing ? MatchListingEntry(*listing, component) : nullptr;
      exists = entry != nullptr;
      if (entry != nullptr) chosen = entry->name;
    }
    AppendComponent(path, chosen);
  }
  *hostPath = path.empty() ? "." : path;
  return {};
}

Failure OpenForReading(std::string_view name, File* file) {
  return OpenFile(name, O_RDONLY, "open", file);
}

// Writable files are opened for reading too and always write at their end.
// Only a regular file is replaced: a link is not followed into truncating
// whatever it points to, and a pipe or directory of that name stays.
Failure CreateFile(std::string_view name, File* file) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  struct stat info {};
  if (Counted(lstat(hostPath.c_str(), &info)) == 0 && !S_ISREG(info.st_mode)) {
    return FailAt(kAccessError, "create", std::string(name), hostPath);
  }
  return OpenFile(name, O_RDWR | O_APPEND | O_CREAT | O_TRUNC, "create", file);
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

Failure Append(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = Counted(write(file.descriptor, bytes.data(), bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return HostFailure(errno, "write", file.name, file.hostPath);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

Failure SetFileSize(File& file, std::uint64_t size) {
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
  if (Counted(close(descriptor)) != 0 && errno != EINTR) {
    return HostFailure(errno, "close", file.name, file.hostPath);
  }
  return {};
}

Failure DeleteFile(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Counted(unlink(hostPath.c_str())) != 0) return HostFailure(errno, "delete", name, hostPath);
  NoteRemoved(hostPath);
  return {};
}

Failure RenameNoReplace(std::string_view from, std::string_view to) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  if (const int error = RenameWithoutReplacing(fromHost, toHost)) {
    return RenameFailure(error, from, fromHost, to, toHost);
  }
  NoteRemoved(fromHost);
  NoteCreated(toHost);
  return {};
}

void CloseAllFiles() {
  for (const auto& open : OpenDescriptors()) close(open.descriptor);
  OpenDescriptors().clear();
}

int FindFiles(std::string_view pattern, std::vector<FoundFile>* matches) {
  constexpr int kFound = 0;
  constexpr int kNoFile = 2;
  constexpr int kNoPath = 3;
  constexpr int kNoMoreFiles = 18;
  matches->clear();
  std::string_view directory;
  std::string_view last;
  SplitPattern(pattern, &directory, &last);
  std::string hostDir;
  if (ResolvePath(directory, &hostDir)) return kNoPath;
  const Listing* listing = CachedListing(hostDir);
  if (listing == nullptr) return kNoPath;
  CollectMatches(hostDir, *listing, last, matches);
  if (!matches->empty()) return kFound;
  return last.find_first_of("*?") == std::string_view::npos ? kNoFile : kNoMoreFiles;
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

std::uint64_t DirectoryReadCount() { return Cache().diskReads; }

std::uint64_t HostCallCount() { return hostCalls; }

void ForgetDirectoryListings() {
  Cache().byPath.clear();
  Cache().listings.clear();
}

void RefreshDirectoryEntry(std::string_view name) {
  std::string hostPath;
  std::string leaf;
  if (ResolvePath(name, &hostPath)) return;
  Listing* listing = CachedParentListing(hostPath, &leaf);
  if (listing == nullptr) return;
  std::string directory;
  SplitHostPath(hostPath, &directory, &leaf);
  const std::string upper = UpperName(leaf);
  std::vector<std::string> spellings = {leaf, upper, LowerName(leaf)};
  for (const Entry* entry : ListingEntriesFrom(*listing, upper)) {
    if (UpperName(entry->name) == upper) spellings.push_back(entry->name);
  }
  std::sort(spellings.begin(), spellings.end());
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  for (const std::string& spelling : spellings) {
    std::string path = directory;
    AppendComponent(path, spelling);
    struct stat info {};
    if (Counted(lstat(path.c_str(), &info)) == 0) {
      AddListingEntry(*listing, spelling);
    } else {
      RemoveListingEntry(*listing, spelling);
    }
  }
}

// ---------------------------------------------------------------- start directory
// Declared in system.h; it lives here beside the drive table it reads.

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The mapping's directory as getcwd would spell it (symbolic links resolved).
std::string CanonicalDirectory(const std::string& hostDir) {
  char* canonical = realpath(hostDir.c_str(), nullptr);
  if (canonical == nullptr) return hostDir;
  std::string result = canonical;
  free(canonical);
  return result;
}

// The part of `path` below `directory` ("" for the directory itself), or
// false when it does not lie below it.
bool PathBelow(const std::string& path, const std::string& directory, std::string* below) {
  if (directory == "/") {
    *below = path.substr(1);
    return true;
  }
  if (path.compare(0, directory.size(), directory) != 0) return false;
  if (path.size() > directory.size() && path[directory.size()] != '/') return false;
  *below = path.substr(std::min(directory.size() + 1, path.size()));
  return true;
}

std::string DosDirectory(std::string below) {
  std::replace(below.begin(), below.end(), '/', '\\');
  return UpperName(below);
}

}  // namespace

std::string StartDirectoryFileName(std::string_view fileName) {
  const std::string current = CurrentDirectory();
  std::size_t bestLength = 0;
  std::string dosForm;
  for (const auto& drive : DriveMappings()) {
    const std::string directory = CanonicalDirectory(drive.hostDir);
    std::string below;
    if (!PathBelow(current, directory, &below)) continue;
    // The longest mapping wins; of equally long ones the first.
    if (!dosForm.empty() && directory.size() <= bestLength) continue;
    bestLength = directory.size();
    dosForm = std::string{drive.letter, ':', '\\'} + DosDirectory(below);
  }
  // "C:\" + "" + "\" + name in a drive's root: the doubled backslash is the
  // original's form.
  if (!dosForm.empty()) return dosForm + "\\" + std::string(fileName);
  return current + "/" + std::string(fileName);
}

}  // namespace dlward::platform
