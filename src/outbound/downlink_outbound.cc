#include "outbound/downlink_outbound.h"

#include <string>
#include <utility>

#include "outbound/outbound_naming.h"
#include "platform/dos_names.h"
#include "platform/file_operations.h"
#include "run/dos_path.h"

namespace dlward {
namespace {

// The last two letters of an extension of three letters, in capitals; ""
// when `path` has no such extension.
std::string ExtensionEnd(std::string_view path) {
  const std::size_t dot = path.find_last_of(".\\/");
  // Looking for separators as well as the dot keeps a directory's extension out: in
  // OUT.FLO\00F004D2 the last hit is the backslash. The 4 counts the dot and three letters.
  if (dot == std::string_view::npos || path[dot] != '.' || path.size() - dot != 4) return "";
  // Skips the dot and the first letter, so .FLO and .hlo both give "LO".
  return platform::UpperCaseCp437(path.substr(dot + 2));
}

// Our busy flag for `base`, spelt in `flag` (see BusyFlagName).
void SpellBusyFlag(std::string_view base, std::string& flag) {
  flag.reserve(base.size() + 4);
  flag.assign(base);
  if (!platform::NamesAreCaseSensitive()) {
    flag += ".BSY";
    return;
  }
  flag += ".bsy";
  for (std::size_t i = DirectoryPartSize(base); i < base.size(); ++i)
    flag[i] = platform::LowerAscii(flag[i]);
}

// Fills `place` for `address`, in the room its strings already have; each
// name is built in its own string once.
void FillPlace(const Configuration& config, std::string_view address, OutboundPlace& place) {
  place.address = address;
  if (Failure f = NodeFileBase(config, address, &place.base)) {
    place.base.clear();
    place.directory.clear();
    place.busyFlag.clear();
    place.unnamed = std::move(f);
    return;
  }
  if (place.unnamed) place.unnamed = Failure{};
  // The base's directory as DirectoryPart spells it, in the room kept.
  place.directory.assign(place.base, 0, DirectoryPartSize(place.base));
  SpellBusyFlag(place.base, place.busyFlag);
}

}  // namespace

OutboundPlace OutboundPlaceOf(const Configuration& config, std::string_view address) {
  OutboundPlace place;
  FillPlace(config, address, place);
  return place;
}

DownlinkOutbound DownlinkOutboundOf(const Configuration& config, const NodeRecord& node) {
  DownlinkOutbound outbound;
  RefillDownlinkOutbound(config, node, outbound);
  return outbound;
}

void RefillDownlinkOutbound(const Configuration& config, const NodeRecord& node,
                            DownlinkOutbound& outbound) {
  // The places are filled where they stay: a place holds eight strings.
  const bool twoPlaces = node.address != node.mailAddress;
  outbound.places.resize(twoPlaces ? 2 : 1);
  FillPlace(config, node.mailAddress, outbound.places[0]);
  if (twoPlaces) FillPlace(config, node.address, outbound.places[1]);
}

std::string BusyFlagName(const std::string& base) {
  std::string flag;
  SpellBusyFlag(base, flag);
  return flag;
}

bool IsFlowFile(std::string_view path) { return ExtensionEnd(path) == "LO"; }

bool IsFlowFileOrPacket(std::string_view path) {
  const std::string ending = ExtensionEnd(path);
  return ending == "LO" || ending == "UT";
}

}  // namespace dlward
