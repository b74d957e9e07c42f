// The configuration model as decoded from files the builder writes.
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/config_builder.h"

namespace dlward {
namespace {

using test::ConfigLayout;
using test::NodeLayout;
using test::OwnAddressLayout;

// Checks the decoder against whole files built in memory. Each test describes a file as a layout,
// lets the builder turn it into bytes and decodes them through the fixture, which keeps the model
// for the checks. Read hands back the failure, so ASSERT_FALSE around it means the decoding
// succeeded. The tests go from the system paths through outbound names and node fields to the
// search for extension blocks.
class ConfigReaderTest : public ::testing::Test {
 protected:
  // Decodes `bytes` as FASTECHO.CFG with the given group mask.
  Failure Read(const std::string& bytes, std::uint32_t groupMask = 0) {
    // Some tests decode several files in a loop: an empty model at the start keeps a case from
    // passing on values an earlier one left.
    config = Configuration{};
    return DecodeConfiguration(bytes, "C:\\FE\\FASTECHO.CFG", groupMask, &config, &reached);
  }

  const Configuration& Config() const { return config; }

  Configuration config;
  ConfigStage reached = ConfigStage::kNothing;
};

std::vector<std::string> Subdirs(const Configuration& config) {
  std::vector<std::string> subdirs;
  for (const AkaEntry& aka : config.akaTable) subdirs.push_back(aka.outboundSubdir);
  return subdirs;
}

ConfigLayout AkaExample() {
  ConfigLayout layout;
  layout.outboundDir = "C:\\FIDO\\out";
  layout.addresses = {{"2:240/5.0", ""},
                      {"1:234/5.0", "fidonet.org"},
                      {"2:240/5.1", ""},
                      {"21:1/100.0", "othernet-mail"},
                      {"0:0/0.0", ""}};
  return layout;
}

TEST_F(ConfigReaderTest, ReadsTheSystemPaths) {
  ConfigLayout layout;
  layout.netmailDir = "D:\\MAIL\\NET";
  layout.inboundDir = "D:\\MAIL\\IN";
  layout.outboundDir = "C:\\FIDO\\OUT";
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  const SystemConfig& system = Config().system;
  // The netmail and inbound directories come back with a closing backslash, but the outbound
  // without one, because its last part is also the stem of the zone directories.
  EXPECT_EQ(system.netmailDir, "D:\\MAIL\\NET\\");
  EXPECT_EQ(system.inboundDir, "D:\\MAIL\\IN\\");
  EXPECT_EQ(system.outboundDir, "C:\\FIDO\\OUT");
  EXPECT_EQ(Config().outbound.parentDir, "C:\\FIDO");
  EXPECT_EQ(Config().outbound.leaf, "\\OUT");
  EXPECT_EQ(system.mailerName, "Binkley/Xenia");
  EXPECT_EQ(reached, ConfigStage::kNodes);
}

// Closing backslashes are dropped before the path is split at its last one; otherwise the leaf
// would have no name in it.
TEST_F(ConfigReaderTest, AnOutboundWithATrailingBackslashIsUsedWithoutIt) {
  for (const char* outbound : {"C:\\FIDO\\OUT\\", "C:\\FIDO\\OUT\\\\"}) {
    ConfigLayout layout;
    layout.outboundDir = outbound;
    ASSERT_FALSE(Read(test::BuildConfiguration(layout))) << outbound;
    EXPECT_EQ(Config().system.outboundDir, "C:\\FIDO\\OUT") << outbound;
    EXPECT_EQ(Config().outbound.leaf, "\\OUT") << outbound;
    EXPECT_EQ(Config().akaTable[0].outboundSubdir, "\\OUT\\") << outbound;
  }
}

TEST_F(ConfigReaderTest, TheAkaExampleGivesItsOutboundsUnderMailerType16) {
  ASSERT_FALSE(Read(test::BuildConfiguration(AkaExample())));
  const std::vector<AkaEntry>& akas = Config().akaTable;
  ASSERT_EQ(akas.size(), 5u);
  // The first address keeps the spelling of the configured path; 2:240/5.1, in the same zone but
  // not first, gets it in upper case. Zones 1 and 21 differ from the main zone 2, so the zone
  // follows in hexadecimal: 21 is 15, written 015. The vacant address keeps its place with an
  // empty name.
  EXPECT_EQ(Subdirs(Config()), (std::vector<std::string>{"\\out\\", "\\FIDONET.001\\", "\\OUT\\",
                                                         "\\OTHERNET.015\\", ""}));
  EXPECT_EQ(akas[1].address, "1:234/5.0");
  EXPECT_EQ(akas[1].zone, 1);
  EXPECT_EQ(akas[3].address, "21:1/100.0");
  EXPECT_EQ(akas[3].zone, 21);
  EXPECT_EQ(akas[4].address, "");
  EXPECT_EQ(akas[4].zone, 0);
}

TEST_F(ConfigReaderTest, OtherMailerTypesIgnoreTheDomains) {
  // 17 also has the bit of 16 set, so the type must be compared as a whole number and not tested
  // as a bit.
  for (const int mailer : {32, 64, 17}) {
    ConfigLayout layout = AkaExample();
    layout.mailerType = mailer;
    ASSERT_FALSE(Read(test::BuildConfiguration(layout))) << mailer;
    EXPECT_EQ(Subdirs(Config()),
              (std::vector<std::string>{"\\out\\", "\\OUT.001\\", "\\OUT\\", "\\OUT.015\\", ""}))
        << mailer;
  }
}

// A domain is cut at its first dot and to eight characters, put in upper case and given the zone
// in hexadecimal unless that is the main zone, here 2. So othernetwork in zone 3 gives
// OTHERNET.003, and zone 1000 gives the extension 3E8.
TEST_F(ConfigReaderTest, DomainsBecomeDosNames) {
  const struct {
    std::string domain;
    const char* address;
    const char* subdir;
  } cases[] = {
      {"othernetwork", "3:1/1.0", "\\OTHERNET.003\\"},  // cut to 8
      {"fidonet", "2:1/1.0", "\\FIDONET\\"},            // in the main zone: no extension
      {"fidonet", "5:1/1.0", "\\FIDONET.005\\"},
      {"a.b.c", "5:1/1.0", "\\A.005\\"},                      // cut before the first "."
      {std::string(28, 'x'), "5:1/1.0", "\\XXXXXXXX.005\\"},  // a full field needs no NUL
      {"f\x81nf", "5:1/1.0", "\\F\x9aNF.005\\"},              // code page 437: u umlaut
      {"net", "1000:1/1.0", "\\NET.3E8\\"},
      {"", "4095:1/1.0", "\\OUT.FFF\\"},
  };
  for (const auto& c : cases) {
    ConfigLayout layout;
    layout.addresses = {{"2:240/1.0", ""}, {c.address, c.domain}};
    ASSERT_FALSE(Read(test::BuildConfiguration(layout))) << c.domain;
    EXPECT_EQ(Config().akaTable[1].outboundSubdir, c.subdir) << c.domain;
  }
}

TEST_F(ConfigReaderTest, AVacantMainAddressStillKeepsTheMainOutbound) {
  ConfigLayout layout;
  layout.outboundDir = "C:\\FIDO\\Out";
  // The main zone is that of the first entry even when it is vacant, here 0, so zone 2 counts as
  // foreign and gets the extension 002. A negative zone is treated as vacant.
  layout.addresses = {{"0:0/0.0", ""}, {"2:240/1.0", ""}, {"-1:5/5.0", ""}, {"2:240/2.0", "x"}};
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Subdirs(Config()),
            (std::vector<std::string>{"\\Out\\", "\\OUT.002\\", "", "\\X.002\\"}));
  EXPECT_EQ(Config().akaTable[0].address, "");
  EXPECT_EQ(Config().akaTable[2].zone, 0);
}

TEST_F(ConfigReaderTest, AMainAddressWithADomainStillUsesTheMainOutbound) {
  ConfigLayout layout;
  layout.outboundDir = "C:\\FIDO\\out";
  layout.addresses = {{"2:240/1.0", "fidonet.org"}, {"4096:1/1.0", "big"}};
  // Replaces the address given above: zone 2 is the main zone, so the domain gives BIG without an
  // extension.
  layout.addresses[1].address = "2:241/1.0";
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Subdirs(Config()), (std::vector<std::string>{"\\out\\", "\\BIG\\"}));
}

