// The whole job, end to end: a hub built on disk (configuration, outbound,
// inbound, netmail directory, template) and the real binary run on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::DlwardCommand;
using test::HubDownlink;
using test::Lines;
using test::Log;
using test::NodeLayout;
using test::ProcessResult;
using test::ReadFile;
using test::RunDlward;
using test::WriteFile;
using test::WriteWaitingBundle;
using test::ZipBundle;

std::string LogHeadingText() { return "-=[ Processing - Node ]=" + std::string(36, '-'); }

// Whether every part is in `text`, each after the one before.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) {
      return ::testing::AssertionFailure() << "\"" << part << "\" missing or out of order in\n"
                                           << text;
    }
    at += part.size();
  }
  return ::testing::AssertionSuccess();
}

// Whether `dir` holds exactly `count` files, each a packet under its final
// name (eight hexadecimal digits, .PKT): a temporary file never renamed
// (DLWARD00.$$$) has the same length but is no packet.
::testing::AssertionResult HoldsPackets(const fs::path& dir, std::size_t count) {
  const std::string listing = test::ListDirectory(dir);
  static const std::regex kPacketName("[0-9A-F]{8}\\.PKT");
  std::size_t packets = 0;
  for (std::size_t start = 0; start < listing.size(); start = listing.find('\n', start) + 1) {
    const std::string name = listing.substr(start, listing.find('\n', start) - start);
    if (!std::regex_match(name, kPacketName)) {
      return ::testing::AssertionFailure() << name << " is no packet in\n" << listing;
    }
    ++packets;
  }
  if (packets == count) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << packets << " packets, not " << count << ":\n" << listing;
}

class HubTest : public ::testing::Test {
 protected:
  void WriteHub(std::vector<NodeLayout> nodes) {
    test::ConfigLayout layout;
    layout.addresses = {{"2:240/1.0"}};
    layout.groups = {"Backbone"};
    layout.nodes = std::move(nodes);
    test::WriteConfiguration(hub, layout);
  }

  test::TempDir dir;
  const test::Hub hub = test::MakeHub(dir / "c");
};

TEST_F(HubTest, OkAtThePassiveAfterDaysAndSetPassiveOneDayOlder) {
  WriteHub({HubDownlink(100, 10, "Ten Days"), HubDownlink(101, 10, "Eleven Days")});
  WriteWaitingBundle(hub, 100, 10);
  WriteWaitingBundle(hub, 101, 11);
  const ProcessResult result = RunDlward(hub, {"-LP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(Log(hub).find(Lines({LogHeadingText(),
                                 "",
                                 "Node/Addr. : Ten Days  [ 2:240/100.0 ]",
                                 "Status     : Active",
                                 "Found      : C:\\FIDO\\OUT\\00F00064.FLO",
                                 "Analyse    : C:\\FIDO\\OUT\\00F00064.MO0",
                                 "Arc-Format : ZIP",
                                 ">      Age : 10 day(s)",
                                 "FileLen    : 100 bytes  ( 0 kbytes )",
                                 "Result     : OK",
                                 "",
                                 "Node/Addr. : Eleven Days  [ 2:240/101.0 ]",
                                 "Status     : Active",
                                 "Found      : C:\\FIDO\\OUT\\00F00065.FLO",
                                 "Analyse    : C:\\FIDO\\OUT\\00F00065.MO0",
                                 "Arc-Format : ZIP",
                                 ">      Age : 11 day(s)",
                                 "FileLen    : 100 bytes  ( 0 kbytes )",
                                 "Result     : Set PASSIVE",
                                 "",
                                 std::string(60, '*'),
                                 "",
                                 ""})),
            std::string::npos)
      << Log(hub);
  EXPECT_TRUE(Log(hub).ends_with(std::string(60, '*') + "\r\n\r\n\r\n"));
  EXPECT_EQ(result.out.substr(result.out.find("Processing")),
            "Processing NODE > Ten Days  2:240/100.0  OK\n"
            "Processing NODE > Eleven Days  2:240/101.0  Set PASSIVE\n"
            "Night: 2 downlinks looked at, 1 paused, 0 counting down to AutoDel, 0 deleted (0 "
            "files, 0 bytes), 1 warning; log " +
                test::HostPathOf(hub.start() / "DLWARD.LOG") + "\n");
  EXPECT_EQ(test::WithoutTemplateWarning(result.err), "");
  // One pause request, no template: no stored messages.
  EXPECT_TRUE(HoldsPackets(hub.inbound(), 1));
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "");
}

