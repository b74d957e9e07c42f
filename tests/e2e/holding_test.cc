// AutoDel's holding area and restore, and the guard against a night that
// would pause or delete for most downlinks at once: the real binary on a
// hub on disk.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::HubDownlink;
using test::Lines;
using test::Log;
using test::NodeLayout;
using test::ProcessResult;
using test::ReadFile;
using test::RunDlward;
using test::WriteFile;

// Preloaded into the child process by RunFaked. The tests that move the clock skip themselves when
// no file exists at this path.
constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// A night the guard holds back ends with this code, as does a dry run of it. --status prints the
// same warning but still ends with 0.
constexpr int kExitMassAction = 14;

// Every regular file below `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  // A missing root gives an empty map, where the iterator would throw. Directories are not
  // recorded, so two trees that differ only in empty directories compare equal.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // The generic form uses forward slashes on every platform, so the keys can be written as
      // literals in the tests.
      files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

// The UTC date as eight digits, for example 20240302 for 2 March 2024, as the holding area names
// its day directories. It reads this process's own clock, which RunFaked does not shift.
std::string TodayDirectory() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &utc);
  return text;
}

// The 10 days here times the 3 of -K3 make 30: mail 25 days old still counts down, mail 40 or 45
// days old is due.
NodeLayout Paused(int node, const std::string& name) {
  NodeLayout downlink = HubDownlink(node, 10, name);
  downlink.passive = true;
  return downlink;
}

// The last line of the flow file names the dummy file. AutoDel needs that line: a paused node
// without it keeps its mail however old it is.
void PausedDownlinkFiles(const test::Hub& hub, int node, int age) {
  test::WritePausedMail(
      hub, node, {.age = age, .truncatedAge = age - 1, .rest = "C:\\DLWard\\dlward.dmy\r\n"});
}

class HoldingTest : public ::testing::Test {
 protected:
  // Writes the configuration only; the mail in the outbound is laid out separately by the callers.
  void WriteHub(std::vector<NodeLayout> nodes) {
    test::ConfigLayout layout;
    layout.addresses = {{"2:240/1.0"}};
    layout.groups = {"Backbone"};
    layout.nodes = std::move(nodes);
    test::WriteConfiguration(hub, layout);
  }
  // Two downlinks due for AutoDel, one counting down.
  void WriteAutoDelHub() {
    // File names in the outbound are net and node in hexadecimal: net 240 is 00F0 and nodes 100,
    // 101 and 102 are 0064, 0065 and 0066, so node 100 owns 00F00064.*.
    WriteHub({Paused(100, "Due One"), Paused(101, "Counting Down"), Paused(102, "Due Two")});
    PausedDownlinkFiles(hub, 100, 40);
    PausedDownlinkFiles(hub, 101, 25);
    PausedDownlinkFiles(hub, 102, 45);
  }
  // Only the child's environment is changed, and the fake time is an offset such as "+30d". The
  // test keeps the real date and can still name the directory that an earlier, unshifted run
  // created.
  ProcessResult RunFaked(std::vector<std::string> arguments, const std::string& fakeTime) {
    test::ProcessCommand command = test::DlwardCommand(hub, std::move(arguments));
    command.environment.push_back(std::string("LD_PRELOAD=") + kFakeTime);
    command.environment.push_back("FAKETIME=" + fakeTime);
    return test::RunProcess(command);
  }
  // The address with dots for its colon and slash: 2:240/100.0 held today lies in
  // DLWARD.HLD\<today>\2.240.100.0.
  fs::path Held(int node) const {
    return hub.start() / "DLWARD.HLD" / TodayDirectory() / ("2.240." + std::to_string(node) + ".0");
  }

  // Must stay declared before hub: members are initialised in order of declaration, and the hub is
  // built inside this directory.
  test::TempDir dir;
  const test::Hub hub = test::MakeHub(dir / "c");
};

