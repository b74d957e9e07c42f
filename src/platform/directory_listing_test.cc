#include "platform/directory_listing.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dlward::platform
