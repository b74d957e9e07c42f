/*
 * Turns a ConfigLayout into the bytes of a configuration file, held in one string.
 * BuildConfiguration first assembles the extension area, then the header, which stores that area's
 * size, and last appends the node table. The Put helpers write fields at fixed offsets into a
 * buffer that must already be large enough; they don't extend it. Header counts and sizes come
 * from the lists unless the layout overrides them, and an override changes only the stored word,
 * not where the data goes.
 */
#include "support/config_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace dlward::test {
namespace {

// FASTECHO.CFG, revision 6: the fields the program reads. Offsets are bytes
// from the start of the file or record; integers little-endian.
constexpr std::size_t kRevisionAt = 0;       // int16
constexpr std::size_t kNodeCountAt = 6;      // int16
constexpr std::size_t kNetmailDirAt = 12;    // text[56]
constexpr std::size_t kInboundDirAt = 124;   // text[56]
constexpr std::size_t kOutboundDirAt = 180;  // text[56]
constexpr std::size_t kDirectorySize = 56;
constexpr std::size_t kAkaCountAt = 3250;        // uint8
constexpr std::size_t kGroupCountAt = 3816;      // uint8
constexpr std::size_t kMailerTypeAt = 3818;      // int16
constexpr std::size_t kNodeRecordSizeAt = 4638;  // int16
constexpr std::size_t kExtensionSizeAt = 4640;   // int32
constexpr std::size_t kHeaderSize = 4644;        // the extension area follows

// Extension block: int16 type, int32 data length, data.
constexpr std::size_t kBlockHeaderSize = 6;
constexpr int kGroupBlockType = 12;
constexpr std::size_t kGroupNameSize = 36;

// Address record.
constexpr std::size_t kAddressRecordSize = 42;
constexpr std::size_t kAddressAt = 0;    // 4 x int16
constexpr std::size_t kDomainAt = 8;     // text[28]
constexpr std::size_t kDomainSize = 28;  // bytes 36 to 41 are not read

// Node record.
constexpr std::size_t kNodeAddressAt = 0;       // 4 x int16
constexpr std::size_t kMailAddressAt = 8;       // 4 x int16
constexpr std::size_t kAkaIndexAt = 16;         // uint8
constexpr std::size_t kPassiveAfterAt = 17;     // uint8
constexpr std::size_t kStatusAt = 20;           // uint8
constexpr std::size_t kPacketPasswordAt = 27;   // text[9]
constexpr std::size_t kAreafixPasswordAt = 36;  // text[9]
constexpr std::size_t kPasswordSize = 9;
constexpr std::size_t kSecurityLevelAt = 45;  // int16
constexpr std::size_t kGroupFieldAt = 47;     // 4 bytes, most significant first
constexpr std::size_t kNodeNameAt = 59;       // text[36]
constexpr std::size_t kNodeNameSize = 36;
// End of the name field, 59 + 36 = 95, and so the smallest buffer a node record can be built in.
constexpr std::size_t kNodeFieldsEnd = 95;
constexpr std::uint8_t kStatusPassive = 0x01;
constexpr std::uint8_t kStatusExportByName = 0x20;

// The position j of a letter selects bit 31 - j of the group field: 'A' is bit 31, 'Z' bit 6, '6'
// bit 0. With 32 characters the shift stays within the word.
constexpr std::string_view kGroupAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";

void PutByte(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
}

void PutInt16(std::string& bytes, std::size_t at, int value) {
  PutByte(bytes, at, value);
  PutByte(bytes, at + 1, value >> 8);
}

// Takes 64 bits so that sizes and negative lengths pass through one parameter; the low 32 bits are
// stored, so -1 becomes FF FF FF FF.
void PutInt32(std::string& bytes, std::size_t at, std::int64_t value) {
  for (std::size_t i = 0; i < 4; ++i) PutByte(bytes, at + i, static_cast<int>(value >> (8 * i)));
}

// The text, then NUL bytes to the end of the field.
void PutText(std::string& bytes, std::size_t at, std::size_t size, std::string_view text) {
  const std::size_t length = std::min(text.size(), size);
  bytes.replace(at, length, text.substr(0, length));
  // Overwrites the filler in the rest of the field, so a short text is terminated even when the
  // filler is not zero.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + length), size - length, '\0');
}

// "zone:net/node.point"; each number is written as its low 16 bits, so
// 65535 and -1 give the same word.
void PutAddress(std::string& bytes, std::size_t at, const std::string& text) {
  const char* cursor = text.c_str();
  // Each number must be followed at once by its separator, the last one by the end of the text.
  // "2:240/5" aborts at the third number, because the text ends where '.' is expected; a forgotten
  // point thus stops the run instead of producing a wrong record.
  for (const char separator : {':', '/', '.', '\0'}) {
    char* end = nullptr;
    const long value = std::strtol(cursor, &end, 10);
    if (end == cursor || *end != separator) {
      std::fprintf(stderr, "config builder: not an address: %s\n", text.c_str());
      std::abort();
    }
    PutInt16(bytes, at, static_cast<int>(value));
    at += 2;
    // After the last number this points just past the terminating NUL; the loop ends there, so it
    // is not read.
    cursor = end + 1;
  }
}

// `length` is stored as given and may disagree with `data`, which is appended whole, neither cut
// nor padded to match.
std::string Block(int type, std::int64_t length, std::string_view data) {
  std::string block(kBlockHeaderSize, '\0');
  PutInt16(block, 0, type);
  PutInt32(block, 2, length);
  return block.append(data);
}

std::string Block(const ExtensionBlockLayout& block) {
  return Block(block.type, block.length.value_or(static_cast<std::int32_t>(block.data.size())),
               block.data);
}

std::string AddressBlock(const ConfigLayout& layout) {
  std::string data;
  for (const OwnAddressLayout& own : layout.addresses) {
    // Bytes 36 to 41 keep the filler, as nothing below writes to them.
    std::string record(kAddressRecordSize, static_cast<char>(layout.filler));
    PutAddress(record, kAddressAt, own.address);
    PutText(record, kDomainAt, kDomainSize, own.domain);
    data += record;
  }
  return Block(layout.addressBlockType, static_cast<std::int64_t>(data.size()), data);
}

std::string GroupBlock(const ConfigLayout& layout) {
  std::string data(layout.groups.size() * kGroupNameSize, '\0');
  for (std::size_t j = 0; j < layout.groups.size(); ++j) {
    PutText(data, j * kGroupNameSize, kGroupNameSize, layout.groups[j]);
  }
  return Block(kGroupBlockType, static_cast<std::int64_t>(data.size()), data);
}

std::string ExtensionArea(const ConfigLayout& layout) {
  std::string area;
  for (const ExtensionBlockLayout& block : layout.blocksBeforeAddresses) area += Block(block);
  area += AddressBlock(layout);
  for (const ExtensionBlockLayout& block : layout.blocksBeforeGroups) area += Block(block);
  if (layout.writeGroupBlock) area += GroupBlock(layout);
  for (const ExtensionBlockLayout& block : layout.blocksAfterGroups) area += Block(block);
  return area + layout.extensionTail;
}

// A set bit means "not a member", so the field starts with all bits set and each letter clears
// one: "AB" gives 0x3FFFFFFF. Characters outside the alphabet, lower-case letters included, are
// ignored, and a repeated letter changes nothing.
std::uint32_t GroupField(const NodeLayout& node) {
  if (node.groupField) return *node.groupField;
  std::uint32_t field = 0xFFFFFFFFu;
  for (const char letter : node.groups) {
    const std::size_t j = kGroupAlphabet.find(letter);
    if (j != std::string_view::npos) field &= ~(1u << (31 - j));
  }
  return field;
}

// The fields of a node record; at least 95 bytes, also for a smaller
// record size.
std::string NodeRecordBytes(const NodeLayout& node, std::size_t size, std::uint8_t filler) {
  std::string record(std::max(size, kNodeFieldsEnd), static_cast<char>(filler));
  PutAddress(record, kNodeAddressAt, node.address);
  PutAddress(record, kMailAddressAt, node.mailAddress.empty() ? node.address : node.mailAddress);
  PutByte(record, kAkaIndexAt, node.akaIndex);
  PutByte(record, kPassiveAfterAt, node.passiveAfterDays);
  PutByte(record, kStatusAt,
          (node.passive ? kStatusPassive : 0) | (node.exportByName ? kStatusExportByName : 0) |
              node.otherStatusBits);
  PutText(record, kPacketPasswordAt, kPasswordSize, node.packetPassword);
  PutText(record, kAreafixPasswordAt, kPasswordSize, node.areafixPassword);
  PutInt16(record, kSecurityLevelAt, node.securityLevel);
  const std::uint32_t groups = GroupField(node);
  for (std::size_t i = 0; i < 4; ++i) {
    // The reverse of PutInt32's byte order: i = 0 writes bits 31 to 24, so group A is the top bit
    // of the first byte.
    PutByte(record, kGroupFieldAt + i, static_cast<int>(groups >> (24 - 8 * i)));
  }
  PutText(record, kNodeNameAt, kNodeNameSize, node.name);
  return record;
}

std::string Header(const ConfigLayout& layout, std::size_t extensionSize) {
  std::string header(kHeaderSize, static_cast<char>(layout.filler));
  PutInt16(header, kRevisionAt, layout.revision);
  PutInt16(header, kNodeCountAt, layout.nodeCount.value_or(static_cast<int>(layout.nodes.size())));
  PutText(header, kNetmailDirAt, kDirectorySize, layout.netmailDir);
  PutText(header, kInboundDirAt, kDirectorySize, layout.inboundDir);
  PutText(header, kOutboundDirAt, kDirectorySize, layout.outboundDir);
  // Stored in one byte, so a count of 256 would be written as 0.
  PutByte(header, kAkaCountAt, layout.akaCount.value_or(static_cast<int>(layout.addresses.size())));
  PutByte(header, kGroupCountAt,
          layout.groupCount.value_or(static_cast<int>(layout.groups.size())));
  PutInt16(header, kMailerTypeAt, layout.mailerType);
  PutInt16(header, kNodeRecordSizeAt, layout.nodeRecordSizeWord.value_or(layout.nodeRecordSize));
  PutInt32(header, kExtensionSizeAt,
           layout.extensionAreaSize.value_or(static_cast<std::int32_t>(extensionSize)));
  return header;
}

// Records at start + i x size; with a size below 95 a record's last fields
// are the next record's first bytes, so later records overwrite them.
void PutNodeTable(std::string& bytes, const ConfigLayout& layout) {
  // The table starts where the extension area really ends, whatever size the header states.
  const std::size_t start = bytes.size();
  // Spacing follows nodeRecordSize, not nodeRecordSizeWord. A negative size counts as 0, which
  // puts all records at the same place, the last one winning.
  const auto size = static_cast<std::size_t>(std::max(layout.nodeRecordSize, 0));
  for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
    const std::string record = NodeRecordBytes(layout.nodes[i], size, layout.filler);
    const std::size_t at = start + i * size;
    // Grows the file only as far as this record reaches. With two nodes of size 80, the records
    // cover bytes 0 to 94 and 80 to 174 of the table: the second overwrites the last 15 bytes of
    // the first one's name, and the table is 175 bytes long, not 160.
    if (bytes.size() < at + record.size()) bytes.resize(at + record.size(), '\0');
    bytes.replace(at, record.size(), record);
  }
}

}  // namespace

std::string BuildConfiguration(const ConfigLayout& layout) {
  // Built before the header, which needs its final size, extensionTail included.
  const std::string area = ExtensionArea(layout);
  std::string bytes = Header(layout, area.size()) + area;
  PutNodeTable(bytes, layout);
  return bytes;
}

}  // namespace dlward::test
