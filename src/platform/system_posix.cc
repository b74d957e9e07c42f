// The process, the clock and the console on a POSIX host, and the one place
// where host error codes become failure numbers. StartDirectoryFileName is in
// files_posix.cc beside the drive table.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

#ifdef DLWARD_TEST_HOOKS
LocalTime (*replacedClock)() = nullptr;
#endif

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

namespace {

// The registry of RemoveIfInterrupted: host paths in fixed buffers, so the
// signal handler needs nothing but unlink(). Each slot keeps the name it was
// registered by as well, which the handler never reads: a file is forgotten
// by that name, and the path it was registered with is then known without
// resolving the name again.
constexpr int kInterruptSlots = 16;
char interruptPaths[kInterruptSlots][4096];
volatile std::sig_atomic_t interruptSlotUsed[kInterruptSlots];
std::string interruptNames[kInterruptSlots];
// One past the highest slot ever taken: the slots above are free, and a
// file is forgotten without a look at them. A slot is taken lowest first,
// and a run holds a few files at a time.
int interruptSlotsTaken = 0;

void ForgetPath(const char* hostPath) {
  for (int slot = 0; slot < interruptSlotsTaken; ++slot) {
    if (interruptSlotUsed[slot] && std::strcmp(hostPath, interruptPaths[slot]) == 0) {
      interruptSlotUsed[slot] = 0;
    }
  }
}

extern "C" void RemoveRegisteredAndExit(int signalNumber) {
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot]) unlink(interruptPaths[slot]);
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

void InitProcess() {
  // Started with standard input, output or error closed (cron's ">&-"), the
  // first file the program opens would take that number, and screen lines
  // would land in the log.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0 && null != descriptor) {
        dup2(null, descriptor);
        close(null);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit is met like a full disk: the write fails (EFBIG) and
  // the run ends through its failure, after the log has stopped the
  // deleting, rather than by a signal in the middle of a write.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every signal that ends a process by default and that an operator, cron
  // or a time limit may send.
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU}) {
    std::signal(signalNumber, RemoveRegisteredAndExit);
  }
}

void RemoveIfInterrupted(std::string_view name) {
  std::string hostPath;
  if (ResolvePath(name, &hostPath)) return;
  RemoveIfInterrupted(name, hostPath);
}

void RemoveIfInterrupted(std::string_view name, const std::string& hostPath) {
  if (hostPath.size() >= sizeof interruptPaths[0]) return;
  // What the run may not write, the handler may not delete either.
  if (!MayWrite(hostPath)) return;
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot]) continue;
    std::memcpy(interruptPaths[slot], hostPath.c_str(), hostPath.size() + 1);
    interruptNames[slot].assign(name);
    interruptSlotUsed[slot] = 1;
    if (slot >= interruptSlotsTaken) interruptSlotsTaken = slot + 1;
    return;
  }
}

void ForgetIfInterrupted(std::string_view name) {
  bool registered = false;
  for (int slot = 0; slot < interruptSlotsTaken; ++slot) {
    if (interruptSlotUsed[slot] && interruptNames[slot] == name) {
      ForgetPath(interruptPaths[slot]);
      registered = true;
    }
  }
  if (registered) return;
  // Another spelling of a registered file, or a name never registered.
  std::string hostPath;
  if (ResolvePath(name, &hostPath)) return;
  ForgetPath(hostPath.c_str());
}

long ProcessId() { return static_cast<long>(getpid()); }

bool ProcessIsRunning(long processId) {
  if (processId <= 0) return false;
  // EPERM: it runs, under another user.
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

namespace {

// The local calendar of the second last read from the clock: every packet
// and message takes the time, mostly within the same second as the one
// before, and the conversion costs more than the rest of the stamp. The
// zone is the one the C library holds, which changes only when tzset() is
// called: the program never does (tests of the zone convert through
// LocalTimeOf).
struct CalendarMemo {
  bool valid = false;
  time_t second = 0;
  std::tm calendar{};
};

bool LocalCalendar(time_t second, std::tm* calendar) {
  static CalendarMemo memo;
  if (memo.valid && memo.second == second) {
    *calendar = memo.calendar;
    return true;
  }
  if (localtime_r(&second, calendar) == nullptr) return false;
  memo = {true, second, *calendar};
  return true;
}

}  // namespace

LocalTime ReadLocalTime() {
#ifdef DLWARD_TEST_HOOKS
  if (replacedClock != nullptr) return replacedClock();
#endif
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm calendar{};
  if (!LocalCalendar(now.tv_sec, &calendar)) return LocalTime{};
  LocalTime local = FromCalendar(calendar);
  local.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  local.unixTime = static_cast<long long>(now.tv_sec);
  return local;
}

LocalTime LocalTimeOf(long long unixTime) {
  const auto seconds = static_cast<time_t>(unixTime);
  std::tm calendar{};
  if (localtime_r(&seconds, &calendar) == nullptr) return LocalTime{};
  LocalTime local = FromCalendar(calendar);
  local.unixTime = unixTime;
  return local;
}

#ifdef DLWARD_TEST_HOOKS
void ReplaceClock(LocalTime (*clock)()) { replacedClock = clock; }
#endif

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
      return kWriteProtected;
    case EIO:
      return kDeviceError;
    case ENOSPC:
    case EDQUOT:  // the operator mends these as a full disk
    case EFBIG:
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

HostExamples HelpExamples() {
  return {"/var/log/dlward.log", "'C=/srv/fido/c;D=/mnt/hub'",
          "Example crontab line (every night at 03:15; cron's PATH lacks /usr/local/bin):",
          "  15 3 * * * cd /srv/fido/c/dlward && FE='C:\\FE' DLWARD_DRIVES=C=/srv/fido/c "
          "/usr/local/bin/dlward -LSINP -K3 '-FFileFix(PASSIVE)'\n"};
}

}  // namespace dlward::platform
