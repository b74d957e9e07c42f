// File access on the host. Every name is a DOS-form text as the program
// knows it (from FASTECHO.CFG, a flow file, FE, the command line): it is
// turned into a host path by ResolvePath, so "C:\FIDO\OUT\00F004D2.FLO"
// finds /srv/fido/c/fido/out/00f004d2.flo when DLWARD_DRIVES maps C.
//
// Failures carry the failure number of the host error (HostFailureNumber),
// the operation and the name as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace dlward::platform {

// Host path of a DOS-form name: "\" and "/" separate components; a leading
// drive letter is looked up in DLWARD_DRIVES ("C=/srv/c;D=/mnt/hub"); each
// existing component is matched without regard to case (an exact match
// first, else the first in byte order whose upper-cased name is equal);
// missing components keep their spelling. An unmapped drive gives failure
// kDeviceUnavailable.
Failure ResolvePath(std::string_view name, std::string* hostPath);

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

Failure DeleteFile(std::string_view name);
// Gives the complete file `from` the name `to` only when no file of that
// name exists; kFileExists otherwise, and `from` stays as it was.
Failure RenameNoReplace(std::string_view from, std::string_view to);

// True when `name` names an existing directory. Otherwise the failure says
// why: kDeviceUnavailable for a drive DLWARD_DRIVES does not map,
// kPathNotFound (or the host error) with the host path that was tried; both
// with a hint on how drives are mapped.
Failure CheckDirectory(std::string_view name);

// How DOS drive letters reach host directories here: the value of
// DLWARD_DRIVES, or that it is not set, with an example.
std::string DriveMappingHint();

// Seconds since the file was last modified (0 for a time in the future).
Failure GetFileAge(std::string_view name, std::int64_t* seconds);

// True where the host tells file names apart by case: flags that mailers
// look for by one spelling are then created in that spelling.
bool NamesAreCaseSensitive();

// Closes every file the program still has open (ErrorExit, end of run).
void CloseAllFiles();

// Directory search with DOS semantics. The last component of `pattern` may
// hold "*" and "?"; letters match without regard to case; only regular files
// (a link counts as what it points to) whose names do not begin with "." are
// found. Matches come sorted by their upper-cased names.
struct FoundFile {
  std::string name;           // as stored on disk
  std::uint32_t size = 0;     // capped at 4294967295
  std::uint16_t dosDate = 0;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
};
// Returns 0 with at least one match, 2 when nothing matches a name without
// wildcards, 18 when nothing matches a pattern with wildcards, 3 when the
// directory does not exist or cannot be read.
int FindFiles(std::string_view pattern, std::vector<FoundFile>* matches);

// Each directory is read from disk once per run; the cached listing is
// dropped when the program creates, renames or deletes a file in it. For
// tests: how many times a directory was read from disk.
std::uint64_t DirectoryReadCount();
void ForgetDirectoryListings();
// Brings the cached listing of the directory holding `name` up to date for
// that one file, which another program (the mailer) may have created or
// removed since the listing was read: the spellings the listing knows and
// the name as given, in upper and in lower case, are looked up on disk.
void RefreshDirectoryEntry(std::string_view name);

// For the host-call test: how many calls to the host the functions above
// have made (directory reads, stats, opens, reads, writes, closes, deletes,
// renames) since the program started.
std::uint64_t HostCallCount();

}  // namespace dlward::platform
