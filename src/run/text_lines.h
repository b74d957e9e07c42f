// Text files read line by line, as DOS tools and Unix mailers write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"

namespace dlward {

// Reads a text file line by line, in pieces of bounded size, so that memory
// does not grow with the file. A line ends at a carriage return, a line
// feed, or the pair CR LF; byte 26 or the end of the file ends the input; a
// last line without a line end is still read. (DOS tools end lines with
// CR LF, the mailers of a Unix hub with LF alone: both are read alike.)
// A line longer than `longestLine` bytes is not handed on but counted in
// *overlongLines (when given). A failure returned by `onLine` ends the
// reading and is returned.
using TextLineHandler = std::function<Failure(std::string_view line)>;
Failure ForEachTextLine(std::string_view name, std::size_t longestLine,
                        const TextLineHandler& onLine, std::uint64_t* overlongLines = nullptr);
// The same for a file already open, read from its start and left open.
Failure ForEachTextLine(const platform::File& file, std::size_t longestLine,
                        const TextLineHandler& onLine, std::uint64_t* overlongLines = nullptr);

// The reading itself hands each line to a LineSink: whatever takes the
// lines, called through one plain function pointer.
struct LineSink {
  const void* taker = nullptr;
  Failure (*take)(const void* taker, std::string_view line) = nullptr;
};
Failure ForEachTextLine(const platform::File& file, std::size_t longestLine, LineSink onLine,
                        std::uint64_t* overlongLines);

// ForEachTextLine for an open file with any callable taking a line: a scan
// that reads thousands of flow files wraps its handler in no std::function.
template <typename OnLine>
Failure ForEachLineOf(const platform::File& file, std::size_t longestLine, const OnLine& onLine,
                      std::uint64_t* overlongLines = nullptr) {
  const LineSink sink{&onLine, [](const void* taker, std::string_view line) {
                        return (*static_cast<const OnLine*>(taker))(line);
                      }};
  return ForEachTextLine(file, longestLine, sink, overlongLines);
}

}  // namespace dlward
