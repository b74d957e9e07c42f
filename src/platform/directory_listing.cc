#include "platform/directory_listing.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/dos_names.h"

namespace dlward::platform {
namespace {

// A name block holds at most this many bytes, so that an offset fits 16
// bits, and a listing at most kMostBlocks of them (13 bits). The first
// block is small (most directories hold a few names); each further one is
// as large as all before it, up to the limit.
constexpr std::size_t kBlockLimit = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kFirstBlock = 128;
constexpr std::size_t kMostBlocks = std::size_t{1} << 13;

// In front of each name in its block: its size in one byte, or for a name
// of kLongName bytes and more that byte as kLongName and the size in the
// two bytes after it, low byte first.
constexpr std::size_t kLongName = 255;

std::size_t SizeFieldOf(std::size_t size) { return size < kLongName ? 1 : 3; }

// Every change of any listing gets a number of its own: a run taken from a
// listing that has gone since cannot pass for one of a new listing that
// lies where it lay.
void NoteChange(DirectoryListing& listing) {
  static std::uint64_t lastChange = 0;
  listing.changes = ++lastChange;
}

// True when the upper-cased `name` starts with `upperPrefix`.
bool StartsWithUpper(std::string_view name, std::string_view upperPrefix) {
  if (name.size() < upperPrefix.size()) return false;
  return CompareUpperAscii(name.substr(0, upperPrefix.size()), upperPrefix) == 0;
}

std::string_view NameOf(const DirectoryListing& listing, const StoredEntry& entry) {
  // The entry was made from this block: no bounds to check on every compare.
  const auto* at =
      reinterpret_cast<const unsigned char*>(listing.nameBlocks[entry.block].data()) + entry.offset;
  std::size_t size = *at++;
  if (size == kLongName) {
    size = at[0] | std::size_t{at[1]} << 8;
    at += 2;
  }
  return {reinterpret_cast<const char*>(at), size};
}

// The block the next name of `size` bytes goes to; false when there is
// none for it.
bool BlockFor(DirectoryListing& listing, std::size_t size, std::size_t* block) {
  std::vector<std::string>& blocks = listing.nameBlocks;
  // A block is filled no further than its capacity (so it never moves) and
  // the limit (so that offsets keep within 16 bits).
  if (!blocks.empty() &&
      blocks.back().size() + size <= std::min(blocks.back().capacity(), kBlockLimit)) {
    *block = blocks.size() - 1;
    return true;
  }
  if (size > kBlockLimit || blocks.size() == kMostBlocks) return false;
  std::size_t used = 0;
  for (const std::string& earlier : blocks) used += earlier.size();
  blocks.emplace_back().reserve(std::max(size, std::clamp(used, kFirstBlock, kBlockLimit)));
  *block = blocks.size() - 1;
  return true;
}

// The first entry whose upper-cased name is not before the upper-cased
// `key`, as std::lower_bound would find it. The program looks up the files
// of one node after another, and in a listing sorted by name these lie
// next to each other: a lookup starts where the last one in the listing
// ended and widens its steps until it has passed the key, so that it
// compares a handful of names, not one on every level of a search over the
// whole of a large outbound.
std::vector<StoredEntry>::const_iterator FirstNotBefore(const DirectoryListing& listing,
                                                        std::string_view key) {
  const std::vector<StoredEntry>& entries = listing.read;
  const auto before = [&](const StoredEntry& entry) {
    return CompareUpperAscii(NameOf(listing, entry), key) < 0;
  };
  const std::size_t size = entries.size();
  std::size_t from = 0;
  std::size_t to = size;
  const std::size_t start = listing.lastLookup;
  if (start < size && before(entries[start])) {
    // Ahead: entries[from - 1] is before the key.
    from = start + 1;
    std::size_t step = 1;
    while (from + step - 1 < size && before(entries[from + step - 1])) {
      from += step;
      step *= 2;
    }
    to = std::min(from + step - 1, size);
  } else if (start < size) {
    // At or behind: entries[to] is not before the key.
    to = start;
    std::size_t step = 1;
    while (to >= step && !before(entries[to - step])) {
      to -= step;
      step *= 2;
    }
    from = to >= step ? to - step + 1 : 0;
  }
  const auto found =
      std::partition_point(entries.begin() + static_cast<std::ptrdiff_t>(from),
                           entries.begin() + static_cast<std::ptrdiff_t>(to), before);
  listing.lastLookup = static_cast<std::size_t>(found - entries.begin());
  return found;
}

// The first of the program's added entries whose upper-cased name is not
// before the upper-cased `key`. They are few: a plain binary search.
std::vector<StoredEntry>::const_iterator FirstAddedNotBefore(const DirectoryListing& listing,
                                                             std::string_view key) {
  return std::partition_point(
      listing.added.begin(), listing.added.end(),
      [&](const StoredEntry& entry) { return CompareUpperAscii(NameOf(listing, entry), key) < 0; });
}

// The entry of exactly that name among `entries` from `first` on; nullptr
// when there is none. Names equal without regard to case lie side by side.
StoredEntry* FindExact(DirectoryListing& listing, std::vector<StoredEntry>& entries,
                       std::vector<StoredEntry>::const_iterator first, std::string_view name) {
  for (auto it = first; it != entries.cend(); ++it) {
    const std::string_view candidate = NameOf(listing, *it);
    if (CompareUpperAscii(candidate, name) != 0) break;
    if (candidate == name) return &entries[static_cast<std::size_t>(it - entries.cbegin())];
  }
  return nullptr;
}

// Puts `name` into the blocks, with its size in front, for `entry`.
bool StoreName(DirectoryListing& listing, std::string_view name, StoredEntry* entry) {
  const std::size_t stored = SizeFieldOf(name.size()) + name.size();
  std::size_t block = 0;
  if (!BlockFor(listing, stored, &block)) return false;
  std::string& names = listing.nameBlocks[block];
  entry->offset = static_cast<std::uint16_t>(names.size());
  entry->block = static_cast<std::uint32_t>(block & (kMostBlocks - 1));  // below kMostBlocks
  if (name.size() < kLongName) {
    names.push_back(static_cast<char>(name.size()));
  } else {
    names.push_back(static_cast<char>(kLongName));
    names.push_back(static_cast<char>(name.size() & 0xFF));
    names.push_back(static_cast<char>(name.size() >> 8));
  }
  names.append(name);
  return true;
}

bool EntryBefore(const DirectoryListing& listing, const StoredEntry& a, const StoredEntry& b) {
  return ListingOrder{}(NameOf(listing, a), NameOf(listing, b));
}

// The added entries join those read from disk once they are more than
// kMostAdded, or a 64th of those read, whichever is larger: an insertion
// moves no more than that many, and the entries of a large outbound are
// copied only every so many added names (AutoDel adds a busy flag a node).
constexpr std::size_t kMostAdded = 256;

bool AddedAreMany(const DirectoryListing& listing) {
  return listing.added.size() > std::max(kMostAdded, listing.read.size() / 64);
}

// Each added entry goes after the read entries before it, found by a
// search: a few comparisons each, not one for every read entry.
void MergeAdded(DirectoryListing& listing) {
  const auto before = [&](const StoredEntry& a, const StoredEntry& b) {
    return EntryBefore(listing, a, b);
  };
  std::vector<StoredEntry> merged;
  merged.reserve(listing.read.size() + listing.added.size());
  auto from = listing.read.cbegin();
  for (const StoredEntry& entry : listing.added) {
    const auto at = std::upper_bound(from, listing.read.cend(), entry, before);
    merged.insert(merged.end(), from, at);
    merged.push_back(entry);
    from = at;
  }
  merged.insert(merged.end(), from, listing.read.cend());
  listing.read = std::move(merged);
  listing.added.clear();
  listing.lastLookup = 0;
}

ListingEntry EntryOf(const DirectoryListing& listing, const StoredEntry& entry) {
  return {NameOf(listing, entry), entry.directory != 0, entry.regular != 0};
}

}  // namespace

bool ListingOrder::operator()(std::string_view a, std::string_view b) const {
  const int upper = CompareUpperAscii(a, b);
  return upper != 0 ? upper < 0 : a < b;
}

bool AppendReadEntry(DirectoryListing& listing, std::string_view name, bool directory,
                     bool regular) {
  StoredEntry entry;
  if (!StoreName(listing, name, &entry)) return false;
  NoteChange(listing);
  entry.directory = directory;
  entry.regular = regular;
  listing.read.push_back(entry);
  return true;
}

namespace {

// Sorting a large listing is mostly comparing names. The first twelve
// upper-cased letters of a name, as two numbers (shorter names padded with
// zeros, which no name holds), decide most comparisons at once: the names of
// one node share their first eight ("00F004D2.MO0", "00F004D2.TU1") and
// differ in the next four, the last of an outbound name. Only names that
// share all twelve are compared letter by letter. A key is 16 bytes: the
// keys of the largest listings are the run's peak of memory while they sort.
struct SortKey {
  std::uint64_t leading = 0;    // letters 1 to 8
  std::uint32_t following = 0;  // letters 9 to 12
  std::uint32_t index = 0;
};

// `count` upper-cased letters of `name` from `from` on, as one number.
std::uint64_t LettersFrom(std::string_view name, std::size_t from, std::size_t count) {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(UpperAscii(name[i])) : 0U);
  }
  return key;
}

