#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <tuple>

#include "gtest/gtest.h"
#include "platform/failure.h"
#include "platform/system.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::ScopedWorkingDirectory;
using test::TempDir;

// Points a standard descriptor somewhere else for one scope.
struct ScopedDescriptor {
  // dup2 copies the replacement, so the caller still owns and closes it; only the saved duplicate
  // belongs to this object.
  ScopedDescriptor(int standard, int replacement) : target(standard), saved(dup(standard)) {
    std::fflush(nullptr);
    dup2(replacement, target);
  }
  ~ScopedDescriptor() {
    // Text still buffered by stdio was meant for the replacement and must go out before the old
    // target returns.
    std::fflush(nullptr);
    dup2(saved, target);
    close(saved);
  }
  int target;
  int saved;
};

TEST(StartDirectoryFileName, DosFormBelowAMappedDriveElseHostPath) {
  TempDir dir;
  fs::create_directories(dir / "Fido/Out");
  // The name begins with "Fido" but is no directory below it: a drive mapped to Fido must not
  // claim it, so that case expects the host path.
  fs::create_directories(dir / "Fidonet");
  fs::create_directory_symlink(dir / "Fido", dir / "link");
  const std::string root = fs::canonical(dir.path).string();
  // Where two drives cover the directory, the deeper mapping wins in either order: Fido/Out is
  // D:\OUT, not C:\FIDO\OUT, when D is Fido and C its parent.
  const struct {
    std::string drives;
    const char* current;
    std::string expected;
  } cases[] = {
      {"C=" + root, "", R"(C:\\DLWARD.DMY)"},
      {"c=" + root + "/", "Fido/Out", R"(C:\FIDO\OUT\DLWARD.DMY)"},
      {"C=" + root + ";D=" + root + "/Fido", "Fido/Out", R"(D:\OUT\DLWARD.DMY)"},
      {"D=" + root + "/Fido;C=" + root, "Fido/Out", R"(D:\OUT\DLWARD.DMY)"},
      {"D=" + root + "/Fido;C=" + root, "Fido", R"(D:\\DLWARD.DMY)"},
      {"E=" + root + "/link", "Fido/Out", R"(E:\OUT\DLWARD.DMY)"},
      {"C=" + root + "/Fido", "Fidonet", root + "/Fidonet/DLWARD.DMY"},
      {"C=/;D=" + root, "Fidonet", R"(D:\FIDONET\DLWARD.DMY)"},
      {"", "Fido", root + "/Fido/DLWARD.DMY"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment drives("DLWARD_DRIVES", c.drives.c_str());
    ScopedWorkingDirectory inside(dir / c.current);
    EXPECT_EQ(StartDirectoryFileName("DLWARD.DMY"), c.expected) << c.drives << " in " << c.current;
  }
}

// A tuple compares from the year down, so less-or-equal means earlier or the same moment. unixTime
// is left out, since the expected values do not fill it in.
auto Fields(const LocalTime& t) {
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths);
}

TEST(LocalTimeOf, FollowsTheTimeZone) {
  // 1688169600 is midnight UTC on 1 July 2023, which summer time (UTC+2) shows as 02:00;
  // 1704067200 is midnight UTC on 1 January 2024, 01:00 in winter (UTC+1).
  const struct {
    const char* zone;
    long long unixTime;
    LocalTime expected;
  } cases[] = {
      {"UTC", 0, {1970, 1, 1, 0, 0, 0, 0}},
      {"UTC", 951782400, {2000, 2, 29, 0, 0, 0, 0}},
      {"UTC", 4102444799, {2099, 12, 31, 23, 59, 59, 0}},
      {"EST5", 0, {1969, 12, 31, 19, 0, 0, 0}},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1688169600, {2023, 7, 1, 2, 0, 0, 0}},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1704067200, {2024, 1, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ScopedEnvironment zone("TZ", c.zone);
    EXPECT_EQ(Fields(LocalTimeOf(c.unixTime)), Fields(c.expected)) << c.zone << " " << c.unixTime;
  }
}

