// The fixed-size headers of packets and stored messages, filled in place:
// each field is stored at its offset in an array of the header's size,
// zeroed first, and the array is appended whole. Appended field by field,
// a header would cost a call for every byte of it, and every paused
// downlink gets three.
#pragma once

#include <cstdint>
#include <string_view>

namespace dlward {

// A 16-bit value at `at`, little-endian.
inline void StoreUint16(char* at, std::uint16_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}

// A signed 16-bit value as its two's-complement bits (a net of -1 is FF FF).
inline void StoreInt16(char* at, std::int16_t value) {
  StoreUint16(at, static_cast<std::uint16_t>(value));
}

// `text` at the start of a zeroed field that holds it: the rest stays 0.
inline void StoreText(char* at, std::string_view text) { text.copy(at, text.size()); }

}  // namespace dlward