// A name of twelve letters and more gives its key in two loads of eight:
// letters 1 to 8, and 5 to 12 of which the last four are taken.
SortKey KeyOf(std::string_view name, std::uint32_t index) {
  if (name.size() < 12) {
    return {LettersFrom(name, 0, 8), static_cast<std::uint32_t>(LettersFrom(name, 8, 4)), index};
  }
  return {UpperAsciiWord(NumberAt(name.data())),
          static_cast<std::uint32_t>(UpperAsciiWord(NumberAt(name.data() + 4))), index};
}

// Names that share their first twelve letters, in listing order.
bool SameKeyBefore(const DirectoryListing& listing, const SortKey& a, const SortKey& b) {
  return ListingOrder{}(NameOf(listing, listing.read[a.index]),
                        NameOf(listing, listing.read[b.index]));
}

// The key's letter at `digit` (0 to 11, the first letter first).
unsigned LetterOf(const SortKey& key, unsigned digit) {
  return digit < 8 ? static_cast<unsigned>(key.leading >> (56 - 8 * digit)) & 0xFFU
                   : (key.following >> (24 - 8 * (digit - 8))) & 0xFFU;
}

constexpr unsigned kKeyLetters = 12;
// Fewer keys than this are sorted by comparing them.
constexpr std::size_t kFewKeys = 32;

