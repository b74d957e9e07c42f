#include "platform/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dlward::platform {
namespace {

// A listing as read from disk, then changed by the program.
DirectoryListing ListingOf(const std::vector<std::string>& read,
                           const std::vector<std::string>& added = {},
                           const std::vector<std::string>& removed = {}) {
  DirectoryListing listing;
  for (const auto& name : read) AppendReadEntry(listing, name, false, true);
  SortListing(listing);
  for (const auto& name : added) AddListingEntry(listing, name);
  for (const auto& name : removed) RemoveListingEntry(listing, name);
  return listing;
}

// The names as the listing of them read in the reverse order gives them.
std::vector<std::string> ListedInOrder(std::vector<std::string> names) {
  std::reverse(names.begin(), names.end());
  const DirectoryListing listing = ListingOf(names);
  std::vector<std::string> listed;
  for (const ListingEntry& entry : ListingEntriesFrom(listing, "")) listed.emplace_back(entry.name);
  return listed;
}

// The names as they compare.
std::vector<std::string> InListingOrder(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), ListingOrder{});
  return names;
}

TEST(DirectoryListingTest, AComponentFindsItsExactSpellingElseTheFirstInByteOrder) {
  const struct {
    const char* what;
    std::vector<std::string> read, added, removed;
    const char* component;
    const char* expected;  // nullptr: no entry
  } cases[] = {
      {"exact among case variants", {"ab.flo", "AB.FLO", "Ab.flo"}, {}, {}, "Ab.flo", "Ab.flo"},
      {"no exact: the smallest in byte order", {"ab.flo", "Ab.flo"}, {}, {}, "AB.FLO", "Ab.flo"},
      {"a longer name is no match", {"AB.FLOX"}, {}, {}, "ab.flo", nullptr},
      {"a removed entry is passed over", {"AB.FLO", "ab.flo"}, {}, {"AB.FLO"}, "Ab.flo", "ab.flo"},
      {"added and exact", {"AB.FLO"}, {"ab.flo"}, {}, "ab.flo", "ab.flo"},
      {"added after a variant", {}, {"AB.FLO", "ab.flo"}, {}, "ab.flo", "ab.flo"},
      {"added is smaller than read", {"ab.flo"}, {"AB.FLO"}, {}, "Ab.flo", "AB.FLO"},
      {"read is smaller than added", {"AB.FLO"}, {"ab.flo"}, {}, "Ab.flo", "AB.FLO"},
      {"nothing alike", {"AA.FLO", "AC.FLO"}, {"AD.FLO"}, {}, "ab.flo", nullptr},
  };
  for (const auto& c : cases) {
    const DirectoryListing listing = ListingOf(c.read, c.added, c.removed);
    const auto entry = MatchListingEntry(listing, c.component);
    if (c.expected == nullptr) {
      EXPECT_FALSE(entry.has_value()) << c.what;
    } else {
      ASSERT_TRUE(entry.has_value()) << c.what;
      EXPECT_EQ(entry->name, c.expected) << c.what;
    }
  }
}

// A listing is sorted on the first twelve upper-cased letters at once and
// letter by letter only beyond them: names that share eight, twelve or
// sixteen letters, differ in case alone, or are longer or shorter than
// twelve come in the order the names themselves give. A name's size is
// kept in one byte up to 254 and in three from 255 on: names on both sides
// of that come back whole.
TEST(DirectoryListingTest, SortsAsTheNamesCompare) {
  std::vector<std::string> names = {
      std::string(254, 'n'),
      std::string(255, 'n'),
      std::string(300, 'n') + ".flo",
      std::string(4000, 'N'),
      "00f004d2.mo0",
      "00F004D2.MO0",
      "00F004D2.TU1",
      "00f004d2.flo",
      "00F004D2",
      "00F004D2.",
      "00F004D1.OUT",
      "abcdefghijklmnop",
      "ABCDEFGHIJKLMNOP",
      "abcdefghijklmnopq",
      "ABCDEFGHIJKLMNOPQ",
      "abcdefghijklmnoP",
      "abcdefghijklmno_",
      "Abcdefghijklmnop.x",
      "a",
      "_",
      "\x84x",
      "0",
  };
  EXPECT_EQ(ListedInOrder(names), InListingOrder(names));
}

