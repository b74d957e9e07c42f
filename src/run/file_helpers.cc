#include "run/file_helpers.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dlward {
namespace {

void TakeNext(FileProbe& probe) {
  const platform::FoundFile& found = probe.matches[probe.nextMatch++];
  probe.foundName = found.name;
  probe.foundDate = found.dosDate;
  probe.foundSize = found.size;
}

// The significant digits of |value| rounded to `digits`, trailing zeros
// dropped, and E with |value| = 0.d1d2... x 10^E. printf would round an
// exact tie to even; here a following digit of 5 or more rounds up.
void Digits(double magnitude, int digits, std::string* mantissa, int* exponent) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits + 20, magnitude);
  const std::string text = buffer;
  const std::size_t e = text.find('e');
  std::string all;
  for (char c : text.substr(0, e)) {
    if (c != '.') all.push_back(c);
  }
  *exponent = std::atoi(text.c_str() + e + 1) + 1;
  *mantissa = all.substr(0, static_cast<std::size_t>(digits));
  if (all[static_cast<std::size_t>(digits)] >= '5') {
    std::size_t i = mantissa->size();
    while (i > 0 && (*mantissa)[i - 1] == '9') (*mantissa)[--i] = '0';
    if (i == 0) {  // 9999999 became 10000000: one more integer digit
      mantissa->insert(0, "1");
      mantissa->pop_back();
      ++*exponent;
    } else {
      ++(*mantissa)[i - 1];
    }
  }
  while (mantissa->size() > 1 && mantissa->back() == '0') mantissa->pop_back();
}

// A whole number of at most `digits` digits, the usual case (counts,
// sizes), needs no rounding: its decimal digits are its text. False for
// every other value.
bool AppendWholeNumber(double value, int digits, std::string* text) {
  constexpr int kExactDigits = 15;  // every such whole number is exact in a double
  if (digits < 1 || digits > kExactDigits) return false;
  const double magnitude = std::fabs(value);
  double limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  if (magnitude >= limit || magnitude != std::floor(magnitude)) return false;
  char buffer[24];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(magnitude));
  text->append(buffer, result.ptr);
  return true;
}

std::string ExponentForm(const std::string& mantissa, int exponent) {
  std::string text = mantissa.substr(0, 1);
  if (mantissa.size() > 1) text += "." + mantissa.substr(1);
  const int shown = exponent - 1;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "E%c%02d", shown < 0 ? '-' : '+',
                shown < 0 ? -shown : shown);
  return text + buffer;
}

// The file is read in pieces of this size; a line is kept only up to the
// longest one the caller takes.
constexpr std::size_t kReadPiece = 65536;
constexpr char kEndOfFileMark = '\x1a';

// A line as it is put together from the pieces that hold it.
struct LineSplitter {
  std::size_t longestLine;
  const TextLineHandler& onLine;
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
    failure = s.onLine(s.line);
  }
  s.line.clear();
  s.overlong = false;
  s.open = false;
  return failure;
}

// Where the line that starts at `start` ends: a carriage return, a line
// feed or the end-of-file mark. A plain loop: a search for any of a set of
// characters looks each byte up in the set with a call of its own.
std::size_t LineEnd(std::string_view piece, std::size_t start) {
  for (std::size_t i = start; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c == '\r' || c == '\n' || c == kEndOfFileMark) return i;
  }
  return std::string_view::npos;
}

// Splits one piece; *ended at the end-of-file mark.
Failure SplitPiece(LineSplitter& s, std::string_view piece, bool* ended) {
  std::size_t start = 0;
  if (s.afterReturn && !piece.empty() && piece[0] == '\n') start = 1;
  s.afterReturn = false;
  while (start < piece.size()) {
    const std::size_t end = LineEnd(piece, start);
    TakeBytes(s, piece.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return Failure{};
    if (piece[end] == kEndOfFileMark) {
      *ended = true;
      return Failure{};
    }
    if (Failure f = FinishLine(s)) return f;
    start = end + 1;
    if (piece[end] != '\r') continue;
    if (start == piece.size()) s.afterReturn = true;
    if (start < piece.size() && piece[start] == '\n') ++start;
  }
  return Failure{};
}

Failure SplitFile(const platform::File& file, LineSplitter& s) {
  // Filled by the reads alone: no need to clear it first.
  const auto piece = std::make_unique_for_overwrite<char[]>(kReadPiece);
  std::uint64_t offset = 0;
  std::size_t got = 0;
  bool ended = false;
  do {
    if (Failure f = platform::ReadAt(file, offset, piece.get(), kReadPiece, &got)) return f;
    offset += got;
    if (Failure f = SplitPiece(s, std::string_view(piece.get(), got), &ended)) return f;
  } while (got == kReadPiece && !ended);
  return s.open ? FinishLine(s) : Failure{};
}
}  // namespace