bool KeyBefore(const DirectoryListing& listing, const SortKey& a, const SortKey& b) {
  if (a.leading != b.leading) return a.leading < b.leading;
  if (a.following != b.following) return a.following < b.following;
  return SameKeyBefore(listing, a, b);
}

void SortByComparing(const DirectoryListing& listing, SortKey* first, SortKey* last) {
  std::sort(first, last,
            [&listing](const SortKey& a, const SortKey& b) { return KeyBefore(listing, a, b); });
}

// Keys [first, last) that share their letters before `digit`, sorted by the
// rest: a bucket for each value of the letter at `digit`, filled in place
// by swapping each key into its bucket, then each bucket in turn by the next
// letter. A quicksort's comparisons go either way at random, and the
// processor guesses half of them wrong; counting letters guesses nothing,
// and needs no second array of keys.
void SortByLetters(const DirectoryListing& listing, SortKey* first, SortKey* last, unsigned digit) {
  const auto size = static_cast<std::size_t>(last - first);
  if (size < kFewKeys || digit == kKeyLetters) return SortByComparing(listing, first, last);
  std::array<std::size_t, 256> count{};
  for (const SortKey* key = first; key != last; ++key) ++count[LetterOf(*key, digit)];
  // A letter all the keys share (the zeros of a net number) sorts nothing.
  if (count[LetterOf(*first, digit)] == size) return SortByLetters(listing, first, last, digit + 1);
  std::array<std::size_t, 256> next{};
  std::array<std::size_t, 256> end{};
  std::size_t at = 0;
  for (unsigned letter = 0; letter < 256; ++letter) {
    next[letter] = at;
    at += count[letter];
    end[letter] = at;
  }
  for (unsigned letter = 0; letter < 256; ++letter) {
    while (next[letter] < end[letter]) {
      SortKey key = first[next[letter]];
      for (unsigned its = LetterOf(key, digit); its != letter; its = LetterOf(key, digit)) {
        std::swap(key, first[next[its]++]);
      }
      first[next[letter]++] = key;
    }
  }
  SortKey* bucket = first;
  for (unsigned letter = 0; letter < 256; ++letter) {
    if (count[letter] > 1) SortByLetters(listing, bucket, bucket + count[letter], digit + 1);
    bucket += count[letter];
  }
}

