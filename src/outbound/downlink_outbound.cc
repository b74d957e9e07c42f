#include "outbound/downlink_outbound.h"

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
  if (dot == std::string_view::npos || path[dot] != '.' || path.size() - dot != 4) return "";
  return platform::UpperCaseCp437(path.substr(dot + 2));
}

}  // namespace

OutboundPlace OutboundPlaceOf(const Configuration& config, std::string_view address) {
  OutboundPlace place;
  place.address = address;
  place.unnamed = NodeFileBase(config, address, &place.base);
  if (place.unnamed) return place;
  place.directory = DirectoryPart(place.base);
  place.busyFlag = BusyFlagName(place.base);
  return place;
}

DownlinkOutbound DownlinkOutboundOf(const Configuration& config, const NodeRecord& node) {
  DownlinkOutbound outbound;
  outbound.places.push_back(OutboundPlaceOf(config, node.mailAddress));
  if (node.address != node.mailAddress) {
    outbound.places.push_back(OutboundPlaceOf(config, node.address));
  }
  return outbound;
}

std::string BusyFlagName(const std::string& base) {
  if (!platform::NamesAreCaseSensitive()) return base + ".BSY";
  std::string flag = base + ".bsy";
  const std::size_t separator = platform::LastSeparator(base);
  const std::size_t leaf = separator == std::string::npos ? 0 : separator + 1;
  for (std::size_t i = leaf; i < base.size(); ++i) flag[i] = platform::LowerAscii(flag[i]);
  return flag;
}

bool IsFlowFile(std::string_view path) { return ExtensionEnd(path) == "LO"; }

bool IsFlowFileOrPacket(std::string_view path) {
  const std::string ending = ExtensionEnd(path);
  return ending == "LO" || ending == "UT";
}

}  // namespace dlward
