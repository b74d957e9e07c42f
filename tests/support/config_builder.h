// Writes FASTECHO.CFG files (revision 6) for tests and the demo hub from a
// readable description. Defaults give a small valid hub: one own address,
// one group, one downlink, mailer type 16, node records of 200 bytes.
//
//   ConfigLayout layout;
//   layout.addresses = {{"2:240/1.0"}, {"1:234/5.0", "fidonet.org"}};
//   layout.nodes = {{.address = "2:240/5.0", .groups = "AB", .name = "A. Sample"}};
//   WriteFile(dir / "FASTECHO.CFG", BuildConfiguration(layout));
//
// Texts longer than their field are cut to it; a text that fills its field
// leaves no NUL byte (a damaged field). Bytes the program does not read are
// written as `filler`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dlward::test {

// An own address (AKA). "0:0/0.0" gives a vacant record.
struct OwnAddressLayout {
  std::string address = "2:240/1.0";  // zone:net/node.point; 65535 and -1 give word FFFF
  std::string domain{};               // text[28]
};

struct NodeLayout {
  std::string address = "2:240/100.0";
  std::string mailAddress{};  // empty: the node address
  int akaIndex = 0;           // into the own addresses
  int passiveAfterDays = 30;
  bool passive = false;
  bool exportByName = false;
  std::uint8_t otherStatusBits = 0;  // ORed into the status byte
  std::string packetPassword{};      // text[9]
  std::string areafixPassword{};     // text[9]
  int securityLevel = 10;
  std::string groups = "A";  // letters of the groups the node is a member of
  // The 32-bit group field as read most significant byte first (a clear bit
  // 31 - j: member of group j); replaces `groups` when set.
  std::optional<std::uint32_t> groupField{};
  std::string name = "Sample Downlink";  // text[36]
};

// A block of the extension area other than the address block.
struct ExtensionBlockLayout {
  int type = 5;
  std::string data{};
  std::optional<std::int32_t> length{};  // the length word; data.size() when unset
};

struct ConfigLayout {
  int revision = 6;
  std::string netmailDir = "C:\\FIDO\\NETMAIL";  // text[56] each
  std::string inboundDir = "C:\\FIDO\\INBOUND";
  std::string outboundDir = "C:\\FIDO\\OUT";
  int mailerType = 16;
  std::vector<OwnAddressLayout> addresses = {OwnAddressLayout{}};
  std::vector<std::string> groups = {"Backbone echoes"};  // text[36] each, group A first
  std::vector<NodeLayout> nodes = {NodeLayout{}};
  int nodeRecordSize = 200;  // also below 95: records then overlap

  // The extension area: `blocksBeforeAddresses`, the address block, then
  // `blocksBeforeGroups`, the group block (type 12), `blocksAfterGroups`,
  // then `extensionTail` bytes.
  std::vector<ExtensionBlockLayout> blocksBeforeAddresses{};
  int addressBlockType = 7;
  std::vector<ExtensionBlockLayout> blocksBeforeGroups{};
  std::vector<ExtensionBlockLayout> blocksAfterGroups{};
  bool writeGroupBlock = true;
  std::string extensionTail{};

  // Header words as written instead of the values the lists give (for
  // damaged files); the layout still follows the lists.
  std::optional<int> nodeCount{};
  std::optional<int> akaCount{};
  std::optional<int> groupCount{};
  std::optional<int> nodeRecordSizeWord{};
  std::optional<std::int32_t> extensionAreaSize{};

  std::uint8_t filler = 0;
};

std::string BuildConfiguration(const ConfigLayout& layout);

}  // namespace dlward::test