std::vector<SortKey> SortedKeys(const DirectoryListing& listing) {
  std::vector<SortKey> keys(listing.read.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = KeyOf(NameOf(listing, listing.read[i]), static_cast<std::uint32_t>(i));
  }
  SortByLetters(listing, keys.data(), keys.data() + keys.size(), 0);
  return keys;
}

// Puts entry keys[i].index at place i, one cycle of the permutation at a
// time, so that no second array of entries is needed.
void Permute(std::vector<StoredEntry>& entries, std::vector<SortKey>& keys) {
  for (std::uint32_t start = 0; start < keys.size(); ++start) {
    if (keys[start].index == start) continue;
    const StoredEntry first = entries[start];
    std::uint32_t place = start;
    while (keys[place].index != start) {
      const std::uint32_t from = keys[place].index;
      entries[place] = entries[from];
      keys[place].index = place;
      place = from;
    }
    entries[place] = first;
    keys[place].index = place;
  }
}

}  // namespace

// Entries are added after the sort one by one, and seldom: the room left at
// the end goes. A block shorter than a string itself is left as it is, on
// the heap: a block kept inside its string would move whenever the list of
// blocks grows, and with it every name handed out from it.
void SortListing(DirectoryListing& listing) {
  NoteChange(listing);
  listing.read.shrink_to_fit();
  if (!listing.nameBlocks.empty() && listing.nameBlocks.back().size() >= sizeof(std::string)) {
    listing.nameBlocks.back().shrink_to_fit();
  }
  std::vector<SortKey> keys = SortedKeys(listing);
  Permute(listing.read, keys);
}

void AddListingEntry(DirectoryListing& listing, std::string_view name) {
  NoteChange(listing);
  if (StoredEntry* found = FindExact(listing, listing.read, FirstNotBefore(listing, name), name)) {
    // What returns under a removed name may be of another type.
    if (found->removed != 0) found->regular = 0;
    found->removed = 0;
    return;
  }
  const auto at = FirstAddedNotBefore(listing, name);
  if (FindExact(listing, listing.added, at, name) != nullptr) return;
  StoredEntry entry;
  // Only a listing already holding 512 MB of names has no room for one
  // more; what the program made there is then looked up on disk.
  if (!StoreName(listing, name, &entry)) return;
  const auto place = std::upper_bound(
      at, listing.added.cend(), entry,
      [&](const StoredEntry& a, const StoredEntry& b) { return EntryBefore(listing, a, b); });
  listing.added.insert(place, entry);
  if (AddedAreMany(listing)) MergeAdded(listing);
}