TEST_F(ConfigReaderTest, AZoneOf4096IsFineAsTheMainZone) {
  ConfigLayout layout;
  layout.addresses = {{"4096:1/1.0", ""}, {"4096:1/2.0", ""}};
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Subdirs(Config()), (std::vector<std::string>{"\\OUT\\", "\\OUT\\"}));
}

// Zones above 4095 get all their digits, as outbound naming gives them.
TEST_F(ConfigReaderTest, ZoneExtensionsHaveAtLeastThreeDigits) {
  ConfigLayout layout;
  // In hexadecimal 21 is 15, padded to 015, while 4096 is 1000 and 32767, the largest signed
  // 16-bit number, is 7FFF.
  layout.addresses = {{"2:240/1.0", ""}, {"21:1/1.0", ""}, {"4096:1/1.0", ""}, {"32767:1/1.0", ""}};
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Subdirs(Config()),
            (std::vector<std::string>{"\\OUT\\", "\\OUT.015\\", "\\OUT.1000\\", "\\OUT.7FFF\\"}));
}

TEST_F(ConfigReaderTest, ReadsEveryNodeField) {
  ConfigLayout layout;
  layout.addresses = {{"2:240/1.0", ""}, {"2:240/2.0", ""}};
  // The values lie at the edges of the fields: 200 days fits a byte only if it is unsigned, and
  // the 14 bytes of the name hold a NUL after nine characters, with text behind it that must not
  // show.
  layout.nodes = {NodeLayout{.address = "2:240/5.0",
                             .mailAddress = "2:240/6.0",
                             .akaIndex = 1,
                             .passiveAfterDays = 200,
                             .passive = true,
                             .packetPassword = "PKT12345",
                             .areafixPassword = "FIX",
                             .securityLevel = -3,
                             .name = std::string("A. Sample\0junk", 14)},
                  NodeLayout{.address = "-1:65535/0.-1", .passiveAfterDays = 0, .name = ""}};
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  ASSERT_EQ(Config().nodeTable.size(), 2u);
  const NodeRecord& first = Config().nodeTable[0];
  EXPECT_EQ(first.address, "2:240/5.0");
  EXPECT_EQ(first.mailAddress, "2:240/6.0");
  EXPECT_EQ(first.akaIndex, 1);
  EXPECT_EQ(first.passiveAfterDays, 200);
  EXPECT_TRUE(first.passive);
  EXPECT_FALSE(first.exportByName);
  EXPECT_EQ(first.packetPassword, "PKT12345");
  EXPECT_EQ(first.areafixPassword, "FIX");
  EXPECT_EQ(first.nodeName, "A. Sample");
  const NodeRecord& second = Config().nodeTable[1];
  // The parts of an address are signed 16-bit numbers, so 65535 comes back as -1. The layout names
  // no mail address for this node, and the node's own address is expected there.
  EXPECT_EQ(second.address, "-1:-1/0.-1");
  EXPECT_EQ(second.mailAddress, "-1:-1/0.-1");
  EXPECT_EQ(second.passiveAfterDays, 0) << "read completely although never handled";
  EXPECT_EQ(second.nodeName, "");
}

