#include "netmail/stored_message.h"

#include <algorithm>
#include <cassert>

#include "common/binary_fields.h"
#include "netmail/kludge_lines.h"
#include "netmail/msgid_serial.h"
#include "netmail/would_write.h"
#include "platform/files.h"
#include "run/dos_search.h"
#include "run/dry_run.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

// Stored-message header, 190 bytes, little-endian 16-bit words:
//   0 from-name, 36 bytes     36 to-name, 36 bytes    72 subject, 72 bytes
//     (each filled with 0; a text of full length has no terminator)
// 144 date text, 20 bytes with its terminator
// 164 times read (0)        166 destination node    168 origin node
// 170 cost (0)              172 origin net          174 destination net
// 176 destination zone      178 origin zone         180 destination point
// 182 origin point          184 reply-to (0)        186 attribute
// 188 next reply (0)
// The text follows, ended by one byte 0 that ends the file.
constexpr std::size_t kFromNameSize = 36;
constexpr std::size_t kDateOffset = 144;
constexpr std::size_t kDateSize = 20;
constexpr std::size_t kZonesOffset = 176;
constexpr std::size_t kHeaderSize = 190;

// Numbers above this are not told apart; no netmail directory gets there.
constexpr std::int64_t kLargestNumber = 999999999999999;

// Enough tries for every number that another writer could take meanwhile.
constexpr int kNumberAttempts = 10000;

// The number a stored message's file is named by: the digits its name
// starts with (12 of "12.MSG"), 0 when it starts with none.
std::int64_t MessageFileNumber(std::string_view name) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > kLargestNumber) return kLargestNumber;
  }
  return value;
}

void PutHeader(std::string& out, const StoredMessageRequest& request, const MessageStamp& stamp,
               const std::string& banner) {
  static_assert(kFromNameSize + kMaxToName + kMaxSubject == kDateOffset);
  assert(request.toName.size() <= kMaxToName && request.subject.size() <= kMaxSubject);
  assert(stamp.dateText.size() < kDateSize);
  char header[kHeaderSize] = {};  // times read, cost, reply-to, next reply: 0
  StoreText(header, std::string_view(banner).substr(0, kFromNameSize));
  StoreText(header + kFromNameSize, request.toName);
  StoreText(header + kFromNameSize + kMaxToName, request.subject);
  StoreText(header + kDateOffset, stamp.dateText);
  StoreInt16(header + 166, request.dest.node);
  StoreInt16(header + 168, request.orig.node);
  StoreInt16(header + 172, request.orig.net);
  StoreInt16(header + 174, request.dest.net);
  StoreInt16(header + kZonesOffset, request.dest.zone);
  StoreInt16(header + 178, request.orig.zone);
  StoreInt16(header + 180, request.dest.point);
  StoreInt16(header + 182, request.orig.point);
  StoreUint16(header + 186, request.attribute);
  out.append(header, kHeaderSize);
}

Failure CheckNameLengths(const StoredMessageRequest& request) {
  if (request.toName.size() > kMaxToName) {
    return Fail(kInvalidArgument, "write message to", request.toName);
  }
  if (request.subject.size() > kMaxSubject) {
    return Fail(kInvalidArgument, "write message subject", request.subject);
  }
  return Failure{};
}

// The whole message, for a request whose lengths and addresses are checked.
void MessageBytes(const StoredMessageRequest& request, const MessageStamp& stamp,
                  const std::string& banner, const IntlAddresses& intl, std::string* bytes) {
  std::string& out = *bytes;
  out.clear();
  out.reserve(kHeaderSize + kAddressKludgeRoom + request.body.size() + banner.size() + 8);
  PutHeader(out, request, stamp, banner);
  AppendAddressKludges(out, request.orig, request.dest, intl, stamp.msgidSerial);
  out.append(request.body).push_back(kLineEnd);
  AppendTearLine(out, banner);
  out.push_back(kLineEnd);
  PutZeros(out, 1);  // end of text and file
}

std::string MessageFileName(const std::string& netmailDir, std::int64_t number) {
  return netmailDir + std::to_string(number) + ".MSG";
}

