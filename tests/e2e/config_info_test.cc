// What the real binary logs about a configuration the builder wrote: the
// System, AKA, Group and Node information blocks, compared line for line,
// and the runs the configuration ends (mailer check, damaged files).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/settings.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

using test::ConfigLayout;
using test::Lines;
using test::NodeLayout;
using test::ProcessResult;

const std::string kBannerLines =
    Lines({kBanner, "   Keeps your downlinks polling - or pauses them, nightly   "});
// "<stamp>" stands where Log() has taken out the date and time, so the expected text does not
// depend on the clock.
const std::string kRunHeader = Lines({"", "<stamp>", std::string(60, '='), "", ""});
// Closes the log of a -T run that reaches its end. A run ended by the mailer check or by a failure
// has no such line.
const std::string kTestTrailer = Lines({std::string(60, '*'), "", ""});

// `dashes` must be 53 less the length of the title for a heading of 60 characters: "AKA - Info"
// has 10, so its callers pass 43.
std::string Heading(const std::string& title, std::size_t dashes) {
  return "-=[ " + title + " ]=" + std::string(dashes, '-');
}

// Each test has a temp directory of its own. It is the working directory of the binary, where the
// logs are read from, and its subdirectory "c" serves as drive C:. A test that calls Run more than
// once keeps the files of the earlier runs unless it removes them.
class ConfigInfoTest : public ::testing::Test {
 protected:
  // Runs dlward in the temp dir with the configuration in C:\FE.
  // The main outbound, the inbound and the netmail directory exist, as a
  // run needs them.
  ProcessResult Run(const ConfigLayout& layout, std::vector<std::string> arguments) {
    test::MakeHub(hub.drive);
    test::WriteConfiguration(hub, layout);
    return RunInTempDir(std::move(arguments));
  }

  // The second half of Run, for tests that have put their own configuration or outbound files in
  // place. The working directory matters because the logs and DLWARD.DWT are looked for there.
  ProcessResult RunInTempDir(std::vector<std::string> arguments) const {
    test::ProcessCommand run = test::DlwardCommand(hub, std::move(arguments));
    run.workingDir = dir.path;
    return test::RunProcess(run);
  }

  // The log without the date and time of its run header.
  std::string Log(const std::string& name) const {
    return test::WithoutStamp(test::ReadFile(dir / name));
  }

  // Has to stay declared before `hub`: members are initialised in the order of declaration, and
  // the hub's path is built from this one.
  test::TempDir dir;
  const test::Hub hub{dir / "c"};
};

// The AKA example: own addresses in three zones, two with domains, and a
// vacant record; three groups; nodes of every kind.
ConfigLayout ExampleHub() {
  // Returned by value, so a test can change its copy without touching the others. The expected
  // blocks below are written for exactly these values; a change here has to be carried over to
  // them.
  ConfigLayout layout;
  layout.outboundDir = "C:\\FIDO\\out";
  // The index of a node's AKA counts from 0 through this list, the vacant record included: 3 is
  // 21:1/100.0 and 4 the vacant one. The vacant record gets no entry in the AKA block, yet it
  // keeps index 4 valid, so 5 is the first index that fails.
  layout.addresses = {{"2:240/5.0", ""},
                      {"1:234/5.0", "fidonet.org"},
                      {"2:240/5.1", ""},
                      {"21:1/100.0", "othernet-mail"},
                      {"0:0/0.0", ""}};
  layout.groups = {"Backbone", "Regional", "OtherNet"};
  // Four of the six nodes get an entry in the log. "Never Handled", with 0 days, and "No Group",
  // without a group, are there to be left out. The securityLevel is set only for "B. Passive"; the
  // other entries show 10.
  layout.nodes = {
      NodeLayout{
          .address = "2:240/10.0", .passiveAfterDays = 30, .groups = "AB", .name = "A. Sample"},
      NodeLayout{.address = "2:240/11.3",
                 .mailAddress = "2:240/11.0",
                 .akaIndex = 2,
                 .passiveAfterDays = 7,
                 .passive = true,
                 .exportByName = true,
                 .securityLevel = -5,
                 .groups = "B",
                 .name = "B. Passive"},
      NodeLayout{
          .address = "2:240/12.0", .passiveAfterDays = 0, .groups = "A", .name = "Never Handled"},
      NodeLayout{.address = "2:240/13.0", .groups = "", .name = "No Group"},
      NodeLayout{.address = "21:1/5.0",
                 .akaIndex = 3,
                 .passiveAfterDays = 255,
                 .groupField = 0xFFFFFFFE,
                 .name = "Only Group 32"},
      NodeLayout{.address = "1:234/6.0",
                 .akaIndex = 1,
                 .passiveAfterDays = 1,
                 .groups = "C",
                 .name = "C. Member"},
  };
  return layout;
}

