// The pause requests of SetNodePassive tossed by a real tosser: Debian's
// crashmail plays the hub (tests/interop/crashmail_toss.sh) and must accept
// every packet, import each message as written, and have its own AreaFix
// carry out "%PAUSE" for the node. Without crashmail the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "netmail/requests.h"
#include "support/netmail_fixture.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

constexpr int kSkipped = 77;  // the harness: crashmail or python3 missing

// The names and the text of one netmail, from a packet or a stored message.
struct Netmail {
  std::string to;
  std::string from;
  std::string subject;
  std::string text;
};

std::string CString(const std::string& bytes, std::size_t offset, std::size_t size) {
  const std::string field = bytes.substr(offset, size);
  return field.substr(0, field.find('\0'));
}

// A request packet holds one message: names and text follow the 58-byte
// packet header and the 34 fixed bytes of the packed message.
Netmail NetmailOfPacket(const std::string& packet) {
  Netmail mail;
  std::size_t offset = 58 + 34;
  for (std::string* field : {&mail.to, &mail.from, &mail.subject, &mail.text}) {
    *field = CString(packet, offset, std::string::npos);
    offset += field->size() + 1;
  }
  return mail;
}

// crashmail leaves stale bytes after the 0 that ends a name field.
Netmail NetmailOfStoredMessage(const std::string& message) {
  return Netmail{CString(message, 36, 36), CString(message, 0, 36), CString(message, 72, 72),
                 CString(message, 190, std::string::npos)};
}

std::string MsgidOf(const Netmail& mail) {
  const std::size_t start = mail.text.find("\x01MSGID: ");
  if (start == std::string::npos) return "";
  return mail.text.substr(start, mail.text.find('\r', start) - start);
}

// The contents of the files of `dir` in name order.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  for (const fs::path& name : names) files.push_back(ReadFile(name));
  return files;
}

struct Toss {
  int exitCode = -1;
  std::string report;
  std::map<std::string, std::string> summary;
  fs::path work;
};

