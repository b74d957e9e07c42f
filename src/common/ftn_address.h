// FidoNet addresses and their one canonical text form, zone:net/node.point
// with the point always written ("2:2490/1234.0").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dlward {

struct FtnAddress {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t point = 0;
};

// Canonical text; a vacant address (zone 0 or less) is the empty text only
// where the caller decides so: this always formats the four numbers.
std::string FormatFtnAddress(const FtnAddress& address);

// The canonical text in a buffer of its own, for an address that is only
// copied on (each node record has two).
struct FtnAddressText {
  char chars[28] = {};  // the longest text: "-32768:-32768/-32768.-32768"
  std::size_t size = 0;
  std::string_view View() const { return {chars, size}; }
};
FtnAddressText FtnAddressTextOf(const FtnAddress& address);

// Parses zone:net/node.point. Each piece skips leading blanks, takes an
// optional sign and the digits that follow (0 without digits) and is
// clamped to 16 bits. Nothing when ":", "/" or "." is missing.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// zone:net/node — the part before the first "."; nothing without a ".".
std::optional<std::string> ShortAddressText(std::string_view text);

// zone:net/node, then "." and the point only when it is above 0.
std::string MsgidAddressText(const FtnAddress& address);

}  // namespace dlward
