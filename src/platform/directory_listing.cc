#include "platform/directory_listing.h"

#include <algorithm>

namespace dlward::platform {
namespace {

unsigned char UpperAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// The order of the upper-cased names, as a comparison of the upper-cased
// strings would give it (bytes unsigned): negative, 0 or positive.
int CompareUpper(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = UpperAscii(a[i]);
    const unsigned char y = UpperAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// True when the upper-cased `name` starts with `upperPrefix`.
bool StartsWithUpper(std::string_view name, std::string_view upperPrefix) {
  if (name.size() < upperPrefix.size()) return false;
  return CompareUpper(name.substr(0, upperPrefix.size()), upperPrefix) == 0;
}

// Entries whose upper-cased name sorts before `upperPrefix`.
bool BeforePrefix(const ListingEntry& entry, std::string_view upperPrefix) {
  return CompareUpper(entry.name, upperPrefix) < 0;
}

ListingEntry Key(std::string_view name) {
  return ListingEntry{std::string(name), false, false, false};
}

std::deque<ListingEntry>::iterator FindRead(DirectoryListing& listing, const ListingEntry& key) {
  const auto position = std::lower_bound(listing.read.begin(), listing.read.end(), key);
  if (position != listing.read.end() && position->name == key.name) return position;
  return listing.read.end();
}

}  // namespace

bool operator<(const ListingEntry& a, const ListingEntry& b) {
  const int upper = CompareUpper(a.name, b.name);
  return upper != 0 ? upper < 0 : a.name < b.name;
}

std::string UpperListingName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(UpperAscii(c)); });
  return upper;
}

void SortListing(DirectoryListing& listing) { std::sort(listing.read.begin(), listing.read.end()); }

void AddListingEntry(DirectoryListing& listing, std::string_view name) {
  const ListingEntry key = Key(name);
  if (const auto found = FindRead(listing, key); found != listing.read.end()) {
    // What returns under a removed name may be of another type.
    if (found->removed) found->regular = false;
    found->removed = false;
    return;
  }
  listing.added.insert(key);
}

void RemoveListingEntry(DirectoryListing& listing, std::string_view name) {
  const ListingEntry key = Key(name);
  if (const auto found = FindRead(listing, key); found != listing.read.end()) {
    found->removed = true;
    return;
  }
  listing.added.erase(key);
}

std::vector<const ListingEntry*> ListingEntriesFrom(const DirectoryListing& listing,
                                                    std::string_view upperPrefix) {
  std::vector<const ListingEntry*> entries;
  for (auto it =
           std::lower_bound(listing.read.begin(), listing.read.end(), upperPrefix, BeforePrefix);
       it != listing.read.end() && StartsWithUpper(it->name, upperPrefix); ++it) {
    if (!it->removed) entries.push_back(&*it);
  }
  const std::size_t fromDisk = entries.size();
  // Every name whose upper-cased form equals the prefix sorts at or after
  // the prefix itself: lower-case letters come after upper-case ones.
  for (auto it = listing.added.lower_bound(Key(upperPrefix));
       it != listing.added.end() && StartsWithUpper(it->name, upperPrefix); ++it) {
    entries.push_back(&*it);
  }
  if (entries.size() > fromDisk) {
    std::inplace_merge(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(fromDisk),
                       entries.end(),
                       [](const ListingEntry* a, const ListingEntry* b) { return *a < *b; });
  }
  return entries;
}

const ListingEntry* MatchListingEntry(const DirectoryListing& listing, std::string_view component) {
  const std::string upper = UpperListingName(component);
  const ListingEntry* caseless = nullptr;
  for (const ListingEntry* entry : ListingEntriesFrom(listing, upper)) {
    if (entry->name.size() != upper.size()) break;
    if (entry->name == component) return entry;
    if (caseless == nullptr) caseless = entry;
  }
  return caseless;
}

}  // namespace dlward::platform
