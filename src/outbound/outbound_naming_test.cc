#include "outbound/outbound_naming.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

// Main outbound C:\FIDO\OUT; own addresses in zones 2, 1, 2 (a second AKA of
// the main zone with another directory, which must never win), a vacant
// entry (zone 0) and zone 21 with a domain directory.
Configuration TestConfiguration() {
  Configuration config;
  config.outbound = {"C:\\FIDO", "\\OUT"};
  config.akaTable = {
      {"2:240/5.0", 2, "\\OUT\\"},
      {"1:234/5.0", 1, "\\OUT.001\\"},
      {"2:240/5.1", 2, "\\SECOND\\"},
      {"", 0, ""},
      {"21:1/100.0", 21, "\\OTHERNET.015\\"},
  };
  return config;
}

TEST(NodeFileBase, NamesNodesAndPointsInEveryZone) {
  const struct {
    const char* address;
    const char* base;
  } cases[] = {
      {"2:240/1234.0", "C:\\FIDO\\OUT\\00F004D2"},
      {"2:240/1234.5", "C:\\FIDO\\OUT\\00F004D2.PNT\\00000005"},
      {"1:234/56.0", "C:\\FIDO\\OUT.001\\00EA0038"},
      {"2:2490/100.0", "C:\\FIDO\\OUT\\09BA0064"},
      // Upper-case hexadecimal letters, no point directory for point 0.
      {"2:4660/2748.0", "C:\\FIDO\\OUT\\12340ABC"},
      {"2:4660/2748.1", "C:\\FIDO\\OUT\\12340ABC.PNT\\00000001"},
      {"2:32767/32767.32767", "C:\\FIDO\\OUT\\7FFF7FFF.PNT\\00007FFF"},
      {"2:0/0.0", "C:\\FIDO\\OUT\\00000000"},
      // A point of a node in another zone lies in that zone's outbound.
      {"1:234/56.7", "C:\\FIDO\\OUT.001\\00EA0038.PNT\\00000007"},
      {"21:100/0.0", "C:\\FIDO\\OTHERNET.015\\00640000"},
      // Zones without an own address: beside the main outbound with the
      // zone in three hexadecimal digits, as a BSO mailer keeps them.
      {"3:633/267.0", "C:\\FIDO\\OUT.003\\0279010B"},
      {"3:633/267.2", "C:\\FIDO\\OUT.003\\0279010B.PNT\\00000002"},
      {"1000:1/1.0", "C:\\FIDO\\OUT.3E8\\00010001"},
      {"4095:1/1.0", "C:\\FIDO\\OUT.FFF\\00010001"},
      {"4096:1/1.0", "C:\\FIDO\\OUT.1000\\00010001"},  // more digits, as BSO mailers write
      // The vacant entry has zone 0 but stands for no zone.
      {"0:1/1.0", "C:\\FIDO\\OUT.000\\00010001"},
  };
  const Configuration config = TestConfiguration();
  for (const auto& c : cases) {
    std::string base;
    EXPECT_FALSE(NodeFileBase(config, c.address, &base)) << c.address;
    EXPECT_EQ(base, c.base) << c.address;
  }
}

TEST(NodeFileBase, ZoneExtensionTakesTheLeafInCapitals) {
  Configuration config = TestConfiguration();
  config.outbound = {"/srv/fido", "\\out"};
  config.akaTable[0].outboundSubdir = "\\out\\";  // entry 0 keeps the stored case
  std::string base;
  ASSERT_FALSE(NodeFileBase(config, "2:240/1234.0", &base));
  EXPECT_EQ(base, "/srv/fido\\out\\00F004D2");
  ASSERT_FALSE(NodeFileBase(config, "5:5/5.0", &base));
  EXPECT_EQ(base, "/srv/fido\\OUT.005\\00050005");
}

TEST(NodeFileBase, RefusesAddressesWithoutAHexadecimalName) {
  const char* const cases[] = {
      "2:-1/1234.0",     // net word 65535
      "2:240/-32768.0",  // node word 32768
      "2:240/1234.-1",   // point word 65535
      "-2:1/1.0",
      "",            // a vacant address
      "2:240/1234",  // no point
  };
  const Configuration config = TestConfiguration();
  for (const char* address : cases) {
    std::string base = "unchanged";
    const Failure failure = NodeFileBase(config, address, &base);
    EXPECT_EQ(failure.number, kInvalidArgument) << address;
    EXPECT_EQ(failure.file, address) << address;
    EXPECT_EQ(base, "unchanged") << address;
  }
}

}  // namespace
}  // namespace dlward
