// Process state a test changes for one scope and gives back: an environment
// variable, the current directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dlward::test {

// Sets (or with nullptr removes) an environment variable; restores the old
// value, or its absence, when destroyed.
struct ScopedEnvironment {
  ScopedEnvironment(const char* variable, const char* value);
  ScopedEnvironment(const char* variable, const std::string& value)
      : ScopedEnvironment(variable, value.c_str()) {}
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets the variable again within the scope; nullptr removes it.
  void Set(const char* value) const;

  const char* name;
  std::optional<std::string> saved;
};

// Makes a directory current; the old one is current again when destroyed.
struct ScopedWorkingDirectory {
  explicit ScopedWorkingDirectory(const std::filesystem::path& directory);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

  std::filesystem::path saved;
};

}  // namespace dlward::test