// An entry read from disk is marked; an added one goes, and so do its
// name's bytes when they were the last ones stored, as they mostly are: a
// temporary name is removed right after it was made, by the rename that
// follows.
void RemoveListingEntry(DirectoryListing& listing, std::string_view name) {
  NoteChange(listing);
  if (StoredEntry* found = FindExact(listing, listing.read, FirstNotBefore(listing, name), name)) {
    found->removed = 1;
    return;
  }
  StoredEntry* found = FindExact(listing, listing.added, FirstAddedNotBefore(listing, name), name);
  if (found == nullptr) return;
  std::string& block = listing.nameBlocks[found->block];
  if (found->block + 1u == listing.nameBlocks.size() &&
      found->offset + SizeFieldOf(name.size()) + name.size() == block.size()) {
    block.resize(found->offset);
  }
  listing.added.erase(listing.added.begin() + (found - listing.added.data()));
}

namespace {

// The entries ListingEntriesFrom gives, into *entries; false, with
// *entries incomplete, when more than `most` were read from disk.
bool EntriesFrom(const DirectoryListing& listing, std::string_view upperPrefix, std::size_t most,
                 std::vector<ListingEntry>* entries) {
  entries->clear();
  const auto first = FirstNotBefore(listing, upperPrefix);
  auto last = first;
  while (last != listing.read.end() && StartsWithUpper(NameOf(listing, *last), upperPrefix)) {
    if (static_cast<std::size_t>(last - first) == most) return false;
    ++last;
  }
  // The next prefix asked for mostly begins where this one ends: the
  // search for it starts there.
  listing.lastLookup = static_cast<std::size_t>(last - listing.read.begin());
  entries->reserve(static_cast<std::size_t>(last - first));  // one allocation for the run
  for (auto it = first; it != last; ++it) {
    if (it->removed == 0) entries->push_back(EntryOf(listing, *it));
  }
  const std::size_t fromDisk = entries->size();
  for (auto it = FirstAddedNotBefore(listing, upperPrefix);
       it != listing.added.end() && StartsWithUpper(NameOf(listing, *it), upperPrefix); ++it) {
    entries->push_back(EntryOf(listing, *it));
  }
  if (entries->size() > fromDisk) {
    std::inplace_merge(entries->begin(), entries->begin() + static_cast<std::ptrdiff_t>(fromDisk),
                       entries->end(), [](const ListingEntry& a, const ListingEntry& b) {
                         return ListingOrder{}(a.name, b.name);
                       });
  }
  return true;
}

}  // namespace

std::vector<ListingEntry> ListingEntriesFrom(const DirectoryListing& listing,
                                             std::string_view upperPrefix) {
  std::vector<ListingEntry> entries;
  EntriesFrom(listing, upperPrefix, listing.read.size(), &entries);
  return entries;
}

namespace {

// The first entry not removed from `first` on whose name equals `component`
// without regard to case: the one of exactly that spelling if there is
// one, else the first (the smallest in byte order).
std::optional<ListingEntry> MatchIn(const DirectoryListing& listing,
                                    const std::vector<StoredEntry>& entries,
                                    std::vector<StoredEntry>::const_iterator first,
                                    std::string_view component) {
  std::optional<ListingEntry> caseless;
  for (auto it = first; it != entries.end(); ++it) {
    const std::string_view name = NameOf(listing, *it);
    if (CompareUpperAscii(name, component) != 0) break;
    if (it->removed != 0) continue;
    if (name == component) return EntryOf(listing, *it);
    if (!caseless) caseless = EntryOf(listing, *it);
  }
  return caseless;
}

}  // namespace

