// The whole job, end to end: a hub built on disk (configuration, outbound,
// inbound, netmail directory, template) and the real binary run on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/config_builder.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::NodeSpec;
using test::ProcessResult;
using test::ReadFile;
using test::WriteFile;

// The packed date of the day `age` days before today (UTC, as the child).
std::uint16_t PackedDateDaysAgo(int age) {
  using namespace std::chrono;
  const year_month_day date{floor<days>(system_clock::now()) - days{age}};
  return static_cast<std::uint16_t>((static_cast<int>(date.year()) - 1980) << 9 |
                                    static_cast<unsigned>(date.month()) << 5 |
                                    static_cast<unsigned>(date.day()));
}

// A ZIP bundle of `size` bytes whose first member is `age` days old.
std::string ZipBundle(int age, std::size_t size = 100) {
  std::string bytes(size, '\0');
  bytes.replace(0, 4, "PK\x03\x04");
  const std::uint16_t date = PackedDateDaysAgo(age);
  bytes[12] = static_cast<char>(date & 0xFF);
  bytes[13] = static_cast<char>(date >> 8);
  return bytes;
}

// The outbound base name of node 2:240/<node>.
std::string Base(int node) {
  char name[16];
  std::snprintf(name, sizeof name, "00F0%04X", node);
  return name;
}

NodeSpec Downlink(int node, int passiveAfterDays, const std::string& name) {
  NodeSpec spec;
  spec.address = "2:240/" + std::to_string(node) + ".0";
  spec.passiveAfterDays = passiveAfterDays;
  spec.name = name;
  spec.packetPassword = "PKTPW";
  spec.areafixPassword = "FIXPW";
  return spec;
}

