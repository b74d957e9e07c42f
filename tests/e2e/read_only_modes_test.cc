// --dry-run and --status end to end: a hub with a downlink in every state,
// the dry run and the real run on two copies of it, and the status report
// checked against the ages and sizes the fixture sets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tree_snapshot.h"
#include "run/settings.h"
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
  }
  return found;
}

// The fixed part of a text field of a stored message or packet.
std::string TextAt(const std::string& bytes, std::size_t offset) {
  return bytes.substr(offset, bytes.find('\0', offset) - offset);
}

// "<to>: <command line>" of a request packet as the tosser reads it.
std::string PacketRequestText(const std::string& packet) {
  std::size_t at = 58 + 34;
  const std::string to = TextAt(packet, at);
  for (int field = 0; field < 3; ++field) at = packet.find('\0', at) + 1;  // to, from, subject
  std::string text = TextAt(packet, at);
  std::replace(text.begin(), text.end(), '\r', '\n');
  for (const std::string& line : Lines(text)) {
    if (!line.empty() && line[0] != '\x01') return to + ": " + line;
  }
  return to + ": ?";
}

class ReadOnlyModesTest : public ::testing::Test {
 protected:
  // A downlink in every state, and what waits for each.
  static Hub BuildHub(const fs::path& root) {
    Hub hub = test::MakeHub(root / "c");
    NodeLayout byName = GroupedDownlink(103, "By Name");
    byName.exportByName = true;
    test::ConfigLayout layout;
    layout.groups = {"Backbone", "Local", "Files"};
    layout.nodes = {GroupedDownlink(100, "Joe Overdue"),
                    GroupedDownlink(101, "Due Soon"),
                    GroupedDownlink(102, "Nothing Waiting"),
                    byName,
                    GroupedDownlink(104, "Pending", true),
                    GroupedDownlink(105, "Delete Me", true),
                    GroupedDownlink(106, "No Dummy", true),
                    GroupedDownlink(107, "Busy Mailer", true),
                    GroupedDownlink(108, "Q\"uo\\te\x01\x81r", false)};
    layout.nodes.back().passiveAfterDays = 0;  // never handled
    test::WriteConfiguration(hub, layout);
    WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$,\r\nno poll for $d$ days.\r\n");
    test::WriteWaitingBundle(hub, 100, 11, 2000, "WE0");
    test::WriteWaitingBundle(hub, 101, 7, 3000, "WE0");
    test::WriteWaitingBundle(hub, 103, 30, 4000, "WE0");
    Paused(hub, 104, 25, true);
    Paused(hub, 105, 40, true);
    Paused(hub, 106, 90, false);
    Paused(hub, 107, 60, true);
    WriteFile(hub.out() / "00f0006b.bsy", "");
    WriteFile(hub.out() / (Base(200) + ".MO0"), ZipBundle(90, 500));  // nobody's
    return hub;
  }

  // A paused downlink: bundles of 1000 and 700 bytes, maybe the dummy line.
  static void Paused(const Hub& hub, int node, int age, bool dummy) {
    test::WritePausedMail(hub, node,
                          {.age = age,
                           .truncatedAge = age - 1,
                           .size = 1000,
                           .truncatedSize = 700,
                           .rest = dummy ? "C:\\DLWARD\\DLWARD.DMY\r\n" : ""});
  }

  test::TempDir dir;
};

const std::vector<std::string> kNightly = {"-LSINP", "-X", "-K3", "-D", "-FAllfix(passive)"};

