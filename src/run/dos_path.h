// The directory part of a DOS name, as every part that puts a file beside
// another spells it.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace dlward {

// The directory part of a DOS name or pattern, its last separator included
// ("C:\\FIDO\\OUT\\" of "C:\\FIDO\\OUT\\*.FLO"); empty when it has none.
inline std::string DirectoryPart(std::string_view name) {
  const std::size_t separator = platform::LastSeparator(name);
  if (separator == std::string_view::npos) return std::string();
  return std::string(name.substr(0, separator + 1));
}

}  // namespace dlward