std::string LogHeadingText() { return "-=[ Processing - Node ]=" + std::string(36, '-'); }

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"fe", "fido/out", "fido/inbound", "fido/netmail", "dlward"}) {
      fs::create_directories(drive() / sub);
    }
  }

  fs::path drive() const { return dir / "c"; }
  fs::path out() const { return drive() / "fido" / "out"; }
  fs::path inbound() const { return drive() / "fido" / "inbound"; }
  fs::path netmail() const { return drive() / "fido" / "netmail"; }
  fs::path start() const { return drive() / "dlward"; }

  void WriteHub(std::vector<NodeSpec> nodes) {
    test::ConfigSpec spec;
    spec.addresses = {{"2:240/1.0"}};
    spec.groups = {"Backbone"};
    spec.nodes = std::move(nodes);
    WriteFile(drive() / "fe" / "FASTECHO.CFG", test::BuildConfiguration(spec));
  }

  // A flow file of node 2:240/<node> naming one bundle of that age.
  void WaitingBundle(int node, int age, std::size_t size = 100, const char* day = "MO0") {
    const std::string bundle = Base(node) + "." + day;
    WriteFile(out() / bundle, ZipBundle(age, size));
    WriteFile(out() / (Base(node) + ".FLO"), "^C:\\FIDO\\OUT\\" + bundle + "\r\n");
  }

  ProcessResult Dlward(std::vector<std::string> arguments) {
    return test::RunProcess(
        {"", std::move(arguments), start(), {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string()}});
  }

  std::string Log() const { return ReadFile(start() / "DLWARD.LOG"); }

  test::TempDir dir;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(HubTest, OkAtThePassiveAfterDaysAndSetPassiveOneDayOlder) {
  WriteHub({Downlink(100, 10, "Ten Days"), Downlink(101, 10, "Eleven Days")});
  WaitingBundle(100, 10);
  WaitingBundle(101, 11);
  const ProcessResult result = Dlward({"-LP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(Log().find(Lines({LogHeadingText(),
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
      << Log();
  EXPECT_TRUE(Log().ends_with(std::string(60, '*') + "\r\n\r\n\r\n"));
  EXPECT_EQ(result.out.substr(result.out.find("Processing")),
            "Processing NODE > Ten Days  2:240/100.0  OK\n"
            "Processing NODE > Eleven Days  2:240/101.0  Set PASSIVE\n");
  EXPECT_EQ(result.err, "");
  // One pause request, no template: no stored messages.
  EXPECT_EQ(test::ListDirectory(inbound()).size(), std::string("XXXXXXXX.PKT\n").size());
  EXPECT_EQ(test::ListDirectory(netmail()), "");
}

TEST_F(HubTest, SizeConditionCountsWholeKbytes) {
  WriteHub({Downlink(100, 5, "A"), Downlink(101, 5, "B"), Downlink(102, 5, "C")});
  WaitingBundle(100, 9, 102400);
  WaitingBundle(101, 9, 103423);
  WaitingBundle(102, 9, 103424);
  const ProcessResult result = Dlward({"-LP", "-P100"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log();
  EXPECT_NE(log.find("FileLen    : 102400 bytes  ( 100 kbytes )\r\nResult     : OK"),
            std::string::npos);
  EXPECT_NE(log.find("FileLen    : 103423 bytes  ( 101 kbytes )\r\nResult     : OK"),
            std::string::npos);
  EXPECT_NE(log.find("FileLen    : 103424 bytes  ( 101 kbytes )\r\nResult     : Set PASSIVE"),
            std::string::npos)
      << log;
}

TEST_F(HubTest, ExportConditionSparesNodesExportedByName) {
  NodeSpec byName = Downlink(100, 5, "By Name");
  byName.exportByName = true;
  WriteHub({byName, Downlink(101, 5, "To All")});
  WaitingBundle(100, 9);
  WaitingBundle(101, 9);
  ASSERT_EQ(Dlward({"-LP", "-X"}).exitCode, 0);
  const std::string log = Log();
  EXPECT_LT(log.find("By Name"), log.find("Result     : OK"));
  EXPECT_LT(log.find("Result     : OK"), log.find("To All"));
  EXPECT_LT(log.find("To All"), log.find("Result     : Set PASSIVE"));
}

TEST_F(HubTest, NodesWithoutMailAndPassiveNodesWithoutAutoDel) {
  NodeSpec passive = Downlink(101, 5, "Paused");
  passive.passive = true;
  NodeSpec ignored = Downlink(102, 0, "Never Handled");
  WriteHub({Downlink(100, 5, "Nothing Waiting"), passive, ignored});
  WaitingBundle(101, 50);
  const ProcessResult result = Dlward({"-LP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(
      Log().find(Lines({"", "Node/Addr. : Nothing Waiting  [ 2:240/100.0 ]", "Status     : Active",
                        "[ No MailPaket found ! ]", "", "Node/Addr. : Paused  [ 2:240/101.0 ]",
                        "Status     : < Passive >", "", std::string(60, '*')})),
      std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("Never Handled"), std::string::npos);
  EXPECT_EQ(test::ListDirectory(inbound()), "");
  EXPECT_TRUE(fs::exists(out() / "00F00065.MO0"));
}

TEST_F(HubTest, TerminalRowsWrapAfterTwentyOneNodesSetPassive) {
  std::vector<NodeSpec> nodes;
  for (int node = 100; node < 122; ++node) {
    nodes.push_back(Downlink(node, 5, "N" + std::to_string(node)));
    WaitingBundle(node, 9);
  }
  WriteHub(nodes);
  const ProcessResult result =
      test::RunProcess({"script",
                        {"-qec", test::DlwardBinary(), "/dev/null"},
                        start(),
                        {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string(), "TERM=xterm"}});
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
  WriteHub({Downlink(100, 5, "Overdue"), Downlink(101, 5, "Never Reached")});
  WaitingBundle(100, 9);
  WaitingBundle(101, 9);
  fs::remove(inbound());
  const ProcessResult result = Dlward({"-LP"});
  EXPECT_EQ(result.exitCode, 76);
  EXPECT_NE(result.err.find("C:\\FIDO\\INBOUND\\"), std::string::npos) << result.err;
  EXPECT_EQ(Log().find("Processing - Node"), std::string::npos) << Log();
  EXPECT_EQ(result.out.find("Processing NODE"), std::string::npos) << result.out;
  EXPECT_EQ(test::ListDirectory(netmail()), "");
}

TEST_F(HubTest, AReadOnlyInboundEndsTheRunNamingItAndLeavesNothingThere) {
  WriteHub({Downlink(100, 5, "Overdue")});
  WaitingBundle(100, 9);
  // The program runs as another user: the inbound is not its to write.
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(start(), fs::perms::all);
  fs::permissions(out(), fs::perms::all);  // where the run lock lies
  const ProcessResult result = test::RunProcess(
      {"", {"-LP"}, start(), {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string()}, true});
  EXPECT_EQ(result.exitCode, 75) << result.err;
  EXPECT_NE(result.err.find("C:\\FIDO\\INBOUND\\"), std::string::npos) << result.err;
  EXPECT_EQ(test::ListDirectory(inbound()), "");
}

TEST_F(HubTest, AReadOnlyNetmailDirectoryEndsTheRunNamingItAfterThePauseRequest) {
  WriteHub({Downlink(100, 5, "Overdue")});
  WaitingBundle(100, 9);
  WriteFile(start() / "DLWARD.DWT", "Hello $n$\r\n");
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(start(), fs::perms::all);
  fs::permissions(inbound(), fs::perms::all);
  fs::permissions(out(), fs::perms::all);  // where the run lock lies
  const ProcessResult result = test::RunProcess(
      {"", {"-LP"}, start(), {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string()}, true});
  EXPECT_EQ(result.exitCode, 75) << result.err;
  EXPECT_NE(result.err.find("C:\\FIDO\\NETMAIL\\"), std::string::npos) << result.err;
  EXPECT_EQ(test::ListDirectory(netmail()), "");
  EXPECT_EQ(test::ListDirectory(inbound()).size(), std::string("XXXXXXXX.PKT\n").size());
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
  for (const fs::path& open : {start(), out(), inbound(), netmail()}) {
    fs::permissions(open, fs::perms::all);
  }
  for (const auto& c : cases) {
    NodeSpec node = Downlink(100, 5, "Unreadable");
    node.address = c.address;
    WriteHub({node});
    const fs::path closed = drive() / c.directory;
    fs::create_directories(closed);
    WriteFile(closed / "00000005.FLO", "");
    fs::permissions(closed, fs::perms::none);
    const ProcessResult result = test::RunProcess(
        {"", {"-LP"}, start(), {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string()}, true});
    fs::permissions(closed, fs::perms::owner_all);
    fs::remove_all(closed);
    EXPECT_EQ(result.exitCode, 75) << c.address << "\n" << result.err;
    EXPECT_NE(result.err.find(std::string("search ") + c.dosName), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Host path      : " + closed.string()), std::string::npos)
        << result.err;
    EXPECT_EQ(test::ListDirectory(netmail()), "");
    EXPECT_EQ(test::ListDirectory(inbound()), "");
  }
}

TEST_F(HubTest, AWorkListThatCannotBeCreatedEndsTheRunAndKeepsTheMail) {
  NodeSpec paused = Downlink(100, 5, "Paused");
  paused.passive = true;
  WriteHub({paused});
  WaitingBundle(100, 90);
  fs::create_directory(start() / "DLWARD.TMP");
  const std::string before = test::ListDirectory(out());
  const ProcessResult result = Dlward({"-LP", "-K3"});
  EXPECT_GT(result.exitCode, 4);
  EXPECT_NE(result.err.find("DLWARD.TMP"), std::string::npos) << result.err;
  EXPECT_EQ(test::ListDirectory(out()), before);
  EXPECT_TRUE(fs::is_directory(start() / "DLWARD.TMP"));
}

// A downlink paused earlier that has not collected the dummy attach: its
// flow file names a bundle to delete after sending, one to truncate, one
// to keep, and the dummy file; a netmail packet waits too.
void PausedDownlinkFiles(const fs::path& out, int node, int age, bool dummy = true) {
  const std::string base = Base(node);
  WriteFile(out / (base + ".MO0"), ZipBundle(age));
  WriteFile(out / (base + ".TU0"), ZipBundle(age - 1));
  WriteFile(out / (base + ".KEEP"), "sent, never deleted");
  std::string flow = "^C:\\FIDO\\OUT\\" + base + ".MO0\r\n#C:\\FIDO\\OUT\\" + base +
                     ".TU0\r\n~C:\\FIDO\\OUT\\" + base + ".KEEP\r\n";
  if (dummy) flow += "C:\\DLWard\\dlward.dmy\r\n";
  WriteFile(out / (base + ".HLO"), flow);
  WriteFile(out / (base + ".OUT"), std::string(60, '\0'));
}

NodeSpec Paused(int node, const std::string& name) {
  NodeSpec spec = Downlink(node, 10, name);
  spec.passive = true;
  return spec;
}

TEST_F(HubTest, AutoDelCountsDownAndDeletesExactlyTheNodesMail) {
  WriteHub({Paused(100, "Age 25"), Paused(101, "Age 30"), Paused(102, "Age 31"),
            Paused(103, "Age 40"), Paused(104, "No Dummy")});
  const int ages[] = {25, 30, 31, 40, 50};
  for (int i = 0; i < 5; ++i) PausedDownlinkFiles(out(), 100 + i, ages[i], i != 4);
  WriteFile(out() / "00F00200.MO0", ZipBundle(90));  // another node's bundle

  const ProcessResult result = Dlward({"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log();
  for (const char* line :
       {">  AutoDel : Active in 6 day(s) !", ">  AutoDel : Active in 1 day(s) !"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_NE(log.find(Lines(
                {">  AutoDel : Active in 0 day(s) !", "Deleting: C:\\FIDO\\OUT\\00F00066.MO0",
                 "Deleting: C:\\FIDO\\OUT\\00F00066.TU0", "Deleting: C:\\FIDO\\OUT\\00F00066.HLO",
                 "Deleting: C:\\FIDO\\OUT\\00F00066.OUT"})),
            std::string::npos)
      << log;
  // Kept: the nodes not yet due, the node without the dummy line, the
  // file marked to keep, another node's bundle; no work list, no flags.
  EXPECT_EQ(test::ListDirectory(out()),
            "00F00064.HLO\n00F00064.KEEP\n00F00064.MO0\n00F00064.OUT\n00F00064.TU0\n"
            "00F00065.HLO\n00F00065.KEEP\n00F00065.MO0\n00F00065.OUT\n00F00065.TU0\n"
            "00F00066.KEEP\n00F00067.KEEP\n"
            "00F00068.HLO\n00F00068.KEEP\n00F00068.MO0\n00F00068.OUT\n00F00068.TU0\n"
            "00F00200.MO0\n");
  EXPECT_FALSE(fs::exists(start() / "DLWARD.TMP"));
  // One notice to the sysop for each node deleted.
  EXPECT_EQ(test::ListDirectory(netmail()), "1.MSG\n2.MSG\n");
  const std::string notice = ReadFile(netmail() / "1.MSG");
  EXPECT_NE(notice.find("\r> Age 31 [2:240/102.0] <\r\r ... has no Mail-/FilePackets !\r\r"
                        " The DownLink didn't poll since 30 days.\r\r\r"),
            std::string::npos);
}

TEST_F(HubTest, AutoDelLeavesANodeAloneWhileTheMailerHoldsItsBusyFlag) {
  WriteHub({Paused(100, "Busy")});
  PausedDownlinkFiles(out(), 100, 60);
  WriteFile(out() / "00F00064.BSY", "");
  const std::string before = test::ListDirectory(out());
  ASSERT_EQ(Dlward({"-LP", "-K3"}).exitCode, 0);
  EXPECT_EQ(test::ListDirectory(out()), before);
  EXPECT_NE(Log().find(">  AutoDel : C:\\FIDO\\OUT\\00F00064.BSY exists, nothing deleted !"),
            std::string::npos)
      << Log();
  EXPECT_EQ(test::ListDirectory(netmail()), "");
  EXPECT_FALSE(fs::exists(start() / "DLWARD.TMP"));
}

// What a run killed by SIGKILL leaves: flags naming a process that is gone.
constexpr char kFlagOfKilledRun[] = "999999999 DLWard\n";

TEST_F(HubTest, AKilledRunsBusyFlagAndRunLockAreRecoveredByTheNextRun) {
  WriteHub({Paused(100, "Killed Midway"), Paused(101, "Deleted Before The Kill")});
  PausedDownlinkFiles(out(), 100, 60);
  WriteFile(out() / "00f00064.bsy", kFlagOfKilledRun);
  // Its mail deleted, its flag not yet removed: nothing due takes it again.
  WriteFile(out() / "00f00065.bsy", kFlagOfKilledRun);
  WriteFile(out() / "DLWARD.LCK", kFlagOfKilledRun);
  // Any log letter: the operator hears of it without -LP.
  const ProcessResult result = Dlward({"-LN", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(out()), "00F00064.KEEP\n");
  const std::string removed =
      "removed C:\\FIDO\\OUT\\00f00064.bsy, left by a killed run (process 999999999)";
  EXPECT_NE(result.out.find(removed), std::string::npos) << result.out;
  EXPECT_NE(Log().find(">  AutoDel : " + removed + "\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Run lock C:\\FIDO\\OUT\\DLWARD.LCK of a killed run taken over\r\n"),
            std::string::npos)
      << Log();
}

TEST_F(HubTest, ASecondRunEndsAtOnceWhileAnotherHoldsTheRunLock) {
  WriteHub({Downlink(100, 5, "Overdue"), Paused(101, "Due")});
  WaitingBundle(100, 9);
  PausedDownlinkFiles(out(), 101, 60);
  // A live run: this test's own process; an empty lock of a run that is
  // just writing its process id into it.
  for (const std::string& lock : {std::to_string(getpid()) + " DLWard\n", std::string()}) {
    WriteFile(out() / "DLWARD.LCK", lock);
    const std::string before = test::ListDirectory(out());
    const ProcessResult result = Dlward({"-LP", "-K3"});
    EXPECT_EQ(result.exitCode, 11) << result.err;
    EXPECT_NE(result.err.find("The run lock C:\\FIDO\\OUT\\DLWARD.LCK is held by another DLWard "
                              "run"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(out() / "DLWARD.LCK"), lock);
    EXPECT_EQ(test::ListDirectory(out()), before);
    EXPECT_EQ(test::ListDirectory(inbound()), "");
    EXPECT_EQ(test::ListDirectory(netmail()), "");
    EXPECT_EQ(Log().find("Processing"), std::string::npos) << Log();
  }
}

TEST_F(HubTest, AnotherProgramsFlagIsShownWithItsAgeAndCalledStaleAfterADay) {
  WriteHub({Paused(100, "Busy"), Paused(101, "Long Busy")});
  PausedDownlinkFiles(out(), 100, 60);
  PausedDownlinkFiles(out(), 101, 60);
  WriteFile(out() / "00f00064.bsy", "4711\n");
  WriteFile(out() / "00F00065.CSY", "");
  fs::last_write_time(out() / "00F00065.CSY",
                      fs::file_time_type::clock::now() - std::chrono::hours(50));
  const std::string before = test::ListDirectory(out());
  const ProcessResult result = Dlward({"-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(out()), before);
  EXPECT_NE(result.out.find("busy flag C:\\FIDO\\OUT\\00f00064.bsy (0 min old), nothing deleted\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("busy flag C:\\FIDO\\OUT\\00F00065.CSY (2 days old), nothing "
                            "deleted; older than a day: probably stale, not ours\n"),
            std::string::npos)
      << result.out;
}

TEST_F(HubTest, TemporaryFilesOfAKilledRunAreRemovedBeforeTheFirstPacket) {
  WriteHub({Downlink(100, 5, "Overdue")});
  WaitingBundle(100, 9);
  WriteFile(start() / "DLWARD.DWT", "Hello $n$\r\n");
  // Every temporary name taken: without the cleanup the first packet fails.
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DLWARD%02d.$$$", i);
    WriteFile(inbound() / name, "half a packet");
  }
  WriteFile(netmail() / "dlward07.$$$", "a complete message, never renamed");
  WriteFile(netmail() / "OTHER.$$$", "not ours");
  const ProcessResult result = Dlward({"-LN"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(inbound()).size(), std::string("XXXXXXXX.PKT\n").size());
  EXPECT_EQ(test::ListDirectory(netmail()), "1.MSG\n2.MSG\nOTHER.$$$\n");
  EXPECT_NE(Log().find("Removed C:\\FIDO\\INBOUND\\DLWARD99.$$$, a temporary file left by a "
                       "killed run\r\n"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Removed C:\\FIDO\\NETMAIL\\dlward07.$$$, a temporary file left by a "
                       "killed run\r\n"),
            std::string::npos)
      << Log();
}

TEST_F(HubTest, AFlowFileGoneSinceTheScanDoesNotEndTheRun) {
  WriteHub({Paused(100, "Gone"), Downlink(101, 5, "Next")});
  PausedDownlinkFiles(out(), 100, 60);
  // The first flow file names the second for deletion: when the deletion
  // pass comes to it, it is gone, as if the mailer had sent it.
  WriteFile(out() / "00F00064.FLO", "^C:\\FIDO\\OUT\\00F00064.HLO\r\n");
  WaitingBundle(101, 9);
  const ProcessResult result = Dlward({"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(out()),
            "00F00064.KEEP\n00F00064.MO0\n00F00064.TU0\n00F00065.FLO\n00F00065.MO0\n");
  EXPECT_NE(Log().find(">  AutoDel : C:\\FIDO\\OUT\\00F00064.HLO is gone since the scan\r\n"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Node/Addr. : Next"), std::string::npos) << Log();
  EXPECT_NE(result.out.find("Set PASSIVE"), std::string::npos) << result.out;
}

TEST_F(HubTest, TwoFlowFilesNamingTheDummyGiveTwoLinesAndOneNotice) {
  WriteHub({Paused(100, "Twice")});
  PausedDownlinkFiles(out(), 100, 60);
  WriteFile(out() / "00F00064.CLO", "C:\\DLWARD\\DLWARD.DMY\r\n");
  ASSERT_EQ(Dlward({"-LP", "-K3"}).exitCode, 0);
  const std::string log = Log();
  const std::string line = ">  AutoDel : Active in 0 day(s) !\r\n";
  EXPECT_NE(log.find(line + line), std::string::npos) << log;
  EXPECT_EQ(test::ListDirectory(netmail()), "1.MSG\n");
  EXPECT_EQ(test::ListDirectory(out()), "00F00064.KEEP\n");
}

TEST_F(HubTest, AFlowFileLineNamingAListedPacketDoesNotStopTheRun) {
  WriteHub({Paused(100, "Self Named"), Downlink(101, 5, "Next")});
  PausedDownlinkFiles(out(), 100, 60);
  WriteFile(out() / "00F00064.FLO", "^C:\\FIDO\\OUT\\00F00064.OUT\r\nC:\\DLWARD\\DLWARD.DMY\r\n");
  WaitingBundle(101, 9);
  const ProcessResult result = Dlward({"-LP", "-K3"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::ListDirectory(out()), "00F00064.KEEP\n00F00065.FLO\n00F00065.MO0\n");
  EXPECT_NE(Log().find("Node/Addr. : Next"), std::string::npos);
}

TEST_F(HubTest, AWorkListNameThatIsNoFileIsNeitherUsedNorRemoved) {
  WriteHub({Paused(100, "Paused")});
  PausedDownlinkFiles(out(), 100, 60);
  const std::string before = test::ListDirectory(out());
  ASSERT_EQ(mkfifo((start() / "DLWARD.TMP").c_str(), 0600), 0);
  const ProcessResult pipe = Dlward({"-LP", "-K3"});
  EXPECT_EQ(pipe.exitCode, 75) << pipe.err;
  EXPECT_TRUE(fs::is_fifo(start() / "DLWARD.TMP"));
  fs::remove(start() / "DLWARD.TMP");
  WriteFile(dir / "elsewhere.txt", "not the work list");
  fs::create_symlink(dir / "elsewhere.txt", start() / "DLWARD.TMP");
  const ProcessResult link = Dlward({"-LP", "-K3"});
  EXPECT_EQ(link.exitCode, 75) << link.err;
  EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "not the work list");
  EXPECT_TRUE(fs::is_symlink(start() / "DLWARD.TMP"));
  EXPECT_EQ(test::ListDirectory(out()), before);
}

TEST_F(HubTest, ASmallLetterBusyFlagOfAUnixMailerIsHonoured) {
  WriteHub({Paused(100, "Busy")});
  PausedDownlinkFiles(out(), 100, 60);
  WriteFile(out() / "00f00064.csy", "");
  const std::string before = test::ListDirectory(out());
  ASSERT_EQ(Dlward({"-LP", "-K3"}).exitCode, 0);
  EXPECT_EQ(test::ListDirectory(out()), before);
  EXPECT_NE(Log().find("00f00064.csy exists, nothing deleted !"), std::string::npos) << Log();
}

TEST_F(HubTest, AClosedStandardOutputKeepsScreenLinesOutOfTheLog) {
  WriteHub({Downlink(100, 5, "Overdue")});
  WaitingBundle(100, 9);
  const ProcessResult result =
      test::RunProcess({"sh",
                        {"-c", "exec \"$0\" -LP >&-", test::DlwardBinary()},
                        start(),
                        {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string()}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Log().find("Processing NODE"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Result     : Set PASSIVE"), std::string::npos);
}

TEST_F(HubTest, AStartDirectoryTooLongForTheAttachIsRefusedBeforeAnyNode) {
  WriteHub({Downlink(100, 5, "Overdue")});
  WaitingBundle(100, 9);
  const fs::path longStart = dir / std::string(80, 'd');
  fs::create_directories(longStart);
  const ProcessResult result = test::RunProcess(
      {"", {"-LP", "-K3"}, longStart, {"FE=C:\\FE", "DLWARD_DRIVES=C=" + drive().string()}});
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_NE(result.err.find("DLWARD.DMY"), std::string::npos) << result.err;
  EXPECT_EQ(test::ListDirectory(inbound()), "");
}

TEST_F(HubTest, SetPassiveWithTemplateWritesRequestsAndMessages) {
  WriteHub({Downlink(100, 14, "Joe Sysop")});
  WaitingBundle(100, 20);
  WriteFile(start() / "DLWARD.DWT", "Hello $n$,\r\nno poll for $d$ days.\r\n");
  ASSERT_EQ(Dlward({"-LP", "-K3", "-D", "-FAllfix(passive)"}).exitCode, 0);
  EXPECT_EQ(test::ListDirectory(inbound()).size(), 4 * std::string("XXXXXXXX.PKT\n").size());
  EXPECT_EQ(test::ListDirectory(netmail()), "1.MSG\n2.MSG\n3.MSG\n");
  EXPECT_NE(ReadFile(netmail() / "1.MSG").find("Hello Joe,\rno poll for 14 days.\r"),
            std::string::npos);
  EXPECT_NE(ReadFile(netmail() / "2.MSG").find("C:\\DLWARD\\DLWARD.DMY"), std::string::npos);
  EXPECT_NE(Log().find("Result     : Set PASSIVE\r\nFileMgr    : Set PASSIVE\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace dlward