// A large listing is sorted by buckets of one letter at a time, and only
// small buckets by comparing: every letter position of the twelve, names
// shorter than a key (padded with zeros), high bytes, case variants and names
// that share all twelve letters must come out as the names compare.
TEST(DirectoryListingTest, ALargeListingSortsAsTheNamesCompare) {
  std::vector<std::string> names;
  const char* const extensions[] = {"flo", "FLO", "mo0", "Mo0", "out", "th3", "\x84\x85", ""};
  for (int net = 0; net < 40; ++net) {
    for (int node = 0; node < 12; ++node) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "%04x%04X", net * 37, node * 4099);
      for (const char* extension : extensions) names.push_back(std::string(stem) + "." + extension);
    }
    names.push_back(std::string(net % 13 + 1, 'z'));            // short, padded
    names.push_back("LONGNAMEOFTWELVE" + std::to_string(net));  // twelve shared
    names.push_back("longnameoftwelve" + std::to_string(40 - net));
  }
  EXPECT_EQ(ListedInOrder(names), InListingOrder(names));
}

// Lookups start where the last one in the same listing ended: whatever
// came before, in whichever listing, each finds what a search of the whole
// listing finds.
TEST(DirectoryListingTest, LookupsInAnyOrderFindWhatAWholeSearchFinds) {
  std::vector<std::string> names;
  for (int node = 0; node < 300; node += 3) {
    char base[16];
    std::snprintf(base, sizeof base, "%08x", node);
    for (const char* extension : {".flo", ".HLO", ".mo0", ".out", ".We2"}) {
      names.push_back(base + std::string(extension));
    }
  }
  const DirectoryListing large = ListingOf(names);
  const DirectoryListing small = ListingOf({"00000003.MO0", "0000012c.flo"});
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  // Ahead by one and by many, behind by one and by many, both ends, names
  // between entries and beyond the last, the other listing in between.
  const int order[] = {0,  1,   2,   7,   6,  40, 499, 498, 3,   250, 251, 100, 99,
                       -1, 251, 252, 480, 10, 12, -2,  13,  200, 199, 0,   -3,  499};
  for (const int at : order) {
    std::string component = at == -1 ? "00000000.A" : at == -2 ? "0000012B.ZZZ" : "FFFFFFFF.FLO";
    if (at >= 0) component = upper(names[static_cast<std::size_t>(at)]);
    const auto entry = MatchListingEntry(large, component);
    const auto same = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      return upper(name) == component;
    });
    if (same == names.end()) {
      EXPECT_FALSE(entry.has_value()) << component;
    } else {
      ASSERT_TRUE(entry.has_value()) << component;
      EXPECT_EQ(entry->name, *same) << component;
    }
    const std::string prefix = component.substr(0, 8);
    std::size_t expected = 0;
    for (const auto& name : names) expected += upper(name).starts_with(prefix) ? 1 : 0;
    EXPECT_EQ(ListingEntriesFrom(large, prefix).size(), expected) << prefix;
    EXPECT_EQ(MatchListingEntry(small, "0000012C.FLO")->name, "0000012c.flo");
  }
}

// The program adds and removes names all run (a message, a packet, a busy
// flag, a temporary name made again and again); its added entries join
// those read from disk now and then. Whatever was added, removed and added
// again, before or after such a join, every lookup finds what a plain list
// of the names finds.
TEST(DirectoryListingTest, NamesAddedAndRemovedAreFoundAsAPlainListFindsThem) {
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::vector<std::string> read;
  for (int n = 0; n < 400; n += 2) read.push_back(std::to_string(n) + ".MSG");
  DirectoryListing listing = ListingOf(read);
  std::set<std::string> present(read.begin(), read.end());
  for (int step = 0; step < 3000; ++step) {
    const int n = (step * 7919) % 997;
    // Both spellings of a few names, so that case variants meet.
    const std::string name = std::to_string(n) + (n % 5 == 0 ? ".msg" : ".MSG");
    // A temporary name, made and renamed away at once, between the others.
    AddListingEntry(listing, "DLWARD00.$$$");
    RemoveListingEntry(listing, "DLWARD00.$$$");
    if (step % 3 == 2) {
      RemoveListingEntry(listing, name);
      present.erase(name);
    } else {
      AddListingEntry(listing, name);
      present.insert(name);
    }
    if (step % 97 != 0) continue;
    for (int probe = 0; probe < 1000; probe += 13) {
      const std::string component = std::to_string(probe) + ".MSG";
      // Its exact spelling, else the smallest in listing order.
      std::optional<std::string> expected;
      for (const auto& candidate : present) {
        if (upper(candidate) != component) continue;
        if (!expected || ListingOrder{}(candidate, *expected)) expected = candidate;
      }
      if (present.count(component) != 0) expected = component;
      const auto entry = MatchListingEntry(listing, component);
      ASSERT_EQ(entry.has_value(), expected.has_value()) << component << " at " << step;
      if (expected) {
        EXPECT_EQ(entry->name, *expected) << component << " at " << step;
      }
    }
    std::vector<std::string> all;
    for (const ListingEntry& entry : ListingEntriesFrom(listing, "")) all.emplace_back(entry.name);
    std::vector<std::string> model(present.begin(), present.end());
    std::sort(model.begin(), model.end(), ListingOrder{});
    ASSERT_EQ(all, model) << "at " << step;
  }
}

