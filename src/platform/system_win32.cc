// The process, the clock and the console on a Windows host, and the one
// place where Windows error codes become failure numbers.
// StartDirectoryFileName is in files_win32.cc beside the drive table.
// win32_text.h brings in windows.h and takes back the names it makes macros.
#include <cstdlib>
#include <ctime>
#include <cwchar>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/win32_text.h"
#include "platform/write_guard.h"

namespace dlward::platform {
namespace {

#ifdef DLWARD_TEST_HOOKS
LocalTime (*replacedClock)() = nullptr;
#endif

// ---------------------------------------------------------------- interruption

// The registry of RemoveIfInterrupted: native paths in fixed buffers, so the
// control handler needs nothing but DeleteFileW.
constexpr int kInterruptSlots = 16;
constexpr std::size_t kInterruptPathSize = 32768;
wchar_t interruptPaths[kInterruptSlots][kInterruptPathSize];
volatile LONG interruptSlotUsed[kInterruptSlots];

// Ctrl+C, Ctrl+Break, closing the console window, log-off and shutdown: the
// held files go, then the default handler ends the process.
BOOL WINAPI RemoveRegisteredOnControl(DWORD /*event*/) {
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot] != 0) DeleteFileW(interruptPaths[slot]);
  }
  return FALSE;
}

// The native path the program would open for `name`, as the wide text the
// file functions take ("\\?\" forms stay whole).
std::wstring WidePathOf(std::string_view name) {
  std::string hostPath;
  if (ResolvePath(name, &hostPath)) return {};
  std::wstring wide = WideFromOem(hostPath);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  return full;
}

// ---------------------------------------------------------------- console

HANDLE StandardHandle(DWORD which) { return GetStdHandle(which); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// 0: not asked yet, 1: the console takes escape sequences, 2: it does not
// and they are carried out with the console API.
int& ConsoleKind() {
  static int kind = 0;
  return kind;
}

bool ConsoleTakesSequences() {
  if (ConsoleKind() == 0) {
    const HANDLE out = StandardHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(out, &mode);
    const bool on = SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    ConsoleKind() = on ? 1 : 2;
  }
  return ConsoleKind() == 1;
}

void WriteAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD count = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    // A closed pipe or a full disk on the console: nothing left to tell.
    if (!WriteFile(handle, text.data(), chunk, &count, nullptr) || count == 0) return;
    text.remove_prefix(count);
  }
}

// ANSI colour numbers (30-37) as console attribute bits.
WORD ConsoleColor(int ansi) {
  static constexpr WORD kColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kColor[ansi & 7];
}

void ApplyGraphics(HANDLE out, const std::vector<int>& numbers, WORD& attributes) {
  for (const int number : numbers) {
    if (number == 0) attributes = 7;
    if (number == 1) attributes |= FOREGROUND_INTENSITY;
    if (number >= 30 && number <= 37) {
      attributes = static_cast<WORD>((attributes & 0xF8) | ConsoleColor(number - 30));
    }
    if (number >= 40 && number <= 47) {
      attributes = static_cast<WORD>((attributes & 0x8F) | (ConsoleColor(number - 40) << 4));
    }
  }
  SetConsoleTextAttribute(out, attributes);
}

void ClearConsole(HANDLE out, WORD attributes) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterA(out, ' ', cells, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(out, attributes, cells, COORD{0, 0}, &written);
}

// One control sequence "ESC [ numbers letter" for a console without
// escape-sequence support: colours, clearing and cursor positions, the ones
// the screen writes.
void CarryOut(HANDLE out, char letter, const std::vector<int>& numbers) {
  static WORD attributes = 7;
  if (letter == 'm') ApplyGraphics(out, numbers, attributes);
  if (letter == 'J') ClearConsole(out, attributes);
  if (letter == 'H') {
    const int row = numbers.empty() ? 1 : numbers[0];
    const int column = numbers.size() < 2 ? 1 : numbers[1];
    SetConsoleCursorPosition(out,
                             COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
  }
}

// Writes `text` to a console without escape-sequence support: plain text as
// it is, sequences through the console API.
void WriteThroughConsoleApi(HANDLE out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t escape = text.find("\x1b[");
    WriteAll(out, text.substr(0, escape));
    if (escape == std::string_view::npos) return;
    text.remove_prefix(escape + 2);
    std::vector<int> numbers{0};
    std::size_t i = 0;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';'); ++i) {
      if (text[i] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (text[i] - '0');
      }
    }
    if (i == text.size()) return;
    CarryOut(out, text[i], numbers);
    text.remove_prefix(i + 1);
  }
}

