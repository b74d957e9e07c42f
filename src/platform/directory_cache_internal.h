// What the pieces of the POSIX platform layer share about the cached
// listings; not part of the interface the rest of the program sees.
#pragma once

#include <cstdint>
#include <string>

#include "platform/directory_listing.h"

namespace dlward::platform {

// For the pieces of the platform layer: the listing of a host directory,
// read from disk on first use (nullptr when it is not a readable
// directory); the cached listing of the directory holding `hostPath` and
// its last component (nullptr when that directory is not cached); the
// notes that keep a cached listing true to what the program did.
DirectoryListing* CachedListing(const std::string& hostDir);
DirectoryListing* CachedParentListing(const std::string& hostPath, std::string* leaf);
void NoteCreated(const std::string& hostPath);
void NoteRemoved(const std::string& hostPath);
// Grows whenever the cached listings are dropped: what was worked out from
// them must be worked out again.
std::uint64_t ListingGeneration();

}  // namespace dlward::platform