// Runs the harness as the hub 2:2490/1000 for `node`, tossing every packet
// of `packetDir`.
Toss TossWithCrashmail(const fs::path& work, const NodeRecord& node, const fs::path& packetDir) {
  test::ProcessCommand command;
  command.program = DLWARD_SOURCE_DIR "/tests/interop/crashmail_toss.sh";
  command.arguments = {work.string(),        "2:2490/1000", node.address,      node.packetPassword,
                       node.areafixPassword, node.nodeName, packetDir.string()};
  const test::ProcessResult result = test::RunProcess(command);
  Toss toss{result.exitCode, result.out + result.err, {}, work};
  std::string summary = ReadFile(work / "summary.txt");
  for (std::size_t end; (end = summary.find('\n')) != std::string::npos;) {
    const std::string line = summary.substr(0, end);
    summary.erase(0, end + 1);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) toss.summary[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return toss;
}

class CrashmailTossTest : public test::NetmailTest {
 protected:
  void SetUp() override {
    NetmailTest::SetUp();
    run.settings.fileMgrName = "Allfix";
    run.settings.fileMgrPassiveCmd = "%PASSIVE";
    node.address = "2:2490/1234.0";
    node.akaIndex = 0;
    node.passiveAfterDays = 14;
    node.packetPassword = "SECRET";
    node.areafixPassword = "AFPW";
    node.nodeName = "Joe Sysop";
  }

  // Sets the node passive and tosses what was written into the inbound.
  Toss SetPassiveAndToss() {
    NotificationTemplate notification;
    EXPECT_FALSE(
        SetNodePassive(run.settings, run.config, run.log, run.numbering, notification, node));
    written = FilesIn(inbound());
    return TossWithCrashmail(temp / "hub", node, inbound());
  }

  // Every packet written was imported with its names and text unchanged.
  void ExpectImportedAsWritten(const Toss& toss) {
    std::map<std::string, Netmail> imported;
    for (const std::string& message : FilesIn(toss.work / "msg" / "netmail")) {
      const Netmail mail = NetmailOfStoredMessage(message);
      imported[MsgidOf(mail)] = mail;
    }
    EXPECT_EQ(imported.size(), written.size());
    for (const std::string& packet : written) {
      const Netmail sent = NetmailOfPacket(packet);
      const auto found = imported.find(MsgidOf(sent));
      ASSERT_NE(found, imported.end()) << "not imported: " << MsgidOf(sent) << "\n" << toss.report;
      EXPECT_EQ(found->second.to, sent.to) << MsgidOf(sent);
      EXPECT_EQ(found->second.from, sent.from) << MsgidOf(sent);
      EXPECT_EQ(found->second.subject, sent.subject) << MsgidOf(sent);
      EXPECT_EQ(found->second.text, sent.text) << MsgidOf(sent);
    }
  }

  NodeRecord node;
  std::vector<std::string> written;  // the packets, as SetNodePassive wrote them
};

TEST_F(CrashmailTossTest, AllFourRequestsAreTossedAndTheAreaFixPausesTheNode) {
  run.settings.flags = kFileMgrPause | kUnlinkAll;
  Toss toss = SetPassiveAndToss();
  if (toss.exitCode == kSkipped) GTEST_SKIP() << toss.report;
  ASSERT_EQ(toss.exitCode, 0) << toss.report;
  EXPECT_EQ(toss.summary["packets_given"], "4") << toss.report;
  EXPECT_EQ(toss.summary["packets_tossed"], "4") << toss.report;
  EXPECT_EQ(toss.summary["rejections"], "0") << toss.report;
  ExpectImportedAsWritten(toss);
  // The texts as meant: the command lines in order of writing.
  std::vector<std::string> commands;
  for (const std::string& packet : written) {
    const Netmail sent = NetmailOfPacket(packet);
    const std::string pidLine = std::string("\x01PID: ") + kBanner + "\r";
    const std::size_t pid = sent.text.find(pidLine);
    ASSERT_NE(pid, std::string::npos);
    commands.push_back(sent.to + ": " + sent.text.substr(pid + pidLine.size()));
  }
  const std::string tearLine = std::string("\r--- ") + kBanner + "\r";
  EXPECT_EQ(commands, (std::vector<std::string>{
                          "AreaFix: %PAUSE" + tearLine,
                          "Allfix: %PASSIVE" + tearLine,
                          "Allfix: -*" + tearLine,
                          "AreaFix: -*" + tearLine,
                      }));
  // crashmail's own AreaFix acted on "%PAUSE" and "-*"; it has no file
  // manager, so the Allfix requests are plain imported netmail.
  EXPECT_EQ(toss.summary["areafix_requests"], "2") << toss.report;
  EXPECT_EQ(toss.summary["areafix_refusals"], "0") << toss.report;
  EXPECT_EQ(toss.summary["node_passive_before"], "0") << toss.report;
  EXPECT_EQ(toss.summary["node_passive_after"], "1") << toss.report;
  EXPECT_EQ(toss.summary["links_before"], "TEST.ECHO1,TEST.ECHO2") << toss.report;
  EXPECT_EQ(toss.summary["links_after"], "") << toss.report;
  EXPECT_NE(ReadFile(toss.work / "replies.txt").find("Your system is marked as passive"),
            std::string::npos)
      << toss.report;
}

TEST_F(CrashmailTossTest, PointWithAFullPasswordIsPausedOnTheRealClock) {
  platform::ReplaceClock(nullptr);
  node.address = "2:2490/1234.5";
  node.packetPassword = "ABCDEFGH";  // fills its field, no terminator
  Toss toss = SetPassiveAndToss();
  if (toss.exitCode == kSkipped) GTEST_SKIP() << toss.report;
  ASSERT_EQ(toss.exitCode, 0) << toss.report;
  EXPECT_EQ(toss.summary["packets_given"], "1") << toss.report;
  EXPECT_EQ(toss.summary["packets_tossed"], "1") << toss.report;
  ExpectImportedAsWritten(toss);
  EXPECT_NE(ReadFile(toss.work / "crashmail.log").find("AreaFix: Request from 2:2490/1234.5"),
            std::string::npos)
      << toss.report;
  EXPECT_EQ(toss.summary["node_passive_after"], "1") << toss.report;
  EXPECT_EQ(toss.summary["links_after"], "TEST.ECHO1,TEST.ECHO2") << toss.report;
}

}  // namespace
}  // namespace dlward
