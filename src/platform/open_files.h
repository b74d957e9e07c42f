// Open files: opening, reading, writing and closing, and the list of the
// files the program has open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace dlward::platform {

// An open file. Plain record: copyable, closed only through Close.
struct File {
  int descriptor = -1;
  std::string name;      // as given, for failure messages
  std::string hostPath;  // where it was found on this host
};

Failure OpenForReading(std::string_view name, File* file);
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

// Closes every file the program still has open (ErrorExit, end of run).
void CloseAllFiles();

}  // namespace dlward::platform
