// The rehearsals and the status reports on a hub in every state a night can
// find: overdue, due soon, nothing waiting, exported by name, paused earlier
// (with and without the dummy attach), due for AutoDel, kept away by a busy
// flag, held in the holding area, never handled, and what a killed run
// leaves (the run lock, a work list, temporary files). Each run must leave
// every byte, name, time and permission below the hub as it was, and must
// never have to be stopped by the platform layer's refusal: a refused write
// is a place that forgot to narrate, and dlward names it on standard error.
// The metrics file the operator names is the one thing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tree_snapshot.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::Base;
using test::GroupedDownlink;
using test::Hub;
using test::NodeLayout;
using test::ProcessResult;
using test::ReadFile;
using test::RunDlward;
using test::TreeSnapshot;
using test::WriteFile;
using test::ZipBundle;

void Paused(const Hub& hub, int node, int age, bool dummy) {
  test::WritePausedMail(hub, node,
                        {.age = age,
                         .truncatedAge = age - 1,
                         .size = 1000,
                         .truncatedSize = 700,
                         .rest = dummy ? "C:\\DLWARD\\DLWARD.DMY\r\n" : ""});
}

class RefusedWritesTest : public ::testing::Test {
 protected:
  RefusedWritesTest() { BuildHub(); }

  void BuildHub() {
    NodeLayout byName = GroupedDownlink(103, "By Name");
    byName.exportByName = true;
    test::ConfigLayout layout;
    layout.groups = {"Backbone", "Local", "Files"};
    layout.nodes = {
        GroupedDownlink(100, "Joe Overdue"),     GroupedDownlink(101, "Due Soon"),
        GroupedDownlink(102, "Nothing Waiting"), byName,
        GroupedDownlink(104, "Pending", true),   GroupedDownlink(105, "Delete Me", true),
        GroupedDownlink(106, "No Dummy", true),  GroupedDownlink(107, "Busy Mailer", true),
        GroupedDownlink(109, "Held Away", true), GroupedDownlink(108, "Never Handled")};
    layout.nodes.back().passiveAfterDays = 0;
    test::WriteConfiguration(hub, layout);
    // First a real night with a holding area puts one downlink's mail aside.
    Paused(hub, 109, 45, true);
    const ProcessResult held = RunDlward(hub, {"-K3", "--hold=30"});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    ASSERT_TRUE(fs::exists(hub.start() / "DLWARD.HLD"));

    WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$,\r\nno poll for $d$ days.\r\n");
    test::WriteWaitingBundle(hub, 100, 11, 2000, "WE0");
    test::WriteWaitingBundle(hub, 101, 7, 3000, "WE0");
    test::WriteWaitingBundle(hub, 103, 30, 4000, "WE0");
    Paused(hub, 104, 25, true);
    Paused(hub, 105, 40, true);
    Paused(hub, 106, 90, false);
    Paused(hub, 107, 60, true);
    WriteFile(hub.out() / (Base(107) + ".bsy"), "");
    WriteFile(hub.out() / (Base(200) + ".MO0"), ZipBundle(90, 500));  // nobody's
    // What a run killed in the middle of a night leaves.
    WriteFile(hub.out() / "DLWARD.LCK", "4000000 DLWard\r\n");
    WriteFile(hub.start() / "DLWARD.TMP", "C:\\FIDO\\OUT\\00F00069.MO0\r\n");
    WriteFile(hub.inbound() / "DLWARD00.$$$", "half a packet");
    WriteFile(hub.netmail() / "DLWARD03.$$$", "half a message");
    WriteFile(hub.out() / "00f00069.bsy", "4000000 DLWard\r\n");  // 2:240/105
  }

  // Runs dlward with `arguments` and the metrics file, and holds it to its
  // promise: the hub as it was, no refusal, and the metrics written.
  ProcessResult RunUnchanged(std::vector<std::string> arguments) {
    const std::string before = TreeSnapshot(dir / "c");
    const fs::path metrics = dir / "metrics" / "dlward.prom";
    fs::create_directories(metrics.parent_path());
    fs::remove(metrics);
    arguments.push_back("--metrics=" + test::HostPathOf(metrics));
    ProcessResult result = RunDlward(hub, arguments);
    EXPECT_EQ(result.err.find("refused"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("refused"), std::string::npos) << result.out;
    EXPECT_EQ(TreeSnapshot(dir / "c"), before);
    EXPECT_NE(ReadFile(metrics).find("dlward_"), std::string::npos);
    EXPECT_EQ(test::ListDirectory(metrics.parent_path()), "dlward.prom\n");
    return result;
  }

  test::TempDir dir;
  const Hub hub = test::MakeHub(dir / "c");
};

TEST_F(RefusedWritesTest, DryRunsChangeNothing) {
  const std::vector<std::vector<std::string>> runs = {
      {"--dry-run", "-LSINP", "-X", "-K3", "-D", "-FAllfix(passive)"},
      {"--dry-run", "-LSINP", "-K3", "--hold=30"},
      {"--dry-run", "-LKP", "-K3"},
      {"--dry-run", "--restore=2:240/109"},
      {"--dry-run", "-T"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments.front() + " " + arguments[1]);
    const ProcessResult result = RunUnchanged(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  }
}

TEST_F(RefusedWritesTest, StatusReportsChangeNothing) {
  for (const char* report : {"--status", "--status=json"}) {
    SCOPED_TRACE(report);
    const ProcessResult result = RunUnchanged({report, "-LP", "-X", "-K3", "--hold=30"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("2:240/105"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace dlward
