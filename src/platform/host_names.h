// Names on the host for the pieces of the platform layer: DOS-form names
// ("C:\\FIDO\\OUT") and host paths, compared without regard to case.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/directory_listing.h"

namespace dlward::platform {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The same upper-casing the listings are sorted by, so that a prefix taken
// from an upper-cased pattern finds its run of entries.
inline std::string UpperName(std::string_view name) { return UpperListingName(name); }

inline std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

inline bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && UpperAscii(name[0]) >= 'A' &&
         UpperAscii(name[0]) <= 'Z';
}

inline void AppendComponent(std::string& path, std::string_view component) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += component;
}

// Splits a host path into its directory ("" for the current one) and the
// last component.
inline void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* leaf) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) {
    directory->clear();
    *leaf = hostPath;
    return;
  }
  *directory = slash == 0 ? "/" : hostPath.substr(0, slash);
  *leaf = hostPath.substr(slash + 1);
}

}  // namespace dlward::platform