TEST_F(HoldingTest, AutoDelHoldsTheMailAndRestoreBringsItBackByteForByte) {
  WriteAutoDelHub();
  // Taken before the first run, as the reference for both the held copies and the restored
  // outbound.
  const std::map<std::string, std::string> before = Files(hub.out());

  // The dry run has to come before the real one, since only then does a missing DLWARD.HLD show
  // that it created nothing.
  const ProcessResult dry = RunDlward(hub, {"--dry-run", "-K3", "--hold=30"});
  EXPECT_NE(dry.out.find("Would hold  : C:\\FIDO\\OUT\\00F00064.MO0 (100 bytes)"),
            std::string::npos)
      << dry.out;
  EXPECT_FALSE(fs::exists(hub.start() / "DLWARD.HLD"));

  const ProcessResult held = RunDlward(hub, {"-LP", "-K3", "--hold=30"});
  ASSERT_EQ(held.exitCode, 0) << held.err;
  // Held, not deleted: gone from the outbound but the file kept to send.
  EXPECT_EQ(test::ListDirectory(hub.out()),
            "00F00064.KEEP\n00F00065.HLO\n00F00065.KEEP\n00F00065.MO0\n00F00065.OUT\n"
            "00F00065.TU0\n00F00066.KEEP\n");
  const std::string log = Log(hub);
  EXPECT_EQ(log.find("Deleting:"), std::string::npos) << log;
  // One unbroken block, so the order counts too: bundle, truncated file, netmail packet, and the
  // flow file last.
  EXPECT_NE(
      log.find(Lines({"Held: C:\\FIDO\\OUT\\00F00064.MO0", "Held: C:\\FIDO\\OUT\\00F00064.TU0",
                      "Held: C:\\FIDO\\OUT\\00F00064.OUT", "Held: C:\\FIDO\\OUT\\00F00064.HLO"})),
      std::string::npos)
      << log;
  // The numbers in front of the names follow the order in which the files were held. Beside the
  // four files lie the manifest and HELD.OK, the mark of a finished hold.
  EXPECT_EQ(test::ListDirectory(Held(100)),
            "001-00F00064.MO0\n002-00F00064.TU0\n003-00F00064.OUT\n004-00F00064.HLO\n"
            "HELD.OK\nMANIFEST.TXT\n");
  EXPECT_EQ(ReadFile(Held(100) / "001-00F00064.MO0"), before.at("00F00064.MO0"));
  const std::string manifest = ReadFile(Held(100) / "MANIFEST.TXT");
  EXPECT_NE(manifest.find("Address\t2:240/100.0\r\n"), std::string::npos) << manifest;
  // The flow file last, as AutoDel deletes: a hold stopped halfway leaves
  // it naming what is left.
  EXPECT_NE(manifest.find("File\t004-00F00064.HLO\tC:\\FIDO\\OUT\\00F00064.HLO\r\n"),
            std::string::npos);
  // The flow file's lines are recorded one by one as well, beside the file itself. The restore of
  // 102 below has to add such lines to a flow file that exists again.
  EXPECT_NE(manifest.find("Line\tC:\\FIDO\\OUT\\00F00064.HLO\t^C:\\FIDO\\OUT\\00F00064.MO0\r\n"),
            std::string::npos);
  // The closing line carries the number of files, so a manifest that lost its end can be told from
  // a whole one.
  EXPECT_TRUE(manifest.ends_with("End\t4\r\n"));
  const ProcessResult status = RunDlward(hub, {"--status", "-K3"});
  // The .KEEP file is not counted: it was never moved out of the outbound.
  const std::size_t bytes = before.at("00F00064.MO0").size() + before.at("00F00064.TU0").size() +
                            before.at("00F00064.HLO").size() + before.at("00F00064.OUT").size();
  EXPECT_NE(status.out.find("Held: 2:240/100.0 since " + TodayDirectory() + " (0 days), 4 files, " +
                            std::to_string(bytes) + " bytes in DLWARD.HLD\\"),
            std::string::npos)
      << status.out;

  // The mailer wrote a new flow file for 102 meanwhile: the held lines are
  // added to it.
  WriteFile(hub.out() / "00F00066.HLO", "^C:\\FIDO\\OUT\\NEW.PKT\r\n");
  // Without a point the address means point 0, and without a date the hold is still found. The
  // next call spells out both.
  const ProcessResult restored = RunDlward(hub, {"--restore=2:240/100"});
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  ASSERT_EQ(RunDlward(hub, {"--restore=2:240/102.0@" + TodayDirectory()}).exitCode, 0);
  // All files return as they were except the flow file of 102, where the mailer's new line stays
  // first and the held lines follow.
  std::map<std::string, std::string> expected = before;
  expected["00F00066.HLO"] = "^C:\\FIDO\\OUT\\NEW.PKT\r\n" + before.at("00F00066.HLO");
  EXPECT_EQ(Files(hub.out()), expected);
  // Downlinks 100 and 102 were the only ones held on this day, so the day directory goes with the
  // second restore.
  EXPECT_FALSE(fs::exists(hub.start() / "DLWARD.HLD" / TodayDirectory()));
  EXPECT_NE(Log(hub).find("Restored: C:\\FIDO\\OUT\\00F00064.OUT\r\n"), std::string::npos);
  EXPECT_NE(restored.out.find("Restored: C:\\FIDO\\OUT\\00F00064.MO0"), std::string::npos);

  // The next night behaves as the first did.
  fs::remove(hub.start() / "DLWARD.LOG");
  // Puts the flow file of 102 back to its first content without the mailer's extra line, so that
  // the second night starts from the same outbound.
  fs::remove(hub.out() / "00F00066.HLO");
  WriteFile(hub.out() / "00F00066.HLO", before.at("00F00066.HLO"));
  ASSERT_EQ(RunDlward(hub, {"-LP", "-K3", "--hold=30"}).exitCode, 0);
  // The old log was removed before this run, so the line cannot stem from the first night.
  EXPECT_NE(Log(hub).find("Held: C:\\FIDO\\OUT\\00F00064.OUT"), std::string::npos);
  EXPECT_TRUE(fs::exists(Held(100) / "HELD.OK"));
  EXPECT_TRUE(fs::exists(Held(102) / "HELD.OK"));
}

