#include "netmail/kludge_lines.h"

#include <optional>

namespace dlward {
namespace {

// One control line from its parts, put straight into `lines`.
void AppendKludge(std::string& lines, std::string_view keyword, std::string_view text,
                  std::string_view more = {}, std::string_view last = {}) {
  lines.push_back(kKludgeMarker);
  lines.append(keyword).append(text).append(more).append(last);
  lines.push_back(kLineEnd);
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
  std::string destShort;
  std::string origShort;
  if (Failure f = Shortened(destText, &destShort)) return f;
  if (Failure f = Shortened(origText, &origShort)) return f;
  lines->clear();
  AppendKludge(*lines, "INTL ", destShort, " ", origShort);
  if (orig.point > 0) AppendKludge(*lines, "FMPT ", std::to_string(orig.point));
  if (dest.point > 0) AppendKludge(*lines, "TOPT ", std::to_string(dest.point));
  AppendKludge(*lines, "MSGID: ", MsgidAddressText(orig), " ", serial);
  return Failure{};
}

Failure CheckKludgeAddresses(std::string_view origText, std::string_view destText) {
  std::string shortText;
  if (Failure f = Shortened(destText, &shortText)) return f;
  return Shortened(origText, &shortText);
}

std::string TearLine(std::string_view banner) { return "--- " + std::string(banner); }

}  // namespace dlward
