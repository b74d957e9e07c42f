// Test helpers for files on disk: a fresh temporary directory per test,
// removed afterwards, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dlward::test {

// Creates a new empty directory under the system's temporary directory;
// removes it with all contents when destroyed.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Path of `relative` inside the directory.
  std::filesystem::path operator/(std::string_view relative) const { return path / relative; }

  std::filesystem::path path;
};

// Writes `bytes` to `file`, creating the directories above it.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& file);
// Sets the modification time of `file` to the given local date, at noon.
void SetFileDate(const std::filesystem::path& file, int year, int month, int day);
// Names of the entries of `dir`, sorted; empty when it does not exist.
std::string ListDirectory(const std::filesystem::path& dir);

}  // namespace dlward::test