LocalTime FixedClock() { return {1999, 12, 31, 23, 59, 59, 99}; }

TEST(ReadLocalTime, ReadsTheReplaceableClock) {
  ReplaceClock(FixedClock);
  EXPECT_EQ(Fields(ReadLocalTime()), Fields(FixedClock()));
  // Back to the host clock, which the rest of this test reads.
  ReplaceClock(nullptr);

  // LocalTimeOf leaves the hundredths at 0. Uncleared, a reading of 12:00:05.40 would count as
  // later than an "after" of 12:00:05.00.
  const auto WithoutHundredths = [](LocalTime t) {
    t.hundredths = 0;
    return Fields(t);
  };
  // The clock ReadLocalTime reads: time() may read a coarser one that lags
  // behind it by a tick, a second behind just after a second begins.
  const auto Seconds = [] {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    return at.tv_sec;
  };
  const std::time_t before = Seconds();
  const LocalTime now = ReadLocalTime();
  const std::time_t after = Seconds();
  EXPECT_LE(WithoutHundredths(LocalTimeOf(before)), WithoutHundredths(now));
  EXPECT_LE(WithoutHundredths(now), WithoutHundredths(LocalTimeOf(after)));
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

TEST(ConsoleIsTerminal, NeedsATerminalThatIsNotDumbAndNoNoColor) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test run.
  // grantpt and unlockpt must come before its other end is opened.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // A missing TERM does not count as dumb, and NO_COLOR works by being set at all: even an empty
  // value turns the answer to false.
  const struct {
    const char* what;
    int output;
    const char* term;
    const char* noColor;
    bool expected;
  } cases[] = {
      {"terminal", terminal, "xterm", nullptr, true},
      {"terminal without TERM", terminal, nullptr, nullptr, true},
      {"dumb terminal", terminal, "dumb", nullptr, false},
      {"NO_COLOR", terminal, "xterm", "1", false},
      {"empty NO_COLOR", terminal, "xterm", "", false},
      {"pipe", pipeEnds[1], "xterm", nullptr, false},
  };
  for (const auto& c : cases) {
    ScopedEnvironment term("TERM", c.term);
    ScopedEnvironment noColor("NO_COLOR", c.noColor);
    ScopedDescriptor output(STDOUT_FILENO, c.output);
    const bool isTerminal = ConsoleIsTerminal();
    EXPECT_EQ(isTerminal, c.expected) << c.what;
  }
  for (const int descriptor : {master, terminal, pipeEnds[0], pipeEnds[1]}) close(descriptor);
}