TEST_F(HubTest, SizeConditionCountsWholeKbytes) {
  WriteHub({HubDownlink(100, 5, "A"), HubDownlink(101, 5, "B"), HubDownlink(102, 5, "C")});
  WriteWaitingBundle(hub, 100, 9, 102400);
  WriteWaitingBundle(hub, 101, 9, 103423);
  WriteWaitingBundle(hub, 102, 9, 103424);
  const ProcessResult result = RunDlward(hub, {"-LP", "-P100"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log(hub);
  EXPECT_NE(log.find("FileLen    : 102400 bytes  ( 100 kbytes )\r\nResult     : OK"),
            std::string::npos);
  EXPECT_NE(log.find("FileLen    : 103423 bytes  ( 101 kbytes )\r\nResult     : OK"),
            std::string::npos);
  EXPECT_NE(log.find("FileLen    : 103424 bytes  ( 101 kbytes )\r\nResult     : Set PASSIVE"),
            std::string::npos)
      << log;
}

TEST_F(HubTest, ExportConditionSparesNodesExportedByName) {
  NodeLayout byName = HubDownlink(100, 5, "By Name");
  byName.exportByName = true;
  WriteHub({byName, HubDownlink(101, 5, "To All")});
  WriteWaitingBundle(hub, 100, 9);
  WriteWaitingBundle(hub, 101, 9);
  ASSERT_EQ(RunDlward(hub, {"-LP", "-X"}).exitCode, 0);
  EXPECT_TRUE(
      InOrder(Log(hub), {"By Name", "Result     : OK", "To All", "Result     : Set PASSIVE"}));
}

TEST_F(HubTest, NodesWithoutMailAndPassiveNodesWithoutAutoDel) {
  NodeLayout passive = HubDownlink(101, 5, "Paused");
  passive.passive = true;
  NodeLayout ignored = HubDownlink(102, 0, "Never Handled");
  WriteHub({HubDownlink(100, 5, "Nothing Waiting"), passive, ignored});
  WriteWaitingBundle(hub, 101, 50);
  const ProcessResult result = RunDlward(hub, {"-LP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(Log(hub).find(
                Lines({"", "Node/Addr. : Nothing Waiting  [ 2:240/100.0 ]", "Status     : Active",
                       "[ No MailPaket found ! ]", "", "Node/Addr. : Paused  [ 2:240/101.0 ]",
                       "Status     : < Passive >", "", std::string(60, '*')})),
            std::string::npos)
      << Log(hub);
  EXPECT_EQ(Log(hub).find("Never Handled"), std::string::npos);
  EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
  EXPECT_TRUE(fs::exists(hub.out() / "00F00065.MO0"));
}

TEST_F(HubTest, TerminalRowsWrapAfterTwentyOneNodesSetPassive) {
  std::vector<NodeLayout> nodes;
  for (int node = 100; node < 122; ++node) {
    nodes.push_back(HubDownlink(node, 5, "N" + std::to_string(node)));
    WriteWaitingBundle(hub, node, 9);
  }
  WriteHub(nodes);
  // Twenty-two of twenty-two paused: beyond the guard against mass action.
  test::ProcessCommand script =
      DlwardCommand(hub, {"-qec", test::DlwardBinary() + " --max-pause=0", "/dev/null"});
  script.program = "script";
  script.environment.push_back("TERM=xterm");
  const ProcessResult result = test::RunProcess(script);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string& screen = result.out;
  const std::size_t row24 = screen.find("\x1b[24;1H");
  ASSERT_NE(row24, std::string::npos);
  EXPECT_NE(screen.find("N120", row24), std::string::npos) << "node 21 on row 24";
  const std::size_t again = screen.find("\x1b[4;1H", row24);
  ASSERT_NE(again, std::string::npos);
  EXPECT_NE(screen.find("N121", again), std::string::npos) << "node 22 back on row 4";
}

// A missing inbound is found before the first node is touched, not at the
// first pause halfway through the night.
TEST_F(HubTest, AMissingInboundEndsTheRunBeforeAnyNode) {
  WriteHub({HubDownlink(100, 5, "Overdue"), HubDownlink(101, 5, "Never Reached")});
  WriteWaitingBundle(hub, 100, 9);
  WriteWaitingBundle(hub, 101, 9);
  fs::remove(hub.inbound());
  const ProcessResult result = RunDlward(hub, {"-LP"});
  EXPECT_EQ(result.exitCode, 76);
  EXPECT_NE(result.err.find("C:\\FIDO\\INBOUND\\"), std::string::npos) << result.err;
  EXPECT_EQ(Log(hub).find("Processing - Node"), std::string::npos) << Log(hub);
  EXPECT_EQ(result.out.find("Processing NODE"), std::string::npos) << result.out;
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "");
}

TEST_F(HubTest, AReadOnlyInboundEndsTheRunNamingItAndLeavesNothingThere) {
  WriteHub({HubDownlink(100, 5, "Overdue")});
  WriteWaitingBundle(hub, 100, 9);
  // The program runs as another user: the inbound is not its to write.
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(hub.start(), fs::perms::all);
  fs::permissions(hub.out(), fs::perms::all);  // where the run lock lies
  test::ProcessCommand asOther = DlwardCommand(hub, {"-LP"});
  asOther.unprivileged = true;
  const ProcessResult result = test::RunProcess(asOther);
  EXPECT_EQ(result.exitCode, 75) << result.err;
  // The packet that was being written, not the temporary file.
  static const std::regex kNamed(
      "Failed         : create C:\\\\FIDO\\\\INBOUND\\\\[0-9A-F]{8}\\.PKT\n"
      "Host path      : [^\n]*/fido/inbound/[0-9A-F]{8}\\.PKT\n");
  EXPECT_TRUE(std::regex_search(result.err, kNamed)) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
}

TEST_F(HubTest, AReadOnlyNetmailDirectoryEndsTheRunNamingItAfterThePauseRequest) {
  WriteHub({HubDownlink(100, 5, "Overdue")});
  WriteWaitingBundle(hub, 100, 9);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(hub.start(), fs::perms::all);
  fs::permissions(hub.inbound(), fs::perms::all);
  fs::permissions(hub.out(), fs::perms::all);  // where the run lock lies
  test::ProcessCommand asOther = DlwardCommand(hub, {"-LP"});
  asOther.unprivileged = true;
  const ProcessResult result = test::RunProcess(asOther);
  EXPECT_EQ(result.exitCode, 75) << result.err;
  EXPECT_NE(result.err.find("C:\\FIDO\\NETMAIL\\"), std::string::npos) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "");
  EXPECT_TRUE(HoldsPackets(hub.inbound(), 1));
}

