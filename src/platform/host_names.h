// Names on the host for the pieces of the platform layer: DOS-form names
// ("C:\\FIDO\\OUT") and host paths, compared without regard to case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace dlward::platform {

inline void AppendComponent(std::string& path, std::string_view component) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += component;
}

// The directory of a host path ("" for the current one), viewed in it, and
// its last component in *leaf.
inline std::string_view HostDirectoryPart(std::string_view hostPath, std::string_view* leaf) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) {
    *leaf = hostPath;
    return {};
  }
  *leaf = hostPath.substr(slash + 1);
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The same as strings of their own.
inline void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* leaf) {
  std::string_view leafPart;
  directory->assign(HostDirectoryPart(hostPath, &leafPart));
  leaf->assign(leafPart);
}

// Looked up in a map keyed by strings by the text of a name, without
// copying it.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

}  // namespace dlward::platform