// Makes a single read of at most 256 bytes; end of file and errors give an empty string. With the
// write end open, an empty pipe would block it, so write first.
std::string ReadAvailable(int descriptor) {
  char buffer[256];
  const ssize_t count = read(descriptor, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : "";
}

TEST(WriteConsole, WritesStandardOutputAndErrorUnbuffered) {
  int outPipe[2];
  int errPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  ASSERT_EQ(pipe(errPipe), 0);
  {
    ScopedDescriptor out(STDOUT_FILENO, outPipe[1]);
    ScopedDescriptor err(STDERR_FILENO, errPipe[1]);
    WriteConsole("Nodes: 12\r\n");
    WriteErrorConsole("ErrorCode 1\r\n");
  }
  EXPECT_EQ(ReadAvailable(outPipe[0]), "Nodes: 12\r\n");
  EXPECT_EQ(ReadAvailable(errPipe[0]), "ErrorCode 1\r\n");
  for (const int descriptor : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(descriptor);
}

TEST(WriteConsole, SurvivesAClosedPipe) {
  // Must precede the write: it ignores SIGPIPE, so write() fails with EPIPE and WriteAll gives up.
  // The handlers it installs stay in this test process.
  InitProcess();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  {
    ScopedDescriptor out(STDOUT_FILENO, ends[1]);
    WriteConsole("nobody reads this\n");
  }
  close(ends[1]);
  SUCCEED() << "no SIGPIPE ended the process";
}

TEST(EnvironmentValue, IsEmptyWhenUnset) {
  {
    ScopedEnvironment fe("FE", R"(D:\FE\)");
    EXPECT_EQ(EnvironmentValue("FE"), R"(D:\FE\)");
  }
  // An unset variable and one set to nothing both read as empty through EnvironmentValue.
  ScopedEnvironment fe("FE", nullptr);
  EXPECT_EQ(EnvironmentValue("FE"), "");
}

TEST(HostFailureNumber, MapsHostErrorsOntoFailureNumbers) {
  TempDir dir;
  test::WriteFile(dir / "FASTECHO.CFG", "");
  const std::string root = dir.path.string();
  // Only ENOENT looks at the path. For FASTECHO.CFG/X the parent exists but is a regular file,
  // hence kPathNotFound; "relative-name" is looked up in "." and "/" counts as its own parent.
  const struct {
    int hostError;
    std::string path;
    int expected;
  } cases[] = {
      {ENOENT, root + "/DLWARD.LOG", kFileNotFound},
      {ENOENT, root + "/OUT/DLWARD.LOG", kPathNotFound},
      {ENOENT, root + "/FASTECHO.CFG/X", kPathNotFound},
      {ENOENT, "relative-name", kFileNotFound},
      {ENOENT, "/", kFileNotFound},
      {ENOTDIR, "", kPathNotFound},
      {EACCES, "", kAccessError},
      {EPERM, "", kAccessError},
      {EISDIR, "", kAccessError},
      {EROFS, "", kWriteProtected},
      {EIO, "", kDeviceError},
      {ENOSPC, "", kDiskFull},
      {EDQUOT, "", kDiskFull},
      {EFBIG, "", kDiskFull},
      {EMFILE, "", kTooManyOpenFiles},
      {ENFILE, "", kTooManyOpenFiles},
      {ENOMEM, "", kOutOfMemory},
      {ENAMETOOLONG, "", kNameTooLong},
      {EEXIST, "", kFileExists},
      {EBUSY, "", kInternalError},
      {EINVAL, "", kInternalError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostFailureNumber(c.hostError, c.path), c.expected) << c.hostError << " " << c.path;
  }
}

TEST(RemoveIfInterrupted, TheSignalHandlerRemovesWhatIsStillRegistered) {
  test::TempDir dir;
  const std::string held = (dir / "HELD.BSY").string();
  const std::string released = (dir / "RELEASED.BSY").string();
  const std::string other = (dir / "OTHER.BSY").string();
  for (const auto& name : {held, released, other}) test::WriteFile(name, "");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InitProcess();
    RemoveIfInterrupted(held);
    RemoveIfInterrupted(released);
    ForgetIfInterrupted(released);
    // The handler unlinks the registered paths, restores the default action and raises the signal
    // again, so the child dies by SIGTERM.
    std::raise(SIGTERM);
    // Reached only if the signal did not end the child; the normal exit then fails the WIFSIGNALED
    // check. _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ends by the signal";
  EXPECT_FALSE(std::filesystem::exists(held));
  EXPECT_TRUE(std::filesystem::exists(released));
  EXPECT_TRUE(std::filesystem::exists(other));
}

// A file is mostly forgotten by the name it was registered by; any other
// name of it forgets it as well.
TEST(ForgetIfInterrupted, AnotherSpellingOfTheFileForgetsIt) {
  test::TempDir dir;
  test::WriteFile(dir / "Spelled.bsy", "");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InitProcess();
    // The two spellings differ, so the comparison by name finds nothing, and the slot is freed
    // only if both resolve to the same host path.
    RemoveIfInterrupted((dir / "SPELLED.BSY").string());
    ForgetIfInterrupted((dir / "spelled.BSY").string());
    std::raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ends by the signal";
  EXPECT_TRUE(std::filesystem::exists(dir / "Spelled.bsy"));
}

}  // namespace
}  // namespace dlward::platform
