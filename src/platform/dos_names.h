// DOS names as the program is given them, alike on every host: separators,
// drive letters, letter case, and the drive table of DLWARD_DRIVES. Nothing
// here calls the host.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace dlward::platform {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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

// Eight bytes from `at` as one number that orders as they do, the first
// one highest (it is read in one load, whatever order the host keeps a
// number's bytes in); and those eight bytes upper-cased (a-z alone), each
// byte apart from the others: within a byte no sum or difference below
// reaches the next.
inline std::uint64_t NumberAt(const char* at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  return std::uint64_t{bytes[0]} << 56 | std::uint64_t{bytes[1]} << 48 |
         std::uint64_t{bytes[2]} << 40 | std::uint64_t{bytes[3]} << 32 |
         std::uint64_t{bytes[4]} << 24 | std::uint64_t{bytes[5]} << 16 |
         std::uint64_t{bytes[6]} << 8 | std::uint64_t{bytes[7]};
}

inline std::uint64_t UpperAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kEach = 0x0101010101010101;
  const std::uint64_t low7 = word & (0x7F * kEach);
  const std::uint64_t fromA = low7 + (0x80 - 'a') * kEach;      // high bit: at least 'a'
  const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kEach;  // high bit: past 'z'
  // A byte of 128 and more is no letter, whatever its low seven bits are.
  const std::uint64_t small = fromA & ~pastZ & ~word & (0x80 * kEach);
  return word - (small >> 2);  // 0x80 >> 2 is 'a' - 'A'
}

// The bytes of `word` equal to `byte`, each marked by its high bit. Only
// the lowest mark is sure to be one (a borrow may mark bytes above it),
// and it marks the last such byte of the eight NumberAt read.
inline std::uint64_t BytesEqualTo(std::uint64_t word, char byte) {
  constexpr std::uint64_t kEach = 0x0101010101010101;
  const std::uint64_t differ = word ^ (kEach * static_cast<unsigned char>(byte));
  return (differ - kEach) & ~differ & (0x80 * kEach);
}

// Where the last separator of `name` is; npos when it has none. Every
// name the program opens is looked at so, from its end to its folder:
// eight bytes at a time (a search for any of a set of characters calls
// memchr for every byte it passes).
inline std::size_t LastSeparator(std::string_view name) {
  std::size_t end = name.size();
  for (; end >= 8; end -= 8) {
    const std::uint64_t word = NumberAt(name.data() + end - 8);
    const std::uint64_t marks = BytesEqualTo(word, '\\') | BytesEqualTo(word, '/');
    if (marks != 0) return end - 1 - static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  }
  for (; end > 0; --end) {
    if (IsSeparator(name[end - 1])) return end - 1;
  }
  return std::string_view::npos;
}

// The order of the eight upper-cased bytes at `a` and at `b`, bytes
// unsigned: negative, 0 or positive.
inline int CompareUpperAsciiWord(const char* a, const char* b) {
  const std::uint64_t x = NumberAt(a);
  const std::uint64_t y = NumberAt(b);
  if (x == y) return 0;
  const std::uint64_t upperX = UpperAsciiWord(x);
  const std::uint64_t upperY = UpperAsciiWord(y);
  if (upperX == upperY) return 0;
  return upperX < upperY ? -1 : 1;
}

// The order of UpperCaseAscii(a) and UpperCaseAscii(b), bytes unsigned:
// negative, 0 or positive. Sorting and searching a large listing is mostly
// this, so names are compared eight bytes at a time ("00F004D2.MO0" and
// "00F004D2.mo0" in two steps); the last step takes the eight bytes that
// end the shorter name, which may overlap the step before: what they
// share with it is known to be equal, the rest decides.
inline int CompareUpperAscii(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common >= 8) {
    for (std::size_t i = 0; i + 8 < common; i += 8) {
      if (const int order = CompareUpperAsciiWord(a.data() + i, b.data() + i); order != 0) {
        return order;
      }
    }
    const std::size_t last = common - 8;
    if (const int order = CompareUpperAsciiWord(a.data() + last, b.data() + last); order != 0) {
      return order;
    }
  } else {
    for (std::size_t i = 0; i < common; ++i) {
      const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
      const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
      if (x != y) return x < y ? -1 : 1;
    }
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Upper case: a-z and the code-page-437 letters ä ö ü é ñ å ç; every other
// byte stays.
std::string UpperCaseCp437(std::string_view text);
void UpperCaseCp437InPlace(std::string& text);
// The same written to `out`, which has room for text.size() bytes (or is
// text.data() itself); returns the end of what it wrote.
char* UpperCaseCp437Into(std::string_view text, char* out);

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
