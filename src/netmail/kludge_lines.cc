/*
 * Builds the control lines and the tear line of a netmail as text, shortening both addresses
 * before any line is composed.
 */
#include "netmail/kludge_lines.h"

#include <optional>

namespace dlward {
namespace {

std::string KludgeLine(std::string_view text) {
  std::string line(1, kKludgeMarker);
  line.append(text);
  line.push_back(kLineEnd);
  return line;
}

Failure Shortened(std::string_view text, std::string* shortText) {
  const std::optional<std::string> shortened = ShortAddressText(text);
  if (!shortened) return Fail(kInvalidArgument, "parse address", std::string(text));
  *shortText = *shortened;
  return Failure{};
}

}  // namespace

Failure AddressKludges(const FtnAddress& orig, std::string_view origText, const FtnAddress& dest,
                       std::string_view destText, std::string_view serial, std::string* lines) {
  // Both addresses are checked before lines is cleared, so a failure leaves the caller's text as
  // it was.
  std::string destShort;
  std::string origShort;
  if (Failure f = Shortened(destText, &destShort)) return f;
  if (Failure f = Shortened(origText, &origShort)) return f;
  lines->clear();
  // Mail from 2:2490/1000.0 to 2:240/100.5 gives "INTL 2:240/100 2:2490/1000", then TOPT 5 and no
  // FMPT.
  lines->append(KludgeLine("INTL " + destShort + " " + origShort));
  if (orig.point > 0) lines->append(KludgeLine("FMPT " + std::to_string(orig.point)));
  if (dest.point > 0) lines->append(KludgeLine("TOPT " + std::to_string(dest.point)));
  lines->append(KludgeLine("MSGID: " + MsgidAddressText(orig) + " " + std::string(serial)));
  return Failure{};
}

// Unlike the kludge lines, this carries no line end.
std::string TearLine(std::string_view banner) { return "--- " + std::string(banner); }

}  // namespace dlward
