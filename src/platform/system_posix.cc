// The process, the clock and the console on a POSIX host, and the one place
// where host error codes become failure numbers. StartDirectoryFileName is in
// files_posix.cc beside the drive table.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/failure.h"
#include "platform/system.h"

namespace dlward::platform {
namespace {

LocalTime (*replacedClock)() = nullptr;

LocalTime FromCalendar(const std::tm& calendar) {
  LocalTime local;
  local.year = calendar.tm_year + 1900;
  local.month = calendar.tm_mon + 1;
  local.day = calendar.tm_mday;
  local.hour = calendar.tm_hour;
  local.minute = calendar.tm_min;
  local.second = calendar.tm_sec;
  return local;
}

void WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = write(descriptor, text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    // A closed pipe or a full disk on the console: nothing left to tell.
    if (count <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Whether the directory that would hold `hostPath` exists.
bool ParentDirectoryExists(std::string_view hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  const std::size_t slash = hostPath.rfind('/');
  std::string parent = ".";
  if (slash == 0) parent = "/";
  if (slash != std::string_view::npos && slash > 0) parent = std::string(hostPath.substr(0, slash));
  struct stat info {};
  return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void InitProcess() { std::signal(SIGPIPE, SIG_IGN); }

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

LocalTime ReadLocalTime() {
  if (replacedClock != nullptr) return replacedClock();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm calendar{};
  if (localtime_r(&now.tv_sec, &calendar) == nullptr) return LocalTime{};
  LocalTime local = FromCalendar(calendar);
  local.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return local;
}

LocalTime LocalTimeOf(long long unixTime) {
  const auto seconds = static_cast<time_t>(unixTime);
  std::tm calendar{};
  if (localtime_r(&seconds, &calendar) == nullptr) return LocalTime{};
  return FromCalendar(calendar);
}

void ReplaceClock(LocalTime (*clock)()) { replacedClock = clock; }

bool ConsoleIsTerminal() {
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  return isatty(STDOUT_FILENO) == 1 && !dumb && std::getenv("NO_COLOR") == nullptr;
}

void WriteConsole(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

void WriteErrorConsole(std::string_view text) { WriteAll(STDERR_FILENO, text); }

int HostFailureNumber(int hostError, std::string_view hostPath) {
  switch (hostError) {
    case ENOENT:
      return ParentDirectoryExists(hostPath) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessError;
    case EROFS:
      return kPermissionDenied;
    case EIO:
      return kDeviceError;
    case ENOSPC:
    case EDQUOT:  // the operator mends it as a full disk
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
      return kOutOfMemory;
    case ENAMETOOLONG:
      return kNameTooLong;
    case EEXIST:
      return kFileExists;
    default:
      return kInternalError;
  }
}

}  // namespace dlward::platform
