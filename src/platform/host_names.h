// Names on the host for the pieces of the platform layer: DOS-form names
// ("C:\\FIDO\\OUT") and host paths, compared without regard to case.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace dlward::platform {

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
