// DOS names as the program is given them, alike on every host: separators,
// drive letters, letter case, and the drive table of DLWARD_DRIVES. Nothing
// here calls the host.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace dlward::platform {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last separator of `name` is; npos when it has none. A plain
// loop from the end: a search for any of a set of characters calls memchr
// for every byte it passes.
inline std::size_t LastSeparator(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// Letter case, by two rules that differ on purpose:
// - Ascii: a-z and A-Z alone. How names are matched on the host and how
//   directory listings are sorted, and drive letters: a name finds the same
//   files on every host, whatever code page the host's own names are in.
// - Cp437: a-z and the code-page-437 letters ä ö ü é ñ å ç. How DOS upper-cases
//   a text: the command line, names from the configuration, paths the run
//   compares and logs.

inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperCaseAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  return upper;
}

inline std::string LowerCaseAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

// The order of UpperCaseAscii(a) and UpperCaseAscii(b), bytes unsigned:
// negative, 0 or positive. Sorting and searching a large listing is mostly
// this: the bytes two names share are passed over without upper-casing them.
inline int CompareUpperAscii(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  // The names of one node share their first eight letters ("00F004D2.MO0",
  // "00F004D2.TU1"): equal runs are passed eight bytes at a time.
  std::size_t i = 0;
  while (i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
  for (; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Upper case: a-z and the code-page-437 letters ä ö ü é ñ å ç; every other
// byte stays.
std::string UpperCaseCp437(std::string_view text);
void UpperCaseCp437InPlace(std::string& text);

inline bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && UpperAscii(name[0]) >= 'A' &&
         UpperAscii(name[0]) <= 'Z';
}

// The components of a name between its separators; empty ones (doubled or
// trailing separators) are left out.
std::vector<std::string_view> PathComponents(std::string_view name);

struct DriveMapping {
  char letter = 0;  // upper case
  std::string hostDir;
};

// The value of DLWARD_DRIVES, e.g. "C=/srv/fido/c;D=/mnt/hub" or
// "C=D:\hubs\test;E=\\server\fido". Entries without a letter, "=" or
// directory are ignored. Each directory is passed through `hostForm`, which
// takes off trailing separators as the host spells its directories.
using HostDirectoryForm = std::string (*)(std::string directory);
std::vector<DriveMapping> ParseDriveMappings(std::string_view value, HostDirectoryForm hostForm);

// The entries of DLWARD_DRIVES that ParseDriveMappings ignores, each as
// "\"entry\" is ignored: why". Empty entries (";;", a trailing ";") are
// harmless and not named.
std::vector<std::string> IgnoredDriveEntries(std::string_view value);

// The mapping of `letter` (either case); nullptr when it is not mapped.
const DriveMapping* FindDrive(const std::vector<DriveMapping>& mappings, char letter);

}  // namespace dlward::platform
