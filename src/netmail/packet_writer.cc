#include "netmail/packet_writer.h"

#include <cassert>
#include <cstdint>

#include "common/binary_fields.h"
#include "common/digit_text.h"
#include "netmail/kludge_lines.h"
#include "netmail/msgid_serial.h"
#include "netmail/would_write.h"
#include "run/dry_run.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

// Packet header, 58 bytes, little-endian 16-bit words unless noted:
//   0 origin node        2 destination node    4 year (all four digits)
//   6 month (0 = Jan)    8 day                10 hour
//  12 minute            14 second             16 baud (0)
//  18 packet type (2)   20 origin net         22 destination net
//  24 product code low (byte)                 25 revision major (byte)
//  26 packet password, 8 bytes filled with 0, no terminator at 8 characters
//  34 origin zone       36 destination zone   38 auxiliary net (0)
//  40 capability validation copy (0x0100)     42 product code high (byte)
//  43 revision minor (byte)                   44 capability word (0x0001)
//  46 origin zone       48 destination zone   50 origin point
//  52 destination point 54 product data, 4 bytes
constexpr std::size_t kPasswordOffset = 26;
constexpr std::size_t kPasswordSize = 8;
constexpr std::size_t kOrigZoneOffset = 34;
constexpr std::size_t kCapabilityCopyOffset = 40;
constexpr std::size_t kHeaderSize = 58;
constexpr std::uint16_t kPacketType = 2;
constexpr std::uint16_t kCapabilityWord = 0x0001;  // type 2+
constexpr std::uint16_t kCapabilityCopy = 0x0100;  // the same, byte-swapped

// Packed message, from the end of the header:
//   0 message type (2)   2 origin node         4 destination node
//   6 origin net         8 destination net    10 attribute
//  12 cost              14 date text, 20 bytes with its terminator
//  34 to-name, from-name, subject, text: each ended by byte 0
// After the message a 16-bit 0 ends the packet.
constexpr std::size_t kMessageDateOffset = 14;
constexpr std::size_t kMessageNamesOffset = 34;
constexpr std::uint16_t kMessageType = 2;
constexpr std::uint16_t kPrivate = 0x0001;

void PutHeader(std::string& out, const PacketRequest& request, const MessageStamp& stamp) {
  char header[kHeaderSize] = {};  // baud, product codes and data, revisions, auxiliary net: 0
  StoreInt16(header + 0, request.orig.node);
  StoreInt16(header + 2, request.dest.node);
  StoreUint16(header + 4, static_cast<std::uint16_t>(stamp.year));
  StoreUint16(header + 6, static_cast<std::uint16_t>(stamp.month - 1));
  StoreUint16(header + 8, static_cast<std::uint16_t>(stamp.day));
  StoreUint16(header + 10, static_cast<std::uint16_t>(stamp.hour));
  StoreUint16(header + 12, static_cast<std::uint16_t>(stamp.minute));
  StoreUint16(header + 14, static_cast<std::uint16_t>(stamp.second));
  StoreUint16(header + 18, kPacketType);
  StoreInt16(header + 20, request.orig.net);
  StoreInt16(header + 22, request.dest.net);
  StoreText(header + kPasswordOffset,
            std::string_view(request.packetPassword).substr(0, kPasswordSize));
  StoreInt16(header + kOrigZoneOffset, request.orig.zone);
  StoreInt16(header + 36, request.dest.zone);
  StoreUint16(header + kCapabilityCopyOffset, kCapabilityCopy);
  StoreUint16(header + 44, kCapabilityWord);
  StoreInt16(header + 46, request.orig.zone);
  StoreInt16(header + 48, request.dest.zone);
  StoreInt16(header + 50, request.orig.point);
  StoreInt16(header + 52, request.dest.point);
  out.append(header, kHeaderSize);
}

