#include "support/scoped_environment.h"

#include "platform/directory_cache.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <ctime>
#endif

namespace dlward::test {
namespace {

// The program reads the environment through the host's own calls: on
// Windows the process environment block, not the C library's copy.
std::optional<std::string> Get(const char* name) {
#ifdef _WIN32
  const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::string value(needed, '\0');
  value.resize(GetEnvironmentVariableA(name, value.data(), needed));
  return value;
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
#endif
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const char* variable, const char* value)
    : name(variable), saved(Get(variable)) {
  Set(value);
}

ScopedEnvironment::~ScopedEnvironment() { Set(saved ? saved->c_str() : nullptr); }

void ScopedEnvironment::Set(const char* value) const {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value);
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
  tzset();  // in case it is TZ
#endif
}

// The program keeps what it read of a directory by the directory's name, a
// relative one too: a new working directory gives those names new meanings.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& directory)
    : saved(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
  platform::ForgetDirectoryListings();
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::filesystem::current_path(saved);
  platform::ForgetDirectoryListings();
}

}  // namespace dlward::test
