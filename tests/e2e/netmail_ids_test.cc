// What dupe checkers and tossers read of the netmail the nightly run writes:
// MSGIDs that never repeat across nights, and packet headers with the whole
// year. The clock is held by libfaketime (the test is skipped without it).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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
constexpr int kDownlinks = 18;

// Eighteen downlinks whose mail has waited since November; the template
// makes every pause write a notification, a dummy attach and a notice.
test::Hub WriteHub(const fs::path& drive) {
  test::Hub hub = test::MakeHub(drive);
  test::ConfigLayout config;
  config.addresses = {{"2:240/1.0"}};
  config.nodes.clear();
  for (int node = 100; node < 100 + kDownlinks; ++node) {
    config.nodes.push_back(test::HubDownlink(node, 5, "Joe Sysop"));
    const std::string bundle = test::Base(node) + ".MO0";
    WriteFile(hub.out() / bundle, test::ZipBundleDated(test::DosDate(2026, 11, 2), 100));
    WriteFile(hub.out() / (test::Base(node) + ".FLO"), "^C:\\FIDO\\OUT\\" + bundle + "\r\n");
  }
  test::WriteConfiguration(hub, config);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$,\r\nno poll for $d$ days.\r\n");
  return hub;
}

// The nightly run with the clock held at `moment`.
test::ProcessResult NightlyRun(const test::Hub& hub, const std::string& moment) {
  test::ProcessCommand run =
      test::DlwardCommand(hub, {"-LP", "-K3", "-D", "-FAllfix(passive)", "--max-pause=0"});
  run.environment.push_back(std::string("LD_PRELOAD=") + kFakeTime);
  run.environment.push_back("FAKETIME=" + moment);
  return test::RunProcess(run);
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  return files;
}

// Takes the request packets out of the inbound, as the tosser does between
// two nights; otherwise the second night would see its requests waiting.
void TossInbound(const test::Hub& hub, const fs::path& tossed) {
  fs::create_directories(tossed);
  for (const fs::path& packet : FilesIn(hub.inbound())) {
    fs::rename(packet, tossed / (std::to_string(FilesIn(tossed).size()) + ".PKT"));
  }
}

// The MSGID line of every tossed packet and of every message in the netmail
// directory.
std::vector<std::string> MsgidLines(const test::Hub& hub, const fs::path& tossed) {
  std::vector<std::string> lines;
  for (const fs::path& dir : {tossed, hub.netmail()}) {
    for (const fs::path& file : FilesIn(dir)) {
      const std::string bytes = ReadFile(file);
      const std::size_t at = bytes.find("\x01MSGID: ");
      EXPECT_NE(at, std::string::npos) << file;
      if (at != std::string::npos) lines.push_back(bytes.substr(at, bytes.find('\r', at) - at));
    }
  }
  return lines;
}

int YearWord(const std::string& packet) {
  return static_cast<unsigned char>(packet[4]) | static_cast<unsigned char>(packet[5]) << 8;
}

TEST(NetmailIds, TwoNightsAtTheSameMinuteGiveNoMsgidTwiceAndTheFullYear) {
  if (!fs::exists(kFakeTime)) GTEST_SKIP() << "no libfaketime";
  test::TempDir dir;
  const test::Hub hub = WriteHub(dir / "c");
  const fs::path tossed = dir / "tossed";
  // The downlinks stay active in FASTECHO.CFG (the area manager's answer is
  // not modelled): the second night pauses them all again.
  for (const char* night : {"2026-12-16 03:15:00", "2026-12-17 03:15:00"}) {
    const test::ProcessResult result = NightlyRun(hub, night);
    ASSERT_EQ(result.exitCode, 0) << night << "\n" << result.err;
    TossInbound(hub, tossed);
  }
  // Per pause four request packets, a notification, an attach and a notice.
  const std::vector<std::string> lines = MsgidLines(hub, tossed);
  EXPECT_EQ(lines.size(), 2u * kDownlinks * 7);
  const std::set<std::string> distinct(lines.begin(), lines.end());
  EXPECT_EQ(distinct.size(), lines.size());
  for (const fs::path& packet : FilesIn(tossed)) {
    EXPECT_EQ(YearWord(ReadFile(packet)), 2026) << packet;
  }
}

}  // namespace
}  // namespace dlward