// The lines about the file manager are passed in because they vary with the options: -F fills them
// and -K adds the delete factor behind them.
std::string SystemInfo(const std::string& procGroups, const std::vector<std::string>& fileMgr) {
  std::vector<std::string> lines = {Heading("System - Info", 40),
                                    "",
                                    "Environment: C:\\FE",
                                    "FE-CFG     : C:\\FE\\FASTECHO.CFG",
                                    "",
                                    "Proc.Groups: " + procGroups,
                                    "",
                                    "Main Outbound : C:\\FIDO\\out",
                                    "InBound - Dir : C:\\FIDO\\INBOUND\\",
                                    "NetMail - Dir : C:\\FIDO\\NETMAIL\\",
                                    ""};
  lines.insert(lines.end(), fileMgr.begin(), fileMgr.end());
  return Lines(lines);
}

// Without -F both labels are still logged, each with its blank after the colon and nothing behind
// it.
const std::vector<std::string> kNoFileMgr = {"FileMgr - Name   : ", "FileMgr - Passive: "};

// Kept apart from SystemInfo because the mailer check comes between the two: a refused mailer ends
// the run after the system block, and this text is then missing.
const std::string kMailerInfo = Lines({"", "Mailer : Binkley/Xenia", "", ""});

// The extension is the zone in three hexadecimal digits, so zone 21 gives 015. The name comes from
// the domain: "fidonet.org" gives FIDONET and "othernet-mail" OTHERNET. The two addresses of zone
// 2 share the main outbound, the first spelled as configured and the later one in capitals.
const std::string kAkaInfo =
    Lines({Heading("AKA - Info", 43), "", "Your AKAs : 2:240/5.0", "= OutBound: C:\\FIDO\\out\\",
           "", "Your AKAs : 1:234/5.0", "= OutBound: C:\\FIDO\\FIDONET.001\\", "",
           "Your AKAs : 2:240/5.1", "= OutBound: C:\\FIDO\\OUT\\", "", "Your AKAs : 21:1/100.0",
           "= OutBound: C:\\FIDO\\OTHERNET.015\\", "", ""});

// The letter follows from the position of the group in the configuration, the first being A.
const std::string kGroupInfo = Lines(
    {Heading("Group - Info", 41), "", "[A] Backbone", "[B] Regional", "[C] OtherNet", "", ""});

// A node entry; `conditions` are the lines between "Passive after" and
// "Status".
std::string NodeEntry(const std::vector<std::string>& head, const std::string& passiveAfter,
                      const std::vector<std::string>& conditions, const std::string& status) {
  // The empty line belongs to the start of an entry, so entries can be joined in any selection
  // right behind the heading.
  std::vector<std::string> lines = {""};
  lines.insert(lines.end(), head.begin(), head.end());
  lines.push_back("Passive after: " + passiveAfter);
  lines.insert(lines.end(), conditions.begin(), conditions.end());
  lines.push_back("Status       : " + status);
  return Lines(lines);
}

std::string SampleEntry(const std::vector<std::string>& conditions = {}) {
  return NodeEntry(
      {"Node - Name  : A. Sample", "Node - Addr. : 2:240/10.0", "Mail - Addr. : 2:240/10.0",
       "Sec. - Level : 10", "SysOp- Addr. : 2:240/5.0", "Active Groups: AB", "Export Mail  : All"},
      "30 days", conditions, "Active");
}

// Here the mail address differs from the node address, and AKA index 2 gives the SysOp address
// 2:240/5.1. The status is the passive one, and the node is listed all the same.
std::string PassiveEntry(const std::vector<std::string>& conditions = {}) {
  return NodeEntry({"Node - Name  : B. Passive", "Node - Addr. : 2:240/11.3",
                    "Mail - Addr. : 2:240/11.0", "Sec. - Level : -5", "SysOp- Addr. : 2:240/5.1",
                    "Active Groups: B", "Export Mail  : By Name"},
                   "7 days", conditions, "< Passive >");
}