std::optional<ListingEntry> MatchListingEntry(const DirectoryListing& listing,
                                              std::string_view component) {
  // The names that equal the component without regard to case lie next to
  // each other in both parts of the listing: an exact match wins, else the
  // smaller of the two first ones.
  const auto read = MatchIn(listing, listing.read, FirstNotBefore(listing, component), component);
  if (listing.added.empty() || (read && read->name == component)) return read;
  const auto added =
      MatchIn(listing, listing.added, FirstAddedNotBefore(listing, component), component);
  if (!added) return read;
  if (!read || added->name == component) return added;
  return ListingOrder{}(added->name, read->name) ? added : read;
}

namespace {

// A run longer than this is not kept: a walk through it would cost more
// than the search of the listing, and its entries would take room.
constexpr std::size_t kLongestKeptRun = 64;

bool RunHolds(const ListingRun& run, const DirectoryListing& listing, std::string_view prefix) {
  return run.listing == &listing && run.changes == listing.changes &&
         CompareUpperAscii(run.upperPrefix, prefix) == 0;
}

// The last eight letters of `name` upper-cased, as one number; all of
// them for a shorter name. The names of a run all start with its prefix:
// two of the same size whose part after it is no longer than eight letters
// are equal without regard to case exactly when these numbers are.
std::uint64_t TailKeyOf(std::string_view name) {
  if (name.size() >= 8) return UpperAsciiWord(NumberAt(name.data() + name.size() - 8));
  std::uint64_t key = 0;
  for (const char c : name) key = key << 8 | static_cast<unsigned char>(UpperAscii(c));
  return key;
}

void TakeRun(const DirectoryListing& listing, std::string_view prefix, ListingRun& run) {
  run.listing = &listing;
  run.changes = listing.changes;
  run.upperPrefix.assign(prefix);
  for (char& c : run.upperPrefix) c = UpperAscii(c);
  run.kept = EntriesFrom(listing, run.upperPrefix, kLongestKeptRun, &run.entries);
  if (!run.kept) run.entries = {};
  run.tailKeys.clear();
  for (const ListingEntry& entry : run.entries) run.tailKeys.push_back(TailKeyOf(entry.name));
}

}  // namespace

ListingRun& LastListingRun() {
  static ListingRun run;
  return run;
}

const std::vector<ListingEntry>& EntriesThroughRun(const DirectoryListing& listing,
                                                   std::string_view upperPrefix, ListingRun& run,
                                                   std::vector<ListingEntry>* spare) {
  if (!RunHolds(run, listing, upperPrefix)) TakeRun(listing, upperPrefix, run);
  if (run.kept) return run.entries;
  EntriesFrom(listing, upperPrefix, listing.read.size(), spare);
  return *spare;
}

std::vector<ListingEntry> ListingEntriesFrom(const DirectoryListing& listing,
                                             std::string_view upperPrefix, ListingRun& run) {
  std::vector<ListingEntry> spare;
  return EntriesThroughRun(listing, upperPrefix, run, &spare);
}

std::optional<ListingEntry> MatchListingEntry(const DirectoryListing& listing,
                                              std::string_view component, ListingRun& run) {
  const std::size_t dot = component.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos ? component : component.substr(0, dot + 1);
  // Only a search takes a run: a lookup it would not serve (AutoDel's,
  // between which the listing changes with every file it deletes) is
  // made in the listing itself, not by taking a run for it first.
  if (!RunHolds(run, listing, stem) || !run.kept) return MatchListingEntry(listing, component);
  // Every name in the run starts with the stem: of those of the
  // component's size only the rest is compared, mostly by its key alone.
  const std::uint64_t key = TailKeyOf(component);
  const bool keyHoldsRest = component.size() - stem.size() <= 8;
  std::optional<ListingEntry> caseless;
  for (std::size_t i = 0; i < run.entries.size(); ++i) {
    const ListingEntry& entry = run.entries[i];
    if (entry.name.size() != component.size() || run.tailKeys[i] != key) continue;
    if (!keyHoldsRest && CompareUpperAscii(entry.name, component) != 0) continue;
    if (entry.name == component) return entry;
    if (!caseless) caseless = entry;
  }
  return caseless;
}

}  // namespace dlward::platform
