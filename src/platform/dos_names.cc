#include "platform/dos_names.h"

#include <algorithm>

namespace dlward::platform {

std::string UpperCaseCp437(std::string_view text) {
  std::string result(text);
  UpperCaseCp437InPlace(result);
  return result;
}

void UpperCaseCp437InPlace(std::string& text) {
  // The small letters of code page 437 that have capitals: ä ö ü é ñ å ç.
  static constexpr unsigned char kSmall[] = {0x84, 0x94, 0x81, 0x82, 0xA4, 0x86, 0x87};
  static constexpr unsigned char kCapital[] = {0x8E, 0x99, 0x9A, 0x90, 0xA5, 0x8F, 0x80};
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - ('a' - 'A'));
    if (byte < 0x80) continue;  // the rest of ASCII has no case
    for (std::size_t i = 0; i < sizeof kSmall; ++i) {
      if (byte == kSmall[i]) c = static_cast<char>(kCapital[i]);
    }
  }
}

std::vector<DriveMapping> ParseDriveMappings(std::string_view value, HostDirectoryForm hostForm) {
  std::vector<DriveMapping> mappings;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const char letter = entry.empty() ? '\0' : UpperAscii(entry[0]);
    if (entry.size() < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z') continue;
    mappings.push_back({letter, hostForm(std::string(entry.substr(2)))});
  }
  return mappings;
}

namespace {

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
    if (entry.empty() || (entry.size() >= 3 && entry[1] == '=' && letter >= 'A' && letter <= 'Z')) {
      continue;
    }
    ignored.push_back("\"" + std::string(entry) + "\" is ignored: " + WhyIgnored(entry));
  }
  return ignored;
}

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
    if (end > 0) components.push_back(name.substr(0, end));
    name.remove_prefix(std::min(end + 1, name.size()));
  }
  return components;
}

}  // namespace dlward::platform
