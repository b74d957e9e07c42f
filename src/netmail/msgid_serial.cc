/*
 * Gives each message its serial from a block of numbers that is reserved in a file before any of
 * them is used. The reserved end and the next serial live in MessageNumbering, so the same object
 * has to be passed for every message of a run. The file is read only while no block is held, and
 * written when the block is used up. Serials left over when a run ends are skipped, not reused.
 */
#include "netmail/msgid_serial.h"

#include <algorithm>
#include <charconv>

#include "common/digit_text.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/dos_path.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

constexpr std::uint64_t kSerialRange = 0x100000000;  // eight hexadecimal digits
constexpr std::size_t kLongestSerialFile = 16;

// The value of 1 to 8 hexadecimal digits, optionally followed by a line end.
bool ParseSerialText(std::string_view text, std::uint64_t* value) {
  const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
  // "65E9B470\r\n" gives end 8 and passes. An empty text, nine digits or anything but line ends
  // after the first line end fails.
  if (end == 0 || end > 8 || text.find_first_not_of("\r\n", end) != std::string_view::npos) {
    return false;
  }
  const auto [stop, error] = std::from_chars(text.data(), text.data() + end, *value, 16);
  // The conversion stops at the first character that is no digit, so "12G4" is caught by comparing
  // the stop position.
  return error == std::errc{} && stop == text.data() + end;
}

// The first serial the file allows; 0 when there is no file yet.
Failure ReadSerialFile(const std::string& name, std::uint64_t* first) {
  *first = 0;
  platform::File file;
  Failure failure = platform::OpenForReading(name, &file);
  // With no file the value stays 0, and the clock decides in AssignMsgidSerial.
  if (failure.number == kFileNotFound) return Failure{};
  if (failure) return failure;
  // One byte more than allowed, so that a longer file shows itself by its count.
  char bytes[kLongestSerialFile + 1];
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(file, 0, bytes, sizeof bytes, &got)) return f;
  if (got > kLongestSerialFile || !ParseSerialText(std::string_view(bytes, got), first)) {
    Failure damaged = Fail(kInvalidArgument,
                           "read the next MSGID serial (eight hexadecimal digits; remove the file "
                           "and the clock gives it) from",
                           name);
    damaged.hostPath = file.hostPath;
    return damaged;
  }
  return Failure{};
}

Failure WriteSerialFile(const std::string& name, std::uint64_t first) {
  // The remainder keeps the text at eight digits, the most ParseSerialText accepts.
  const std::string text = HexDigits(static_cast<unsigned>(first % kSerialRange), 8) + "\r\n";
  std::string temporaryName;
  if (Failure f = WriteTemporaryFile(DirectoryPart(name), text, &temporaryName)) return f;
  if (Failure f = platform::RenameReplacing(temporaryName, name)) {
    DiscardTemporaryFile(temporaryName);
    return f;
  }
  platform::ForgetIfInterrupted(temporaryName);
  // A reservation lost with a power loss would hand its serials out again.
  return platform::SyncDirectoryOf(name);
}

}  // namespace

std::string SerialFileName(const MessageNumbering& numbering) {
  if (!numbering.serialFile.empty()) return numbering.serialFile;
  return platform::StartDirectoryFileName("DLWARD.SEQ");
}

Failure AssignMsgidSerial(MessageNumbering& numbering, MessageStamp& stamp) {
  std::uint64_t next = numbering.nextSerial;
  if (numbering.reservedSerialEnd == 0) {
    if (Failure f = ReadSerialFile(SerialFileName(numbering), &next)) return f;
    // A negative time becomes 0 before the cast, which would otherwise turn it into a huge serial.
    next = std::max(next, static_cast<std::uint64_t>(std::max(stamp.unixTime, 0LL)));
  }
  // A first run at 65E9B470 writes 65E9B570 and then serves 256 serials without another write. The
  // numbering changes only after the write succeeded, so a failure uses up nothing.
  if (next >= numbering.reservedSerialEnd) {
    if (Failure f = WriteSerialFile(SerialFileName(numbering), next + kSerialBlock)) return f;
    numbering.reservedSerialEnd = next + kSerialBlock;
  }
  stamp.msgidSerial = HexDigits(static_cast<unsigned>(next % kSerialRange), 8);
  numbering.nextSerial = next + 1;
  return Failure{};
}

}  // namespace dlward
