// What a dry run does where a real run writes a request packet or a stored
// message: it composes the file exactly as the real run would (so a request
// the real run could not compose fails the same way), finds the name it
// would get, and names it in the log instead of writing it.
#pragma once

#include "app/run_state.h"
#include "netmail/packet_writer.h"
#include "netmail/stored_message.h"
#include "platform/failure.h"

namespace dlward {

// "Would write : packet <inbound>\<name>.PKT to <manager>: <command>"
Failure NarratePacket(Run& run, const PacketRequest& request);

// "Would write : message <netmail>\<n>.MSG to <name>, subject: <subject>";
// the number the real run would take next. A netmail directory that cannot
// be searched gives the name "?.MSG": that failure belongs to writing.
Failure NarrateStoredMessage(Run& run, const StoredMessageRequest& request);

}  // namespace dlward