TEST_F(ReadOnlyModesTest, DryRunNamesExactlyWhatTheRealRunThenDoesAndChangesNothing) {
  const fs::path dryRoot = dir / "dry";
  const Hub dry = BuildHub(dryRoot);
  fs::copy(dryRoot, dir / "real", fs::copy_options::recursive);
  const Hub real{dir / "real" / "c"};
  const std::string before = TreeSnapshot(dryRoot);

  std::vector<std::string> dryArguments = kNightly;
  dryArguments.insert(dryArguments.begin(), "--dry-run");
  const ProcessResult dryRun = RunDlward(dry, dryArguments);
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.err;
  EXPECT_EQ(TreeSnapshot(dryRoot), before);
  const std::string dryLog = dryRun.out.substr(dryRun.out.find("Dry run:"));

  const std::string realOutBefore = test::ListDirectory(real.out());
  const ProcessResult realRun = RunDlward(real, kNightly);
  ASSERT_EQ(realRun.exitCode, 0) << realRun.err;
  // The screen lines are the same, but for what AutoDel did; the real run
  // sums up its night.
  std::string realScreen = realRun.out.substr(0, realRun.out.find("Night: "));
  const std::string deleted = "AutoDel: 4 files, 1,864 bytes deleted";
  ASSERT_NE(realScreen.find(deleted), std::string::npos) << realScreen;
  realScreen.replace(realScreen.find(deleted), deleted.size(),
                     "AutoDel: would delete 4 files, 1,864 bytes");
  EXPECT_EQ(dryRun.out.substr(0, dryRun.out.find("\nDry run:")), realScreen);

  // Packets: the same requests, under names of the same form.
  std::multiset<std::string> dryPackets;
  for (const std::string& line : LinesStartingWith(dryLog, "Would write : packet ")) {
    EXPECT_EQ(line.find("C:\\FIDO\\INBOUND\\"), 0u) << line;
    EXPECT_EQ(line.find(".PKT to "), std::string("C:\\FIDO\\INBOUND\\12345678").size()) << line;
    dryPackets.insert(line.substr(line.find(" to ") + 4));
  }
  std::multiset<std::string> realPackets;
  for (const auto& entry : fs::directory_iterator(real.inbound())) {
    realPackets.insert(PacketRequestText(ReadFile(entry.path())));
  }
  EXPECT_EQ(dryPackets, realPackets);
  EXPECT_EQ(dryPackets.size(), 4u);

  // Messages: the same numbers, addressees and subjects.
  std::set<std::string> dryMessages;
  for (const std::string& line : LinesStartingWith(dryLog, "Would write : message ")) {
    dryMessages.insert(line);
  }
  std::set<std::string> realMessages;
  for (const auto& entry : fs::directory_iterator(real.netmail())) {
    const std::string bytes = ReadFile(entry.path());
    realMessages.insert("C:\\FIDO\\NETMAIL\\" + entry.path().filename().string() + " to " +
                        TextAt(bytes, 36) + ", subject: " + TextAt(bytes, 72));
  }
  EXPECT_EQ(dryMessages, realMessages);
  EXPECT_EQ(realMessages.size(), 4u) << "notification, attach, two notices";

  // Deletions: exactly the files that are gone, with their sizes.
  std::set<std::string> dryDeleted;
  for (const std::string& line : LinesStartingWith(dryLog, "Would delete: C:\\FIDO\\OUT\\")) {
    dryDeleted.insert(line);
  }
  std::set<std::string> realDeleted;
  const std::string realOutAfter = test::ListDirectory(real.out());
  for (const std::string& name : Lines(realOutBefore)) {
    if (realOutAfter.find(name + "\n") != std::string::npos) continue;
    realDeleted.insert(name + " (" + std::to_string(fs::file_size(dry.out() / name)) + " bytes)");
  }
  EXPECT_EQ(dryDeleted, realDeleted);
  EXPECT_EQ(realDeleted.size(), 4u);
  // The flag in the spelling the mailers on this host look for: capitals
  // where the file system does not tell names apart by case.
  std::string flag = Base(105) + ".bsy";
  std::transform(flag.begin(), flag.end(), flag.begin(), [](unsigned char c) {
    return static_cast<char>(test::DlwardRunsOnWindows() ? std::toupper(c) : std::tolower(c));
  });
  EXPECT_EQ(LinesStartingWith(dryLog, "Would take  : busy flag "),
            std::vector<std::string>{"C:\\FIDO\\OUT\\" + flag});

  // Every decision line of the log is the same: the dry log is the real
  // log without its "Deleting:" lines, plus the "Would" lines.
  std::vector<std::string> realLines;
  for (const std::string& line : Lines(test::Log(real))) {
    if (!line.starts_with("Deleting: ")) realLines.push_back(line);
  }
  std::vector<std::string> dryLines;
  for (const std::string& line : Lines(dryLog)) {
    if (!line.starts_with("Would ") && !line.starts_with("Dry run:")) dryLines.push_back(line);
  }
  // The real log is new: it starts with the banner and credit line, and its
  // run header carries the time it was written.
  ASSERT_GT(realLines.size(), 3u);
  realLines.erase(realLines.begin(), realLines.begin() + 2);
  ASSERT_GT(dryLines.size(), 2u);
  dryLines[1] = realLines[1];
  EXPECT_EQ(dryLines, realLines) << dryLog;
  EXPECT_NE(dryLog.find(">  AutoDel : C:\\FIDO\\OUT\\00f0006b.bsy exists, nothing deleted !"),
            std::string::npos);
}

