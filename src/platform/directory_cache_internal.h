// What the pieces of the POSIX platform layer share about the cached
// listings; not part of the interface the rest of the program sees.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/failure.h"

namespace dlward::platform {

// For the pieces of the platform layer: the listing of a host directory,
// read from disk on first use (nullptr when it is not a readable
// directory); the cached listing of the directory holding `hostPath` and
// its last component (nullptr when that directory is not cached); the
// notes that keep a cached listing true to what the program did.
DirectoryListing* CachedListing(const std::string& hostDir);
DirectoryListing* CachedParentListing(const std::string& hostPath, std::string* leaf);
void NoteCreated(const std::string& hostPath);
// What a refresh of one name asks the disk about: `leaf` as given, in upper
// and in lower case, and every spelling of it the listing knows, each once,
// in byte order.
std::vector<std::string> SpellingsOf(const DirectoryListing& listing, const std::string& leaf);
// Looks at `path` (lstat, into *info), whose last component is `spelling`
// of a name in `listing`, and tells the listing whether it is there; false
// when it is not.
bool LearnSpelling(DirectoryListing& listing, const std::string& path, std::string_view spelling,
                   struct stat* info);
void NoteRemoved(const std::string& hostPath);
// The host path of `leaf` (a name without separators) in the directory
// holding `hostPath`, matched in that directory's cached listing as the
// resolver matches it, into *beside; false when the listing is not cached.
bool HostPathBeside(const std::string& hostPath, std::string_view leaf, std::string* beside);
// Grows whenever the cached listings are dropped: what was worked out from
// them must be worked out again.
std::uint64_t ListingGeneration();
// The host path of a DOS-form directory name, as ResolvePath gives it, and
// its listing as CachedListing gives it; a directory named with a closing
// separator is looked up once per run and not again.
const DirectoryListing* ResolveListedDirectory(std::string_view directory, std::string* hostDir,
                                               Failure* failure);

}  // namespace dlward::platform
