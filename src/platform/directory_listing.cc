#include "platform/directory_listing.h"

#include <algorithm>
#include <tuple>

namespace dlward::platform {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

ListingEntry Key(std::string_view upper, std::string_view name) {
  return ListingEntry{std::string(upper), std::string(name), false, false};
}

std::vector<ListingEntry>::iterator FindRead(DirectoryListing& listing, const ListingEntry& key) {
  const auto position = std::lower_bound(listing.read.begin(), listing.read.end(), key);
  if (position != listing.read.end() && position->name == key.name) return position;
  return listing.read.end();
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool operator<(const ListingEntry& a, const ListingEntry& b) {
  return std::tie(a.upper, a.name) < std::tie(b.upper, b.name);
}

std::string UpperListingName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  return upper;
}

void SortListing(DirectoryListing& listing) { std::sort(listing.read.begin(), listing.read.end()); }

void AddListingEntry(DirectoryListing& listing, std::string_view name) {
  const ListingEntry key = Key(UpperListingName(name), name);
  if (const auto found = FindRead(listing, key); found != listing.read.end()) {
    found->removed = false;
    return;
  }
  listing.added.insert(key);
}

void RemoveListingEntry(DirectoryListing& listing, std::string_view name) {
  const ListingEntry key = Key(UpperListingName(name), name);
  if (const auto found = FindRead(listing, key); found != listing.read.end()) {
    found->removed = true;
    return;
  }
  listing.added.erase(key);
}

std::vector<const ListingEntry*> ListingEntriesFrom(const DirectoryListing& listing,
                                                    std::string_view upperPrefix) {
  std::vector<const ListingEntry*> entries;
  const ListingEntry key = Key(upperPrefix, "");
  for (auto it = std::lower_bound(listing.read.begin(), listing.read.end(), key);
       it != listing.read.end() && StartsWith(it->upper, upperPrefix); ++it) {
    if (!it->removed) entries.push_back(&*it);
  }
  const std::size_t fromDisk = entries.size();
  for (auto it = listing.added.lower_bound(key);
       it != listing.added.end() && StartsWith(it->upper, upperPrefix); ++it) {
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
    if (entry->upper != upper) break;
    if (entry->name == component) return entry;
    if (caseless == nullptr) caseless = entry;
  }
  return caseless;
}

}  // namespace dlward::platform
