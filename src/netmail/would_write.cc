/*
 * Works out the name a request packet or stored message would get and logs it, creating no file.
 * Both functions compose the bytes first and drop them, so a request that cannot be composed
 * returns its failure before a line is logged. As no file appears to hold a name, the shared
 * MessageNumbering has to carry the numbers from one call to the next.
 */
#include "netmail/would_write.h"

#include <string>

#include "netmail/message_stamp.h"
#include "run/dos_search.h"
#include "run/screen_log.h"

namespace dlward {
namespace {

// Any result but kSearchFound, a failed search included, counts as a free name.
bool Exists(const std::string& name) {
  FileProbe probe;
  return FileFindFirst(probe, name) == kSearchFound;
}

}  // namespace

Failure NarratePacket(const RunSettings& settings, const Configuration& config, RunLog& log,
                      MessageNumbering& numbering, const PacketRequest& request) {
  const std::string& directory = config.system.inboundDir;
  MessageStamp stamp = TakeMessageStamp(numbering);
  std::string bytes;
  if (Failure f = PacketBytes(request, stamp, settings.banner, &bytes)) return f;
  // A name already taken makes the writer step to the next counter value,
  // as many times as it would.
  for (int attempt = 1; attempt < kPacketNameAttempts && Exists(directory + PacketFileName(stamp));
       ++attempt) {
    // Changes the stamp too, so the loop condition tests a new name next time.
    AdvanceMessageCounter(numbering, stamp);
  }
  LogLine(log, "Would write : packet " + directory + PacketFileName(stamp) + " to " +
                   request.toName + ": " + request.bodyLine);
  return Failure{};
}

Failure NarrateStoredMessage(const RunSettings& settings, const Configuration& config, RunLog& log,
                             MessageNumbering& numbering, const StoredMessageRequest& request) {
  const std::string& netmailDir = config.system.netmailDir;
  const MessageStamp stamp = TakeMessageStamp(numbering);
  std::string bytes;
  if (Failure f = StoredMessageBytes(request, stamp, settings.banner, &bytes)) return f;
  // With 42 kept this gives 43 without a search; only a kept 0 leads to one.
  std::int64_t number = numbering.lastMessageNumber + 1;
  if (numbering.lastMessageNumber == 0 && NextMessageNumber(netmailDir, &number)) number = 0;
  std::string name = netmailDir + "?.MSG";
  if (number > 0) {
    name = netmailDir + std::to_string(number) + ".MSG";
    // Without this the next message would be given the same number again.
    numbering.lastMessageNumber = number;
  }
  LogLine(log, "Would write : message " + name + " to " + request.toName +
                   ", subject: " + request.subject);
  return Failure{};
}

}  // namespace dlward