std::string DirectoryPart(std::string_view name) {
  // A plain loop: a search for any of a set of characters calls memchr for
  // every byte it passes.
  const auto separator =
      std::find_if(name.rbegin(), name.rend(), [](char c) { return c == '\\' || c == '/'; });
  return std::string(name.substr(0, static_cast<std::size_t>(name.rend() - separator)));
}

Failure SearchFailure(int result, std::string_view pattern) {
  if (result != kSearchAccessDenied) return Failure{};
  std::string directory = DirectoryPart(pattern);
  if (directory.empty()) directory = ".";
  std::string hostPath;
  if (platform::ResolvePath(directory, &hostPath)) hostPath.clear();
  return FailAt(kAccessError, "search", std::move(directory), std::move(hostPath));
}

int FileFindFirst(FileProbe& probe, std::string_view pattern) {
  probe.foundDir = DirectoryPart(pattern);
  probe.foundName.clear();
  probe.matches.clear();
  probe.nextMatch = 0;
  const int result = platform::FindFiles(pattern, &probe.matches);
  if (result != kSearchFound) return result;
  TakeNext(probe);
  return kSearchFound;
}

int FileFindNext(FileProbe& probe) {
  probe.foundName.clear();
  if (probe.nextMatch >= probe.matches.size()) return kSearchNoMoreFiles;
  TakeNext(probe);
  return kSearchFound;
}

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
  LineSplitter splitter{longestLine, onLine, 0, std::string(), false, false, false};
  Failure failure = SplitFile(file, splitter);
  if (overlongLines != nullptr) *overlongLines = splitter.overlongLines;
  return failure;
}

int LastPos(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  const std::size_t pos = text.rfind(needle);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string NumberText(double value, int digits) {
  if (!std::isfinite(value)) value = std::signbit(value) ? -DBL_MAX : DBL_MAX;
  std::string text = value < 0 ? "-" : " ";
  if (value == 0) return text + "0";
  if (AppendWholeNumber(value, digits, &text)) return text;
  std::string mantissa;
  int exponent = 0;
  Digits(value < 0 ? -value : value, digits, &mantissa, &exponent);
  const int k = static_cast<int>(mantissa.size());
  if (exponent >= k && exponent <= digits) {
    return text + mantissa + std::string(static_cast<std::size_t>(exponent - k), '0');
  }
  if (exponent < k && k - exponent <= digits) {
    if (exponent > 0) {
      const auto split = static_cast<std::size_t>(exponent);
      return text + mantissa.substr(0, split) + "." + mantissa.substr(split);
    }
    return text + "." + std::string(static_cast<std::size_t>(-exponent), '0') + mantissa;
  }
  return text + ExponentForm(mantissa, exponent);
}

std::string TrimText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c == '\t') c = ' ';
  }
  const std::size_t first = result.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const std::size_t last = result.find_last_not_of(' ');
  return result.substr(first, last - first + 1);
}

std::string NumberString(double value) {
  // A whole number, the usual case (counts, sizes, days), is its digits
  // and sign: no padded text to trim.
  if (value == 0) return "0";
  std::string text = value < 0 ? "-" : "";
  if (AppendWholeNumber(value, 7, &text)) return text;
  return TrimText(NumberText(value, 7));
}

std::string UpperCase(std::string_view text) {
  // The small letters of code page 437 that have capitals: ä ö ü é ñ å ç.
  static constexpr unsigned char kSmall[] = {0x84, 0x94, 0x81, 0x82, 0xA4, 0x86, 0x87};
  static constexpr unsigned char kCapital[] = {0x8E, 0x99, 0x9A, 0x90, 0xA5, 0x8F, 0x80};
  std::string result(text);
  for (char& c : result) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - ('a' - 'A'));
    if (byte < 0x80) continue;  // the rest of ASCII has no case
    for (std::size_t i = 0; i < sizeof kSmall; ++i) {
      if (byte == kSmall[i]) c = static_cast<char>(kCapital[i]);
    }
  }
  return result;
}

}  // namespace dlward
