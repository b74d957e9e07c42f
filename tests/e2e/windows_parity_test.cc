// The POSIX build and the Windows build on the same hub at the same moment
// write the same bytes: packets, stored messages, the log and the screen.
// Runs when DLWARD_WINDOWS_BINARY names a dlward.exe (scripts/test-windows.sh
// sets it); both programs then see a clock held by libfaketime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// One downlink overdue (mail from 1 March, five days allowed), one not.
void WriteHub(const fs::path& drive) {
  test::ConfigLayout layout;
  layout.addresses = {{"2:240/1.0"}};
  layout.nodes = {test::HubDownlink(100, 5, "Joe Sysop"), test::HubDownlink(101, 30, "Fine Node")};
  WriteFile(drive / "FE" / "FASTECHO.CFG", test::BuildConfiguration(layout));
  for (const char* sub : {"FIDO/INBOUND", "FIDO/NETMAIL"}) fs::create_directories(drive / sub);
  const struct {
    const char* base;
    int day;
  } bundles[] = {{"00F00064", 1}, {"00F00065", 6}};
  for (const auto& bundle : bundles) {
    const std::string name = std::string(bundle.base) + ".MO0";
    WriteFile(drive / "FIDO" / "OUT" / name,
              test::ZipBundleDated(test::DosDate(2024, 3, bundle.day), 100));
    WriteFile(drive / "FIDO" / "OUT" / (std::string(bundle.base) + ".FLO"),
              "^C:\\FIDO\\OUT\\" + name + "\r\n");
  }
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    if (entry.is_regular_file()) test::SetFileDate(entry.path(), 2024, 3, 1);
  }
  WriteFile(drive / "DLWARD" / "DLWARD.DWT", "Hello $n$,\r\nno poll for $d$ days.\r\n");
}

// Every file below `drive` as "name: bytes", in name order.
std::string Contents(const fs::path& drive) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), drive));
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& file : files)
    all += file.generic_string() + ": " + ReadFile(drive / file) + "\n";
  return all;
}

test::ProcessResult RunOn(const fs::path& drive, const std::string& program) {
  test::ProcessCommand command =
      test::DlwardCommand({drive}, {"-LP", "-K3", "-D", "-FAllfix(passive)"});
  command.program = program;
  command.workingDir = drive / "DLWARD";
  command.environment.push_back(std::string("LD_PRELOAD=") + kFakeTime);
  command.environment.push_back("FAKETIME=2024-03-07 12:34:56");
  return test::RunProcess(command);
}

TEST(WindowsParity, BothBuildsWriteTheSameBytes) {
  const char* windows = std::getenv("DLWARD_WINDOWS_BINARY");
  if (windows == nullptr || *windows == '\0') GTEST_SKIP() << "no DLWARD_WINDOWS_BINARY";
  if (!fs::exists(kFakeTime)) GTEST_SKIP() << "no libfaketime";
  test::TempDir dir;
  WriteHub(dir / "posix");
  WriteHub(dir / "windows");
  const test::ProcessResult posix = RunOn(dir / "posix", test::DlwardBinary());
  const test::ProcessResult win = RunOn(dir / "windows", windows);
  ASSERT_EQ(posix.exitCode, 0) << posix.err;
  EXPECT_EQ(win.exitCode, 0) << win.err;
  EXPECT_NE(ReadFile(dir / "posix" / "DLWARD" / "DLWARD.LOG").find("Set PASSIVE"),
            std::string::npos);
  // Run as root, the POSIX build warns in its log that the hub's own user
  // should run it; Windows has no such user.
  std::string posixContents = Contents(dir / "posix");
  const std::string rootWarning = "Warning: AutoDel runs as root;";
  if (const std::size_t at = posixContents.find(rootWarning); at != std::string::npos) {
    posixContents.erase(at, posixContents.find('\n', at) + 1 - at);
  }
  EXPECT_EQ(Contents(dir / "windows"), posixContents);
  // The summary ends with the log's path on each host.
  const auto withoutLogPath = [](const std::string& out) {
    const std::size_t at = out.rfind("; log ");
    return at == std::string::npos ? out : out.substr(0, at);
  };
  EXPECT_EQ(withoutLogPath(win.out), withoutLogPath(posix.out));
  EXPECT_EQ(win.err, posix.err);
}

}  // namespace
}  // namespace dlward
