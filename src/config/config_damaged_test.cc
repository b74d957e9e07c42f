// Damaged configurations: every one ends the reading with a failure number
// and an operation text that says what is wrong, never with a crash, a hang
// or a huge allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "config/config_info.h"
#include "config/config_reader.h"
#include "support/config_builder.h"

namespace dlward {
namespace {

using test::ConfigLayout;
using test::NodeLayout;

class DamagedConfigTest : public ::testing::Test {
 protected:
  // Decodes `bytes`, then writes the information blocks of what was decoded
  // as a test run does (every block switched on, so every check that depends
  // on a block runs) into `log`, kept in memory. A failure of the blocks
  // comes first, as in a run.
  //
  // The run reads the file a window at a time: each file is decoded that
  // way too, through windows of 97 bytes (every field is smaller), and must
  // give the same failure and the same blocks.
  Failure Read(const std::string& bytes) {
    settings = InitSettings("", "DLWARD.DMY");
    settings.cfgPath = path;
    settings.flags = kTestMode;
    ConfigStage reached = ConfigStage::kNothing;
    const Failure decoded = DecodeConfiguration(bytes, path, 0, &config, &reached);
    const Failure written = WriteBlocks(reached);
    const std::string whole = LogText();
    const ConfigWindowReader read = [&bytes](std::uint64_t offset, std::size_t, std::string* to) {
      *to = bytes.substr(offset, 97);
      return Failure{};
    };
    const Failure windowed =
        DecodeConfigurationFrom(bytes.size(), read, path, 0, &config, &reached);
    const Failure windowedWritten = WriteBlocks(reached);
    EXPECT_EQ(windowed.number, decoded.number);
    EXPECT_EQ(windowed.operation, decoded.operation);
    EXPECT_EQ(windowedWritten.operation, written.operation);
    EXPECT_EQ(LogText(), whole);
    return written ? written : decoded;
  }

  Failure WriteBlocks(ConfigStage reached) {
    log = RunLog{};
    log.open = log.toConsole = true;
    return WriteConfigurationInfo(log, settings, config, reached);
  }

  const std::string& LogText() const { return log.consoleText; }

