// The Win32 process layer where its behaviour is the program's: the start
// directory in DOS form below a mapped drive, the clock, plain screen lines
// when output is redirected.
// Instead of windows.h: it keeps the interface names free of its macros.
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/system.h"
#include "platform/win32_text.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward::platform {
namespace {

namespace fs = std::filesystem;

TEST(StartDirectory, BelowAMappedDriveInDosFormElseTheNativeDirectory) {
  test::TempDir dir;
  fs::create_directories(dir / "fido" / "bin");
  const test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + dir.path.string());
  const test::ScopedWorkingDirectory inside(dir / "fido" / "bin");
  EXPECT_EQ(StartDirectoryFileName("DLWARD.DMY"), "C:\\FIDO\\BIN\\DLWARD.DMY");
  fs::current_path(dir.path);
  EXPECT_EQ(StartDirectoryFileName("DLWARD.DMY"), "C:\\\\DLWARD.DMY");
  drives.Set(nullptr);
  fs::current_path(dir / "fido");
  std::string expected = (dir / "fido").string() + "\\DLWARD.DMY";
  for (char& c : expected) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_EQ(StartDirectoryFileName("DLWARD.DMY"), expected);
}

LocalTime FixedClock() { return LocalTime{2024, 3, 7, 12, 34, 56, 78}; }

TEST(Clock, LocalTimeAndAReplacedClock) {
  const LocalTime now = ReadLocalTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LT(now.hundredths, 100);
  ReplaceClock(&FixedClock);
  EXPECT_EQ(ReadLocalTime().second, 56);
  ReplaceClock(nullptr);
  // The test environment runs with TZ=UTC (see the test script).
  const LocalTime epochDay = LocalTimeOf(86400LL * 365);
  EXPECT_EQ(epochDay.year, 1971);
}

TEST(Console, RedirectedOutputIsNoTerminal) {
  // ctest captures the output of the tests through a pipe.
  EXPECT_FALSE(ConsoleIsTerminal());
}

}  // namespace
}  // namespace dlward::platform

namespace dlward::platform {
namespace {

TEST(Process, OwnIdRunsAndAnEndedProcessDoesNot) {
  EXPECT_TRUE(ProcessIsRunning(ProcessId()));
  EXPECT_FALSE(ProcessIsRunning(0));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  wchar_t command[] = L"cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &child));
  WaitForSingleObject(child.hProcess, INFINITE);
  const auto id = static_cast<long>(child.dwProcessId);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_FALSE(ProcessIsRunning(id));
}

}  // namespace
}  // namespace dlward::platform
