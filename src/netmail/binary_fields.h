// Little-endian fields of the files written for the mail processor, appended
// one by one to a byte buffer: packets and stored messages are built in
// memory and written in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dlward {

inline void PutUint8(std::string& out, std::uint8_t value) {
  out.push_back(static_cast<char>(value));
}

inline void PutUint16(std::string& out, std::uint16_t value) {
  PutUint8(out, static_cast<std::uint8_t>(value & 0xFF));
  PutUint8(out, static_cast<std::uint8_t>(value >> 8));
}

// A signed 16-bit value as its two's-complement bits (a net of -1 is FF FF).
inline void PutInt16(std::string& out, std::int16_t value) {
  PutUint16(out, static_cast<std::uint16_t>(value));
}

inline void PutZeros(std::string& out, std::size_t count) { out.append(count, '\0'); }

// `text` in a field of `size` bytes, filled up with bytes 0; a text of
// exactly `size` bytes has no terminator. REQUIRES: text.size() <= size.
inline void PutFixedText(std::string& out, std::string_view text, std::size_t size) {
  out.append(text);
  PutZeros(out, size - text.size());
}

// `text` followed by one byte 0.
inline void PutTerminatedText(std::string& out, std::string_view text) {
  out.append(text);
  PutZeros(out, 1);
}

}  // namespace dlward
