// Pause requests of ours that the mail processor has not tossed yet: a run
// started again before the processor ran must not ask a second time, nor
// tell the downlink and the sysop twice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config_model.h"
#include "platform/failure.h"

namespace dlward {

// One request packet of ours in the inbound.
struct WaitingRequest {
  std::string packet;       // the file, as the inbound directory and its name
  std::string nodeAddress;  // canonical text of the packet's origin: the node
  std::string toName;       // the manager it asks, as written
  std::string dateText;     // when it was written ("17 Dec 26  03:15:00")
};

// Reads the header and the message of every *.PKT in the inbound directory
// and keeps those this program wrote: one netmail whose PID names it. A
// packet that cannot be read as one is passed over (it is someone else's);
// an inbound that cannot be listed ends the run.
Failure FindWaitingRequests(const Configuration& config, std::vector<WaitingRequest>* found);

// The first of `waiting` that `node` sent to `manager` (compared without
// regard to case); nullptr when none waits.
const WaitingRequest* WaitingRequestOf(const std::vector<WaitingRequest>& waiting,
                                       std::string_view nodeAddress, std::string_view manager);

}  // namespace dlward