// A kept run answers for its listing only while the listing is unchanged:
// whatever is added, removed or read anew between two lookups through one
// run, in that listing or another, each finds what a lookup without the
// run finds, and the search through it lists what the listing holds.
TEST(DirectoryListingTest, ARunFollowsEveryChangeOfItsListing) {
  std::vector<std::string> many;  // one stem with more entries than a run keeps
  for (int n = 0; n < 100; ++n) many.push_back("0000BEEF." + std::to_string(n));
  DirectoryListing outbound = ListingOf({"00f004d2.flo", "00f004d2.mo0", "00F004D2.OUT"});
  DirectoryListing other = ListingOf({"00f004d2.mo0", "00F004D2.MO0"});
  DirectoryListing large = ListingOf(many);
  const struct {
    const char* what;
    DirectoryListing* listing;
    const char* component;
    void (*change)(DirectoryListing&);  // before the lookup; nullptr: none
  } steps[] = {
      {"first lookup", &outbound, "00F004D2.MO0", nullptr},
      {"same run", &outbound, "00F004D2.FLO", nullptr},
      {"an exact spelling added", &outbound, "00F004D2.MO0",
       [](DirectoryListing& l) { AddListingEntry(l, "00F004D2.MO0"); }},
      {"the entry found removed", &outbound, "00F004D2.MO0",
       [](DirectoryListing& l) { RemoveListingEntry(l, "00F004D2.MO0"); }},
      {"the last spelling removed", &outbound, "00F004D2.MO0",
       [](DirectoryListing& l) { RemoveListingEntry(l, "00f004d2.mo0"); }},
      {"a name of the stem added", &outbound, "00F004D2.TU1",
       [](DirectoryListing& l) { AddListingEntry(l, "00f004d2.tu1"); }},
      {"another listing, same stem", &other, "00F004D2.mo0", nullptr},
      {"back to the first", &outbound, "00f004d2.out", nullptr},
      // Seven names read and one sort: as many changes as the listing it
      // replaces had seen.
      {"read anew in its place", &outbound, "00F004D2.OUT",
       [](DirectoryListing& l) {
         l = ListingOf({"00f004d2.FLO", "00f004d2.mo0", "00f004d2.out", "A", "B", "C", "D"});
       }},
      {"another stem", &outbound, "00F004D3.OUT", nullptr},
      {"a stem too long to keep", &large, "0000beef.42", nullptr},
      {"the long stem changed", &large, "0000BEEF.42",
       [](DirectoryListing& l) { AddListingEntry(l, "0000BEEF.42"); }},
  };
  ListingRun run;
  for (const auto& step : steps) {
    if (step.change != nullptr) step.change(*step.listing);
    const auto expected = MatchListingEntry(*step.listing, step.component);
    const auto entry = MatchListingEntry(*step.listing, step.component, run);
    ASSERT_EQ(entry.has_value(), expected.has_value()) << step.what;
    if (expected) {
      EXPECT_EQ(entry->name, expected->name) << step.what;
      EXPECT_EQ(entry->name.data(), expected->name.data())
          << step.what << ": a name of the listing";
    }
    std::vector<std::string> listed;
    std::vector<std::string> all;
    for (const auto& e : ListingEntriesFrom(*step.listing, "00F004D2.", run)) {
      listed.emplace_back(e.name);
    }
    for (const auto& e : ListingEntriesFrom(*step.listing, "00F004D2.")) all.emplace_back(e.name);
    EXPECT_EQ(listed, all) << step.what;
  }
}

}  // namespace
}  // namespace dlward::platform
