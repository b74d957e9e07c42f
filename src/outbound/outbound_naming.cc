#include "outbound/outbound_naming.h"

#include <optional>

#include "common/digit_text.h"
#include "common/ftn_address.h"
#include "platform/dos_names.h"

namespace dlward {
namespace {

// The zone extension has at least three hexadecimal digits; a BSO mailer
// writes zone 4096 as ".1000".
constexpr int kZoneDigits = 3;

const AkaEntry* FirstAkaOfZone(const Configuration& config, int zone) {
  for (const AkaEntry& aka : config.akaTable) {
    // A vacant entry has zone 0 and no address: it stands for no zone.
    if (!aka.address.empty() && aka.zone == zone) return &aka;
  }
  return nullptr;
}

// The outbound directory of a zone below the parent of the main outbound;
// nothing for a negative zone without an own address.
std::optional<std::string> ZoneDirectory(const Configuration& config, int zone) {
  if (const AkaEntry* aka = FirstAkaOfZone(config, zone)) return aka->outboundSubdir;
  if (zone < 0) return std::nullopt;
  return platform::UpperCaseCp437(config.outbound.leaf + "." +
                                  HexDigits(static_cast<unsigned>(zone), kZoneDigits) + "\\");
}

// A word of 32768 or more shows as a negative number and has no name of
// four (or eight) hexadecimal digits.
bool HasHexName(const FtnAddress& address) {
  return address.net >= 0 && address.node >= 0 && address.point >= 0;
}

std::string FileBase(const FtnAddress& address) {
  std::string node = HexDigits(static_cast<unsigned>(address.net), 4) +
                     HexDigits(static_cast<unsigned>(address.node), 4);
  if (address.point == 0) return node;
  return node + ".PNT\\" + HexDigits(static_cast<unsigned>(address.point), 8);
}

}  // namespace

Failure NodeFileBase(const Configuration& config, std::string_view addressText,
                     std::string* basePath) {
  const std::optional<FtnAddress> address = ParseFtnAddress(addressText);
  std::optional<std::string> zoneDirectory;
  if (address && HasHexName(*address)) zoneDirectory = ZoneDirectory(config, address->zone);
  if (!zoneDirectory) return Fail(kInvalidArgument, "outbound name of", std::string(addressText));
  *basePath = config.outbound.parentDir + *zoneDirectory + FileBase(*address);
  return Failure{};
}

}  // namespace dlward
