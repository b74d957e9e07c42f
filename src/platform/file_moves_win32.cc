// Moving files whole and the holding area's directories on Windows.
#include <algorithm>
#include <string>

#include "platform/directory_cache.h"
#include "platform/file_moves.h"
#include "platform/host_calls.h"
#include "platform/path_resolver.h"
#include "platform/win32_text.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

// Takes the code from GetLastError, which callers must fetch before another Windows call replaces
// it.
Failure Win32Failure(DWORD error, const char* operation, std::string_view name,
                     const std::string& hostPath) {
  return FailAt(HostFailureNumber(static_cast<int>(error), hostPath), operation, std::string(name),
                hostPath);
}

// Both names are resolved and cleared for writing before the disk is touched, since a move changes
// the source's directory as well as the target's.
Failure Move(std::string_view from, std::string_view to, DWORD flags, const char* operation) {
  std::string fromHost;
  std::string toHost;
  if (Failure failure = ResolvePath(from, &fromHost)) return failure;
  if (Failure failure = ResolvePath(to, &toHost)) return failure;
  if (Failure refused = RefuseWrite(operation, from, fromHost)) return refused;
  if (Failure refused = RefuseWrite("move to", to, toHost)) return refused;
  // MOVEFILE_COPY_ALLOWED copies across volumes and deletes the source only
  // once the copy is complete; WRITE_THROUGH returns only when it is on disk.
  if (!Counted(MoveFileExW(NativePath(fromHost).c_str(), NativePath(toHost).c_str(),
                           flags | MOVEFILE_WRITE_THROUGH))) {
    return Win32Failure(GetLastError(), operation, to, toHost);
  }
  // Both names changed, so the cached listing is refreshed for the source that went and the target
  // that came.
  RefreshDirectoryEntry(from);
  RefreshDirectoryEntry(to);
  return {};
}

}  // namespace

Failure MoveFileWhole(std::string_view from, std::string_view to) {
  // Without MOVEFILE_REPLACE_EXISTING a target that exists makes the call fail, which keeps the
  // promise never to replace a file.
  return Move(from, to, MOVEFILE_COPY_ALLOWED, "move");
}

Failure MakeDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("create directory", name, hostPath)) return refused;
  // Creates the last part of the path only; a missing parent is an error.
  if (Counted(CreateDirectoryW(NativePath(hostPath).c_str(), nullptr))) {
    RefreshDirectoryEntry(name);
    return {};
  }
  // Fetched before GetFileAttributesW, which sets a last error of its own when it fails.
  const DWORD error = GetLastError();
  const DWORD attributes = Counted(GetFileAttributesW(NativePath(hostPath).c_str()));
  // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test below, so it is
  // ruled out first.
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return Win32Failure(error, "create directory", name, hostPath);
}

Failure RemoveEmptyDirectory(std::string_view name) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  if (Failure refused = RefuseWrite("remove directory", name, hostPath)) return refused;
  // Windows refuses a directory that still has entries, so no check for emptiness is needed before
  // the call.
  if (!Counted(RemoveDirectoryW(NativePath(hostPath).c_str()))) {
    return Win32Failure(GetLastError(), "remove directory", name, hostPath);
  }
  RefreshDirectoryEntry(name);
  return {};
}

Failure ListEntries(std::string_view name, std::vector<DirectoryEntry>* entries) {
  std::string hostPath;
  if (Failure failure = ResolvePath(name, &hostPath)) return failure;
  WIN32_FIND_DATAW data{};
  // The pattern asks for what lies inside: "D:\fido" is searched as "D:\fido\*", while the bare
  // name would find the directory itself.
  const HANDLE find = Counted(FindFirstFileW(NativePath(hostPath + "\\*").c_str(), &data));
  if (find == INVALID_HANDLE_VALUE) return Win32Failure(GetLastError(), "list", name, hostPath);
  entries->clear();
  // FindFirstFileW has already delivered an entry, so the body runs before the first
  // FindNextFileW.
  do {
    const std::string leaf = OemFromWide(data.cFileName);
    if (leaf == "." || leaf == "..") continue;
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    const std::uint64_t size =
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entries->push_back({leaf, directory, directory ? 0 : size});
  } while (Counted(FindNextFileW(find, &data)));
  FindClose(find);
  // Windows returns entries in an order that depends on the file system, so the byte order has to
  // be made here.
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return {};
}

}  // namespace dlward::platform
