/*
 * Converts FidoNet addresses between text and four 16-bit numbers. Parsing finds the three
 * separators in order and reads each piece leniently, so a missing separator is refused but a bad
 * number is not. The short form cuts the given text without parsing it, while the other forms are
 * built from the numbers.
 */
#include "common/ftn_address.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace dlward {
namespace {

// Leading blanks, an optional sign, the digits that follow; clamped to 16
// bits. No digits give 0.
std::int16_t PieceValue(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size() && piece[i] == ' ') ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
  long long value = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    // The cap keeps a long run of digits from overflowing; being above 32768, it still ends at a
    // limit: 99999 gives 32767.
    value = std::min(value * 10 + (piece[i] - '0'), 100000LL);
  }
  if (negative) value = -value;
  // Clamped only after the sign is applied, so that -32768 keeps its value.
  return static_cast<std::int16_t>(std::clamp(value, -32768LL, 32767LL));
}

}  // namespace

// Every node record and every log line of a downlink formats an address:
// written piece by piece into one buffer, with no string per number.
FtnAddressText FtnAddressTextOf(const FtnAddress& address) {
  FtnAddressText text;
  char* const end = text.chars + sizeof text.chars;
  // Four numbers of at most 6 characters and three separators make 27, so to_chars always has room
  // in the 28.
  char* at = std::to_chars(text.chars, end, address.zone).ptr;
  *at++ = ':';
  at = std::to_chars(at, end, address.net).ptr;
  *at++ = '/';
  at = std::to_chars(at, end, address.node).ptr;
  *at++ = '.';
  at = std::to_chars(at, end, address.point).ptr;
  text.size = static_cast<std::size_t>(at - text.chars);
  return text;
}

std::string FormatFtnAddress(const FtnAddress& address) {
  return std::string(FtnAddressTextOf(address).View());
}

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Each search starts behind the separator before it, so the piece lengths below cannot go
  // negative.
  const std::size_t slash = text.find('/', colon + 1);
  if (slash == std::string_view::npos) return std::nullopt;
  const std::size_t dot = text.find('.', slash + 1);
  if (dot == std::string_view::npos) return std::nullopt;
  FtnAddress address;
  address.zone = PieceValue(text.substr(0, colon));
  address.net = PieceValue(text.substr(colon + 1, slash - colon - 1));
  address.node = PieceValue(text.substr(slash + 1, dot - slash - 1));
  address.point = PieceValue(text.substr(dot + 1));
  return address;
}

std::optional<std::string> ShortAddressText(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(0, dot));
}

std::string MsgidAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  // A negative point is left out like 0: -1:-1/-1.-1 gives -1:-1/-1.
  if (address.point > 0) text += "." + std::to_string(address.point);
  return text;
}

}  // namespace dlward
