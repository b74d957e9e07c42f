// MSGID serials (FTS-0009): an origin address and serial must stay unique
// for years, or dupe checkers drop the later message. A serial is the
// number of seconds since 1970 at the first message of a run, counted up by
// one for every further message; the file DLWARD.SEQ in the start directory
// keeps the first serial a later run may use, so that a run that wrote more
// messages than seconds went by, or a run soon after it, never gives a
// serial twice. Eight hexadecimal digits last until 2106.
#pragma once

#include <cstdint>
#include <string>

#include "netmail/message_stamp.h"
#include "platform/failure.h"

namespace dlward {

// Serials reserved in the file at a time: the file is written once per
// block, not once per message.
inline constexpr std::uint64_t kSerialBlock = 256;

// Gives `stamp` the next serial of the run, in 8 upper-case hexadecimal
// digits: at least the stamp's Unix time and at least the serial file's
// value. Before giving a serial outside the reserved block it writes the
// end of the next block to the serial file (complete under a temporary name,
// then renamed over the old one). Failures: the file cannot be read,
// written or renamed; a file that does not hold 1 to 8 hexadecimal digits
// (kInvalidArgument). No serial is given on a failure.
Failure AssignMsgidSerial(MessageNumbering& numbering, MessageStamp& stamp);

// The serial file's name: numbering.serialFile, or DLWARD.SEQ in the start
// directory when that is empty.
std::string SerialFileName(const MessageNumbering& numbering);

}  // namespace dlward
