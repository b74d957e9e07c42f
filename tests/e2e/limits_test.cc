// Inputs of any size and a log that can no longer be written, end to end:
// memory stays small whatever the files hold (measured as the peak resident
// set of the real process), and no file is deleted whose deletion the log
// does not show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::Hub;
using test::Log;
using test::NodeLayout;
using test::ProcessResult;
using test::ReadFile;
using test::WriteFile;
using test::ZipBundle;

// Far above the few MB the program needs, far below what reading a 10 MB
// file as lines took (578 MB). The sanitizer build adds its shadow memory
// and keeps freed blocks in quarantine, so its measure is not the
// program's; the limit there only catches growth with the file.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryLimitKib = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMemoryLimitKib = 256 * 1024;
#else
constexpr long kMemoryLimitKib = 48L * 1024;
#endif
#else
constexpr long kMemoryLimitKib = 48L * 1024;
#endif

// Reading a file this size as whole lines took over 200 MB.
constexpr std::size_t kHugeFile = std::size_t{4} * 1024 * 1024;

// `head`, `count` bytes `fill`, `tail`, written in pieces: the peak memory
// of the test, which the child's measure includes from its start, stays
// small.
void WriteHugeFile(const fs::path& file, const std::string& head, char fill,
                   const std::string& tail) {
  std::ofstream stream(file, std::ios::binary);
  stream << head;
  const std::string piece(65536, fill);
  for (std::size_t written = 0; written < kHugeFile; written += piece.size()) stream << piece;
  stream << tail;
}

NodeLayout Downlink(int node, bool passive) {
  NodeLayout downlink;
  downlink.address = "2:240/" + std::to_string(node) + ".0";
  downlink.passiveAfterDays = 10;
  downlink.passive = passive;
  downlink.name = "Node " + std::to_string(node);
  return downlink;
}

// A paused node that has not polled for 60 days: its flow file names a
// bundle to delete, one to truncate, one to keep, the dummy file and then
// `tail`; a netmail packet waits too.
void PausedNodeFiles(const Hub& hub, int node, const std::string& tail = "") {
  test::WritePausedMail(hub, node,
                        {.truncatedAge = 60, .rest = "C:\\DLWARD\\DLWARD.DMY\r\n" + tail});
}

void WriteNodes(const Hub& hub, std::vector<NodeLayout> nodes) {
  test::ConfigLayout layout;
  layout.nodes = std::move(nodes);
  test::WriteConfiguration(hub, layout);
}

ProcessResult Dlward(const Hub& hub, std::vector<std::string> arguments,
                     std::uint64_t fileSizeLimit = 0) {
  test::ProcessCommand command = test::DlwardCommand(hub, std::move(arguments));
  command.fileSizeLimit = fileSizeLimit;
  return test::RunProcess(command);
}

class LimitsTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  const Hub hub = test::MakeHub(dir / "c");
};

