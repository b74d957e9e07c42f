#include "platform/dos_names.h"

#include <algorithm>

namespace dlward::platform {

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
