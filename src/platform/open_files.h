// Open files: opening, reading, writing and closing, and the list of the
// files the program has open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace dlward::platform {

// An open file. It closes itself when it goes out of scope, dropping what
// the close reports: call Close where a failed close must end the run (a
// file written, whose last bytes the close may fail to store).
struct File {
  int descriptor = -1;
  std::string name;      // as given, for failure messages
  std::string hostPath;  // where it was found on this host

  File() = default;
  File(int openDescriptor, std::string givenName, std::string foundAt);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
};

Failure OpenForReading(std::string_view name, File* file);
// Opens what FindNames has just found: `found`, a name as it lies in the
// host directory `hostDir` the search listed, which `name` (as the program
// names the file, for the log and failures) names. Nothing is looked up
// again: the file is the one OpenForReading(name) opens.
Failure OpenFoundForReading(std::string_view name, const std::string& hostDir,
                            std::string_view found, File* file);
// Creates the file, replacing an existing one.
Failure CreateFile(std::string_view name, File* file);
// Creates the file only when no file of that name exists (kFileExists).
Failure CreateNewFile(std::string_view name, File* file);
// Opens an existing file for writing at its end (see Append).
Failure OpenForAppending(std::string_view name, File* file);

// Reads up to `size` bytes at `offset`; *got is what was read (less at the
// end of the file).
Failure ReadAt(const File& file, std::uint64_t offset, void* buffer, std::size_t size,
               std::size_t* got);
Failure GetFileSize(const File& file, std::uint64_t* size);
// Writes all bytes at the end of the file.
Failure Append(File& file, std::string_view bytes);
// Cuts the file to `size` bytes.
Failure SetFileSize(File& file, std::uint64_t size);
// Flushes and closes; closing a closed file does nothing.
Failure Close(File& file);

// Puts what was written to the file on the disk (fsync; FlushFileBuffers on
// Windows): a name given to the file afterwards never holds less.
Failure SyncFile(File& file);

// Opens `name` (creating it when missing) and takes the host's exclusive
// advisory lock on it (flock; LockFileEx on Windows), which the kernel
// drops however the process ends. *locked is false, with no failure, when
// another process holds it. *existed: the file was there before this call.
Failure LockFile(std::string_view name, File* file, bool* locked, bool* existed);

// Closes every file the program still has open (ErrorExit, end of run).
void CloseAllFiles();

// CreateNewFile for a temporary file whose host path the caller has just
// resolved (ResolvePath): the name is not resolved again, and the cached
// listing of its directory is not told of the file. It lives only until
// its writer renames or removes it, and nothing looks for its name
// meanwhile; one that outlives its writer (a removal that failed) is made
// known with RefreshDirectoryEntry. See RenameNoReplaceBeside.
Failure CreateUnlistedFile(std::string_view name, std::string hostPath, File* file);

}  // namespace dlward::platform
