#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace dlward::platform {
namespace {

TEST(UpperCaseCp437, MapsAsciiAndCodePage437Letters) {
  EXPECT_EQ(UpperCaseCp437("abz\x84\x94\x81\x82\xA4\x86\x87\xE1"),
            "ABZ\x8E\x99\x9A\x90\xA5\x8F\x80\xE1");
}

// Every byte in every place of an eight-byte word, ASCII words and mixed
// ones alike, comes out as it does alone.
TEST(UpperCaseCp437, UpperCasesEveryByteInEveryPlace) {
  const std::string small = "\x84\x94\x81\x82\xA4\x86\x87";
  const std::string capital = "\x8E\x99\x9A\x90\xA5\x8F\x80";
  const auto capitalOf = [&](char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    const std::size_t at = small.find(c);
    return at == std::string::npos ? c : capital[at];
  };
  for (std::size_t shift = 0; shift < 8; ++shift) {
    std::string text(shift, '-');
    for (int byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
    std::string expected;
    for (const char c : text) expected += capitalOf(c);
    EXPECT_EQ(UpperCaseCp437(text), expected) << "shift " << shift;
    std::string inPlace = text;
    UpperCaseCp437InPlace(inPlace);
    EXPECT_EQ(inPlace, expected) << "shift " << shift;
  }
}

// Names on the host are matched by ASCII letters alone: a code-page-437
// letter is a byte like any other there.
TEST(UpperCaseAscii, MapsAsciiLettersAlone) {
  EXPECT_EQ(UpperCaseAscii("abz\x84\x94{`"), "ABZ\x84\x94{`");
  EXPECT_EQ(LowerCaseAscii("AZaz\x8E\x99[@"), "azaz\x8E\x99[@");
}

// Eight bytes are looked at at once: the separator found is the last one
// wherever it lies in its word, also among others and among the bytes
// that differ from a separator in their lowest bit alone; a byte of 128
// and more is none, and what a word leaves at the start is looked at byte
// by byte.
TEST(LastSeparator, FindsTheLastSeparatorWhereverItLies) {
  const struct {
    std::string_view name;
    std::size_t at;
  } cases[] = {
      {"", std::string_view::npos},
      {"00F004D2.FLO", std::string_view::npos},
      {"a\\b", 1},
      {"C:\\FIDO\\OUT.001\\00640001.MO0", 15},
      {"C:/FIDO/OUT/00640001.MO0", 11},
      {"\\abcdefghijklmno", 0},
      {"abcdefg\\", 7},
      {"abcdefgh\\", 8},
      {"a/b\\c[0.", 3},
      {"]\\]\\]\\]\\", 7},
      {"/./././.", 6},
      {"x\\\xDC\xAF\xDC\xAF\xDC\xAF\xDC\xAF", 1},
      {std::string_view("ab\\\0\0\0\0\0\0\0", 10), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(LastSeparator(c.name), c.at) << c.name;
}

TEST(CompareUpperAscii, OrdersAsTheUpperCasedNamesCompare) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"abc", "ABC", 0}, {"a", "B", -1},   {"_", "a", 1},  // upper-cased: '_' after 'A'
      {"ab", "abc", -1}, {"\x84", "a", 1}, {"", "", 0},   {"Z", "\xE1", -1}, {"b.flo", "A.HLO", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareUpperAscii(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareUpperAscii(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

// Equal runs of eight bytes are passed a word at a time: a difference of
// case alone inside one is still no difference, and what follows decides.
TEST(CompareUpperAscii, OrdersLongNamesAsTheUpperCasedNamesCompare) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"00f004d2.mo0", "00F004D2.MO0", 0},
      {"00F004D2.MO0", "00F004D2.TU1", -1},
      {"abcdefgh_", "ABCDEFGHa", 1},
      {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOP", 1},
      {"abcdefghijklmnop", "abcdefghijklmnoq", -1},
      {"0123456\x84", "0123456a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareUpperAscii(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareUpperAscii(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

// Eight bytes are upper-cased at once: only a-z change, every byte on its
// own (the bytes around 'a' and 'z', and bytes of 128 and more whose low
// seven bits are a small letter, stay), and a word that ends a name may
// overlap the word before it.
TEST(CompareUpperAscii, UpperCasesEightBytesAsOneByOne) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"@@@@@@@@", "````````", -1},
      {"[[[[[[[[", "{{{{{{{{", -1},
      {"azazazaz", "AZAZAZAZ", 0},
      {"\xE1\xFA\xE1\xFA\xE1\xFA\xE1\xFA", "\xC1\xDA\xC1\xDA\xC1\xDA\xC1\xDA", 1},
      {"0064000a.flo", "0064000A.FLO", 0},
      {"0064000a.flo", "0064000A.FLP", -1},
      {"0064000a.flo", "0064000B.flo", -1},
      {"0064000a.flo1", "0064000A.FLO", 1},
      {"abcdefghijk`", "ABCDEFGHIJK@", 1},
      {"abcdefghi{", "ABCDEFGHI[", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareUpperAscii(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareUpperAscii(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace dlward::platform
