#include "netmail/would_write.h"

#include <string>

#include "netmail/message_stamp.h"
#include "run/file_helpers.h"
#include "run/screen_log.h"

namespace dlward {
namespace {

// As many names as the real writer tries.
constexpr int kNameAttempts = 65536;

bool Exists(const std::string& name) {
  FileProbe probe;
  return FileFindFirst(probe, name) == 0;
}

}  // namespace

Failure NarratePacket(Run& run, const PacketRequest& request) {
  const std::string& directory = run.config.system.inboundDir;
  MessageStamp stamp = TakeMessageStamp(run);
  std::string bytes;
  if (Failure f = PacketBytes(request, stamp, run.settings.banner, &bytes)) return f;
  // A name already taken makes the writer step to the next counter value.
  for (int attempt = 1; attempt < kNameAttempts && Exists(directory + PacketFileName(stamp));
       ++attempt) {
    AdvanceMessageCounter(run, stamp);
  }
  LogLine(run.log, "Would write : packet " + directory + PacketFileName(stamp) + " to " +
                       request.toName + ": " + request.bodyLine);
  return Failure{};
}

Failure NarrateStoredMessage(Run& run, const StoredMessageRequest& request) {
  const std::string& netmailDir = run.config.system.netmailDir;
  const MessageStamp stamp = TakeMessageStamp(run);
  std::string bytes;
  if (Failure f = StoredMessageBytes(request, stamp, run.settings.banner, &bytes)) return f;
  std::int64_t number = run.lastMessageNumber + 1;
  if (run.lastMessageNumber == 0 && NextMessageNumber(netmailDir, &number)) number = 0;
  std::string name = netmailDir + "?.MSG";
  if (number > 0) {
    name = netmailDir + std::to_string(number) + ".MSG";
    run.lastMessageNumber = number;
  }
  LogLine(run.log, "Would write : message " + name + " to " + request.toName +
                       ", subject: " + request.subject);
  return Failure{};
}

}  // namespace dlward