// Renames the complete message to the first free number from `number` on.
// On success *number is the number the message got.
Failure PutUnderFreeNumber(TemporaryFile& temporary, const std::string& netmailDir,
                           std::int64_t* number, std::string* fileName) {
  Failure failure;
  for (int attempt = 0; attempt < kNumberAttempts; ++attempt, ++*number) {
    if (*number > kHighestMessageNumber) {
      DiscardTemporaryFile(temporary.name);
      return HighestNumberTaken(netmailDir);
    }
    *fileName = MessageFileName(netmailDir, *number);
    failure = PutInPlace(temporary, *fileName);
    if (failure.number != kFileExists) return failure;
  }
  DiscardTemporaryFile(temporary.name);
  return failure;
}

}  // namespace

Failure HighestNumberTaken(const std::string& netmailDir) {
  return Fail(kOverflow, "number a message beyond the highest number, which is taken, in",
              MessageFileName(netmailDir, kHighestMessageNumber));
}

Failure NextMessageNumber(const std::string& netmailDir, std::int64_t* number) {
  // The names alone: a directory of many messages is not looked at file by
  // file for sizes and dates nobody reads.
  const std::string pattern = netmailDir + "*.MSG";
  std::vector<std::string> names;
  const int result = platform::FindNames(pattern, &names);
  if (result == kSearchNoPath) {
    std::string hostPath;
    if (platform::ResolvePath(netmailDir, &hostPath)) hostPath.clear();
    return FailAt(kPathNotFound, "search", netmailDir, hostPath);
  }
  if (Failure f = SearchFailure(result, pattern)) return f;
  std::int64_t highest = 0;
  for (const std::string& name : names) highest = std::max(highest, MessageFileNumber(name));
  // Readers keep a message's number in 32 bits.
  if (highest >= kHighestMessageNumber) return HighestNumberTaken(netmailDir);
  *number = highest + 1;
  return Failure{};
}

Failure StoredMessageBytes(const StoredMessageRequest& request, const MessageStamp& stamp,
                           const std::string& banner, std::string* bytes) {
  if (Failure f = CheckNameLengths(request)) return f;
  IntlAddresses intl;
  if (Failure f = ShortenForIntl(request.origText, request.destText, &intl)) return f;
  MessageBytes(request, stamp, banner, intl, bytes);
  return Failure{};
}

Failure WriteStoredMessage(const RunSettings& settings, const Configuration& config, RunLog& log,
                           MessageNumbering& numbering, const StoredMessageRequest& request,
                           std::string* fileName) {
  if (OnlyNarrates()) return NarrateStoredMessage(settings, config, log, numbering, request);
  const std::string& netmailDir = config.system.netmailDir;
  MessageStamp stamp = TakeMessageStamp(numbering);
  // Checked before the serial is taken: a request that cannot be written
  // costs no serial and writes nothing.
  if (Failure f = CheckNameLengths(request)) return f;
  IntlAddresses intl;
  if (Failure f = ShortenForIntl(request.origText, request.destText, &intl)) return f;
  if (Failure f = AssignMsgidSerial(numbering, stamp)) return f;
  std::string bytes;
  MessageBytes(request, stamp, settings.banner, intl, &bytes);
  // The directory is searched once per run: what the search could show
  // later is only what this run wrote itself (a number another program
  // takes meanwhile is stepped over when the message is put in place).
  std::int64_t number = numbering.lastMessageNumber + 1;
  if (numbering.lastMessageNumber == 0) {
    if (Failure f = NextMessageNumber(netmailDir, &number)) return f;
  }
  TemporaryFile temporary;
  if (Failure f = WriteTemporaryFile(netmailDir, bytes, &temporary)) {
    return AboutFinalFile(f, MessageFileName(netmailDir, number));
  }
  std::string placedName;
  std::string& placed = fileName != nullptr ? *fileName : placedName;
  if (Failure f = PutUnderFreeNumber(temporary, netmailDir, &number, &placed)) {
    return AboutFinalFile(f, placed);
  }
  numbering.lastMessageNumber = number;
  ++numbering.messagesWritten;
  return Failure{};
}

}  // namespace dlward