void PutMessageHeader(std::string& out, const PacketRequest& request, const MessageStamp& stamp) {
  char header[kMessageNamesOffset] = {};  // cost: 0; the date text ends with a byte 0
  StoreUint16(header + 0, kMessageType);
  StoreInt16(header + 2, request.orig.node);
  StoreInt16(header + 4, request.dest.node);
  StoreInt16(header + 6, request.orig.net);
  StoreInt16(header + 8, request.dest.net);
  StoreUint16(header + 10, kPrivate);
  assert(stamp.dateText.size() < kMessageNamesOffset - kMessageDateOffset);
  StoreText(header + kMessageDateOffset, stamp.dateText);
  out.append(header, kMessageNamesOffset);
}

// The text of the packed message, ended by byte 0.
void PutMessageText(std::string& out, const PacketRequest& request, const MessageStamp& stamp,
                    const IntlAddresses& intl, const std::string& banner) {
  AppendAddressKludges(out, request.orig, request.dest, intl, stamp.msgidSerial);
  out.push_back(kKludgeMarker);
  out.append("PID: ").append(banner).push_back(kLineEnd);
  out.append(request.bodyLine).push_back(kLineEnd);
  AppendTearLine(out, banner);
  out.push_back(kLineEnd);
  PutZeros(out, 1);
}

// The whole packet, for a request whose addresses are checked.
void BuildPacket(const PacketRequest& request, const MessageStamp& stamp, const IntlAddresses& intl,
                 const std::string& banner, std::string* bytes) {
  std::string& out = *bytes;
  out.clear();
  out.reserve(kHeaderSize + kMessageNamesOffset + request.toName.size() + request.fromName.size() +
              request.subject.size() + kAddressKludgeRoom + 2 * banner.size() +
              request.bodyLine.size() + 16);
  PutHeader(out, request, stamp);
  PutMessageHeader(out, request, stamp);
  PutTerminatedText(out, request.toName);
  PutTerminatedText(out, request.fromName);
  PutTerminatedText(out, request.subject);
  PutMessageText(out, request, stamp, intl, banner);
  PutUint16(out, 0);  // end of packet
}

}  // namespace

std::string PacketFileName(const MessageStamp& stamp) {
  return HexDigits(stamp.timeWord, 4) + HexDigits(CounterWord(stamp), 4) + ".PKT";
}

Failure PacketBytes(const PacketRequest& request, const MessageStamp& stamp,
                    const std::string& banner, std::string* bytes) {
  IntlAddresses intl;
  if (Failure f = ShortenForIntl(request.origText, request.destText, &intl)) return f;
  BuildPacket(request, stamp, intl, banner, bytes);
  return Failure{};
}

Failure WritePacket(const RunSettings& settings, const Configuration& config, RunLog& log,
                    MessageNumbering& numbering, const PacketRequest& request) {
  if (OnlyNarrates()) return NarratePacket(settings, config, log, numbering, request);
  const std::string& directory = config.system.inboundDir;
  MessageStamp stamp = TakeMessageStamp(numbering);
  // Checked before the serial is taken: a request that cannot be written
  // (an address text without a point) costs no serial and writes nothing.
  IntlAddresses intl;
  if (Failure f = ShortenForIntl(request.origText, request.destText, &intl)) return f;
  if (Failure f = AssignMsgidSerial(numbering, stamp)) return f;
  std::string bytes;
  BuildPacket(request, stamp, intl, settings.banner, &bytes);
  TemporaryFile temporary;
  if (Failure f = WriteTemporaryFile(directory, bytes, &temporary)) {
    return AboutFinalFile(f, directory + PacketFileName(stamp));
  }
  // A name taken by another packet: the next counter value names this one.
  Failure failure;
  for (int attempt = 0; attempt < kPacketNameAttempts; ++attempt) {
    if (attempt > 0) AdvanceMessageCounter(numbering, stamp);
    failure = PutInPlace(temporary, directory + PacketFileName(stamp));
    if (!failure) ++numbering.packetsWritten;
    if (failure.number != kFileExists) break;
  }
  if (failure.number == kFileExists) DiscardTemporaryFile(temporary.name);
  return failure ? AboutFinalFile(failure, directory + PacketFileName(stamp)) : failure;
}

}  // namespace dlward