// A directory the program may not list is no empty one: a point directory
// or a zone's outbound it cannot read ends the run with access denied,
// naming the directory, rather than taking the node for one without mail.
TEST_F(HubTest, AnUnreadablePointDirectoryOrZoneOutboundEndsTheRunNamingIt) {
  const struct {
    const char* address;
    const char* directory;  // below the drive
    const char* dosName;
  } cases[] = {
      {"2:240/100.5", "fido/out/00F00064.PNT", "C:\\FIDO\\OUT\\00F00064.PNT\\"},
      {"1:240/100.0", "fido/out.001", "C:\\FIDO\\OUT.001\\"},
  };
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const fs::path& open : {hub.start(), hub.out(), hub.inbound(), hub.netmail()}) {
    fs::permissions(open, fs::perms::all);
  }
  for (const auto& c : cases) {
    NodeLayout node = HubDownlink(100, 5, "Unreadable");
    node.address = c.address;
    WriteHub({node});
    const fs::path closed = hub.drive / c.directory;
    fs::create_directories(closed);
    WriteFile(closed / "00000005.FLO", "");
    fs::permissions(closed, fs::perms::none);
    test::ProcessCommand asOther = DlwardCommand(hub, {"-LP"});
    asOther.unprivileged = true;
    const ProcessResult result = test::RunProcess(asOther);
    fs::permissions(closed, fs::perms::owner_all);
    fs::remove_all(closed);
    EXPECT_EQ(result.exitCode, 75) << c.address << "\n" << result.err;
    EXPECT_NE(result.err.find(std::string("search ") + c.dosName), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Host path      : " + closed.string()), std::string::npos)
        << result.err;
    EXPECT_EQ(test::ListDirectory(hub.netmail()), "");
    EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
  }
}

