// Windows only: the program's texts are bytes in the hub's DOS code page;
// the wide file functions take UTF-16. The OEM code page converts both ways,
// so a name with bytes above 127 keeps them.
#pragma once

#include <windows.h>
// The interface's own names; windows.h makes them macros for its A/W pairs.
#undef CreateFile
#undef DeleteFile
#undef WriteConsole

#include <string>
#include <string_view>

namespace dlward::platform {

inline std::wstring WideFromOem(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_OEMCP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), size, wide.data(), needed);
  return wide;
}

// A character the code page lacks becomes "_" rather than vanishing.
inline std::string OemFromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, nullptr, 0, "_", nullptr);
  std::string text(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, text.data(), needed, "_", nullptr);
  return text;
}

}  // namespace dlward::platform
