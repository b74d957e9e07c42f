#include "run/text_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace dlward {
namespace {

// The lines of `bytes` written to a file, read with lines of at most
// `longestLine` bytes; the count of longer lines last, as "#n".
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t longestLine = 1024) {
  test::TempDir dir;
  const std::string path = (dir / "lines.txt").string();
  test::WriteFile(path, bytes);
  std::vector<std::string> lines;
  std::uint64_t overlong = 0;
  const Failure failure = ForEachTextLine(
      path, longestLine,
      [&](std::string_view line) {
        lines.emplace_back(line);
        return Failure{};
      },
      &overlong);
  EXPECT_FALSE(failure) << failure.operation;
  lines.push_back("#" + std::to_string(overlong));
  return lines;
}

TEST(ForEachTextLine, ReadsDosAndUnixLineEnds) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {"#0"}},
      {"a\r\nb\r\n", {"a", "b", "#0"}},
      {"a\nb", {"a", "b", "#0"}},
      {"a\rb\r", {"a", "b", "#0"}},
      {"a\r\rb", {"a", "", "b", "#0"}},
      {"a\n\r\nb", {"a", "", "b", "#0"}},
      {"a\r\nb\x1a\r\nc", {"a", "b", "#0"}},
      {"\x1a", {"#0"}},
      {"\n\n", {"", "", "#0"}},
      // Lines longer than the longest one taken are counted, not read.
      {"12345\n123456\r\nabc\n1234567", {"12345", "abc", "#2"}},
      {"123456\x1a", {"#1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes, 5), c.lines) << c.bytes;
}

// The text of a line is searched eight bytes at a time: a line end is found
// at each place of such a block, and the other bytes below 27 and those
// above 127 end no line.
TEST(ForEachTextLine, FindsEachLineEndWhereverItLiesAmongOtherBytes) {
  const std::string text = std::string("\t\0\x1b\x19\x9b\xff", 6) + "abcdefghijklmnopq";
  for (const char end : {'\n', '\r', '\x1a'}) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::string before = text.substr(0, at);
      std::vector<std::string> lines = {before, text.substr(at) + "z", "#0"};
      // Byte 26 ends the input: the text after it is no line.
      if (end == '\x1a') lines.erase(lines.begin() + (at == 0 ? 0 : 1), lines.end() - 1);
      EXPECT_EQ(LinesOf(before + end + text.substr(at) + "z"), lines) << int{end} << " at " << at;
    }
  }
}

TEST(ForEachTextLine, ALineEndSplitBetweenTwoReadsIsOneLineEnd) {
  // The first read takes 65536 bytes: the carriage return is its last.
  const std::string first(65535, 'x');
  EXPECT_EQ(LinesOf(first + "\r\nz", 5), (std::vector<std::string>{"z", "#1"}));
  EXPECT_EQ(LinesOf(first + "\r\nz", 65535), (std::vector<std::string>{first, "z", "#0"}));
  EXPECT_EQ(LinesOf(first + "\r\rz", 5), (std::vector<std::string>{"", "z", "#1"}));
}

TEST(ForEachTextLine, StopsAtTheFirstFailureOfItsCaller) {
  test::TempDir dir;
  test::WriteFile(dir / "lines.txt", "a\nb\nc\n");
  int calls = 0;
  const Failure failure = ForEachTextLine((dir / "lines.txt").string(), 10, [&](std::string_view) {
    return ++calls == 2 ? Fail(kFileNotFound, "stop at", "b") : Failure{};
  });
  EXPECT_EQ(failure.number, kFileNotFound);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace dlward
