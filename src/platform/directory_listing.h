// The cached listing of one directory, for the resolver and the directory
// search of the POSIX host. Entries are ordered by (upper-cased name, name):
// equal upper-cased names then come in byte order of the names, so the first
// of a run is the one a case-insensitive lookup picks.
//
// A large outbound holds hundreds of thousands of entries and AutoDel removes
// a handful at a time, so neither a removal nor an insertion moves the
// entries read from disk: a removal marks its entry, and entries the program
// adds live in a small ordered set of their own. The upper-cased names are
// compared letter by letter, never stored: a listing holds each name once,
// and the entries read from disk sit in blocks that grow without copying.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dlward::platform {

struct ListingEntry {
  std::string name;
  bool directory = false;  // known from the listing; other types are checked by stat
  bool removed = false;
  bool regular = false;  // known from the listing to be a regular file, not a link
};

bool operator<(const ListingEntry& a, const ListingEntry& b);

struct DirectoryListing {
  std::deque<ListingEntry> read;  // as read from disk, sorted by SortListing
  std::set<ListingEntry> added;   // added by the program since
};

std::string UpperListingName(std::string_view name);

// Call once after filling `read`.
void SortListing(DirectoryListing& listing);
// Adds `name` unless it is listed; a removed entry of that name returns.
void AddListingEntry(DirectoryListing& listing, std::string_view name);
void RemoveListingEntry(DirectoryListing& listing, std::string_view name);

// The entry a component names: exactly that name, else the first whose
// upper-cased name equals the upper-cased component; nullptr when none.
const ListingEntry* MatchListingEntry(const DirectoryListing& listing, std::string_view component);

// The entries whose upper-cased name starts with `upperPrefix`, in order.
std::vector<const ListingEntry*> ListingEntriesFrom(const DirectoryListing& listing,
                                                    std::string_view upperPrefix);

}  // namespace dlward::platform
