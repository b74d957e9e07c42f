// Stored messages: one netmail per file in the netmail directory, named by
// a number, in the FTS-0001 layout whose bytes 176..183 carry the zones and
// points (a 190-byte header, then the text). The mail processor and the
// mailer route them from there.
#pragma once

#include <cstdint>
#include <string>

#include "common/ftn_address.h"
#include "config/config_model.h"
#include "netmail/message_stamp.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// Attribute bits of FTS-0001.
constexpr std::uint16_t kAttributePrivate = 0x0001;
constexpr std::uint16_t kAttributeFileAttached = 0x0010;
constexpr std::uint16_t kAttributeKillSent = 0x0080;
constexpr std::uint16_t kAttributeLocal = 0x0100;
constexpr std::uint16_t kAttributeHold = 0x0200;

constexpr std::size_t kMaxToName = 36;
constexpr std::size_t kMaxSubject = 72;

struct StoredMessageRequest {
  FtnAddress orig;
  std::string origText;  // canonical address text of the origin
  FtnAddress dest;
  std::string destText;  // canonical address text of the destination
  std::string toName;    // at most kMaxToName characters
  std::string subject;   // at most kMaxSubject characters
  std::uint16_t attribute = 0;
  std::string body;  // lines each ended by a carriage return; may be empty
};

// The number for the next message in `netmailDir` (ending in a separator):
// one above the highest number any *.MSG name there starts with, 1 when
// there is none. Numbers are not limited to 16 bits. A directory that
// cannot be searched is failure kPathNotFound naming it and its host path.
Failure NextMessageNumber(const std::string& netmailDir, std::int64_t* number);

// Message numbers stay within 32 bits: a netmail directory that holds the
// highest one is a failure (kOverflow) naming that message.
inline constexpr std::int64_t kHighestMessageNumber = 4294967295;
Failure HighestNumberTaken(const std::string& netmailDir);

// Takes a message stamp and a number and writes the message as
// config.system.netmailDir + number + ".MSG". It is written complete
// under a temporary name first and renamed without replacing anything; a
// number taken meanwhile gives way to the next. A ToName or Subject over
// its limit, or an address text without ".", is kInvalidArgument before
// anything is written; a missing or unwritable netmail directory names the
// message that was to be written, with its host path. The MSGID serial comes
// from AssignMsgidSerial. Nothing half-written stays behind. *fileName, when given, gets
// the name of the message written.
Failure WriteStoredMessage(const RunSettings& settings, const Configuration& config, RunLog& log,
                           MessageNumbering& numbering, const StoredMessageRequest& request,
                           std::string* fileName = nullptr);

// The whole message as written for `stamp`.
Failure StoredMessageBytes(const StoredMessageRequest& request, const MessageStamp& stamp,
                           const std::string& banner, std::string* bytes);

}  // namespace dlward
