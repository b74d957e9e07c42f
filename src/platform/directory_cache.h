// The cached listings of the directories the program looks into, shared by
// the path resolver and the directory search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dlward::platform {

// Each directory is read from disk once per run; the cached listing is
// dropped when the program creates, renames or deletes a file in it. For
// tests: how many times a directory was read from disk.
std::uint64_t DirectoryReadCount();
// Drops every cached listing, so that each directory is read again: once
// the run lock is held, what was read before it (while another run may
// still have been at work) is not trusted. Tests use it between runs in
// one process.
void ForgetDirectoryListings();
// Brings the cached listing of the directory holding `name` up to date for
// that one file, which another program (the mailer) may have created or
// removed since the listing was read: the spellings the listing knows and
// the name as given, in upper and in lower case, are looked up on disk.
void RefreshDirectoryEntry(std::string_view name);

}  // namespace dlward::platform
