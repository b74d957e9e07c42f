// The host-independent half of the directory search: how a pattern splits
// into its directory and its last component, which entries of a listing the
// last component matches, the result the search then returns, and the
// searches themselves (FindFiles, FindNames). Each host adds the listing of
// a directory and the look at each file on disk (declared at the end).
#pragma once

#include <string_view>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/directory_search.h"

namespace dlward::platform {

// The directory part of a pattern (up to its last separator, or its drive)
// and its last component.
struct SplitName {
  std::string_view directory;
  std::string_view last;
};
SplitName SplitPattern(std::string_view pattern);

// The entries whose names `last` matches ("*" and "?", letters without
// regard to case), names beginning with "." left out, in listing order.
std::vector<ListingEntry> MatchingEntries(const DirectoryListing& listing, std::string_view last);

// What a search for `last` returns after a listing was read: kSearchFound
// when anything was found, else kSearchNoFile or kSearchNoMoreFiles.
int ResultOfListedSearch(bool found, std::string_view last);

// The names FindNames finds for `pattern` but `present` (a name this run
// has just put in place itself), added to *names; the result is the
// search's.
int FindNamesBut(std::string_view pattern, std::string_view present,
                 std::vector<std::string>* names);

// What each host adds. The listing of a search's directory, whose host path
// goes to *hostDir; nullptr when there is none, with the search's result
// (kSearchNoPath, or kSearchAccessDenied for one that cannot be listed) in
// *result.
const DirectoryListing* ListingToSearch(std::string_view directory, std::string* hostDir,
                                        int* result);
// Whether an entry is a file the search may find (a regular one, or what
// the host counts as one); the first also fills in its size and date.
bool DescribeRegularFile(const std::string& hostDir, const ListingEntry& entry, FoundFile* found);
bool IsRegularFile(const std::string& hostDir, const ListingEntry& entry);

}  // namespace dlward::platform
