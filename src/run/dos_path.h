// The directory part of a DOS name, as every part that puts a file beside
// another spells it.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace dlward {

// The size of the directory part of a DOS name or pattern, its last
// separator included; 0 when it has none.
inline std::size_t DirectoryPartSize(std::string_view name) {
  const std::size_t separator = platform::LastSeparator(name);
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// The directory part itself ("C:\\FIDO\\OUT\\" of "C:\\FIDO\\OUT\\*.FLO"); empty
// when it has none.
inline std::string DirectoryPart(std::string_view name) {
  return std::string(name.substr(0, DirectoryPartSize(name)));
}

}  // namespace dlward
