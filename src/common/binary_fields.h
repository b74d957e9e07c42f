// Binary fields of the files the program reads and writes: little-endian
// numbers (and the odd big-endian one) taken from bytes read, and fields
// appended one by one to a byte buffer, as packets and stored messages are
// built in memory and written in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dlward {

// ---------------------------------------------------------------- reading

// The unsigned value of `width` (1 to 4) little-endian bytes.
template <typename Byte>
std::uint32_t GetLittleEndian(const Byte* bytes, std::size_t width) {
  static_assert(sizeof(Byte) == 1);
  std::uint32_t value = 0;
  for (std::size_t i = width; i > 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[i - 1]);
  }
  return value;
}

template <typename Byte>
std::uint16_t GetUint16(const Byte* bytes) {
  return static_cast<std::uint16_t>(GetLittleEndian(bytes, 2));
}

// A signed 16-bit value from its two's-complement bits (FF FF is -1).
template <typename Byte>
std::int16_t GetInt16(const Byte* bytes) {
  return static_cast<std::int16_t>(GetUint16(bytes));
}

template <typename Byte>
std::uint32_t GetUint32(const Byte* bytes) {
  return GetLittleEndian(bytes, 4);
}

template <typename Byte>
std::uint32_t GetUint32BigEndian(const Byte* bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// ---------------------------------------------------------------- writing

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

// ---------------------------------------------------------------- fixed headers
//
// The fixed-size headers of packets and stored messages are filled in
// place: each field is stored at its offset in an array of the header's
// size, zeroed first, and the array is appended whole. Appended field by
// field, a header would cost a call for every byte of it.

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
