#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace dlward::platform {

std::string UpperCaseCp437(std::string_view text) {
  std::string result(text);
  UpperCaseCp437InPlace(result);
  return result;
}

namespace {

// Each byte's capital, made once: a-z and the small letters of code page
// 437 that have capitals (ä ö ü é ñ å ç); every other byte is its own.
constexpr std::array<unsigned char, 256> kCp437Capital = [] {
  constexpr unsigned char kSmall[] = {0x84, 0x94, 0x81, 0x82, 0xA4, 0x86, 0x87};
  constexpr unsigned char kCapital[] = {0x8E, 0x99, 0x9A, 0x90, 0xA5, 0x8F, 0x80};
  std::array<unsigned char, 256> capital{};
  for (std::size_t byte = 0; byte < capital.size(); ++byte) {
    capital[byte] = static_cast<unsigned char>(byte);
  }
  for (std::size_t byte = 'a'; byte <= 'z'; ++byte) {
    capital[byte] = static_cast<unsigned char>(byte - ('a' - 'A'));
  }
  // The two lists pair by position, so 0x84 becomes 0x8E; this runs after the identity fill, which
  // would otherwise overwrite it.
  for (std::size_t i = 0; i < sizeof kSmall; ++i) capital[kSmall[i]] = kCapital[i];
  return capital;
}();

// The bytes from `in` to `end` upper-cased one by one, to `out`.
char* CapitalsOf(const char* in, const char* end, char* out) {
  for (; in != end; ++in, ++out)
    *out = static_cast<char>(kCp437Capital[static_cast<unsigned char>(*in)]);
  return out;
}

}  // namespace

// Bundle paths are upper-cased for every log line that names one: eight
// bytes go at a time while they are ASCII, the others one by one.
char* UpperCaseCp437Into(std::string_view text, char* out) {
  const char* in = text.data();
  const char* const end = in + text.size();
  for (; end - in >= 8; in += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, in, sizeof word);
    // Code page 437 has capitals of its own above 127: such bytes go one by one.
    if ((word & 0x8080808080808080u) != 0) {
      out = CapitalsOf(in, in + 8, out);
      continue;
    }
    word = UpperAsciiWord(word);
    std::memcpy(out, &word, sizeof word);
    out += 8;
  }
  return CapitalsOf(in, end, out);
}

void UpperCaseCp437InPlace(std::string& text) { UpperCaseCp437Into(text, text.data()); }

std::vector<DriveMapping> ParseDriveMappings(std::string_view value, HostDirectoryForm hostForm) {
  std::vector<DriveMapping> mappings;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view entry = rest.substr(0, end);
    // Both clamps serve the last entry, which has no semicolon after it: end is then the whole
    // length, and end + 1 would exceed it.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const char letter = entry.empty() ? '\0' : UpperAscii(entry[0]);
    if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z') continue;
    mappings.push_back({letter, hostForm(std::string(entry.substr(2)))});
  }
  return mappings;
}

namespace {

// Expects an entry that failed the parser's test; with the earlier causes ruled out, only one like
// "C=" reaches the last return.
const char* WhyIgnored(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) {
    if (HasDrive(entry)) return "a drive is mapped as LETTER=directory, not with \":\"";
    return "no \"=\": an entry is LETTER=directory";
  }
  if (equals != 1) return "blanks or more than one letter before \"=\"";
  if (UpperAscii(entry[0]) < 'A' || UpperAscii(entry[0]) > 'Z')
    return "no drive letter before \"=\"";
  return "no directory after \"=\"";
}

}  // namespace

std::vector<std::string> IgnoredDriveEntries(std::string_view value) {
  std::vector<std::string> ignored;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const char letter = entry.empty() ? '\0' : UpperAscii(entry[0]);
    // Must stay in step with the test in ParseDriveMappings, or an entry could be dropped without
    // a message.
    if (entry.empty() || (entry.size() >= 3 && entry[1] == '=' && letter >= 'A' && letter <= 'Z')) {
      continue;
    }
    ignored.push_back("\"" + std::string(entry) + "\" is ignored: " + WhyIgnored(entry));
  }
  return ignored;
}

// When a letter is mapped twice the first entry wins. The pointer refers into the vector and lasts
// only while that is unchanged.
const DriveMapping* FindDrive(const std::vector<DriveMapping>& mappings, char letter) {
  for (const auto& mapping : mappings) {
    if (mapping.letter == UpperAscii(letter)) return &mapping;
  }
  return nullptr;
}

std::vector<std::string_view> PathComponents(std::string_view name) {
  std::vector<std::string_view> components;
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    // "C:\a\\b" gives "C:", "a" and "b": the second backslash yields end 0 and is only skipped.
    if (end > 0) components.push_back(name.substr(0, end));
    name.remove_prefix(std::min(end + 1, name.size()));
  }
  return components;
}

}  // namespace dlward::platform
