// Windows only: the program's texts are bytes in the hub's DOS code page;
// the wide file functions take UTF-16. The OEM code page converts both ways,
// so a name with bytes above 127 keeps them. And the native paths the wide
// file functions are given.
#pragma once

#include <windows.h>
// The interface's own names; windows.h makes them macros for its A/W pairs.
#undef CreateFile
#undef DeleteFile
#undef WriteConsole

#include <algorithm>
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

// The absolute form of a path (the current directory and drive filled in).
inline std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

// The path for the wide file functions: long ones in the "\\?\" form, which
// lifts the limit of 260 characters (UNC names as "\\?\UNC\server\share").
inline std::wstring NativePath(const std::string& hostPath) {
  std::wstring wide = WideFromOem(hostPath);
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  if (wide.size() < MAX_PATH - 12) return wide;
  const std::wstring full = FullPath(wide);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace dlward::platform