TEST_F(LimitsTest, HugeFlowFilesAreReadInSmallPieces) {
  // An active node overdue with 4 MB of line feeds after its bundle line; a
  // paused node due for deletion with a second flow file that holds one
  // line of 4 MB and the dummy file.
  WriteNodes(hub, {Downlink(100, false), Downlink(101, true)});
  WriteFile(hub.out() / "00F00064.MO0", ZipBundle(60));
  WriteHugeFile(hub.out() / "00F00064.FLO", "^C:\\FIDO\\OUT\\00F00064.MO0\r\n", '\n', "");
  PausedNodeFiles(hub, 101);
  WriteHugeFile(hub.out() / "00F00065.FLO", "", 'x', "\r\nC:\\DLWARD\\DLWARD.DMY\r\n");

  const ProcessResult result = Dlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_LT(result.peakMemoryKib, kMemoryLimitKib);
  const std::string log = Log(hub);
  EXPECT_NE(log.find("Analyse    : C:\\FIDO\\OUT\\00F00064.MO0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Result     : Set PASSIVE"), std::string::npos) << log;
  EXPECT_NE(log.find("Found      : C:\\FIDO\\OUT\\00F00065.HLO\r\n"
                     "Analyse    : C:\\FIDO\\OUT\\00F00065.MO0\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Damaged    : 1 line(s) longer than 1024 bytes passed over\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(">  AutoDel : Active in 0 day(s) !\r\n"), std::string::npos) << log;
  EXPECT_EQ(test::ListDirectory(hub.out()), "00F00064.FLO\n00F00064.MO0\n00F00065.KEEP\n");
}

TEST_F(LimitsTest, ATemplateLargerThanAMessageEndsTheRunBeforeAnyNode) {
  WriteNodes(hub, {Downlink(100, false)});
  test::WriteWaitingBundle(hub, 100, 60);
  // 65537 bytes: one more than a message may hold.
  std::string text;
  while (text.size() < 65536) text += "Hello $n$, no poll for $d$ days.\r\n";
  text.resize(65536);
  WriteFile(hub.start() / "DLWARD.DWT", text + "!");
  const ProcessResult refused = Dlward(hub, {"-LP"});
  EXPECT_EQ(refused.exitCode, 5);
  EXPECT_NE(refused.err.find("notification template (65536 bytes at most"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("DLWARD.DWT"), std::string::npos) << refused.err;
  EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
  EXPECT_EQ(Log(hub).find("Processing - Node"), std::string::npos) << Log(hub);

  WriteHugeFile(hub.start() / "DLWARD.DWT", "", 'T', "");
  const ProcessResult huge = Dlward(hub, {"-LP"});
  EXPECT_EQ(huge.exitCode, 5);
  EXPECT_LT(huge.peakMemoryKib, kMemoryLimitKib);

  // At the limit the template is used whole.
  WriteFile(hub.start() / "DLWARD.DWT", text);
  const ProcessResult used = Dlward(hub, {"-LP"});
  ASSERT_EQ(used.exitCode, 0) << used.err;
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n2.MSG\n");
  EXPECT_NE(ReadFile(hub.netmail() / "1.MSG").find("Hello Node, no poll for 10 days.\r"),
            std::string::npos);
}

// A node record size of 0 would process one node 32767 times.
TEST_F(LimitsTest, ANodeRecordSizeThatCannotHoldANodeEndsTheRunWith80) {
  test::ConfigLayout layout;
  layout.nodes = {Downlink(100, false)};
  layout.nodeRecordSizeWord = 0;
  layout.nodeCount = 32767;
  test::WriteConfiguration(hub, layout);
  test::WriteWaitingBundle(hub, 100, 60);
  const ProcessResult result = Dlward(hub, {"-LP"});
  EXPECT_EQ(result.exitCode, 80);
  EXPECT_NE(result.err.find("the node record size 0 cannot hold the 95 bytes read of each node"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(test::ListDirectory(hub.inbound()), "");
}

// The log is on a disk that fills up while the second "Deleting" line of a
// node is written: a node's lines are on the disk before its first file
// goes, so all of its files stay, no record of a deletion is left, and the
// run ends with the log's failure. The file-size limit makes the log's write fail as a
// full disk does; a first run on a copy of the hub finds where to set it.
TEST_F(LimitsTest, AFullLogStopsTheDeletingAtTheLineItCouldNotWrite) {
  const std::string oldLog(100000, '.');  // bigger than any other file written
  const auto build = [&oldLog](const Hub& h) {
    WriteNodes(h, {Downlink(100, true), Downlink(101, true)});
    PausedNodeFiles(h, 100);
    PausedNodeFiles(h, 101);
    WriteFile(h.start() / "DLWARD.LOG", oldLog + "\r\n");
  };
  // Host paths in the log (the warning about the template) are as long as
  // the hub's: the probe's drive is named with one letter as well.
  const Hub probe = test::MakeHub(dir / "p");
  build(probe);
  ASSERT_EQ(Dlward(probe, {"-LP", "-K3"}).exitCode, 0);
  const std::string second = "Deleting: C:\\FIDO\\OUT\\00F00064.TU0\r\n";
  const std::size_t at = Log(probe).find(second);
  ASSERT_NE(at, std::string::npos) << Log(probe);

  build(hub);
  const std::uint64_t limit = at + 12;  // inside the second line
  const ProcessResult result = Dlward(hub, {"-LP", "-K3"}, limit);
  EXPECT_EQ(result.exitCode, 61) << result.err;
  EXPECT_NE(result.err.find("DLWARD.LOG"), std::string::npos) << result.err;
  const std::string log = Log(hub);
  EXPECT_EQ(log.size(), limit);
  EXPECT_TRUE(log.ends_with("Deleting: C:\\FIDO\\OUT\\00F00064.MO0\r\n" + second.substr(0, 12)))
      << log.substr(at - 200);
  EXPECT_EQ(test::ListDirectory(hub.out()),
            "00F00064.HLO\n00F00064.KEEP\n00F00064.MO0\n00F00064.OUT\n00F00064.TU0\n"
            "00F00065.HLO\n00F00065.KEEP\n00F00065.MO0\n00F00065.OUT\n00F00065.TU0\n");
  EXPECT_FALSE(fs::exists(hub.start() / "DLWARD.TMP"));
}

}  // namespace
}  // namespace dlward