TEST_F(HubTest, AWorkListThatCannotBeCreatedEndsTheRunAndKeepsTheMail) {
  NodeLayout paused = HubDownlink(100, 5, "Paused");
  paused.passive = true;
  WriteHub({paused});
  WriteWaitingBundle(hub, 100, 90);
  fs::create_directory(hub.start() / "DLWARD.TMP");
  const std::string before = test::ListDirectory(hub.out());
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  EXPECT_GT(result.exitCode, 4);
  EXPECT_NE(result.err.find("DLWARD.TMP"), std::string::npos) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.out()), before);
  EXPECT_TRUE(fs::is_directory(hub.start() / "DLWARD.TMP"));
}

// A downlink paused earlier that has not collected the dummy attach: its
// flow file names a bundle to delete after sending, one to truncate, one
// to keep, and the dummy file; a netmail packet waits too.
void PausedDownlinkFiles(const test::Hub& hub, int node, int age, bool dummy = true) {
  test::WritePausedMail(
      hub, node,
      {.age = age, .truncatedAge = age - 1, .rest = dummy ? "C:\\DLWard\\dlward.dmy\r\n" : ""});
}

NodeLayout Paused(int node, const std::string& name) {
  NodeLayout downlink = HubDownlink(node, 10, name);
  downlink.passive = true;
  return downlink;
}

