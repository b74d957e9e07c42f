// Request packets: a netmail that looks as if a downlink had sent it,
// written as a type-2+ packet (FTS-0001 with the capability word of
// FSC-0039) of exactly one message into the inbound directory, where the
// mail processor tosses it like any packet from that node.
#pragma once

#include <string>

#include "common/ftn_address.h"
#include "config/config_model.h"
#include "netmail/message_stamp.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

struct PacketRequest {
  FtnAddress orig;             // the downlink: origin of packet and message
  std::string origText;        // its canonical address text
  FtnAddress dest;             // the own address the downlink uses
  std::string destText;        // its canonical address text
  std::string toName;          // "AreaFix" or the file manager's name
  std::string fromName;        // the downlink's sysop
  std::string subject;         // the downlink's AreaFix password
  std::string packetPassword;  // at most 8 characters; more are cut off
  std::string bodyLine;        // the one command line, e.g. "%PAUSE"
};

// Takes a message stamp and writes the packet into
// config.system.inboundDir under the name of PacketFileName. The packet
// is written complete under a temporary name first and renamed without
// replacing anything; when its name is taken, the next counter value gives
// the next name. The MSGID serial comes from AssignMsgidSerial. Failures: an
// address text without "." is kInvalidArgument; a missing or unwritable
// inbound directory names the packet that was to be written, with its host
// path. Nothing half-written stays behind.
Failure WritePacket(const RunSettings& settings, const Configuration& config, RunLog& log,
                    MessageNumbering& numbering, const PacketRequest& request);

// Eight hexadecimal digits of the time word and the counter word, ".PKT".
std::string PacketFileName(const MessageStamp& stamp);

// The names WritePacket tries for one packet: the counter word gives 65536
// names per time word.
inline constexpr int kPacketNameAttempts = 65536;

// The whole packet as written for `stamp`.
Failure PacketBytes(const PacketRequest& request, const MessageStamp& stamp,
                    const std::string& banner, std::string* bytes);

}  // namespace dlward
