// What a dry run does where a real run writes a request packet or a stored
// message: it composes the file exactly as the real run would (so a request
// the real run could not compose fails the same way), finds the name it
// would get, and names it in the log instead of writing it.
#pragma once

#include "config/config_model.h"
#include "netmail/packet_writer.h"
#include "netmail/stored_message.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// "Would write : packet <inbound>\<name>.PKT to <manager>: <command>"
Failure NarratePacket(const RunSettings& settings, const Configuration& config, RunLog& log,
                      MessageNumbering& numbering, const PacketRequest& request);

// "Would write : message <netmail>\<n>.MSG to <name>, subject: <subject>";
// the number the real run would take next. A netmail directory that cannot
// be searched gives the name "?.MSG": that failure belongs to writing.
Failure NarrateStoredMessage(const RunSettings& settings, const Configuration& config, RunLog& log,
                             MessageNumbering& numbering, const StoredMessageRequest& request);

}  // namespace dlward