// The list of active groups stays empty although -G6 selects this node: "6" is the last letter of
// the group alphabet, index 31.
std::string Group32Entry() {
  return NodeEntry(
      {"Node - Name  : Only Group 32", "Node - Addr. : 21:1/5.0", "Mail - Addr. : 21:1/5.0",
       "Sec. - Level : 10", "SysOp- Addr. : 21:1/100.0", "Active Groups: ", "Export Mail  : All"},
      "255 days", {}, "Active");
}

// The unit is not adapted to the number, so one day reads "1 days".
std::string MemberOfCEntry(const std::vector<std::string>& conditions = {}) {
  return NodeEntry(
      {"Node - Name  : C. Member", "Node - Addr. : 1:234/6.0", "Mail - Addr. : 1:234/6.0",
       "Sec. - Level : 10", "SysOp- Addr. : 1:234/5.0", "Active Groups: C", "Export Mail  : All"},
      "1 days", conditions, "Active");
}

// Logged only when at least one node gets an entry, while the two empty lines of kNodeTail follow
// a requested node block in either case.
const std::string kNodeHeading = Lines({Heading("Node - Info", 42)});
const std::string kNodeTail = Lines({"", ""});

TEST_F(ConfigInfoTest, ATestRunLogsEveryBlock) {
  test::WriteFile(dir / "DLWARD.DWT", "Hello $n$\r\n");  // no warning about a missing one
  const ProcessResult result = Run(ExampleHub(), {"-T"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The whole log is compared, not just its start: a test run writes these blocks and the trailer,
  // nothing before, between or after them.
  EXPECT_EQ(Log("DLW_TEST.LOG"), kBannerLines + kRunHeader + SystemInfo("ALL", kNoFileMgr) +
                                     kMailerInfo + kAkaInfo + kGroupInfo + kNodeHeading +
                                     SampleEntry() + PassiveEntry() + Group32Entry() +
                                     MemberOfCEntry() + kNodeTail + kTestTrailer);
}

TEST_F(ConfigInfoTest, ARealRunLogsTheSameBlocksInTheSameOrder) {
  // One -L takes several letters. The group block has no letter here because S brings it along,
  // and the order of the blocks is that of the log, not that of the letters.
  const ProcessResult result = Run(ExampleHub(), {"-LSIN"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string expected = kBannerLines + kRunHeader + SystemInfo("ALL", kNoFileMgr) +
                               kMailerInfo + kAkaInfo + kGroupInfo + kNodeHeading + SampleEntry() +
                               PassiveEntry() + Group32Entry() + MemberOfCEntry() + kNodeTail;
  const std::string log = Log("DLWARD.LOG");
  // Only as much of the log as is expected gets compared, so lines a real run adds later do not
  // matter. A log that is too short fails the comparison, since substr cuts the length to what is
  // there.
  EXPECT_EQ(log.substr(0, expected.size()), expected);
}

// A node is shown when it belongs to at least one chosen group: -GBC takes "A. Sample", a member
// of A and B, through B alone. The system block repeats the letters as typed, even "C?X", where
// only C selects a node. A bare -G is shown as ALL but selects none.
TEST_F(ConfigInfoTest, ProcessedGroupsChooseTheNodesShown) {
  const struct {
    const char* groupOption;
    const char* procGroups;
    std::string entries;
    std::string warning;  // after the run header
  } cases[] = {
      {"-GA", "A", SampleEntry(), ""},
      {"-GBC", "BC", SampleEntry() + PassiveEntry() + MemberOfCEntry(), ""},
      {"-G6", "6", Group32Entry(), ""},
      {"-GC?X", "C?X", MemberOfCEntry(),
       "Warning: \"-GC?X\": \"?\" is no group letter (A-Z, 1-6) and selects no downlink\r\n"},
      // Groups asked for, but no letter given: no node.
      {"-G", "ALL", "",
       "Warning: \"-G\" without group letters: no downlink is processed; name the groups, as in "
       "-GAB\r\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Run(ExampleHub(), {"-LSN", c.groupOption});
    ASSERT_EQ(result.exitCode, 0) << c.groupOption << result.err;
    // Without entries the heading goes too, but kNodeTail stays in the expected text.
    const std::string heading = c.entries.empty() ? "" : kNodeHeading;
    const std::string expected = kBannerLines + kRunHeader + c.warning +
                                 SystemInfo(c.procGroups, kNoFileMgr) + kMailerInfo + kGroupInfo +
                                 heading + c.entries + kNodeTail;
    const std::string log = Log("DLWARD.LOG");
    EXPECT_EQ(log.substr(0, expected.size()), expected) << c.groupOption;
    // Without -L K an existing log is not replaced, so the next case needs the file gone for its
    // own header to come first.
    std::filesystem::remove(dir / "DLWARD.LOG");
  }
}

// "C. Member" is only in group C, so finding it under -GA shows that the test run really lists
// beyond group A and does not merely print ALL.
TEST_F(ConfigInfoTest, ATestRunIgnoresProcessedGroups) {
  const ProcessResult result = Run(ExampleHub(), {"-T", "-GA"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log("DLW_TEST.LOG");
  EXPECT_NE(log.find("Proc.Groups: ALL\r\n"), std::string::npos);
  EXPECT_NE(log.find("Node - Name  : C. Member\r\n"), std::string::npos);
}

TEST_F(ConfigInfoTest, NodeEntriesShowTheSizeAndExportConditions) {
  // The 15 blanks are the width of "Passive after: ", which puts the conditions under the number
  // of days.
  const std::string size500 = std::string(15, ' ') + "and E-Mail-Paket > 500 kbytes";
  const std::string sizeFraction = std::string(15, ' ') + "and E-Mail-Paket > 1.5 kbytes";
  const std::string exportAll = std::string(15, ' ') + "and Export Mail = All";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> conditions;
  } cases[] = {
      {{"-LN", "-P500"}, {size500}},
      {{"-LN", "-X"}, {exportAll}},
      {{"-LN", "-P1.5", "-X"}, {sizeFraction, exportAll}},
      {{"-LN", "-P0"}, {}},
  };
  // With -P0 no size condition is set, so the entries show none and the warning is the only trace
  // of the option.
  const std::string zeroSizeWarning =
      "Warning: \"-P0\": every overdue downlink is paused, whatever waits: -P needs a number of "
      "kbytes above 0, as in -P100\r\n";
  for (const auto& c : cases) {
    ConfigLayout layout = ExampleHub();
    // Leaves "A. Sample" and "B. Passive", one active and one passive, to show that the conditions
    // are printed for both.
    layout.nodes.resize(2);
    const ProcessResult result = Run(layout, c.arguments);
    ASSERT_EQ(result.exitCode, 0) << c.arguments[1] << result.err;
    // Each case has at least two arguments, and the one that may warn has to be the second.
    const std::string warning = c.arguments[1] == "-P0" ? zeroSizeWarning : "";
    const std::string expected = kBannerLines + kRunHeader + warning + kNodeHeading +
                                 SampleEntry(c.conditions) + PassiveEntry(c.conditions) + kNodeTail;
    const std::string log = Log("DLWARD.LOG");
    EXPECT_EQ(log.substr(0, expected.size()), expected) << c.arguments[1];
    std::filesystem::remove(dir / "DLWARD.LOG");
  }
}

TEST_F(ConfigInfoTest, SystemInfoShowsTheFileManagerAndTheDeleteFactor) {
  // The program name is logged in capitals, and the command in the parentheses in capitals behind
  // a "%". Without the letter N no node is listed, so -GAB shows only in the Proc.Groups line.
  const ProcessResult result = Run(ExampleHub(), {"-LS", "-K3", "-FFileMgr(passive)", "-GAB"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string expected =
      kBannerLines + kRunHeader +
      SystemInfo("AB", {"FileMgr - Name   : FILEMGR", "FileMgr - Passive: %PASSIVE", "",
                        "Delete-Factor    : 3 * PASSIVE-AFTER-DAYS"}) +
      kMailerInfo + kGroupInfo;
  const std::string log = Log("DLWARD.LOG");
  EXPECT_EQ(log.substr(0, expected.size()), expected);
}

TEST_F(ConfigInfoTest, EachBlockHasItsOwnLetter) {
  ConfigLayout layout = ExampleHub();
  // With 0 days no node qualifies, which leaves -LN with nothing but its closing empty lines.
  for (NodeLayout& node : layout.nodes) node.passiveAfterDays = 0;
  const struct {
    const char* letters;
    std::string blocks;
  } cases[] = {
      {"-LI", kAkaInfo},
      {"-LN", kNodeTail},  // no node qualifies: no heading, only the two empty lines
      {"-LG", ""},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Run(layout, {c.letters});
    ASSERT_EQ(result.exitCode, 0) << c.letters << result.err;
    const std::string expected = kBannerLines + kRunHeader + c.blocks;
    const std::string log = Log("DLWARD.LOG");
    EXPECT_EQ(log.substr(0, expected.size()), expected) << c.letters;
    std::filesystem::remove(dir / "DLWARD.LOG");
  }
}

// Type 15 is the last one refused and 16 the first accepted. Below that limit a type without a
// name, such as 0 or -1, is refused as well, under "Unknown Mailer".
TEST_F(ConfigInfoTest, MailersBelowType16EndTheRunWithExitCode3) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{1, "FrontDoor"},      {2, "InterMail"},       {4, "DBridge"},
               {0, "Unknown Mailer"}, {15, "Unknown Mailer"}, {-1, "Unknown Mailer"}};
  for (const auto& c : cases) {
    ConfigLayout layout = ExampleHub();
    layout.mailerType = c.type;
    const std::string line =
        std::string("You don't need 'DLWARD' because you have a ") + c.name + " - Mailer ;-)";
    const ProcessResult result = Run(layout, {"-T"});
    EXPECT_EQ(result.exitCode, 3) << c.type;
    EXPECT_EQ(result.err, line + "\nErrorCode 3\n") << c.type;
    // The message takes the place of the mailer block and ends the log, without a trailer.
    // Comparing the whole file in a loop that never removes it also shows that a test run starts
    // its log anew each time.
    EXPECT_EQ(Log("DLW_TEST.LOG"),
              kBannerLines + kRunHeader + SystemInfo("ALL", kNoFileMgr) + Lines({line}))
        << c.type;
  }
}

TEST_F(ConfigInfoTest, TheMailerCheckRunsWithoutALog) {
  ConfigLayout layout = ExampleHub();
  layout.mailerType = 1;
  const ProcessResult result = Run(layout, {});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err,
            "You don't need 'DLWARD' because you have a FrontDoor - Mailer ;-)\nErrorCode 3\n");
  // No option sets a flag, so no log is opened: the drive directory "c" is still the only entry.
  EXPECT_EQ(test::ListDirectory(dir.path), "c\n");
}

// From 16 on the name decides nothing: 17 has none and the run still goes through with exit code
// 0.
TEST_F(ConfigInfoTest, MailersFromType16OnAreAccepted) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{16, "Binkley/Xenia"},
               {17, "Unknown Mailer"},
               {32, "PortalOfPower"},
               {64, "McMail"},
               {32767, "Unknown Mailer"}};
  for (const auto& c : cases) {
    ConfigLayout layout = ExampleHub();
    layout.mailerType = c.type;
    const ProcessResult result = Run(layout, {"-T"});
    EXPECT_EQ(result.exitCode, 0) << c.type;
    EXPECT_NE(Log("DLW_TEST.LOG").find(Lines({"", std::string("Mailer : ") + c.name, "", ""})),
              std::string::npos)
        << c.type;
  }
}

// Each kind of damage has its own exit code, and the same number appears behind "SystemError No.".
// DOS-Error stays 0 in all three cases.
TEST_F(ConfigInfoTest, DamagedConfigurationsEndThroughErrorExit) {
  const std::string path = "C:\\FE\\FASTECHO.CFG";
  const struct {
    const char* name;
    ConfigLayout layout;
    std::size_t cutAt;  // 0: the whole file
    int exitCode;
    std::string failed;
  } cases[] = {
      {"40 groups",
       [] {
         // The lambda is called on the spot, so a changed copy of the example can be built inside
         // the table.
         ConfigLayout s = ExampleHub();
         s.groupCount = 40;
         return s;
       }(),
       0, 80, "use 40 groups (only 32 have letters) from " + path},
      {"cut short", ExampleHub(), 150, 5,
       "read the inbound directory at offset 124, which lies past the end of " + path},
      {"AKA index",
       [] {
         ConfigLayout s = ExampleHub();
         s.nodes[0].akaIndex = 5;
         return s;
       }(),
       0, 9,
       "find AKA index 5 of node 2:240/10.0 (the own addresses are numbered 0 to 4) in " + path},
  };
  for (const auto& c : cases) {
    // The bytes are built and written here because Run would store the configuration whole, with
    // no chance to cut it.
    std::string bytes = test::BuildConfiguration(c.layout);
    if (c.cutAt > 0) bytes.resize(c.cutAt);
    test::WriteFile(hub.fe() / "FASTECHO.CFG", bytes);
    const ProcessResult result = RunInTempDir({"-T"});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    // The file is named where the operator mends it, too.
    EXPECT_EQ(result.err, "SystemError No.: " + std::to_string(c.exitCode) +
                              " \nDOS-Error      : 0 \nFailed         : " + c.failed +
                              "\nHost path      : " + (hub.fe() / "FASTECHO.CFG").string() + "\n")
        << c.name;
  }
}

// A zone above 4095 has an extension of four digits, in the AKA block as in
// the outbound the run searches.
TEST_F(ConfigInfoTest, AZoneOf4096IsOut1000InTheAkaBlockAndTheSearch) {
  // Zone 4096 is 1000 in hexadecimal, the first that needs four digits; 4095 is still FFF.
  ConfigLayout layout;
  layout.addresses = {{"2:240/5.0", ""}, {"4096:1/1.0", ""}};
  layout.nodes = {NodeLayout{.address = "4096:1/2.0", .akaIndex = 1, .passiveAfterDays = 30}};
  test::MakeHub(hub.drive);
  // The host directory is in lower case while the log names C:\FIDO\OUT.1000, so the search has to
  // match names without regard to case.
  const std::filesystem::path zoneOut = hub.drive / "fido" / "out.1000";
  // The file name is net 1 and node 2 of the address, four hexadecimal digits each. The line
  // inside names the bundle that is written next to it.
  test::WriteFile(zoneOut / "00010002.FLO", "^C:\\FIDO\\OUT.1000\\00010002.MO0\r\n");
  test::WriteFile(zoneOut / "00010002.MO0", test::ZipBundle(3));
  test::WriteConfiguration(hub, layout);
  const ProcessResult result = RunInTempDir({"-LIP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log("DLWARD.LOG");
  EXPECT_NE(log.find(Lines({"Your AKAs : 4096:1/1.0", "= OutBound: C:\\FIDO\\OUT.1000\\"})),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(Lines({"Found      : C:\\FIDO\\OUT.1000\\00010002.FLO"})), std::string::npos)
      << log;
}

TEST_F(ConfigInfoTest, AnAkaIndexBeyondTheTableStopsTheNodeEntryAtTheSysOpLine) {
  ConfigLayout layout = ExampleHub();
  // The five own addresses have the indexes 0 to 4, so this is the first one outside the table.
  layout.nodes[0].akaIndex = 5;
  const ProcessResult result = Run(layout, {"-T"});
  EXPECT_EQ(result.exitCode, 9);
  const std::string log = Log("DLW_TEST.LOG");
  // The failure's lines end the log, after the last line written before it.
  const std::string failed =
      "Failed         : find AKA index 5 of node 2:240/10.0 (the own addresses are numbered 0 "
      "to 4) in C:\\FE\\FASTECHO.CFG";
  // The entry is written line by line and the AKA is looked up only when the SysOp line is due.
  // The four lines before it are therefore already in the log, and the failure follows directly,
  // without the rest of the entry or a trailer.
  const std::string end =
      kNodeHeading + Lines({"", "Node - Name  : A. Sample", "Node - Addr. : 2:240/10.0",
                            "Mail - Addr. : 2:240/10.0", "Sec. - Level : 10", "SystemError No.: 9 ",
                            "DOS-Error      : 0 ", failed,
                            "Host path      : " + (hub.fe() / "FASTECHO.CFG").string()});
  // Must stop the test when it fails: with a shorter log the subtraction below would wrap around
  // to a huge position, and substr would throw.
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(log.substr(log.size() - end.size()), end);
}

}  // namespace
}  // namespace dlward