TEST_F(ReadOnlyModesTest, StatusReportsEveryDownlinkMostUrgentFirst) {
  const Hub hub = BuildHub(dir.path);
  const std::string before = TreeSnapshot(dir.path);
  const ProcessResult result = RunDlward(hub, {"--status", "-LP", "-X", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(TreeSnapshot(dir.path), before);
  EXPECT_EQ(result.out,
            "Address     Name            Grp Bytes Age After Next\n"
            "2:240/105.0 Delete Me       AC   1760  40    10 AutoDel due\n"
            "2:240/107.0 Busy Mailer     AC   1760  60    10 AutoDel due\n"
            "2:240/100.0 Joe Overdue     AC   2000  11    10 overdue\n"
            "2:240/101.0 Due Soon        AC   3000   7    10 due in 4 days\n"
            "2:240/104.0 Pending         AC   1760  25    10 passive, AutoDel in 6 days\n"
            "2:240/103.0 By Name         AC   4000  30    10 ok\n"
            "2:240/102.0 Nothing Waiting AC      0   -    10 no mail\n"
            "2:240/106.0 No Dummy        AC   1760  90    10 passive\n"
            "8 downlinks: 2 AutoDel due, 1 overdue, 1 due, 1 AutoDel pending, 1 ok, 1 no mail, "
            "1 passive; 7040 bytes wait for passive ones\n");
}

// The JSON, parsed by a real JSON parser and printed back one downlink per
// line; any name, control characters and code page 437 included.
TEST_F(ReadOnlyModesTest, StatusJsonParsesAndCarriesEveryField) {
  const Hub hub = BuildHub(dir.path);
  test::NodeLayout odd = GroupedDownlink(109, "Q\"uo\\te\x01\x81r\x7f");
  odd.groups = "B";
  test::ConfigLayout layout;
  layout.groups = {"Backbone", "Local", "Files"};
  layout.nodes = {GroupedDownlink(100, "Joe Overdue"), GroupedDownlink(104, "Pending", true), odd};
  test::WriteConfiguration(hub, layout);
  const ProcessResult result = RunDlward(hub, {"--status=json", "-K3", "-GAB"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find('\x01'), std::string::npos);
  WriteFile(dir / "status.json", result.out);
  const ProcessResult parsed = test::RunProcess(
      {"python3",
       {"-c",
        "import json, sys\n"
        "d = json.load(open(sys.argv[1], encoding='ascii'))\n"
        "o = d['options']\n"
        "print(d['program'], len(d['date']), o['autoDelete'], o['deleteFactor'], o['groups'])\n"
        "for n in d['downlinks']:\n"
        "  print(ascii(n['name']), n['address'], n['mailAddress'], n['groups'], n['state'],\n"
        "        n['bytesWaiting'], n['oldestAgeDays'], n['passiveAfterDays'], n['next'],\n"
        "        n['inDays'], n['text'], sep='|')\n"
        "print(sorted(d['summary'].items()))\n",
        (dir / "status.json").string()},
       dir.path,
       {}});
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err << result.out;
  EXPECT_EQ(
      parsed.out,
      std::string("DLWard  v") + kVersion + " 19 True 3 AB\n" +
          "'Joe Overdue'|2:240/100.0|2:240/100.0|AC|active|2000|11|10|overdue|None|overdue\n"
          "'Pending'|2:240/104.0|2:240/104.0|AC|passive|1760|25|10|autodel-pending|6|"
          "passive, AutoDel in 6 days\n"
          "'Q\"uo\\\\te\\x01\\xfcr\\x7f'|2:240/109.0|2:240/109.0|B|active|0|None|10|no-mail|None|"
          "no mail\n"
          "[('autodel-due', 0), ('autodel-pending', 1), ('downlinks', 3), ('due', 0), "
          "('no-mail', 1), ('ok', 0), ('overdue', 1), ('passive', 0), "
          "('passiveBytesWaiting', 1760), ('unreadable', 0)]\n");

  // The text form shows the same name without raw control characters.
  const ProcessResult text = RunDlward(hub, {"--status", "-K3", "-GAB"});
  EXPECT_NE(text.out.find("Q\"uo\\te^A\xC3\xBCr^?"), std::string::npos) << text.out;
}

// Byte counts are exact integers (through a float 16777217 would show as
// 16777216), and a zone outbound that cannot be listed is a warning on its
// downlink's row, never "no mail".
TEST_F(ReadOnlyModesTest, StatusCountsEveryByteAndWarnsOfUnreadableDirectories) {
  const Hub hub = test::MakeHub(dir / "c");
  test::ConfigLayout layout;
  layout.addresses = {{"2:240/1.0"}, {"1:234/5.0"}};
  layout.nodes = {GroupedDownlink(100, "Paused Big", true), GroupedDownlink(101, "Behind A Lock")};
  layout.nodes[1].address = "1:234/7.0";
  layout.nodes[1].akaIndex = 1;
  test::WriteConfiguration(hub, layout);
  test::WriteWaitingBundle(hub, 100, 3);
  fs::resize_file(hub.out() / (Base(100) + ".MO0"), 16777217);  // sparse
  const fs::path closed = hub.drive / "fido" / "out.001";
  fs::create_directories(closed);
  fs::permissions(closed, fs::perms::none);
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const std::string option : {"--status", "--status=json"}) {
    test::ProcessCommand status = test::DlwardCommand(hub, {option});
    status.unprivileged = true;
    const ProcessResult result = test::RunProcess(status);
    // The unprivileged user cannot write into the hub's directories either:
    // the real run would end with 75, and the rehearsal says so.
    EXPECT_EQ(result.exitCode, 75) << option << "\n" << result.err;
    const bool json = option.ends_with("json");
    const std::string parts[] = {
        json ? "\"bytesWaiting\": 16777217," : " 16777217 ",
        json ? "\"passiveBytesWaiting\": 16777217\n" : "; 16777217 bytes wait for passive",
        json ? "\"next\": \"unreadable\"" : "1 unreadable",
        json ? "unreadable: search C:\\\\FIDO\\\\OUT.001\\\\ (75)"
             : "unreadable: search C:\\FIDO\\OUT.001\\ (75)"};
    for (const std::string& part : parts) {
      EXPECT_NE(result.out.find(part), std::string::npos) << part << " in\n" << result.out;
    }
  }
  fs::permissions(closed, fs::perms::owner_all);
}

TEST_F(ReadOnlyModesTest, ReadOnlyModesEndLikeTheRealRunOnStartUpFailures) {
  const Hub hub = BuildHub(dir.path);
  fs::remove(hub.fe() / "FASTECHO.CFG");
  for (const char* mode : {"--status", "--status=json", "--dry-run"}) {
    const ProcessResult result = RunDlward(hub, {mode, "-LP"});
    EXPECT_EQ(result.exitCode, 1) << mode;
    EXPECT_NE(result.err.find("Can't find C:\\FE\\FASTECHO.CFG !"), std::string::npos) << mode;
    EXPECT_EQ(result.out.find('{'), std::string::npos) << mode;
    EXPECT_FALSE(fs::exists(hub.start() / "DLWARD.LOG")) << mode;
  }
}

}  // namespace
}  // namespace dlward
