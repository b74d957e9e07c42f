#include "config/config_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/binary_fields.h"
#include "common/digit_text.h"
#include "common/ftn_address.h"
#include "platform/dos_names.h"
#include "run/exit_codes.h"
#include "run/settings.h"

namespace dlward {
namespace {

// FASTECHO.CFG, revision 6, as far as this program reads it. Offsets are
// bytes from the start of the file (or of a record); integers are
// little-endian int16 and int32, or single bytes; a text[n] field holds a
// text that ends at its first NUL byte.

// Header.
constexpr std::int64_t kNodeCountAt = 6;      // int16
constexpr std::int64_t kNetmailDirAt = 12;    // text[56]
constexpr std::int64_t kInboundDirAt = 124;   // text[56]
constexpr std::int64_t kOutboundDirAt = 180;  // text[56]
constexpr std::size_t kDirectorySize = 56;
constexpr std::int64_t kAkaCountAt = 3250;        // uint8
constexpr std::int64_t kGroupCountAt = 3816;      // uint8
constexpr std::int64_t kMailerTypeAt = 3818;      // int16
constexpr std::int64_t kNodeRecordSizeAt = 4638;  // int16
constexpr std::int64_t kExtensionSizeAt = 4640;   // int32
constexpr std::int64_t kExtensionAreaAt = 4644;   // then the node table

// The extension area is a chain of blocks: int16 type, int32 length of the
// data, the data. The block of type 7 holds the address records, the block
// of type 12 the group names, wherever each stands; a file without a block
// of type 7 has its address records in the first block.
constexpr std::int64_t kBlockTypeAt = 0;    // int16
constexpr std::int64_t kBlockLengthAt = 2;  // int32
constexpr std::int64_t kBlockHeaderSize = 6;
constexpr int kAddressBlockType = 7;
constexpr int kGroupBlockType = 12;
constexpr std::size_t kGroupNameSize = 36;  // text[36] per group

// Address record, 42 bytes each. Bytes 36 to 41 are not read.
constexpr std::int64_t kAddressRecordSize = 42;
constexpr std::int64_t kZoneAt = 0;    // int16; 0 or less: a vacant record
constexpr std::int64_t kNetAt = 2;     // int16
constexpr std::int64_t kNodeAt = 4;    // int16
constexpr std::int64_t kPointAt = 6;   // int16
constexpr std::int64_t kDomainAt = 8;  // text[28], also without its NUL
constexpr std::size_t kDomainSize = 28;

// Node record, NodeRecordSize bytes each, the first right after the
// extension area. Bytes 18, 19, 21 to 26 and from 95 on are not read; a
// record size below 95 cannot hold the fields and marks a damaged file.
constexpr std::int64_t kNodeAddressAt = 0;       // 4 x int16: zone, net, node, point
constexpr std::int64_t kMailAddressAt = 8;       // 4 x int16
constexpr std::int64_t kAkaIndexAt = 16;         // uint8
constexpr std::int64_t kPassiveAfterAt = 17;     // uint8, days
constexpr std::int64_t kStatusAt = 20;           // uint8
constexpr std::int64_t kPacketPasswordAt = 27;   // text[9]
constexpr std::int64_t kAreafixPasswordAt = 36;  // text[9]
constexpr std::size_t kPasswordSize = 9;
constexpr std::int64_t kSecurityLevelAt = 45;  // int16
constexpr std::int64_t kGroupFieldAt = 47;     // 32 bits, most significant byte first
constexpr std::int64_t kNodeNameAt = 59;       // text[36]
constexpr std::size_t kNodeNameSize = 36;
constexpr std::int64_t kNodeFieldsEnd = 95;
constexpr unsigned kStatusPassive = 0x01;
constexpr unsigned kStatusExportByName = 0x20;

constexpr int kMaxGroups = 32;                // group letters and membership bits
constexpr std::size_t kDomainLeafLength = 8;  // a DOS name

// Reads of single fields from the file's bytes. The first failure is kept
// and every later read returns zero, so a step reads all its fields and
// tests once. The bytes are the whole file, or a window of it that `read`
// fills again when a field lies outside it.
struct FieldReader {
  std::string_view bytes{};  // the file's bytes from windowAt on
  const std::string& fileName;
  std::int64_t fileSize = 0;
  const ConfigWindowReader* read = nullptr;  // none: `bytes` is the whole file
  std::int64_t windowAt = 0;
  std::string window{};
  Failure failure{};
};

// Large enough for any field and for some 300 node records a read.
constexpr std::size_t kWindowSize = 65536;

// What a field is called in a failure message: its name and, for a field of
// a record, the record ("the status of " and "node record 3 of 40"), put
// together only when a message is made, not for every field read.
struct FieldName {
  // Implicit, so that a field outside any record is named by its text alone.
  FieldName(const char* text) : name(text) {}
  FieldName(const std::string& text) : name(text) {}
  FieldName(std::string_view fieldName, std::string_view record) : name(fieldName), of(record) {}
  std::string Text() const { return std::string(name) + std::string(of); }
  std::string_view name;
  std::string_view of;
};

std::string OffsetText(std::int64_t offset) { return " at offset " + std::to_string(offset); }

bool InWindow(const FieldReader& in, std::int64_t offset, std::size_t size) {
  return offset >= in.windowAt &&
         static_cast<std::int64_t>(size) <=
             static_cast<std::int64_t>(in.bytes.size()) - (offset - in.windowAt);
}

// Reads the window that starts at `offset`. A file that has become shorter
// since its size was taken fails as a field past its end would.
bool MoveWindow(FieldReader& in, std::int64_t offset, std::size_t size) {
  if (in.read == nullptr) return false;
  in.failure =
      (*in.read)(static_cast<std::uint64_t>(offset), std::max(size, kWindowSize), &in.window);
  if (in.failure) return false;
  in.bytes = in.window;
  in.windowAt = offset;
  return InWindow(in, offset, size);
}

// The `size` bytes at `offset`; a field the file ends before fails.
bool ReadBytes(FieldReader& in, std::int64_t offset, std::size_t size, FieldName what,
               std::string_view* field) {
  if (in.failure) return false;
  const std::int64_t fileSize = in.fileSize;
  if (offset >= 0 && offset <= fileSize && static_cast<std::int64_t>(size) <= fileSize - offset &&
      (InWindow(in, offset, size) || MoveWindow(in, offset, size))) {
    *field = in.bytes.substr(static_cast<std::size_t>(offset - in.windowAt), size);
    return true;
  }
  if (in.failure) return false;
  in.failure = Fail(kInvalidArgument,
                    "read " + what.Text() + OffsetText(offset) + ", which lies past the end of",
                    in.fileName);
  return false;
}

int ReadUint8(FieldReader& in, std::int64_t offset, FieldName what) {
  std::string_view b;
  if (!ReadBytes(in, offset, 1, what, &b)) return 0;
  return static_cast<unsigned char>(b[0]);
}

int ReadInt16(FieldReader& in, std::int64_t offset, FieldName what) {
  std::string_view b;
  if (!ReadBytes(in, offset, 2, what, &b)) return 0;
  return GetInt16(b.data());
}

std::uint32_t ReadUint32(FieldReader& in, std::int64_t offset, bool bigEndian, FieldName what) {
  std::string_view b;
  if (!ReadBytes(in, offset, 4, what, &b)) return 0;
  return bigEndian ? GetUint32BigEndian(b.data()) : GetUint32(b.data());
}

std::int32_t ReadInt32(FieldReader& in, std::int64_t offset, FieldName what) {
  return static_cast<std::int32_t>(ReadUint32(in, offset, false, what));
}

// A text[size] field: the bytes before the first NUL; a field without a NUL
// fails when `needNul`, else it is taken whole.
std::string ReadText(FieldReader& in, std::int64_t offset, std::size_t size, FieldName what,
                     bool needNul = true) {
  std::string_view field;
  if (!ReadBytes(in, offset, size, what, &field)) return "";
  const std::size_t end = field.find('\0');
  if (end != std::string_view::npos || !needNul) return std::string(field.substr(0, end));
  in.failure =
      Fail(kInvalidArgument,
           "find the end (a NUL byte) of " + what.Text() + OffsetText(offset) + " in", in.fileName);
  return "";
}

FtnAddress ReadAddress(FieldReader& in, std::int64_t offset, FieldName what) {
  FtnAddress address;
  address.zone = static_cast<std::int16_t>(ReadInt16(in, offset + kZoneAt, what));
  address.net = static_cast<std::int16_t>(ReadInt16(in, offset + kNetAt, what));
  address.node = static_cast<std::int16_t>(ReadInt16(in, offset + kNodeAt, what));
  address.point = static_cast<std::int16_t>(ReadInt16(in, offset + kPointAt, what));
  return address;
}

// The node count and the three directories.
Failure ReadSystemPaths(FieldReader& in, SystemConfig& system) {
  system.nodeCount = ReadInt16(in, kNodeCountAt, "the number of nodes");
  system.netmailDir = ReadText(in, kNetmailDirAt, kDirectorySize, "the netmail directory") + "\\";
  system.inboundDir = ReadText(in, kInboundDirAt, kDirectorySize, "the inbound directory") + "\\";
  system.outboundDir = ReadText(in, kOutboundDirAt, kDirectorySize, "the main outbound directory");
  // A trailing "\" would leave the outbound an empty last component; the
  // directory is meant without it.
  while (!system.outboundDir.empty() && system.outboundDir.back() == '\\') {
    system.outboundDir.pop_back();
  }
  return in.failure;
}

// The main outbound split at its last "\": C:\FIDO\OUT gives C:\FIDO and \OUT.
Failure SplitOutbound(const FieldReader& in, const std::string& outboundDir, OutboundPaths* paths) {
  const std::size_t last = outboundDir.rfind('\\');
  if (last == std::string::npos) {
    return Fail(kInvalidArgument,
                "find a \"\\\" in the main outbound directory \"" + outboundDir + "\" of",
                in.fileName);
  }
  paths->parentDir = outboundDir.substr(0, last);
  paths->leaf = outboundDir.substr(last);
  return Failure{};
}

// The address and group counts; the group table.
Failure ReadCounts(FieldReader& in, SystemConfig& system) {
  system.akaCount = ReadUint8(in, kAkaCountAt, "the number of own addresses");
  system.groupCount = ReadUint8(in, kGroupCountAt, "the number of groups");
  if (in.failure) return in.failure;
  if (system.groupCount == 0) {
    return Fail(kIndexOutOfRange, "create the table of 0 groups from", in.fileName);
  }
  if (system.groupCount > kMaxGroups) {
    return Fail(kDamagedConfiguration,
                "use " + std::to_string(system.groupCount) + " groups (only 32 have letters) from",
                in.fileName);
  }
  system.groupNames.reserve(static_cast<std::size_t>(system.groupCount));
  return Failure{};
}

Failure DamagedSize(const FieldReader& in, const std::string& problem) {
  return Fail(kDamagedConfiguration, "find the node records: " + problem + " in", in.fileName);
}

// The sizes must place every node's fields inside the file: a record size
// of 0 would read one record thousands of times, a negative one read the
// header as nodes.
Failure CheckTableSizes(const FieldReader& in, const SystemConfig& system) {
  const std::int64_t end = in.fileSize;
  const std::int64_t start = kExtensionAreaAt + system.extensionAreaSize;
  const std::string endText = " the end of the file (" + std::to_string(end) + " bytes)";
  if (system.extensionAreaSize < 0) {
    return DamagedSize(
        in, "the extension area size " + std::to_string(system.extensionAreaSize) + " is negative");
  }
  if (system.nodeRecordSize < kNodeFieldsEnd) {
    return DamagedSize(in, "the node record size " + std::to_string(system.nodeRecordSize) +
                               " cannot hold the " + std::to_string(kNodeFieldsEnd) +
                               " bytes read of each node");
  }
  if (start > end) {
    return DamagedSize(in, "the extension area size " + std::to_string(system.extensionAreaSize) +
                               " reaches past" + endText);
  }
  if (start + std::int64_t{system.nodeCount - 1} * system.nodeRecordSize + kNodeFieldsEnd > end) {
    return DamagedSize(in, "the node count " + std::to_string(system.nodeCount) +
                               " with records of " + std::to_string(system.nodeRecordSize) +
                               " bytes reaches past" + endText);
  }
  return Failure{};
}

// The sizes of the extension area and the node records; the node and
// address tables.
Failure ReadTableSizes(FieldReader& in, Configuration& config) {
  SystemConfig& system = config.system;
  system.nodeRecordSize = ReadInt16(in, kNodeRecordSizeAt, "the node record size");
  system.extensionAreaSize = ReadInt32(in, kExtensionSizeAt, "the extension area size");
  if (in.failure) return in.failure;
  if (system.nodeCount <= 0) {
    return Fail(kIndexOutOfRange,
                "create the node table for " + std::to_string(system.nodeCount) + " nodes from",
                in.fileName);
  }
  if (system.akaCount == 0) {
    return Fail(kIndexOutOfRange, "create the table of 0 own addresses from", in.fileName);
  }
  config.akaTable.assign(system.akaCount, AkaEntry{});
  return CheckTableSizes(in, system);
}

// The outbound leaf of a domain: cut before its first "." and to 8
// characters ("othernet-mail" gives "othernet").
std::string DomainLeaf(const std::string& domain) {
  std::string name = domain.substr(0, domain.find('.'));
  if (name.size() > kDomainLeafLength) name.resize(kDomainLeafLength);
  return "\\" + name;
}

// Zone 21 gives "015", zone 4096 "1000": at least three hexadecimal digits,
// as outbound naming and BSO mailers spell them.
std::string ZoneExtension(int zone) { return HexDigits(static_cast<unsigned>(zone), 3); }

// An address record whose zone is above 0, and the outbound directory that
// belongs to it.
AkaEntry ReadAkaEntry(FieldReader& in, const Configuration& config, std::int64_t p, int zone,
                      int mainZone, const std::string& what) {
  FtnAddress address;
  address.zone = static_cast<std::int16_t>(zone);
  address.net = static_cast<std::int16_t>(ReadInt16(in, p + kNetAt, {"the net of ", what}));
  address.node = static_cast<std::int16_t>(ReadInt16(in, p + kNodeAt, {"the node of ", what}));
  address.point = static_cast<std::int16_t>(ReadInt16(in, p + kPointAt, {"the point of ", what}));
  AkaEntry entry;
  entry.address = FormatFtnAddress(address);
  entry.zone = zone;
  std::string subdir = config.outbound.leaf;
  if (config.system.mailerType == kBinkleyMailer) {
    const std::string domain =
        ReadText(in, p + kDomainAt, kDomainSize, {"the domain of ", what}, false);
    if (!domain.empty()) subdir = DomainLeaf(domain);
  }
  if (in.failure) return entry;
  if (entry.zone != mainZone) subdir += "." + ZoneExtension(entry.zone);
  entry.outboundSubdir = platform::UpperCaseCp437(subdir + "\\");
  return entry;
}

// The own addresses, from `recordsAt` on. Record 0 is the main address;
// its zone is the main zone even when the record is vacant.
Failure ReadAddressRecords(FieldReader& in, Configuration& config, std::int64_t recordsAt) {
  const int count = config.system.akaCount;
  int mainZone = 0;
  for (int i = 0; i < count; ++i) {
    const std::int64_t p = recordsAt + i * kAddressRecordSize;
    const std::string what =
        "address record " + std::to_string(i + 1) + " of " + std::to_string(count);
    const int zone = ReadInt16(in, p + kZoneAt, {"the zone of ", what});
    if (i == 0) mainZone = zone;
    if (zone > 0) config.akaTable[i] = ReadAkaEntry(in, config, p, zone, mainZone, what);
    if (in.failure) return in.failure;
  }
  // The main address always uses the main outbound, in its stored case.
  config.akaTable[0].outboundSubdir = config.outbound.leaf + "\\";
  return Failure{};
}

// A block of the extension area: where its header stands, its type and
// the length of its data.
struct ExtensionBlock {
  std::int64_t at = -1;  // -1: no such block
  int type = 0;
  std::int32_t length = 0;
};

struct ExtensionBlocks {
  ExtensionBlock first;
  ExtensionBlock addresses;  // the first block of type 7
  ExtensionBlock groups;     // the first block of type 12
};

Failure DamagedBlock(const FieldReader& in, const ExtensionBlock& block,
                     const std::string& problem) {
  return Fail(kDamagedConfiguration,
              "follow the extension block of type " + std::to_string(block.type) +
                  OffsetText(block.at) + ", whose length " + std::to_string(block.length) + " " +
                  problem + ", in",
              in.fileName);
}

// Walks the blocks from the start of the extension area to its end, or
// until the address and group blocks are both found.
Failure WalkExtensionArea(FieldReader& in, std::int32_t areaSize, ExtensionBlocks* blocks) {
  const std::int64_t areaEnd = kExtensionAreaAt + areaSize;
  const std::string what = "the header of an extension block";
  for (std::int64_t q = kExtensionAreaAt; q + kBlockHeaderSize <= areaEnd;) {
    ExtensionBlock block{q, ReadInt16(in, q + kBlockTypeAt, what),
                         ReadInt32(in, q + kBlockLengthAt, what)};
    if (in.failure) return in.failure;
    const std::int64_t next = q + kBlockHeaderSize + block.length;
    if (next <= q) return DamagedBlock(in, block, "leads back");
    if (next > areaEnd) {
      return DamagedBlock(in, block,
                          "reaches past the end of the extension area" + OffsetText(areaEnd));
    }
    if (blocks->first.at < 0) blocks->first = block;
    if (block.type == kAddressBlockType && blocks->addresses.at < 0) blocks->addresses = block;
    if (block.type == kGroupBlockType && blocks->groups.at < 0) blocks->groups = block;
    if (blocks->addresses.at >= 0 && blocks->groups.at >= 0) break;
    q = next;
  }
  return Failure{};
}

// A block must hold the `count` records of `size` bytes read from it.
Failure CheckBlockHolds(const FieldReader& in, const ExtensionBlock& block, int count,
                        std::int64_t size, const std::string& records) {
  if (count * size <= block.length) return Failure{};
  return DamagedBlock(in, block,
                      "cannot hold the " + std::to_string(count) + " " + records + " of " +
                          std::to_string(size) + " bytes");
}

// The address block (type 7, else the first block) and the group block,
// each large enough for the records the header counts.
Failure FindExtensionBlocks(FieldReader& in, const SystemConfig& system, ExtensionBlock* addresses,
                            ExtensionBlock* groups) {
  ExtensionBlocks blocks;
  if (Failure f = WalkExtensionArea(in, system.extensionAreaSize, &blocks)) return f;
  *addresses = blocks.addresses.at >= 0 ? blocks.addresses : blocks.first;
  *groups = blocks.groups;
  if (addresses->at < 0) {
    return Fail(kDamagedConfiguration, "find the address block in the extension area of",
                in.fileName);
  }
  if (groups->at < 0) {
    return Fail(kInvalidArgument, "find the group block (type 12) in the extension area of",
                in.fileName);
  }
  if (Failure f = CheckBlockHolds(in, *addresses, system.akaCount, kAddressRecordSize,
                                  "address records (the AKA count)")) {
    return f;
  }
  return CheckBlockHolds(in, *groups, system.groupCount, kGroupNameSize,
                         "group names (the group count)");
}

// The group names; a failure leaves those before the damaged one.
Failure ReadGroupBlock(FieldReader& in, const ExtensionBlock& groups, SystemConfig& system) {
  const std::int64_t namesAt = groups.at + kBlockHeaderSize;
  for (int j = 0; j < system.groupCount; ++j) {
    const std::int64_t at = namesAt + std::int64_t{j} * static_cast<std::int64_t>(kGroupNameSize);
    std::string name =
        ReadText(in, at, kGroupNameSize, "the name of group " + std::string(1, GroupLetter(j)));
    if (in.failure) return in.failure;
    system.groupNames.push_back(std::move(name));
  }
  return Failure{};
}

// The letters of the groups whose bit is clear, in group order, put in
// `letters` (kMaxGroups bytes).
std::string_view GroupLetters(std::uint32_t groups, int groupCount, char* letters) {
  std::size_t size = 0;
  for (int j = 0; j < groupCount; ++j) {
    if ((groups & 1u << (31 - j)) == 0) letters[size++] = GroupLetter(j);
  }
  return {letters, size};
}

// The node record at r, a field at a time: each field that lies outside the
// window moves it, and the first one that fails is named.
NodeRecord ReadNodeRecord(FieldReader& in, const SystemConfig& system, std::uint32_t groupMask,
                          std::int64_t r, const std::string& what) {
  NodeRecord node;
  node.address = FormatFtnAddress(ReadAddress(in, r + kNodeAddressAt, {"the address of ", what}));
  node.mailAddress =
      FormatFtnAddress(ReadAddress(in, r + kMailAddressAt, {"the mail address of ", what}));
  node.akaIndex = ReadUint8(in, r + kAkaIndexAt, {"the AKA index of ", what});
  node.passiveAfterDays = ReadUint8(in, r + kPassiveAfterAt, {"the passive-after days of ", what});
  const auto status = static_cast<unsigned>(ReadUint8(in, r + kStatusAt, {"the status of ", what}));
  node.passive = (status & kStatusPassive) != 0;
  node.exportByName = (status & kStatusExportByName) != 0;
  node.packetPassword =
      ReadText(in, r + kPacketPasswordAt, kPasswordSize, {"the packet password of ", what});
  node.areafixPassword =
      ReadText(in, r + kAreafixPasswordAt, kPasswordSize, {"the AreaFix password of ", what});
  node.securityLevel = ReadInt16(in, r + kSecurityLevelAt, {"the security level of ", what});
  const std::uint32_t groups = ReadUint32(in, r + kGroupFieldAt, true, {"the groups of ", what});
  char letters[kMaxGroups];
  node.groupLetters = GroupLetters(groups, system.groupCount, letters);
  // Without -G the mask is 0: any clear group bit selects the node.
  node.selected = (groups | groupMask) != 0xFFFFFFFFu;
  node.nodeName = ReadText(in, r + kNodeNameAt, kNodeNameSize, {"the name of ", what});
  return node;
}

// The text of the text[size] field at `at` of a record's bytes; false when
// it lacks its NUL.
bool TextOfField(const char* record, std::int64_t at, std::size_t size, std::string_view* text) {
  const std::string_view field(record + at, size);
  const std::size_t end = field.find('\0');
  if (end == std::string_view::npos) return false;
  *text = field.substr(0, end);
  return true;
}

FtnAddress AddressOfField(const char* field) {
  return {GetInt16(field + kZoneAt), GetInt16(field + kNetAt), GetInt16(field + kNodeAt),
          GetInt16(field + kPointAt)};
}

// A node decoded from its record's bytes, its texts in `fields` views of
// the bytes and of the room here.
struct DecodedNode {
  FtnAddressText address;
  FtnAddressText mailAddress;
  char groupLetters[kMaxGroups];
  NodeFields fields;
};

// The fields of a record whose bytes are all in hand, as ReadNodeRecord
// reads them; false when a text lacks its NUL.
bool DecodeNodeFields(const char* record, const SystemConfig& system, std::uint32_t groupMask,
                      DecodedNode* node) {
  NodeFields& fields = node->fields;
  if (!TextOfField(record, kPacketPasswordAt, kPasswordSize, &fields.packetPassword) ||
      !TextOfField(record, kAreafixPasswordAt, kPasswordSize, &fields.areafixPassword) ||
      !TextOfField(record, kNodeNameAt, kNodeNameSize, &fields.nodeName)) {
    return false;
  }
  node->address = FtnAddressTextOf(AddressOfField(record + kNodeAddressAt));
  node->mailAddress = FtnAddressTextOf(AddressOfField(record + kMailAddressAt));
  fields.address = node->address.View();
  fields.mailAddress = node->mailAddress.View();
  fields.akaIndex = static_cast<unsigned char>(record[kAkaIndexAt]);
  fields.passiveAfterDays = static_cast<unsigned char>(record[kPassiveAfterAt]);
  const unsigned status = static_cast<unsigned char>(record[kStatusAt]);
  fields.passive = (status & kStatusPassive) != 0;
  fields.exportByName = (status & kStatusExportByName) != 0;
  fields.securityLevel = GetInt16(record + kSecurityLevelAt);
  const std::uint32_t groups = GetUint32BigEndian(record + kGroupFieldAt);
  fields.groupLetters = GroupLetters(groups, system.groupCount, node->groupLetters);
  fields.selected = (groups | groupMask) != 0xFFFFFFFFu;
  return true;
}

// The usual record: all its fields lie in the window in hand, and it is
// decoded from there in one go, with no field read, and no failure named,
// one at a time. False, with nothing added, for a record that is not in
// the window or has a text without its NUL: ReadNodeRecord takes it on.
bool AppendNodeInWindow(const FieldReader& in, const SystemConfig& system, std::uint32_t groupMask,
                        std::int64_t r, NodeTable& table) {
  if (r + kNodeFieldsEnd > in.fileSize || !InWindow(in, r, kNodeFieldsEnd)) return false;
  DecodedNode node;
  const char* record = in.bytes.data() + (r - in.windowAt);
  if (!DecodeNodeFields(record, system, groupMask, &node)) return false;
  AppendNode(table, node.fields);
  return true;
}

// Every node record; a failure leaves those before the damaged one.
Failure ReadNodeRecords(FieldReader& in, std::uint32_t groupMask, Configuration& config) {
  const SystemConfig& system = config.system;
  const std::int64_t start = kExtensionAreaAt + system.extensionAreaSize;
  // The table was checked to lie within the file: the count is no larger
  // than the file allows.
  config.nodeTable.nodes.reserve(static_cast<std::size_t>(system.nodeCount));
  for (int i = 0; i < system.nodeCount; ++i) {
    const std::int64_t r = start + std::int64_t{i} * system.nodeRecordSize;
    if (AppendNodeInWindow(in, system, groupMask, r, config.nodeTable)) continue;
    const std::string what =
        "node record " + std::to_string(i + 1) + " of " + std::to_string(system.nodeCount);
    const NodeRecord node = ReadNodeRecord(in, system, groupMask, r, what);
    if (in.failure) return in.failure;
    AppendNode(config.nodeTable, node);
  }
  CloseNodeTable(config.nodeTable);
  return Failure{};
}

// The header up to the mailer type. An unsuitable mailer ends the decoding
// before the tables are made.
Failure DecodeHeader(FieldReader& in, Configuration& config, ConfigStage* reached) {
  SystemConfig& system = config.system;
  if (Failure f = ReadSystemPaths(in, system)) return f;
  *reached = ConfigStage::kSystemPaths;
  if (Failure f = SplitOutbound(in, system.outboundDir, &config.outbound)) return f;
  if (Failure f = ReadCounts(in, system)) return f;
  system.mailerType = ReadInt16(in, kMailerTypeAt, "the mailer type");
  if (in.failure) return in.failure;
  system.mailerName = MailerName(system.mailerType);
  if (system.mailerType < kBinkleyMailer) {
    return Fail(kExitUnsuitableMailer,
                "use the mailer type " + std::to_string(system.mailerType) + " of", in.fileName);
  }
  *reached = ConfigStage::kMailer;
  return Failure{};
}

// The order of the steps is fixed, and *reached follows it: a failure
// leaves the model as far as the decoding got.
Failure DecodeInOrder(FieldReader& in, std::uint32_t groupMask, Configuration& config,
                      ConfigStage* reached) {
  if (Failure f = DecodeHeader(in, config, reached)) return f;
  if (Failure f = ReadTableSizes(in, config)) return f;
  ExtensionBlock addresses;
  ExtensionBlock groups;
  if (Failure f = FindExtensionBlocks(in, config.system, &addresses, &groups)) return f;
  if (Failure f = ReadAddressRecords(in, config, addresses.at + kBlockHeaderSize)) return f;
  *reached = ConfigStage::kAddresses;
  if (Failure f = ReadGroupBlock(in, groups, config.system)) return f;
  *reached = ConfigStage::kGroups;
  if (Failure f = ReadNodeRecords(in, groupMask, config)) return f;
  *reached = ConfigStage::kNodes;
  return Failure{};
}

}  // namespace

std::string MailerName(int mailerType) {
  switch (mailerType) {
    case kFrontDoorMailer:
      return "FrontDoor";
    case kInterMailMailer:
      return "InterMail";
    case kDBridgeMailer:
      return "DBridge";
    case kBinkleyMailer:
      return "Binkley/Xenia";
    case kPortalOfPowerMailer:
      return "PortalOfPower";
    case kMcMailMailer:
      return "McMail";
    default:
      return "Unknown Mailer";
  }
}

Failure DecodeConfiguration(std::string_view bytes, const std::string& fileName,
                            std::uint32_t groupMask, Configuration* config, ConfigStage* reached) {
  *config = Configuration{};
  *reached = ConfigStage::kNothing;
  FieldReader in{
      .bytes = bytes, .fileName = fileName, .fileSize = static_cast<std::int64_t>(bytes.size())};
  return DecodeInOrder(in, groupMask, *config, reached);
}

Failure DecodeConfigurationFrom(std::uint64_t fileSize, const ConfigWindowReader& read,
                                const std::string& fileName, std::uint32_t groupMask,
                                Configuration* config, ConfigStage* reached) {
  *config = Configuration{};
  *reached = ConfigStage::kNothing;
  FieldReader in{
      .fileName = fileName, .fileSize = static_cast<std::int64_t>(fileSize), .read = &read};
  return DecodeInOrder(in, groupMask, *config, reached);
}

}  // namespace dlward