// Each refusal names its reason and leaves outbound and holding area alone.
TEST_F(HoldingTest, RestoreRefusesAndChangesNothing) {
  WriteAutoDelHub();
  ASSERT_EQ(RunDlward(hub, {"-K3", "--hold=30"}).exitCode, 0);
  const std::string manifest = ReadFile(Held(100) / "MANIFEST.TXT");
  struct Case {
    const char* name;
    std::string target;
    // Puts the obstacle in place. It runs before the snapshots are taken, so the obstacle itself
    // does not count as a change.
    std::function<void()> arrange;
    int exitCode;
    const char* says;
  };
  // Downlink 101 is only counting down, so no hold exists for it. The closing line "End\t4\r\n" is
  // 7 bytes long; cutting 8 removes it whole and the line feed before it.
  const Case cases[] = {
      {"nothing held", "2:240/101", [] {}, 53, "nothing is held for it"},
      {"no such date", "2:240/100@19991231", [] {}, 53, "nothing is held for it"},
      {"the mailer's busy flag", "2:240/100", [&] { WriteFile(hub.out() / "00F00064.BSY", ""); },
       75, "busy flag"},
      {"a file of that name again", "2:240/100",
       [&] { WriteFile(hub.out() / "00F00064.OUT", "new"); }, 58, "exists again"},
      {"a manifest cut short", "2:240/100",
       [&] { WriteFile(Held(100) / "MANIFEST.TXT", manifest.substr(0, manifest.size() - 8)); }, 62,
       "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const auto outbound = Files(hub.out());
    const auto holding = Files(hub.start() / "DLWARD.HLD");
    const ProcessResult result = RunDlward(hub, {"--restore=" + c.target});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(Files(hub.out()), outbound);
    EXPECT_EQ(Files(hub.start() / "DLWARD.HLD"), holding);
    // Undoes whatever any case arranged. Removing a file that is not there is no error, and
    // 00F00064.OUT lies in the outbound only if a case put it there, the real one being held.
    fs::remove(hub.out() / "00F00064.BSY");
    fs::remove(hub.out() / "00F00064.OUT");
    WriteFile(Held(100) / "MANIFEST.TXT", manifest);
  }
}

// A manifest cut short by a disk fault: the night goes on and leaves it.
TEST_F(HoldingTest, ANightLeavesADamagedManifestAsItIs) {
  WriteAutoDelHub();
  ASSERT_EQ(RunDlward(hub, {"-K3", "--hold=30"}).exitCode, 0);
  fs::remove(Held(100) / "HELD.OK");  // as if the hold had not finished
  const std::string manifest = ReadFile(Held(100) / "MANIFEST.TXT");
  WriteFile(Held(100) / "MANIFEST.TXT", manifest.substr(0, 40));
  // Taken after the damage. The mail of 100 and 102 is already held and 101 is not yet due, so the
  // second night adds no hold and the area must stay identical.
  const auto holding = Files(hub.start() / "DLWARD.HLD");
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3", "--hold=30"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Files(hub.start() / "DLWARD.HLD"), holding);
  EXPECT_NE(Log(hub).find("MANIFEST.TXT is damaged; DLWARD.HLD\\" + TodayDirectory() +
                          "\\2.240.100.0 is left as it is\r\n"),
            std::string::npos)
      << Log(hub);
}

TEST_F(HoldingTest, HeldMailIsPurgedAfterTheDaysOfHold) {
  if (!fs::exists(kFakeTime) || test::DlwardRunsOnWindows()) GTEST_SKIP() << "no libfaketime";
  WriteAutoDelHub();
  ASSERT_EQ(RunDlward(hub, {"-K3", "--hold=30"}).exitCode, 0);
  const fs::path day = hub.start() / "DLWARD.HLD" / TodayDirectory();
  ASSERT_TRUE(fs::exists(day));
  // Mail held for exactly the 30 days of --hold stays; the run at 31 days purges it. Without -K,
  // downlink 101, whose mail is 55 days old by then, is not held in the same run.
  ASSERT_EQ(RunFaked({"-LP", "--hold=30"}, "+30d").exitCode, 0);
  EXPECT_TRUE(fs::exists(day / "2.240.100.0" / "MANIFEST.TXT"));
  const ProcessResult purged = RunFaked({"-LP", "--hold=30"}, "+31d");
  ASSERT_EQ(purged.exitCode, 0) << purged.err;
  EXPECT_FALSE(fs::exists(day));
  EXPECT_NE(Log(hub).find("Purged     : DLWARD.HLD\\" + TodayDirectory() +
                          "\\2.240.100.0 (2:240/100.0, held 31 days, 4 files, "),
            std::string::npos)
      << Log(hub);
}

// Every downlink overdue at once: the guard holds the whole night back.
class GuardTest : public HoldingTest {
 protected:
  // Active downlinks with mail one day older from each to the next: (6, 20) gives ages 20 to 25,
  // all above the 10 days allowed, while (8, 1) gives 1 to 8, none above.
  void WriteOverdueHub(int downlinks, int age) {
    std::vector<NodeLayout> nodes;
    for (int i = 0; i < downlinks; ++i) nodes.push_back(HubDownlink(100 + i, 10, "Downlink"));
    WriteHub(nodes);
    for (int i = 0; i < downlinks; ++i) test::WriteWaitingBundle(hub, 100 + i, age + i);
  }
  // A pause leaves a packet in the inbound and, with a template, messages in the netmail
  // directory; both must be empty.
  void ExpectNothingWritten() {
    EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
    EXPECT_EQ(test::ListDirectory(hub.netmail()), "");
  }
};

TEST_F(GuardTest, AHubWhoseEveryDownlinkIsOverdueIsHeldBackUntilLifted) {
  WriteOverdueHub(6, 20);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");
  const std::string warning =
      "Warning: mass action held back, nothing paused or deleted: of 6 downlinks 6 would be "
      "paused (limit 4), AutoDel would delete for 0 (limit 4); check the clock, a mailer "
      "outage, an outbound restored from a backup; --max-pause=N and --max-delete=N (0: no "
      "limit) lift it for one run";
  // A killed run's lock and busy flag: held back or not, the night frees
  // the downlink for the mailer.
  WriteFile(hub.out() / "DLWARD.LCK", "999999999 DLWard\n");
  WriteFile(hub.out() / "00f00064.bsy", "999999999 DLWard\n");
  const ProcessResult held = RunDlward(hub, {"-LP", "-K3"});
  EXPECT_EQ(held.exitCode, kExitMassAction);
  EXPECT_FALSE(fs::exists(hub.out() / "00f00064.bsy"));
  EXPECT_FALSE(fs::exists(hub.out() / "DLWARD.LCK"));
  EXPECT_NE(held.err.find(warning), std::string::npos) << held.err;
  EXPECT_NE(Log(hub).find(warning + "\r\n"), std::string::npos) << Log(hub);
  EXPECT_EQ(Log(hub).find("Set PASSIVE"), std::string::npos);
  ExpectNothingWritten();

  // The warning goes to standard output in a dry run, but to standard error in the real night and
  // with --status.
  const ProcessResult dry = RunDlward(hub, {"--dry-run", "-LP"});
  EXPECT_EQ(dry.exitCode, kExitMassAction);
  EXPECT_NE(dry.out.find(warning), std::string::npos) << dry.out;
  const ProcessResult status = RunDlward(hub, {"--status"});
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_NE(status.err.find(warning), std::string::npos) << status.err;
  // A limit of its own, or none at all.
  EXPECT_EQ(RunDlward(hub, {"--max-pause=6", "--dry-run"}).exitCode, 0);
  ExpectNothingWritten();
  // Zero is a valid limit for --max-pause, meaning none, but not a valid number of days for
  // --hold. Each bad value ends the run with 10.
  for (const char* odd : {"--max-pause=-1", "--max-pause=", "--hold=0", "--hold=x", "--restore="}) {
    EXPECT_EQ(RunDlward(hub, {"-LP", odd}).exitCode, 10) << odd;
  }
  const ProcessResult lifted = RunDlward(hub, {"-LP", "--max-pause=0"});
  ASSERT_EQ(lifted.exitCode, 0) << lifted.err;
  // One pause request for each of the six downlinks, and two messages each because a template
  // exists: 6 packets and 12 messages.
  EXPECT_EQ(Files(hub.inbound()).size(), 6u);
  EXPECT_EQ(Files(hub.netmail()).size(), 12u);
}

TEST_F(GuardTest, FourOverdueAreNoMassActionAndAClockBehindTheMailIsNamed) {
  // Four pauses reach the limit of 4 but do not exceed it, so the night runs normally.
  WriteOverdueHub(4, 20);
  ASSERT_EQ(RunDlward(hub, {"-LP"}).exitCode, 0);
  EXPECT_EQ(Files(hub.inbound()).size(), 4u);

  test::TempDir other;
  // A second hub, since the first has already had its night. WriteHub writes only to the fixture's
  // hub, so the configuration is built by hand here.
  const test::Hub late = test::MakeHub(other / "c");
  std::vector<NodeLayout> nodes;
  for (int i = 0; i < 6; ++i) nodes.push_back(HubDownlink(100 + i, 10, "Downlink"));
  test::ConfigLayout layout;
  layout.addresses = {{"2:240/1.0"}};
  layout.groups = {"Backbone"};
  layout.nodes = nodes;
  test::WriteConfiguration(late, layout);
  for (int i = 0; i < 5; ++i) test::WriteWaitingBundle(late, 100 + i, 30);
  test::WriteWaitingBundle(late, 105, -3);  // dated three days after today
  const ProcessResult result = RunDlward(late, {"-LP"});
  EXPECT_EQ(result.exitCode, kExitMassAction);
  // Five of the six are overdue, one more than the limit. The sixth has the newest mail, dated
  // three days ahead, from which the warning works out how far the clock is behind.
  EXPECT_NE(result.err.find("5 would be paused (limit 4)"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("the clock is 3 days behind the newest mail"), std::string::npos)
      << result.err;
}

TEST_F(GuardTest, AClockSixtyDaysAheadPausesNoOne) {
  if (!fs::exists(kFakeTime) || test::DlwardRunsOnWindows()) GTEST_SKIP() << "no libfaketime";
  WriteOverdueHub(8, 1);  // a normal night: nothing is overdue
  ASSERT_EQ(RunDlward(hub, {"--status"}).exitCode, 0);
  // Sixty days on, the ages of 1 to 8 days become 61 to 68, so all eight look overdue although
  // only the clock has moved.
  const ProcessResult ahead = RunFaked({"-LP", "-K3"}, "+60d");
  EXPECT_EQ(ahead.exitCode, kExitMassAction) << ahead.err;
  EXPECT_NE(ahead.err.find("of 8 downlinks 8 would be paused (limit 4)"), std::string::npos)
      << ahead.out;
  ExpectNothingWritten();
}

}  // namespace
}  // namespace dlward