// Bit 0 of the status byte means passive and bit 5 (0x20) export by name; the others must not
// count. 0xDE has all bits set but these two and gives neither.
TEST_F(ConfigReaderTest, StatusBitsGivePassiveAndExportByName) {
  const struct {
    std::uint8_t status;
    bool passive;
    bool exportByName;
  } cases[] = {{0x00, false, false}, {0x01, true, false},  {0x20, false, true},
               {0x21, true, true},   {0xDE, false, false}, {0xFF, true, true}};
  for (const auto& c : cases) {
    ConfigLayout layout;
    layout.nodes[0].otherStatusBits = c.status;
    ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
    EXPECT_EQ(Config().nodeTable[0].passive, c.passive) << int{c.status};
    EXPECT_EQ(Config().nodeTable[0].exportByName, c.exportByName) << int{c.status};
  }
}

// Field and mask are both inverted: a clear bit means the group is taken, with group A in the top
// bit. A node is selected when some bit is clear in both, so when field | mask is not all ones.
// With the mask for B, 0x3FFFFFFF (A and B) gives 0xBFFFFFFF and is selected; 0x7FFFFFFF (A) gives
// 0xFFFFFFFF and is not.
TEST_F(ConfigReaderTest, GroupBitsSelectNodes) {
  // All bits clear stands for every group, so without -G only a node in no group, a field of all
  // ones, is left out.
  const std::uint32_t kNoGroups = 0;  // without -G
  const std::uint32_t kGroupA = 0x7FFFFFFF;
  const std::uint32_t kGroupB = 0xBFFFFFFF;
  const std::uint32_t kNoLetterTaken = 0xFFFFFFFF;
  const struct {
    std::uint32_t field;
    std::uint32_t mask;
    bool selected;
  } cases[] = {
      {0xFFFFFFFF, kNoGroups, false}, {0x7FFFFFFF, kNoGroups, true},
      {0x7FFFFFFF, kGroupA, true},    {0x7FFFFFFF, kGroupB, false},
      {0x3FFFFFFF, kGroupB, true},    {0xFFFFFFFE, kNoGroups, true},  // above GroupCount
      {0xFFFFFFFE, kGroupA, false},   {0x00000000, kNoLetterTaken, false},
      {0xFF7FFFFF, 0xFF7FFFFF, true},  // group 8 ("I"): the top bit of the second byte
  };
  for (const auto& c : cases) {
    ConfigLayout layout;
    layout.nodes[0].groupField = c.field;
    ASSERT_FALSE(Read(test::BuildConfiguration(layout), c.mask));
    EXPECT_EQ(Config().nodeTable[0].selected, c.selected) << std::hex << c.field << " " << c.mask;
  }
}