void WriteTo(DWORD which, std::string_view text) {
  const HANDLE handle = StandardHandle(which);
  if (IsConsole(handle) && !ConsoleTakesSequences()) {
    WriteThroughConsoleApi(handle, text);
  } else {
    WriteAll(handle, text);
  }
}

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr long long kFileTimeToUnix = 11644473600LL;

}  // namespace

void InitProcess() {
  // A missing floppy or network drive must fail the call, not wait for
  // someone to click a dialog box in the middle of the night. (Standard
  // handles are never reused for files here: a task without them simply
  // writes nowhere.)
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(RemoveRegisteredOnControl, TRUE);
}

void RemoveIfInterrupted(std::string_view name) {
  // What the run may not write, the handler may not delete either.
  std::string hostPath;
  if (WritesRefused() && (ResolvePath(name, &hostPath) || !MayWrite(hostPath))) return;
  const std::wstring path = WidePathOf(name);
  if (path.empty() || path.size() >= kInterruptPathSize) return;
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot] != 0) continue;
    std::wmemcpy(interruptPaths[slot], path.c_str(), path.size() + 1);
    InterlockedExchange(&interruptSlotUsed[slot], 1);
    return;
  }
}

void ForgetIfInterrupted(std::string_view name) {
  const std::wstring path = WidePathOf(name);
  for (int slot = 0; slot < kInterruptSlots; ++slot) {
    if (interruptSlotUsed[slot] != 0 && path == interruptPaths[slot]) {
      InterlockedExchange(&interruptSlotUsed[slot], 0);
    }
  }
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessIsRunning(long processId) {
  if (processId <= 0) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  // Access denied: it runs, under another user.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD exitCode = 0;
  const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

std::string EnvironmentValue(const char* name) {
  const std::wstring wideName = WideFromOem(name);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) return "";
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  if (length == 0 || length >= needed) return "";
  value.resize(length);
  return OemFromWide(value);
}

// The C library's local time honours TZ when it is set (a test fixes it),
// else the system's time zone.
LocalTime ReadLocalTime() {
#ifdef DLWARD_TEST_HOOKS
  if (replacedClock != nullptr) return replacedClock();
#endif
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks =
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  LocalTime local = LocalTimeOf(static_cast<long long>(ticks / 10000000ULL) - kFileTimeToUnix);
  local.hundredths = static_cast<int>(ticks / 100000ULL % 100ULL);
  return local;
}

LocalTime LocalTimeOf(long long unixTime) {
  const auto seconds = static_cast<__time64_t>(unixTime);
  std::tm calendar{};
  if (_localtime64_s(&calendar, &seconds) != 0) return LocalTime{};
  LocalTime local;
  local.year = calendar.tm_year + 1900;
  local.month = calendar.tm_mon + 1;
  local.day = calendar.tm_mday;
  local.hour = calendar.tm_hour;
  local.minute = calendar.tm_min;
  local.second = calendar.tm_sec;
  local.unixTime = unixTime;
  return local;
}

#ifdef DLWARD_TEST_HOOKS
void ReplaceClock(LocalTime (*clock)()) { replacedClock = clock; }
#endif

// A console (not a file or pipe), TERM not "dumb" and NO_COLOR unset.
bool ConsoleIsTerminal() {
  return IsConsole(StandardHandle(STD_OUTPUT_HANDLE)) && EnvironmentValue("TERM") != "dumb" &&
         std::getenv("NO_COLOR") == nullptr;
}

void WriteConsole(std::string_view text) { WriteTo(STD_OUTPUT_HANDLE, text); }

void WriteErrorConsole(std::string_view text) { WriteTo(STD_ERROR_HANDLE, text); }

// Windows error codes as the failure numbers a log shows on every host.
int HostFailureNumber(int hostError, std::string_view /*hostPath*/) {
  switch (static_cast<DWORD>(hostError)) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kAccessError;
    case ERROR_WRITE_PROTECT:
      return kWriteProtected;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return kDeviceError;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return kNameTooLong;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileExists;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEV_NOT_EXIST:
      return kDeviceUnavailable;
    default:
      return kInternalError;
  }
}

// In a batch file "set NAME=value && ..." would keep the blank before "&&"
// in the value: each setting stands on a line of its own.
HostExamples HelpExamples() {
  return {"C:\\LOGS\\DLWARD.LOG", "\"C=D:\\HUBCOPY;E=\\\\server\\fido\"",
          "Example lines of the nightly batch file (started in the directory of DLWARD.DWT):",
          "  cd /d C:\\DLWARD\n"
          "  set FE=C:\\FE\n"
          "  dlward.exe -LSINP -K3 -FFileFix(PASSIVE)\n"
          "  if errorlevel 1 echo dlward failed with %errorlevel%\n"};
}

}  // namespace dlward::platform
