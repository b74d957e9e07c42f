// Where a downlink's mail waits in the outbound, worked out once when the
// run comes to the downlink: each address it is reached under, with the
// outbound directory, the base of its file names and the name of our busy
// flag. The scan, AutoDel, the busy flags, the holding area and the notices
// all take their names from this one record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config_model.h"
#include "platform/failure.h"

namespace dlward {

// One address of a downlink and its files' names.
struct OutboundPlace {
  std::string address;    // zone:net/node.point, as the configuration gives it
  std::string base;       // C:\FIDO\OUT.002\0123ABCD (NodeFileBase)
  std::string directory;  // C:\FIDO\OUT.002\ (the base's directory, with the separator)
  std::string busyFlag;   // our busy flag for the base (BusyFlagName)
  // Set when the address has no outbound name; the names above are empty
  // then, and whatever works with the place fails with this.
  Failure unnamed;
};

struct DownlinkOutbound {
  // The mail address, then the node address when that text differs: mail
  // for the downlink may wait under either.
  std::vector<OutboundPlace> places;
};

// The place of one address. Reads nothing from disk.
OutboundPlace OutboundPlaceOf(const Configuration& config, std::string_view address);

// The record of `node`. Reads nothing from disk; an address without an
// outbound name is kept with its failure, so that what comes before it is
// still done as for any other downlink.
DownlinkOutbound DownlinkOutboundOf(const Configuration& config, const NodeRecord& node);

// Makes `outbound` the record of `node`, as DownlinkOutboundOf would, in
// the room its strings already have: a loop over the downlinks of a night
// that keeps one record allocates nothing for it after the first few.
void RefillDownlinkOutbound(const Configuration& config, const NodeRecord& node,
                            DownlinkOutbound& outbound);

// Our busy flag for an outbound base in the spelling the mailers look for:
// on a host that tells names apart by case they check "00f004d2.bsy" (which
// DOS emulators show as 00F004D2.BSY); elsewhere any spelling is the same
// name.
std::string BusyFlagName(const std::string& base);

// What an outbound file is by its extension of three letters, in any case
// and whatever the directories above it are called: a flow file (".FLO",
// ".hlo", ...) or a netmail packet (".OUT", ".cut", ...).
bool IsFlowFile(std::string_view path);
bool IsFlowFileOrPacket(std::string_view path);

}  // namespace dlward
