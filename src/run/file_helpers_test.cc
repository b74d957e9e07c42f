/*
 * Checks number formatting, string helpers, text line reading and file search against fixed
 * results. The string tests compare direct return values, while the line and search tests first
 * build real files in a temporary directory. LinesOf turns one read into a list that ends with the
 * count of overlong lines, so a single comparison covers both results.
 */
#include "run/file_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace dlward {
namespace {

// Numbers that are not negative get a blank in place of the sign, and no zero stands before the
// point. A whole number with more digits than allowed turns to exponent form. A small one does so
// when its decimals do not fit: .0000001 stays as it is, but 0.0000001234 becomes 1.234E-07.
// Rounding may carry through all digits, so 99999995 gives 1E+08.
TEST(NumberText, FollowsTheDigitRules) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {5, 7, " 5"},
      {-3, 7, "-3"},
      {0, 7, " 0"},
      {0.5, 7, " .5"},
      {1.5, 7, " 1.5"},
      {123456, 7, " 123456"},
      {9999999, 7, " 9999999"},
      {12345678, 7, " 1.234568E+07"},
      {10000000, 7, " 1E+07"},
      {0.0000001234, 7, " 1.234E-07"},
      {-0.25, 7, "-.25"},
      {-0.001, 7, "-.001"},
      {0.0000001, 7, " .0000001"},
      {0.00000001, 7, " 1E-08"},
      {99999995, 7, " 1E+08"},
      {12345665, 7, " 1.234567E+07"},  // an exact tie rounds up
      {10000005, 7, " 1.000001E+07"},
      {0.125, 2, " .13"},
      {1e100, 7, " 1E+100"},
      {static_cast<float>(0.1), 7, " .1"},
      {static_cast<float>(1234.567), 7, " 1234.567"},
      {123456789012345.0, 15, " 123456789012345"},
      {1234567890123456.0, 15, " 1.23456789012346E+15"},
      {100.0 / 1024.0 * 1024.0, 15, " 100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value, c.digits), c.text) << c.value << " digits " << c.digits;
  }
}

TEST(TrimText, RemovesBlanksAndTabsAtTheEnds) {
  EXPECT_EQ(TrimText(" \t a b\t "), "a b");
  EXPECT_EQ(TrimText(" \t\t  "), "");
  EXPECT_EQ(TrimText(NumberText(-0.25, 7)), "-.25");
  EXPECT_EQ(NumberString(42), "42");
}

// Positions count from 1, so 0 can mean not found. In "ABAB" the last "AB" starts at 3.
TEST(LastPos, FindsTheLastOccurrence) {
  EXPECT_EQ(LastPos("D:\\FE\\OUT", "\\"), 6);
  EXPECT_EQ(LastPos("OUT", "\\"), 0);
  EXPECT_EQ(LastPos("ABAB", "AB"), 3);
  EXPECT_EQ(LastPos("A", "AB"), 0);
}

TEST(UpperCase, MapsAsciiAndCodePage437Letters) {
  // The last byte has no capital in this code page and must come back unchanged.
  EXPECT_EQ(UpperCase("abz\x84\x94\x81\x82\xA4\x86\x87\xE1"),
            "ABZ\x8E\x99\x9A\x90\xA5\x8F\x80\xE1");
}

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
  // EXPECT, because the ASSERT macros return without a value and cannot be used in a function that
  // returns one.
  EXPECT_FALSE(failure) << failure.operation;
  lines.push_back("#" + std::to_string(overlong));
  return lines;
}

// With a limit of 5, "12345" is still a line and "123456" is only counted. A lone carriage return
// ends a line, and byte 1A ends the whole text: "c" behind it is not read, and a file holding only
// that byte has no lines.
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

TEST(ForEachTextLine, ALineEndSplitBetweenTwoReadsIsOneLineEnd) {
  // The first read takes 65536 bytes: the carriage return is its last.
  const std::string first(65535, 'x');
  EXPECT_EQ(LinesOf(first + "\r\nz", 5), (std::vector<std::string>{"z", "#1"}));
  EXPECT_EQ(LinesOf(first + "\r\nz", 65535), (std::vector<std::string>{first, "z", "#0"}));
  // Only a line feed is joined to the carriage return before it; a second carriage return ends an
  // empty line of its own.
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
  // Two calls for three lines show that "c" was not handed over after the failure.
  EXPECT_EQ(calls, 2);
}

TEST(FileFind, ListsMatchesAndKeepsTheLastSizeAfterAMiss) {
  test::TempDir dir;
  test::WriteFile(dir / "b.flo", "12345");
  test::WriteFile(dir / "A.HLO", "1");
  test::WriteFile(dir / ".hidden.flo", "1");
  std::filesystem::create_directory(dir / "C.FLO");
  const std::string pattern = dir.path.string() + "\\*.?LO";
  FileProbe probe;
  ASSERT_EQ(FileFindFirst(probe, pattern), 0);
  EXPECT_EQ(probe.foundDir, dir.path.string() + "\\");
  EXPECT_EQ(probe.foundName, "A.HLO");
  ASSERT_EQ(FileFindNext(probe), 0);
  EXPECT_EQ(probe.foundName, "b.flo");
  EXPECT_EQ(probe.foundSize, 5u);
  EXPECT_EQ(FileFindNext(probe), 18);
  EXPECT_EQ(probe.foundName, "");
  EXPECT_EQ(FileFindFirst(probe, dir.path.string() + "\\NONE.TXT"), 2);
  EXPECT_EQ(probe.foundSize, 5u);
  EXPECT_EQ(FileFindFirst(probe, dir.path.string() + "\\NODIR\\*.*"), 3);
}

}  // namespace
}  // namespace dlward
