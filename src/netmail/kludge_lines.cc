#include "netmail/kludge_lines.h"

#include <charconv>
#include <optional>
#include <utility>

namespace dlward {
namespace {

// One control line from its parts, put straight into `lines`.
void AppendKludge(std::string& lines, std::string_view keyword, std::string_view text,
                  std::string_view more = {}, std::string_view last = {}) {
  lines.push_back(kKludgeMarker);
  lines.append(keyword).append(text).append(more).append(last);
  lines.push_back(kLineEnd);
}

// A point number as its decimal digits, without a string of its own.
void AppendPointKludge(std::string& lines, std::string_view keyword, int point) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, point);
  (void)error;  // an int always fits
  AppendKludge(lines, keyword, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

Failure Shortened(std::string_view text, std::string* shortText) {
  std::optional<std::string> shortened = ShortAddressText(text);
  if (!shortened) return Fail(kInvalidArgument, "parse address", std::string(text));
  *shortText = std::move(*shortened);
  return Failure{};
}

}  // namespace

Failure ShortenForIntl(std::string_view origText, std::string_view destText, IntlAddresses* intl) {
  if (Failure f = Shortened(destText, &intl->dest)) return f;
  return Shortened(origText, &intl->orig);
}

void AppendAddressKludges(std::string& out, const FtnAddress& orig, const FtnAddress& dest,
                          const IntlAddresses& intl, std::string_view serial) {
  AppendKludge(out, "INTL ", intl.dest, " ", intl.orig);
  if (orig.point > 0) AppendPointKludge(out, "FMPT ", orig.point);
  if (dest.point > 0) AppendPointKludge(out, "TOPT ", dest.point);
  AppendKludge(out, "MSGID: ", MsgidAddressText(orig), " ", serial);
}

void AppendTearLine(std::string& out, std::string_view banner) {
  out.append("--- ").append(banner);
}

}  // namespace dlward
