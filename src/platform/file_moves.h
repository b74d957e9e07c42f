// Moving files whole, and the directories of the holding area: what AutoDel
// needs to put a downlink's mail aside instead of deleting it, and to put it
// back. Names are DOS-form texts as everywhere in the platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace dlward::platform {

// Moves the file `from` to `to`, never replacing a file of that name
// (kFileExists, nothing changed). Within a file system it is a rename;
// across file systems the bytes are copied into a temporary file beside
// `to`, synced, given the name `to`, and only then is `from` deleted. A
// move cut short leaves `from` whole, and at most a complete copy under
// `to` besides (never a half one under that name). Both directories are
// synced afterwards, so a power cut does not bring the file back.
Failure MoveFileWhole(std::string_view from, std::string_view to);

// Creates the directory; one that exists already is fine.
Failure MakeDirectory(std::string_view name);
// Removes an empty directory.
Failure RemoveEmptyDirectory(std::string_view name);

struct DirectoryEntry {
  std::string name;
  bool directory = false;
  std::uint64_t size = 0;  // regular files
};

// The entries of a directory as the disk holds them now (no cached
// listing), without "." and "..", in byte order of their names. A missing
// directory gives kPathNotFound.
Failure ListEntries(std::string_view name, std::vector<DirectoryEntry>* entries);

}  // namespace dlward::platform