  const std::string path = "C:\\FE\\FASTECHO.CFG";
  RunSettings settings;
  Configuration config;
  RunLog log;
};

// Two own addresses (one with a domain), two groups behind another block,
// two nodes.
ConfigLayout SmallHub() {
  ConfigLayout layout;
  layout.addresses = {{"2:240/1.0", ""}, {"1:234/5.0", "fidonet.org"}};
  layout.groups = {"One", "Two"};
  layout.blocksBeforeGroups = {{.type = 3, .data = "other"}};
  layout.nodes = {NodeLayout{.address = "2:240/5.0", .name = "First"},
                  NodeLayout{.address = "1:234/7.0", .akaIndex = 1, .name = "Second"}};
  layout.nodeRecordSize = 120;
  return layout;
}

// Cut in the header, a field cannot be read (5); cut after it, the tables
// the header describes reach past the end of the file (80).
TEST_F(DamagedConfigTest, AFileCutShortAtAnyLengthFails) {
  const ConfigLayout layout = SmallHub();
  const std::string whole = test::BuildConfiguration(layout);
  // The last field read is the name of the last node, 59 + 36 bytes into
  // its record of 120.
  const std::size_t lastField = whole.size() - 120 + 95;
  const std::size_t headerSize = 4644;
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const Failure failure = Read(whole.substr(0, length));
    if (length >= lastField) {
      EXPECT_EQ(failure.number, 0) << length;
      continue;
    }
    ASSERT_EQ(failure.number, length < headerSize ? kInvalidArgument : kDamagedConfiguration)
        << length;
    ASSERT_NE(failure.operation.find("past the end of"), std::string::npos)
        << length << ": " << failure.operation;
    ASSERT_EQ(failure.file, path);
  }
}

TEST_F(DamagedConfigTest, EachDamageHasItsNumberAndItsLine) {
  const struct {
    const char* name;
    std::function<void(ConfigLayout&)> damage;
    int number;
    const char* operation;  // a part of the operation text
  } cases[] = {
      {"no nodes", [](ConfigLayout& s) { s.nodeCount = 0; }, kIndexOutOfRange,
       "create the node table for 0 nodes from"},
      {"negative node count", [](ConfigLayout& s) { s.nodeCount = -3; }, kIndexOutOfRange,
       "for -3 nodes"},
      {"no own address", [](ConfigLayout& s) { s.akaCount = 0; }, kIndexOutOfRange,
       "table of 0 own addresses"},
      {"no group", [](ConfigLayout& s) { s.groupCount = 0; }, kIndexOutOfRange,
       "table of 0 groups"},
      {"33 groups", [](ConfigLayout& s) { s.groupCount = 33; }, kDamagedConfiguration,
       "use 33 groups (only 32 have letters)"},
      {"255 groups", [](ConfigLayout& s) { s.groupCount = 255; }, kDamagedConfiguration,
       "use 255 groups"},
      {"no group block", [](ConfigLayout& s) { s.writeGroupBlock = false; }, kInvalidArgument,
       "find the group block (type 12) in the extension area of"},
      {"block length -6", [](ConfigLayout& s) { s.blocksBeforeGroups[0].length = -6; },
       kDamagedConfiguration, "block of type 3 at offset 4734, whose length -6 leads back"},
      {"block length -1000", [](ConfigLayout& s) { s.blocksBeforeGroups[0].length = -1000; },
       kDamagedConfiguration, "whose length -1000 leads back"},
      {"block length past the end",
       [](ConfigLayout& s) { s.blocksBeforeGroups[0].length = 2147483647; }, kDamagedConfiguration,
       "block of type 3 at offset 4734, whose length 2147483647 reaches past the end of the "
       "extension area at offset 4823"},
      {"address block past the end", [](ConfigLayout& s) { s.extensionAreaSize = 50; },
       kDamagedConfiguration, "block of type 7 at offset 4644, whose length 84 reaches past"},
      {"netmail directory without NUL",
       [](ConfigLayout& s) { s.netmailDir = std::string(56, 'N'); }, kInvalidArgument,
       "find the end (a NUL byte) of the netmail directory at offset 12 in"},
      {"outbound without NUL", [](ConfigLayout& s) { s.outboundDir = std::string(56, 'O'); },
       kInvalidArgument, "of the main outbound directory at offset 180"},
      {"outbound without backslash", [](ConfigLayout& s) { s.outboundDir = "OUT"; },
       kInvalidArgument, "find a \"\\\" in the main outbound directory \"OUT\" of"},
      {"outbound only a backslash", [](ConfigLayout& s) { s.outboundDir = "\\"; }, kInvalidArgument,
       "main outbound directory \"\" of"},
      {"group name without NUL", [](ConfigLayout& s) { s.groups[1] = std::string(36, 'G'); },
       kInvalidArgument, "of the name of group B at offset"},
      {"node name without NUL", [](ConfigLayout& s) { s.nodes[1].name = std::string(36, 'n'); },
       kInvalidArgument, "of the name of node record 2 of 2"},
      {"packet password without NUL",
       [](ConfigLayout& s) { s.nodes[0].packetPassword = "123456789"; }, kInvalidArgument,
       "of the packet password of node record 1 of 2"},
      {"AreaFix password without NUL",
       [](ConfigLayout& s) { s.nodes[0].areafixPassword = "123456789"; }, kInvalidArgument,
       "of the AreaFix password of node record 1"},
      {"AKA index beyond the table", [](ConfigLayout& s) { s.nodes[1].akaIndex = 2; },
       kIndexOutOfRange,
       "find AKA index 2 of node 1:234/7.0 (the own addresses are numbered 0 to 1)"},
      {"mailer type 1", [](ConfigLayout& s) { s.mailerType = 1; }, 3, ""},
      {"mailer type -16", [](ConfigLayout& s) { s.mailerType = -16; }, 3, ""},
  };
  for (const auto& c : cases) {
    ConfigLayout layout = SmallHub();
    c.damage(layout);
    const Failure failure = Read(test::BuildConfiguration(layout));
    EXPECT_EQ(failure.number, c.number) << c.name << ": " << failure.operation;
    EXPECT_NE(failure.operation.find(c.operation), std::string::npos)
        << c.name << ": " << failure.operation;
    if (failure.number > 4) {
      EXPECT_EQ(failure.file, path) << c.name;
    }
  }
}

// Sizes in the header that cannot hold the fields read, or tables that
// reach past the end of the file: failure 80 and the field that is wrong.
TEST_F(DamagedConfigTest, SizesThatCannotHoldTheFieldsEndTheRunWith80) {
  const struct {
    const char* name;
    std::function<void(ConfigLayout&)> damage;
    const char* operation;  // a part of the operation text
  } cases[] = {
      {"record size 0, most nodes",
       [](ConfigLayout& s) {
         s.nodeRecordSizeWord = 0;
         s.nodeCount = 32767;
       },
       "the node record size 0 cannot hold the 95 bytes read of each node"},
      {"record size 94", [](ConfigLayout& s) { s.nodeRecordSizeWord = 94; },
       "record size 94 cannot"},
      {"record size 40", [](ConfigLayout& s) { s.nodeRecordSize = 40; }, "record size 40 cannot"},
      {"negative record size", [](ConfigLayout& s) { s.nodeRecordSizeWord = -120; },
       "the node record size -120 cannot hold"},
      {"record size past the end", [](ConfigLayout& s) { s.nodeRecordSizeWord = 32767; },
       "the node count 2 with records of 32767 bytes reaches past the end of the file"},
      {"most nodes", [](ConfigLayout& s) { s.nodeCount = 32767; },
       "the node count 32767 with records of 120 bytes reaches past"},
      {"negative extension area", [](ConfigLayout& s) { s.extensionAreaSize = -10; },
       "the extension area size -10 is negative"},
      {"extension area past the end", [](ConfigLayout& s) { s.extensionAreaSize = 1000000; },
       "the extension area size 1000000 reaches past the end of the file"},
      {"largest extension area", [](ConfigLayout& s) { s.extensionAreaSize = 2147483647; },
       "the extension area size 2147483647 reaches past"},
      {"AKA count above the address block", [](ConfigLayout& s) { s.akaCount = 3; },
       "type 7 at offset 4644, whose length 84 cannot hold the 3 address records (the AKA "
       "count) of 42 bytes"},
      {"largest AKA count", [](ConfigLayout& s) { s.akaCount = 255; }, "the 255 address records"},
      {"group count above the group block", [](ConfigLayout& s) { s.groupCount = 3; },
       "type 12 at offset 4745, whose length 72 cannot hold the 3 group names"},
  };
  for (const auto& c : cases) {
    ConfigLayout layout = SmallHub();
    c.damage(layout);
    const Failure failure = Read(test::BuildConfiguration(layout));
    EXPECT_EQ(failure.number, kDamagedConfiguration) << c.name << ": " << failure.operation;
    EXPECT_NE(failure.operation.find(c.operation), std::string::npos)
        << c.name << ": " << failure.operation;
    EXPECT_EQ(failure.file, path) << c.name;
  }
  ConfigLayout fits = SmallHub();
  fits.nodeRecordSize = 95;
  EXPECT_FALSE(Read(test::BuildConfiguration(fits)));
}

// Damage leaves the log as far as the decoding got: the blocks before it
// whole, a damaged table up to the entry before the damage, without its
// closing lines; the log of the sound file goes on from there.
TEST_F(DamagedConfigTest, TheLogShowsWhatWasDecodedBeforeTheDamage) {
  ASSERT_FALSE(Read(test::BuildConfiguration(SmallHub())));
  const std::string whole = LogText();
  const struct {
    const char* name;
    std::function<void(ConfigLayout&)> damage;
    const char* next;  // the lines of the sound file's log after the cut
  } cases[] = {
      {"second group name", [](ConfigLayout& s) { s.groups[1] = std::string(36, 'G'); },
       "[B] Two\r\n\r\n\r\n"},
      {"second node name", [](ConfigLayout& s) { s.nodes[1].name = std::string(36, 'n'); },
       "\r\nNode - Name  : Second\r\n"},
      {"no address block", [](ConfigLayout& s) { s.extensionAreaSize = 50; }, "-=[ AKA - Info ]="},
      {"mailer type 2", [](ConfigLayout& s) { s.mailerType = 2; },
       "\r\nMailer : Binkley/Xenia\r\n"},
      {"netmail directory without NUL",
       [](ConfigLayout& s) { s.netmailDir = std::string(56, 'N'); }, "-=[ System - Info ]="},
  };
  for (const auto& c : cases) {
    ConfigLayout layout = SmallHub();
    c.damage(layout);
    EXPECT_TRUE(Read(test::BuildConfiguration(layout))) << c.name;
    const std::string& shortened = LogText();
    EXPECT_EQ(whole.substr(0, shortened.size()), shortened) << c.name;
    EXPECT_EQ(whole.substr(shortened.size(), std::string(c.next).size()), c.next) << c.name;
  }
}

// A read the host fails ends the decoding with the host's failure; what was
// decoded before stays, as before any damage.
TEST_F(DamagedConfigTest, AFailedReadEndsTheDecodingWhereItHappens) {
  const std::string bytes = test::BuildConfiguration(SmallHub());
  const std::uint64_t secondNode = bytes.size() - 120;
  const ConfigWindowReader read = [&](std::uint64_t offset, std::size_t, std::string* to) {
    if (offset >= secondNode) return Fail(kDeviceError, "read", path);
    *to = bytes.substr(offset, static_cast<std::size_t>(secondNode - offset));
    return Failure{};
  };
  ConfigStage reached = ConfigStage::kNothing;
  const Failure failure = DecodeConfigurationFrom(bytes.size(), read, path, 0, &config, &reached);
  EXPECT_EQ(failure.number, kDeviceError);
  EXPECT_EQ(reached, ConfigStage::kGroups);
  ASSERT_EQ(config.nodeTable.size(), 1u);
  EXPECT_EQ(config.nodeTable[0].nodeName, "First");
}

TEST_F(DamagedConfigTest, AnAkaIndexBeyondTheTableMattersOnlyWhereItIsUsed) {
  ConfigLayout layout = SmallHub();
  layout.nodes[1].akaIndex = 200;
  layout.nodes[1].passiveAfterDays = 0;  // never shown, never processed
  EXPECT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(config.nodeTable[1].akaIndex, 200);
}

}  // namespace
}  // namespace dlward
