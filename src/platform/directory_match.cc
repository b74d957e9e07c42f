#include "platform/directory_match.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/dos_names.h"

namespace dlward::platform {
namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// `pattern` upper-cased; the letters of `name` are upper-cased as they are
// compared, so no upper-cased copy is made of every name looked at.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Hands each entry of `listing` that `last` matches to `take`, in listing
// order. Entries are sorted by upper-cased name: only the run that starts
// with the pattern's fixed prefix can match ("00F004D2.?LO" looks at a
// handful of entries of a large outbound), and only what follows the
// prefix is matched. `take` must leave the listings alone: the entries
// may be those of the kept run.
template <typename Take>
void ForEachMatch(const DirectoryListing& listing, std::string_view last, Take take) {
  const std::string upperPattern = UpperCaseAscii(last);
  std::string_view prefix = upperPattern;
  const auto firstWildcard = std::find_if(prefix.begin(), prefix.end(), IsWildcard);
  prefix = prefix.substr(0, static_cast<std::size_t>(firstWildcard - prefix.begin()));
  const std::string_view afterPrefix = std::string_view(upperPattern).substr(prefix.size());
  std::vector<ListingEntry> spare;
  for (const ListingEntry& entry : EntriesThroughRun(listing, prefix, LastListingRun(), &spare)) {
    if (entry.name[0] != '.' && WildcardMatch(afterPrefix, entry.name.substr(prefix.size()))) {
      take(entry);
    }
  }
}

// Hands each entry the pattern matches to `take`, which says whether it
// kept it; returns the search result. *hostDir is the directory listed.
template <typename Take>
int Search(std::string_view pattern, std::string* hostDir, Take take) {
  const SplitName split = SplitPattern(pattern);
  hostDir->clear();
  int result = kSearchNoPath;
  const DirectoryListing* listing = ListingToSearch(split.directory, hostDir, &result);
  if (listing == nullptr) return result;
  bool found = false;
  ForEachMatch(*listing, split.last, [&](const ListingEntry& entry) {
    if (take(*hostDir, entry)) found = true;
  });
  return ResultOfListedSearch(found, split.last);
}

}  // namespace

SplitName SplitPattern(std::string_view pattern) {
  std::size_t cut = LastSeparator(pattern);
  if (cut != std::string_view::npos) {
    ++cut;
  } else {
    cut = HasDrive(pattern) ? 2 : 0;
  }
  return {pattern.substr(0, cut), pattern.substr(cut)};
}

std::vector<ListingEntry> MatchingEntries(const DirectoryListing& listing, std::string_view last) {
  std::vector<ListingEntry> matches;
  ForEachMatch(listing, last, [&](const ListingEntry& entry) { matches.push_back(entry); });
  return matches;
}

int ResultOfListedSearch(bool found, std::string_view last) {
  if (found) return kSearchFound;
  const bool wildcards = std::any_of(last.begin(), last.end(), IsWildcard);
  return wildcards ? kSearchNoMoreFiles : kSearchNoFile;
}

int FindFiles(std::string_view pattern, std::vector<FoundFile>* matches) {
  matches->clear();
  std::string listed;
  return Search(pattern, &listed, [matches](const std::string& hostDir, const ListingEntry& entry) {
    FoundFile found;
    if (!DescribeRegularFile(hostDir, entry, &found)) return false;
    matches->push_back(std::move(found));
    return true;
  });
}

int FindNames(std::string_view pattern, std::vector<std::string>* names) {
  std::string listed;
  return FindNames(pattern, names, &listed);
}

int FindNames(std::string_view pattern, std::vector<std::string>* names, std::string* hostDir) {
  names->clear();
  return Search(pattern, hostDir, [names](const std::string& listed, const ListingEntry& entry) {
    if (!IsRegularFile(listed, entry)) return false;
    names->emplace_back(entry.name);
    return true;
  });
}

int FindNamesBut(std::string_view pattern, std::string_view present,
                 std::vector<std::string>* names) {
  std::vector<std::string> found;
  const int result = FindNames(pattern, &found);
  for (std::string& name : found) {
    if (name != present) names->push_back(std::move(name));
  }
  return result;
}

}  // namespace dlward::platform
