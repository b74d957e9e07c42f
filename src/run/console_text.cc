#include "run/console_text.h"

#include <algorithm>

namespace dlward {
namespace {

// Code page 437, bytes 128..255.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

bool IsControl(unsigned char byte) { return byte < 32 || byte == 127; }

// What follows "^" for a control character: "^A" for byte 1, "^?" for 127.
char CaretLetter(unsigned char byte) { return static_cast<char>(byte == 127 ? '?' : byte + 64); }

std::string Caret(unsigned char byte) { return std::string(1, '^') + CaretLetter(byte); }

// Handles code points up to U+FFFF, which covers the 16-bit table; larger ones would need a fourth
// byte. U+00FC gives C3 BC, U+2500 gives E2 94 80.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedControls(out, text);
  return out;
}

void AppendEscapedControls(std::string& out, std::string_view text) {
  // The text between control characters goes in as one piece; mostly there
  // is none, and the text goes in whole after one look at each byte.
  const auto isControl = [](char c) { return IsControl(static_cast<unsigned char>(c)); };
  for (auto control = std::find_if(text.begin(), text.end(), isControl); control != text.end();
       control = std::find_if(text.begin(), text.end(), isControl)) {
    const auto byte = static_cast<unsigned char>(*control);
    out.append(text.begin(), control);
    out += '^';
    out += CaretLetter(byte);
    text.remove_prefix(static_cast<std::size_t>(control - text.begin()) + 1);
  }
  out.append(text);
}

char32_t Cp437CodePoint(unsigned char byte) {
  return byte < 128 ? char32_t{byte} : char32_t{kCp437High[byte - 128]};
}

std::string Cp437Cell(unsigned char byte) {
  // Controls are tested first because Cp437CodePoint would hand them back unchanged.
  return IsControl(byte) ? Caret(byte) : Utf8(Cp437CodePoint(byte));
}

// Splits before escaping, as escaping first would turn each "\r\n" into "^M^J". A carriage return
// or line feed standing alone still gets its caret form. Text after the last pair is added without
// a line end.
std::string ConsoleLogText(std::string_view logText) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t end = logText.find("\r\n"); end != std::string_view::npos;
       end = logText.find("\r\n", start)) {
    out += EscapeControls(logText.substr(start, end - start)) + "\n";
    start = end + 2;
  }
  return out + EscapeControls(logText.substr(start));
}

}  // namespace dlward