TEST_F(ConfigReaderTest, UnreadBytesDoNotMatter) {
  ConfigLayout layout = AkaExample();
  layout.nodes = {NodeLayout{.address = "2:240/7.0", .groups = "AB"}, NodeLayout{}};
  layout.groups = {"One", "Two"};
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  // Has to be a copy: Config() refers to the fixture's member, which the next Read overwrites.
  const Configuration clean = Config();
  layout.filler = 0xA5;
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Subdirs(Config()), Subdirs(clean));
  EXPECT_EQ(Config().system.groupNames, clean.system.groupNames);
  ASSERT_EQ(Config().nodeTable.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const NodeRecord& a = Config().nodeTable[i];
    const NodeRecord& b = clean.nodeTable[i];
    EXPECT_EQ(a.address, b.address) << i;
    EXPECT_EQ(a.passive, b.passive) << i;
    EXPECT_EQ(a.exportByName, b.exportByName) << i;
    EXPECT_EQ(a.selected, b.selected) << i;
    EXPECT_EQ(a.nodeName, b.nodeName) << i;
  }
}

TEST_F(ConfigReaderTest, NodeRecordsOfAnySize) {
  // 95 is the smallest size the decoder accepts. The third record starts two record sizes into the
  // table, at byte 190 for 95 and 2000 for 1000, so a wrong step between records shows there.
  for (const int size : {95, 96, 200, 1000}) {
    ConfigLayout layout;
    layout.nodeRecordSize = size;
    layout.nodes = {NodeLayout{.address = "2:240/1.0", .name = "First"},
                    NodeLayout{.address = "2:240/2.0", .name = "Second"},
                    NodeLayout{.address = "2:240/3.0", .name = "Third"}};
    ASSERT_FALSE(Read(test::BuildConfiguration(layout))) << size;
    ASSERT_EQ(Config().nodeTable.size(), 3u);
    EXPECT_EQ(Config().nodeTable[2].address, "2:240/3.0") << size;
    EXPECT_EQ(Config().nodeTable[2].nodeName, "Third") << size;
  }
}

