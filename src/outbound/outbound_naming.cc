#include "outbound/outbound_naming.h"

#include <optional>
#include <string>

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

// The outbound directory of a zone without an own address, below the
// parent of the main outbound.
std::string OtherZoneDirectory(const Configuration& config, int zone) {
  return platform::UpperCaseCp437(config.outbound.leaf + "." +
                                  HexDigits(static_cast<unsigned>(zone), kZoneDigits) + "\\");
}

// A word of 32768 or more shows as a negative number and has no name of
// four (or eight) hexadecimal digits.
bool HasHexName(const FtnAddress& address) {
  return address.net >= 0 && address.node >= 0 && address.point >= 0;
}

void AppendFileBase(std::string& path, const FtnAddress& address) {
  AppendHexDigits(path, static_cast<unsigned>(address.net), 4);
  AppendHexDigits(path, static_cast<unsigned>(address.node), 4);
  if (address.point == 0) return;
  path += ".PNT\\";
  AppendHexDigits(path, static_cast<unsigned>(address.point), 8);
}

}  // namespace

Failure NodeFileBase(const Configuration& config, std::string_view addressText,
                     std::string* basePath) {
  const std::optional<FtnAddress> address = ParseFtnAddress(addressText);
  const bool named = address && HasHexName(*address);
  const AkaEntry* aka = named ? FirstAkaOfZone(config, address->zone) : nullptr;
  if (!named || (aka == nullptr && address->zone < 0)) {
    return Fail(kInvalidArgument, "outbound name of", std::string(addressText));
  }
  // "C:\FIDO\" "OUT.002\" "0123ABCD" ".PNT\" "00000001": one string, room
  // for all of it reserved once. Most zones are those of an own address,
  // whose directory is taken as it stands.
  const std::string other =
      aka != nullptr ? std::string() : OtherZoneDirectory(config, address->zone);
  const std::string& zoneDirectory = aka != nullptr ? aka->outboundSubdir : other;
  basePath->clear();
  basePath->reserve(config.outbound.parentDir.size() + zoneDirectory.size() + 8 + 5 + 8);
  *basePath += config.outbound.parentDir;
  *basePath += zoneDirectory;
  AppendFileBase(*basePath, *address);
  return Failure{};
}

}  // namespace dlward