TEST_F(HubTest, AutoDelCountsDownAndDeletesExactlyTheNodesMail) {
  WriteHub({Paused(100, "Age 25"), Paused(101, "Age 30"), Paused(102, "Age 31"),
            Paused(103, "Age 40"), Paused(104, "No Dummy")});
  const int ages[] = {25, 30, 31, 40, 50};
  for (int i = 0; i < 5; ++i) PausedDownlinkFiles(hub, 100 + i, ages[i], i != 4);
  WriteFile(hub.out() / "00F00200.MO0", ZipBundle(90));  // another node's bundle

  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log(hub);
  for (const char* line :
       {">  AutoDel : Active in 6 day(s) !", ">  AutoDel : Active in 1 day(s) !"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_NE(log.find(Lines(
                {">  AutoDel : Active in 0 day(s) !", "Deleting: C:\\FIDO\\OUT\\00F00066.MO0",
                 "Deleting: C:\\FIDO\\OUT\\00F00066.TU0", "Deleting: C:\\FIDO\\OUT\\00F00066.OUT",
                 "Deleting: C:\\FIDO\\OUT\\00F00066.HLO"})),
            std::string::npos)
      << log;
  // Kept: the nodes not yet due, the node without the dummy line, the
  // file marked to keep, another node's bundle; no work list, no flags.
  EXPECT_EQ(test::ListDirectory(hub.out()),
            "00F00064.HLO\n00F00064.KEEP\n00F00064.MO0\n00F00064.OUT\n00F00064.TU0\n"
            "00F00065.HLO\n00F00065.KEEP\n00F00065.MO0\n00F00065.OUT\n00F00065.TU0\n"
            "00F00066.KEEP\n00F00067.KEEP\n"
            "00F00068.HLO\n00F00068.KEEP\n00F00068.MO0\n00F00068.OUT\n00F00068.TU0\n"
            "00F00200.MO0\n");
  EXPECT_FALSE(fs::exists(hub.start() / "DLWARD.TMP"));
  // One notice to the sysop for each node deleted.
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n2.MSG\n");
  const std::string notice = ReadFile(hub.netmail() / "1.MSG");
  EXPECT_NE(notice.find("\r> Age 31 [2:240/102.0] <\r\r ... has no Mail-/FilePackets !\r\r"
                        " The DownLink didn't poll since 30 days.\r\r\r"),
            std::string::npos);
}

TEST_F(HubTest, AutoDelLeavesANodeAloneWhileTheMailerHoldsItsBusyFlag) {
  WriteHub({Paused(100, "Busy")});
  PausedDownlinkFiles(hub, 100, 60);
  WriteFile(hub.out() / "00F00064.BSY", "");
  const std::string before = test::ListDirectory(hub.out());
  ASSERT_EQ(RunDlward(hub, {"-LP", "-K3"}).exitCode, 0);
  EXPECT_EQ(test::ListDirectory(hub.out()), before);
  EXPECT_NE(Log(hub).find(">  AutoDel : C:\\FIDO\\OUT\\00F00064.BSY exists, nothing deleted !"),
            std::string::npos)
      << Log(hub);
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "");
  EXPECT_FALSE(fs::exists(hub.start() / "DLWARD.TMP"));
}

// What a run killed by SIGKILL leaves: flags naming a process that is gone.
constexpr char kFlagOfKilledRun[] = "999999999 DLWard\n";

TEST_F(HubTest, AKilledRunsBusyFlagAndRunLockAreRecoveredByTheNextRun) {
  WriteHub({Paused(100, "Killed Midway"), Paused(101, "Deleted Before The Kill")});
  PausedDownlinkFiles(hub, 100, 60);
  WriteFile(hub.out() / "00f00064.bsy", kFlagOfKilledRun);
  // Its mail deleted, its flag not yet removed: nothing due takes it again.
  WriteFile(hub.out() / "00f00065.bsy", kFlagOfKilledRun);
  WriteFile(hub.out() / "DLWARD.LCK", kFlagOfKilledRun);
  // Any log letter: the operator hears of it without -LP.
  const ProcessResult result = RunDlward(hub, {"-LN", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00064.KEEP\n");
  const std::string removed =
      "removed C:\\FIDO\\OUT\\00f00064.bsy, left by a killed run (process 999999999)";
  EXPECT_NE(result.out.find(removed), std::string::npos) << result.out;
  EXPECT_NE(Log(hub).find(">  AutoDel : " + removed + "\r\n"), std::string::npos) << Log(hub);
  EXPECT_NE(Log(hub).find("Run lock C:\\FIDO\\OUT\\DLWARD.LCK left by a run that did not end: its "
                          "leftovers go\r\n"),
            std::string::npos)
      << Log(hub);
}

// The nodes AutoDel does not come to (active ones, and all of them in a run
// without -K) lose a killed run's flag too: it would keep the mailer away.
TEST_F(HubTest, AKilledRunsFlagIsRemovedAlsoWhereAutoDelDoesNotGo) {
  WriteHub({HubDownlink(100, 5, "Active Again"), Paused(101, "Still Paused")});
  WriteWaitingBundle(hub, 100, 1);
  PausedDownlinkFiles(hub, 101, 60);
  WriteFile(hub.out() / "00f00064.bsy", kFlagOfKilledRun);
  WriteFile(hub.out() / "00f00065.bsy", kFlagOfKilledRun);
  WriteFile(hub.out() / "DLWARD.LCK", kFlagOfKilledRun);
  const ProcessResult result = RunDlward(hub, {"-LP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* flag : {"00f00064.bsy", "00f00065.bsy"}) {
    EXPECT_FALSE(fs::exists(hub.out() / flag)) << flag;
    EXPECT_NE(Log(hub).find(std::string(">  AutoDel : removed C:\\FIDO\\OUT\\") + flag +
                            ", left by a killed run (process 999999999)\r\n"),
              std::string::npos)
        << Log(hub);
  }
  // Nothing else of the paused node goes without -K.
  EXPECT_TRUE(fs::exists(hub.out() / "00F00065.HLO"));
}

// Stopped after it deleted the bundles but before the flow file: the flow
// file names only the dummy now, and the mail that made the node due is
// gone. The record of the deletion tells what was under way: the next run
// finishes it before any node, under the same rules, and writes the notice.
// A flag of ours alone says nothing of a deletion: those files only count
// down.
TEST_F(HubTest, ADeletionAStoppedRunBeganIsFinishedByTheNextRun) {
  WriteHub({Paused(100, "Stopped While Deleting"), Paused(101, "Only The Dummy")});
  for (const char* flow : {"00F00064.HLO", "00F00065.HLO"}) {
    WriteFile(hub.out() / flow, "C:\\DLWard\\dlward.dmy\r\n");
  }
  WriteFile(hub.out() / "00f00064.bsy", kFlagOfKilledRun);
  WriteFile(hub.out() / "00f00065.bsy", kFlagOfKilledRun);
  // A flag is written under a temporary name first; one a kill kept from
  // being renamed, and the lock file the stopped run held.
  WriteFile(hub.out() / "DLWARD03.$$$", kFlagOfKilledRun);
  WriteFile(hub.out() / "DLWARD.LCK", kFlagOfKilledRun);
  WriteFile(hub.out() / "00F00064.MO0", ZipBundle(60));
  WriteFile(hub.out() / "DLWARD.DEL",
            "DLWard deletion record\r\n2:240/100.0\r\nC:\\FIDO\\OUT\\00F00064.MO0\r\n"
            "C:\\FE\\FASTECHO.CFG\r\nC:\\FIDO\\OUT\\00F00064.HLO\r\nEnd of record\r\n");
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");

  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00065.HLO\n");
  EXPECT_TRUE(fs::exists(hub.fe() / "FASTECHO.CFG"));
  const std::string finished =
      "AutoDel of Stopped While Deleting [ 2:240/100.0 ] was begun by a run that did not end; "
      "finished now (C:\\FIDO\\OUT\\DLWARD.DEL)";
  // Busy flags are written in small letters on Unix, as DOS names on Windows.
  const std::string flag = test::DlwardRunsOnWindows() ? "00F00064.BSY" : "00f00064.bsy";
  const std::string removed =
      ">  AutoDel : removed C:\\FIDO\\OUT\\" + flag + ", left by a killed run (process 999999999)";
  EXPECT_NE(
      Log(hub).find(Lines(
          {finished, removed,
           "not deleted: C:\\FE\\FASTECHO.CFG (DLWard's own file or the configuration)",
           "Deleting: C:\\FIDO\\OUT\\00F00064.MO0", "Deleting: C:\\FIDO\\OUT\\00F00064.HLO"})),
      std::string::npos)
      << Log(hub);
  // The notice of the finished deletion, then the other node counting down.
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n");
  EXPECT_NE(Log(hub).find(">  AutoDel : Active in 31 day(s) !"), std::string::npos) << Log(hub);
}

// A record that was never put in place whole stands for a deletion that
// never began.
TEST_F(HubTest, ADeletionRecordThatIsNotWholeIsRemovedAndNothingDeleted) {
  WriteHub({Paused(100, "Counting Down")});
  WriteFile(hub.out() / "00F00064.HLO", "C:\\DLWard\\dlward.dmy\r\n");
  WriteFile(hub.out() / "DLWARD.DEL",
            "DLWard deletion record\r\n2:240/100.0\r\nC:\\FIDO\\OUT\\00F");
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00064.HLO\n");
  EXPECT_NE(Log(hub).find("Removed C:\\FIDO\\OUT\\DLWARD.DEL, a deletion record that is not whole: "
                          "nothing of it deleted\r\n"),
            std::string::npos)
      << Log(hub);
}

TEST_F(HubTest, AnotherProgramsFlagIsShownWithItsAgeAndCalledStaleAfterADay) {
  WriteHub({Paused(100, "Busy"), Paused(101, "Long Busy")});
  PausedDownlinkFiles(hub, 100, 60);
  PausedDownlinkFiles(hub, 101, 60);
  WriteFile(hub.out() / "00f00064.bsy", "4711\n");
  WriteFile(hub.out() / "00F00065.CSY", "");
  fs::last_write_time(hub.out() / "00F00065.CSY",
                      fs::file_time_type::clock::now() - std::chrono::hours(50));
  const std::string before = test::ListDirectory(hub.out());
  const ProcessResult result = RunDlward(hub, {"-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.out()), before);
  EXPECT_NE(result.out.find("busy flag C:\\FIDO\\OUT\\00f00064.bsy (0 min old), nothing deleted\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("busy flag C:\\FIDO\\OUT\\00F00065.CSY (2 days old), nothing "
                            "deleted; older than a day: probably stale, not ours\n"),
            std::string::npos)
      << result.out;
}

TEST_F(HubTest, TemporaryFilesOfAKilledRunAreRemovedBeforeTheFirstPacket) {
  WriteHub({HubDownlink(100, 5, "Overdue")});
  WriteWaitingBundle(hub, 100, 9);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");
  // Every temporary name taken: without the cleanup the first packet fails.
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DLWARD%02d.$$$", i);
    WriteFile(hub.inbound() / name, "half a packet");
  }
  WriteFile(hub.netmail() / "dlward07.$$$", "a complete message, never renamed");
  WriteFile(hub.netmail() / "OTHER.$$$", "not ours");
  const ProcessResult result = RunDlward(hub, {"-LN"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(HoldsPackets(hub.inbound(), 1));
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n2.MSG\nOTHER.$$$\n");
  EXPECT_NE(Log(hub).find("Removed C:\\FIDO\\INBOUND\\DLWARD99.$$$, a temporary file left by a "
                          "killed run\r\n"),
            std::string::npos)
      << Log(hub);
  EXPECT_NE(Log(hub).find("Removed C:\\FIDO\\NETMAIL\\dlward07.$$$, a temporary file left by a "
                          "killed run\r\n"),
            std::string::npos)
      << Log(hub);
}

TEST_F(HubTest, AFlowFileGoneSinceTheScanDoesNotEndTheRun) {
  WriteHub({Paused(100, "Gone"), HubDownlink(101, 5, "Next")});
  PausedDownlinkFiles(hub, 100, 60);
  // The first flow file names the second for deletion: when the deletion
  // pass comes to it, it is gone, as if the mailer had sent it.
  WriteFile(hub.out() / "00F00064.FLO", "^C:\\FIDO\\OUT\\00F00064.HLO\r\n");
  WriteWaitingBundle(hub, 101, 9);
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Every flow file is read before the first file goes: the lines of the
  // one the other names count, and all of the node's mail goes.
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00064.KEEP\n00F00065.FLO\n00F00065.MO0\n");
  EXPECT_NE(Log(hub).find("Node/Addr. : Next"), std::string::npos) << Log(hub);
  EXPECT_NE(result.out.find("Set PASSIVE"), std::string::npos) << result.out;
}

TEST_F(HubTest, TwoFlowFilesNamingTheDummyGiveTwoLinesAndOneNotice) {
  WriteHub({Paused(100, "Twice")});
  PausedDownlinkFiles(hub, 100, 60);
  WriteFile(hub.out() / "00F00064.CLO", "C:\\DLWARD\\DLWARD.DMY\r\n");
  ASSERT_EQ(RunDlward(hub, {"-LP", "-K3"}).exitCode, 0);
  const std::string log = Log(hub);
  const std::string line = ">  AutoDel : Active in 0 day(s) !\r\n";
  EXPECT_NE(log.find(line + line), std::string::npos) << log;
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n");
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00064.KEEP\n");
}

TEST_F(HubTest, AFlowFileLineNamingAListedPacketDoesNotStopTheRun) {
  WriteHub({Paused(100, "Self Named"), HubDownlink(101, 5, "Next")});
  PausedDownlinkFiles(hub, 100, 60);
  WriteFile(hub.out() / "00F00064.FLO",
            "^C:\\FIDO\\OUT\\00F00064.OUT\r\nC:\\DLWARD\\DLWARD.DMY\r\n");
  WriteWaitingBundle(hub, 101, 9);
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00064.KEEP\n00F00065.FLO\n00F00065.MO0\n");
  EXPECT_NE(Log(hub).find("Node/Addr. : Next"), std::string::npos);
}

TEST_F(HubTest, AWorkListNameThatIsNoFileIsNeitherUsedNorRemoved) {
  WriteHub({Paused(100, "Paused")});
  PausedDownlinkFiles(hub, 100, 60);
  const std::string before = test::ListDirectory(hub.out());
  ASSERT_EQ(mkfifo((hub.start() / "DLWARD.TMP").c_str(), 0600), 0);
  const ProcessResult pipe = RunDlward(hub, {"-LP", "-K3"});
  EXPECT_EQ(pipe.exitCode, 75) << pipe.err;
  EXPECT_TRUE(fs::is_fifo(hub.start() / "DLWARD.TMP"));
  fs::remove(hub.start() / "DLWARD.TMP");
  WriteFile(dir / "elsewhere.txt", "not the work list");
  fs::create_symlink(dir / "elsewhere.txt", hub.start() / "DLWARD.TMP");
  const ProcessResult link = RunDlward(hub, {"-LP", "-K3"});
  EXPECT_EQ(link.exitCode, 75) << link.err;
  EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "not the work list");
  EXPECT_TRUE(fs::is_symlink(hub.start() / "DLWARD.TMP"));
  EXPECT_EQ(test::ListDirectory(hub.out()), before);
}

TEST_F(HubTest, ASmallLetterBusyFlagOfAUnixMailerIsHonoured) {
  WriteHub({Paused(100, "Busy")});
  PausedDownlinkFiles(hub, 100, 60);
  WriteFile(hub.out() / "00f00064.csy", "");
  const std::string before = test::ListDirectory(hub.out());
  ASSERT_EQ(RunDlward(hub, {"-LP", "-K3"}).exitCode, 0);
  EXPECT_EQ(test::ListDirectory(hub.out()), before);
  EXPECT_NE(Log(hub).find("00f00064.csy exists, nothing deleted !"), std::string::npos) << Log(hub);
}

TEST_F(HubTest, AClosedStandardOutputKeepsScreenLinesOutOfTheLog) {
  WriteHub({HubDownlink(100, 5, "Overdue")});
  WriteWaitingBundle(hub, 100, 9);
  test::ProcessCommand shell =
      DlwardCommand(hub, {"-c", "exec \"$0\" -LP >&-", test::DlwardBinary()});
  shell.program = "sh";
  const ProcessResult result = test::RunProcess(shell);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Log(hub).find("Processing NODE"), std::string::npos) << Log(hub);
  EXPECT_NE(Log(hub).find("Result     : Set PASSIVE"), std::string::npos);
}

// The dummy attach names the start directory in a subject of 72 characters.
// With a template (the attach would be written) a longer one is refused
// before any node; without one nothing needs the name, and AutoDel runs.
TEST_F(HubTest, AStartDirectoryTooLongForTheAttachMattersOnlyWithATemplate) {
  NodeLayout paused = HubDownlink(101, 5, "Paused Long Ago");
  paused.passive = true;
  WriteHub({HubDownlink(100, 5, "Overdue"), paused});
  WriteWaitingBundle(hub, 100, 9);
  test::WritePausedMail(hub, 101, {});  // the dummy never collected, mail 60 days old
  const fs::path longStart = hub.drive / "fido" / std::string(40, 'd') / std::string(40, 'e');
  fs::create_directories(longStart);
  WriteFile(longStart / "DLWARD.DWT", "Hello $n$\r\n");
  test::ProcessCommand withTemplate = DlwardCommand(hub, {"-LP", "-K3"});
  withTemplate.workingDir = longStart;
  const ProcessResult refused = test::RunProcess(withTemplate);
  EXPECT_EQ(refused.exitCode, 5);
  EXPECT_NE(refused.err.find("DLWARD.DMY"), std::string::npos) << refused.err;
  EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
  EXPECT_TRUE(fs::exists(hub.out() / (test::Base(101) + ".MO0")));

  fs::remove(longStart / "DLWARD.DWT");
  const ProcessResult result = test::RunProcess(withTemplate);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(HoldsPackets(hub.inbound(), 1));                       // the overdue downlink's pause
  EXPECT_FALSE(fs::exists(hub.out() / (test::Base(101) + ".MO0")));  // AutoDel deleted
}

TEST_F(HubTest, SetPassiveWithTemplateWritesRequestsAndMessages) {
  WriteHub({HubDownlink(100, 14, "Joe Sysop")});
  WriteWaitingBundle(hub, 100, 20);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$,\r\nno poll for $d$ days.\r\n");
  ASSERT_EQ(RunDlward(hub, {"-LP", "-K3", "-D", "-FAllfix(passive)"}).exitCode, 0);
  EXPECT_TRUE(HoldsPackets(hub.inbound(), 4));
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n2.MSG\n3.MSG\n");
  EXPECT_NE(ReadFile(hub.netmail() / "1.MSG").find("Hello Joe,\rno poll for 14 days.\r"),
            std::string::npos);
  EXPECT_NE(ReadFile(hub.netmail() / "2.MSG").find("C:\\DLWARD\\DLWARD.DMY"), std::string::npos);
  EXPECT_NE(Log(hub).find("Result     : Set PASSIVE\r\nFileMgr    : Set PASSIVE\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace dlward
