#include "run/text_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace dlward {
namespace {

// The file is read in pieces of this size; a line is kept only up to the
// longest one the caller takes.
constexpr std::size_t kReadPiece = 65536;
constexpr char kEndOfFileMark = '\x1a';

// A line as it is put together from the pieces that hold it.
struct LineSplitter {
  std::size_t longestLine;
  LineSink onLine;
  std::uint64_t overlongLines = 0;
  std::string line;
  bool overlong = false;     // the line passed longestLine: its bytes are dropped
  bool open = false;         // bytes were taken since the last line end
  bool afterReturn = false;  // the last piece ended with a carriage return
};

void TakeBytes(LineSplitter& s, std::string_view bytes) {
  if (bytes.empty()) return;
  s.open = true;
  if (s.overlong) return;
  if (s.line.size() + bytes.size() > s.longestLine) {
    s.overlong = true;
    s.line.clear();
    return;
  }
  s.line.append(bytes);
}

Failure FinishLine(LineSplitter& s) {
  Failure failure;
  if (s.overlong) {
    ++s.overlongLines;
  } else {
    failure = s.onLine.take(s.onLine.taker, s.line);
  }
  s.line.clear();
  s.overlong = false;
  s.open = false;
  return failure;
}

// Whether one of the eight bytes at `bytes` lies below 27. Taking 27 from
// each byte sets its top bit for a byte below 27 (or above 154, which
// `~word` leaves out); a borrow reaches the bytes above only from such a
// byte. Whatever the byte order, no such byte gives 0.
bool HoldsByteBelow27(const char* bytes) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return ((word - kEachByte * 27) & ~word & kEachByte * 0x80) != 0;
}

bool EndsLine(char c) { return c == '\r' || c == '\n' || c == kEndOfFileMark; }

// Where the line that starts at `start` ends: a carriage return, a line
// feed or the end-of-file mark. The three lie below every printable byte:
// the text of a line is passed over eight bytes at a time, and only eight
// bytes that hold a byte below 27 are looked at one by one.
std::size_t LineEnd(std::string_view piece, std::size_t start) {
  constexpr std::size_t kWord = 8;
  std::size_t i = start;
  while (i < piece.size()) {
    if (piece.size() - i >= kWord && !HoldsByteBelow27(piece.data() + i)) {
      i += kWord;
      continue;
    }
    for (const std::size_t stop = std::min(i + kWord, piece.size()); i < stop; ++i) {
      if (EndsLine(piece[i])) return i;
    }
  }
  return std::string_view::npos;
}

// A line that lies whole in one piece is handed on from there, not copied.
Failure WholeLine(LineSplitter& s, std::string_view line) {
  if (line.size() > s.longestLine) {
    ++s.overlongLines;
    return Failure{};
  }
  return s.onLine.take(s.onLine.taker, line);
}

// Splits one piece; *ended at the end-of-file mark.
Failure SplitPiece(LineSplitter& s, std::string_view piece, bool* ended) {
  std::size_t start = 0;
  if (s.afterReturn && !piece.empty() && piece[0] == '\n') start = 1;
  s.afterReturn = false;
  while (start < piece.size()) {
    const std::size_t end = LineEnd(piece, start);
    const std::string_view bytes =
        piece.substr(start, end == std::string_view::npos ? end : end - start);
    const bool whole = !s.open && end != std::string_view::npos && piece[end] != kEndOfFileMark;
    if (!whole) TakeBytes(s, bytes);
    if (end == std::string_view::npos) return Failure{};
    if (piece[end] == kEndOfFileMark) {
      *ended = true;
      return Failure{};
    }
    if (Failure f = whole ? WholeLine(s, bytes) : FinishLine(s)) return f;
    start = end + 1;
    if (piece[end] != '\r') continue;
    if (start == piece.size()) s.afterReturn = true;
    if (start < piece.size() && piece[start] == '\n') ++start;
  }
  return Failure{};
}

Failure SplitFile(const platform::File& file, LineSplitter& s) {
  // On the stack, not taken from the heap for every flow file of a scan;
  // filled by the reads alone: no need to clear it first.
  std::array<char, kReadPiece> piece;
  std::uint64_t offset = 0;
  std::size_t got = 0;
  bool ended = false;
  do {
    if (Failure f = platform::ReadAt(file, offset, piece.data(), piece.size(), &got)) return f;
    offset += got;
    if (Failure f = SplitPiece(s, std::string_view(piece.data(), got), &ended)) return f;
  } while (got == kReadPiece && !ended);
  return s.open ? FinishLine(s) : Failure{};
}

}  // namespace

Failure ForEachTextLine(std::string_view name, std::size_t longestLine,
                        const TextLineHandler& onLine, std::uint64_t* overlongLines) {
  platform::File file;
  if (Failure f = platform::OpenForReading(name, &file)) return f;
  const Failure failure = ForEachTextLine(file, longestLine, onLine, overlongLines);
  const Failure closed = platform::Close(file);
  return failure ? failure : closed;
}

Failure ForEachTextLine(const platform::File& file, std::size_t longestLine,
                        const TextLineHandler& onLine, std::uint64_t* overlongLines) {
  return ForEachLineOf(file, longestLine, onLine, overlongLines);
}

Failure ForEachTextLine(const platform::File& file, std::size_t longestLine, LineSink onLine,
                        std::uint64_t* overlongLines) {
  LineSplitter splitter{longestLine, onLine, 0, std::string(), false, false, false};
  Failure failure = SplitFile(file, splitter);
  if (overlongLines != nullptr) *overlongLines = splitter.overlongLines;
  return failure;
}

}  // namespace dlward
