/*
 * Checks the outbound names worked out for a downlink and the sorting of outbound files by
 * extension. The expected names are written out as literals and compared as text; only the busy
 * flag's spelling depends on the host's case rule. One configuration serves the record tests,
 * which go through DownlinkOutboundOf and, for a record that is used again,
 * RefillDownlinkOutbound. The refill test compares a long-lived record with one made from nothing,
 * so its order of rows is part of the test.
 */
#include "outbound/downlink_outbound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_operations.h"

namespace dlward {
namespace {

// Main outbound C:\FIDO\OUT; own addresses in zones 2 and 1, and zone 21
// with a domain directory.
Configuration TestConfiguration() {
  Configuration config;
  config.outbound = {"C:\\FIDO", "\\OUT"};
  // Zone 3 has no entry here on purpose: its directory is then formed from the main outbound, as
  // OUT.003. Zone 21 shows the opposite, a directory name taken from the table.
  config.akaTable = {
      {"2:240/5.0", 2, "\\OUT\\"},
      {"1:234/5.0", 1, "\\OUT.001\\"},
      {"21:1/100.0", 21, "\\OTHERNET.015\\"},
  };
  return config;
}

// The flag as the host's mailers spell it: "00f004d2.bsy" where names differ
// by case, the base's own spelling elsewhere.
std::string Flag(const std::string& directory, const std::string& lower, const std::string& upper) {
  // The directory keeps its case in both spellings, because SpellBusyFlag lowers letters only from
  // the end of the directory part on.
  return directory + (platform::NamesAreCaseSensitive() ? lower + ".bsy" : upper + ".BSY");
}

struct Expected {
  const char* address;
  std::string base;
  std::string directory;
  std::string busyFlag;
};

// The base is the net and node as four hexadecimal digits each: 240 is 00F0 and 1234 is 04D2,
// giving 00F004D2. A point gets eight digits of its own inside the node's .PNT directory, so point
// 5 is 00000005.
TEST(DownlinkOutbound, NamesEachPlaceOfADownlink) {
  const struct {
    const char* name;
    const char* address;
    const char* mailAddress;
    // In the order of the record: the mail address first, then the node address if its text
    // differs. Equal texts must give one place, not two.
    std::vector<Expected> places;
  } cases[] = {
      {"a node of the main zone",
       "2:240/1234.0",
       "2:240/1234.0",
       {{"2:240/1234.0", "C:\\FIDO\\OUT\\00F004D2", "C:\\FIDO\\OUT\\",
         Flag("C:\\FIDO\\OUT\\", "00f004d2", "00F004D2")}}},
      {"a point, in its boss node's point directory",
       "2:240/1234.5",
       "2:240/1234.5",
       {{"2:240/1234.5", "C:\\FIDO\\OUT\\00F004D2.PNT\\00000005", "C:\\FIDO\\OUT\\00F004D2.PNT\\",
         Flag("C:\\FIDO\\OUT\\00F004D2.PNT\\", "00000005", "00000005")}}},
      {"another zone with an own address",
       "1:234/56.0",
       "1:234/56.0",
       {{"1:234/56.0", "C:\\FIDO\\OUT.001\\00EA0038", "C:\\FIDO\\OUT.001\\",
         Flag("C:\\FIDO\\OUT.001\\", "00ea0038", "00EA0038")}}},
      {"a zone without an own address, beside the main outbound",
       "3:633/267.0",
       "3:633/267.0",
       {{"3:633/267.0", "C:\\FIDO\\OUT.003\\0279010B", "C:\\FIDO\\OUT.003\\",
         Flag("C:\\FIDO\\OUT.003\\", "0279010b", "0279010B")}}},
      {"a zone of another network's directory",
       "21:100/0.0",
       "21:100/0.0",
       {{"21:100/0.0", "C:\\FIDO\\OTHERNET.015\\00640000", "C:\\FIDO\\OTHERNET.015\\",
         Flag("C:\\FIDO\\OTHERNET.015\\", "00640000", "00640000")}}},
      {"mail routed to another address: the mail address first",
       "2:240/1234.5",
       "1:234/56.0",
       {{"1:234/56.0", "C:\\FIDO\\OUT.001\\00EA0038", "C:\\FIDO\\OUT.001\\",
         Flag("C:\\FIDO\\OUT.001\\", "00ea0038", "00EA0038")},
        {"2:240/1234.5", "C:\\FIDO\\OUT\\00F004D2.PNT\\00000005", "C:\\FIDO\\OUT\\00F004D2.PNT\\",
         Flag("C:\\FIDO\\OUT\\00F004D2.PNT\\", "00000005", "00000005")}}},
  };
  const Configuration config = TestConfiguration();
  for (const auto& c : cases) {
    NodeRecord node;
    node.address = c.address;
    node.mailAddress = c.mailAddress;
    const DownlinkOutbound outbound = DownlinkOutboundOf(config, node);
    // Stops the test on a mismatch, since the loop below indexes the record by the expected count.
    ASSERT_EQ(outbound.places.size(), c.places.size()) << c.name;
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      const OutboundPlace& place = outbound.places[i];
      EXPECT_FALSE(place.unnamed) << c.name;
      EXPECT_EQ(place.address, c.places[i].address) << c.name;
      EXPECT_EQ(place.base, c.places[i].base) << c.name;
      EXPECT_EQ(place.directory, c.places[i].directory) << c.name;
      EXPECT_EQ(place.busyFlag, c.places[i].busyFlag) << c.name;
    }
  }
}

// An address without an outbound name does not stop the record: the place
// before it keeps its names, the place itself carries the failure.
TEST(DownlinkOutbound, KeepsAnUnnamedAddressWithItsFailure) {
  NodeRecord node;
  node.mailAddress = "2:240/1234.0";
  // The net of -1 has no outbound name. As this text differs from the mail address, it becomes the
  // second place, after one that can be named.
  node.address = "2:-1/1.0";
  const DownlinkOutbound outbound = DownlinkOutboundOf(TestConfiguration(), node);
  ASSERT_EQ(outbound.places.size(), 2U);
  EXPECT_FALSE(outbound.places[0].unnamed);
  EXPECT_EQ(outbound.places[0].base, "C:\\FIDO\\OUT\\00F004D2");
  EXPECT_EQ(outbound.places[1].unnamed.number, kInvalidArgument);
  // The failure carries the address text in its file field, so a report can tell which address was
  // at fault.
  EXPECT_EQ(outbound.places[1].unnamed.file, "2:-1/1.0");
  EXPECT_EQ(outbound.places[1].base, "");
  EXPECT_EQ(outbound.places[1].busyFlag, "");
}

// One record kept for a night of downlinks is, after each refill, the
// record made afresh: no name, place or failure of the downlink before stays.
TEST(DownlinkOutbound, ARefilledRecordIsTheRecordOfItsDownlinkAlone) {
  const Configuration config = TestConfiguration();
  // The order of rows matters. The second row shrinks the record to one place and the third grows
  // it again. The fourth must empty the names the third left in the first place, and the fifth
  // must clear the failure the fourth left there.
  const struct {
    const char* mailAddress;
    const char* address;
  } nights[] = {
      {"2:240/1234.0", "2:-1/1.0"},      // the second place unnamed
      {"2:240/1234.5", "2:240/1234.5"},  // one place, a point
      {"1:234/56.0", "2:240/1234.0"},    // two named places
      {"2:-1/1.0", "2:-1/1.0"},          // one place, unnamed
      {"21:1/7.0", "21:1/7.0"},
  };
  // Declared outside the loop so that each refill starts from what the row before left behind.
  DownlinkOutbound kept;
  for (const auto& night : nights) {
    NodeRecord node;
    node.mailAddress = night.mailAddress;
    node.address = night.address;
    const DownlinkOutbound fresh = DownlinkOutboundOf(config, node);
    RefillDownlinkOutbound(config, node, kept);
    ASSERT_EQ(kept.places.size(), fresh.places.size()) << night.mailAddress;
    for (std::size_t i = 0; i < fresh.places.size(); ++i) {
      const OutboundPlace& a = kept.places[i];
      const OutboundPlace& b = fresh.places[i];
      // Comparing the strings as one list shows them all together when any of them differs.
      EXPECT_EQ(
          std::vector<std::string>({a.address, a.base, a.directory, a.busyFlag, a.unnamed.file}),
          std::vector<std::string>({b.address, b.base, b.directory, b.busyFlag, b.unnamed.file}))
          << night.mailAddress << " place " << i;
      EXPECT_EQ(a.unnamed.number, b.unnamed.number) << night.mailAddress << " place " << i;
    }
  }
}

TEST(DownlinkOutbound, TellsFlowFilesAndPacketsByTheirExtension) {
  // Only the last dot or separator counts, and exactly three letters must follow a dot.
  // "OUT.FLO\00F004D2" ends its search at the backslash, so the directory's extension is ignored.
  // For ".hlo" the first letter is skipped and "lo" is compared as "LO"; ".MO0" leaves "O0", which
  // matches neither kind.
  const struct {
    const char* path;
    bool flowFile;
    bool flowFileOrPacket;
  } cases[] = {
      {"C:\\FIDO\\OUT\\00F004D2.FLO", true, true},    {"C:\\FIDO\\OUT\\00F004D2.hlo", true, true},
      {"/srv/out/00f004d2.Clo", true, true},          {"C:\\FIDO\\OUT\\00F004D2.OUT", false, true},
      {"C:\\FIDO\\OUT\\00F004D2.cut", false, true},   {"C:\\FIDO\\OUT\\00F004D2.MO0", false, false},
      {"C:\\FIDO\\OUT\\00F004D2.LO", false, false},    // two letters
      {"C:\\FIDO\\OUT\\00F004D2.FLOW", false, false},  // four letters
      {"C:\\FIDO\\OUT.FLO\\00F004D2", false, false},   // the directory's extension
      {"C:\\FIDO\\OUT.OUT/00F004D2", false, false},   {"FLO", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsFlowFile(c.path), c.flowFile) << c.path;
    EXPECT_EQ(IsFlowFileOrPacket(c.path), c.flowFileOrPacket) << c.path;
  }
}

}  // namespace
}  // namespace dlward
