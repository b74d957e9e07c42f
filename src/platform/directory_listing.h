// The cached listing of one directory, for the resolver and the directory
// search. Entries are ordered by (upper-cased name, name): equal upper-cased
// names then come in byte order of the names, so the first of a run is the
// one a case-insensitive lookup picks.
//
// A large outbound holds hundreds of thousands of entries and AutoDel removes
// a handful at a time, so neither a removal nor an insertion moves the
// entries read from disk: a removal marks its entry, and entries the program
// adds live in a short ordered list of their own, which joins the entries
// read from disk only when it has grown long.
//
// The entries read from disk are kept small, as the listings of a large
// outbound are most of what the program holds: their names lie end to end
// in a few blocks (each filled no further than its room, so a name is
// never copied while the directory is read), each after its size, and an
// entry is 4 bytes pointing into them. The upper-cased names are compared
// letter by letter, never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dlward::platform {

// An entry as the lookups hand it out. The name points into the listing:
// it stays valid until the listing is changed.
struct ListingEntry {
  std::string_view name;
  bool directory = false;  // known from the listing; other types are checked by stat
  bool regular = false;    // known from the listing to be a regular file, not a link
};

// An entry read from disk, four bytes: where its name lies in the blocks
// and what the listing told of it. The name's size is kept in front of the
// name itself (see directory_listing.cc), as most names are short.
struct StoredEntry {
  std::uint32_t offset : 16 = 0;  // of the size in front of the name
  std::uint32_t block : 13 = 0;
  std::uint32_t directory : 1 = 0;
  std::uint32_t removed : 1 = 0;
  std::uint32_t regular : 1 = 0;  // known from the listing to be a regular file, not a link
};
static_assert(sizeof(StoredEntry) == 4);

// Orders names as the listing does; also compares with a std::string_view.
struct ListingOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

struct DirectoryListing {
  std::vector<std::string> nameBlocks;  // each filled only up to its capacity
  std::vector<StoredEntry> read;        // as read from disk (sorted by SortListing), and more
  std::vector<StoredEntry> added;       // added by the program since, in order
  mutable std::size_t lastLookup = 0;   // where the last lookup in `read` ended
  std::uint64_t changes = 0;            // a number no other state of any listing bears
};

// Filling a listing: the entries read from disk, in any order, then one
// SortListing. False for a name too long to be kept (longer than any file
// system allows), which leaves the listing as it was.
bool AppendReadEntry(DirectoryListing& listing, std::string_view name, bool directory,
                     bool regular);
void SortListing(DirectoryListing& listing);

// Adds `name` unless it is listed; a removed entry of that name returns.
void AddListingEntry(DirectoryListing& listing, std::string_view name);
void RemoveListingEntry(DirectoryListing& listing, std::string_view name);

// The entry a component names: exactly that name, else the first whose
// upper-cased name equals the upper-cased component; none when none.
std::optional<ListingEntry> MatchListingEntry(const DirectoryListing& listing,
                                              std::string_view component);

// The entries whose upper-cased name starts with `upperPrefix`, in order.
std::vector<ListingEntry> ListingEntriesFrom(const DirectoryListing& listing,
                                             std::string_view upperPrefix);

// The entries of one upper-cased prefix that a search went over last. The
// files of a node share their stem ("00F004D2.FLO", "00F004D2.MO0"): the
// search for them ("00F004D2.???") and the opens of what it found and of
// the bundles a flow file names go over the same few entries, which are
// then taken once and matched again from here while the listing is
// unchanged.
struct ListingRun {
  const DirectoryListing* listing = nullptr;
  std::uint64_t changes = 0;
  std::string upperPrefix;
  bool kept = false;                  // false when it was too long to keep
  std::vector<ListingEntry> entries;  // the run when kept
  // For each of `entries`, the last eight letters of its name upper-cased,
  // as one number: a lookup compares a number an entry, not its letters.
  std::vector<std::uint64_t> tailKeys;
};

// The one run the program keeps, for the search and the resolver alike.
ListingRun& LastListingRun();

// As ListingEntriesFrom and MatchListingEntry, through `run`. A search
// brings the run to the prefix asked for when it holds another one, or one
// of another listing or of an earlier state; a lookup is answered from the
// run when the run holds its stem (the component up to its last ".", or
// the whole of a component without one) in the listing as it is, and from
// the listing otherwise, leaving the run alone.
std::vector<ListingEntry> ListingEntriesFrom(const DirectoryListing& listing,
                                             std::string_view upperPrefix, ListingRun& run);
std::optional<ListingEntry> MatchListingEntry(const DirectoryListing& listing,
                                              std::string_view component, ListingRun& run);

// The entries ListingEntriesFrom(listing, upperPrefix, run) gives, without
// a copy when the run is kept: they are then the run's own, valid until the
// run is next brought to a prefix; otherwise they are put in *spare.
const std::vector<ListingEntry>& EntriesThroughRun(const DirectoryListing& listing,
                                                   std::string_view upperPrefix, ListingRun& run,
                                                   std::vector<ListingEntry>* spare);

}  // namespace dlward::platform