// The address block is the block of type 7 wherever it stands; the group
// block may stand before it. Without a block of type 7 the first block
// holds the addresses, whatever its type.
TEST_F(ConfigReaderTest, TheAddressBlockIsFoundByItsType) {
  // A block of forwarded requests whose data would read as an address.
  const std::string request =
      std::string("\x02\x00\xf0\x00\x09\x00\x00\x00", 8) + std::string(34, '\0');
  // As little-endian words the request block starts with 2, 240, 9 and 0, so taking it for the
  // address block would give 2:240/9.0, which is not expected here.
  const std::vector<std::string> expected = {"2:240/1.0", "2:240/2.0"};
  const struct {
    const char* name;
    std::vector<test::ExtensionBlockLayout> before;
    int addressType;
    bool groupsFirst;
  } cases[] = {
      {"type 7 first, as written by the mail processor", {}, 7, false},
      {"no type 7: the first block, as before", {}, 2, false},
      {"after a block of type 1", {{.type = 1, .data = request}}, 7, false},
      {"after two other blocks", {{.type = 1, .data = request}, {.type = 0}}, 7, false},
      {"after the group block", {}, 7, true},
  };
  for (const auto& c : cases) {
    ConfigLayout layout;
    layout.addresses = {{"2:240/1.0"}, {"2:240/2.0"}};
    layout.groups = {"Backbone"};
    layout.blocksBeforeAddresses = c.before;
    layout.addressBlockType = c.addressType;
    if (c.groupsFirst) {
      // Without the builder's own group block, the one placed before the addresses is the only
      // source of the name Moved.
      layout.writeGroupBlock = false;
      layout.blocksBeforeAddresses.push_back(
          {.type = 12, .data = std::string("Moved\0", 6) + std::string(30, '\0')});
    }
    ASSERT_FALSE(Read(test::BuildConfiguration(layout))) << c.name;
    std::vector<std::string> addresses;
    for (const AkaEntry& aka : Config().akaTable) addresses.push_back(aka.address);
    EXPECT_EQ(addresses, expected) << c.name;
    EXPECT_EQ(Config().system.groupNames[0], c.groupsFirst ? "Moved" : "Backbone") << c.name;
  }
}

TEST_F(ConfigReaderTest, TheGroupSearchSkipsOtherBlocks) {
  ConfigLayout layout;
  layout.groups = {"Alpha", "Beta", "Gamma"};
  // The first block is full of bytes of 12, the number of the group type, and must be stepped over
  // unread. The second has no data, so the step is its header alone. The third has type -12, which
  // must not match 12.
  layout.blocksBeforeGroups = {{.type = 3, .data = std::string(100, '\x0c')},
                               {.type = 0, .data = ""},
                               {.type = -12, .data = "abc"}};
  // The search ends at the first block of type 12, so these bytes must not replace its names.
  layout.blocksAfterGroups = {{.type = 12, .data = std::string(36, 'z')}};
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Config().system.groupNames, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(ConfigReaderTest, AShortBlockLengthStillMovesTheSearchForward) {
  // Length -1 moves the search 5 bytes on, into the length word just read:
  // there it meets type 255 with length 0, and 6 bytes further the group
  // block.
  ConfigLayout layout;
  layout.groups = {"Moved"};
  layout.writeGroupBlock = false;
  // Counted from the start of this tail, the first step is 6 - 1 = 5, so the last ff of the length
  // becomes the low byte of the next type. From there 5 + 6 leads to offset 11, where type 12
  // stands with 36 bytes: five letters and 31 NULs.
  layout.extensionTail = std::string("\x07\x00\xff\xff\xff\xff", 6) +  // type 7, length -1
                         std::string("\x00\x00\x00\x00\x00", 5) +      // ... type 255, length 0
                         std::string("\x0c\x00\x24\x00\x00\x00", 6) +  // type 12, length 36
                         std::string("Moved") + std::string(31, '\0');
  ASSERT_FALSE(Read(test::BuildConfiguration(layout)));
  EXPECT_EQ(Config().system.groupNames, std::vector<std::string>{"Moved"});
}

}  // namespace
}  // namespace dlward
