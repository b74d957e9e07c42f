/*
 * Checks parsing together with the two shortened texts, then the canonical text at its longest,
 * the refusal of texts with a separator missing, and the way from numbers to text and back. The
 * tests share no state.
 */
#include "common/ftn_address.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

TEST(FtnAddress, ParsesAndShortens) {
  struct Case {
    const char* text;
    int zone, net, node, point;
    const char* shortText;
    const char* msgidText;
  } cases[] = {
      {"2:2490/1234.0", 2, 2490, 1234, 0, "2:2490/1234", "2:2490/1234"},
      {"2:2490/1234.5", 2, 2490, 1234, 5, "2:2490/1234", "2:2490/1234.5"},
      {"21:100/0.0", 21, 100, 0, 0, "21:100/0", "21:100/0"},
      {"-1:-1/-1.-1", -1, -1, -1, -1, "-1:-1/-1", "-1:-1/-1"},
      {" 2: 240/ 5. 1", 2, 240, 5, 1, " 2: 240/ 5", "2:240/5.1"},
      {"2:99999/x.7", 2, 32767, 0, 7, "2:99999/x", "2:32767/0.7"},
  };
  for (const auto& c : cases) {
    const auto address = ParseFtnAddress(c.text);
    // Ends the test on an empty result, since the lines below dereference it.
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->zone, c.zone) << c.text;
    EXPECT_EQ(address->net, c.net) << c.text;
    EXPECT_EQ(address->node, c.node) << c.text;
    EXPECT_EQ(address->point, c.point) << c.text;
    // The short text is cut from the input and keeps its blanks and its 99999, while the message
    // id text comes from the parsed numbers and shows 2:240/5.1 and 32767.
    EXPECT_EQ(ShortAddressText(c.text), c.shortText) << c.text;
    EXPECT_EQ(MsgidAddressText(*address), c.msgidText) << c.text;
  }
}

// The longest text there is fits the buffer of its own.
TEST(FtnAddress, TheTextOfItsOwnHoldsTheLongestAddress) {
  const FtnAddress longest{-32768, -32768, -32768, -32768};
  EXPECT_EQ(FtnAddressTextOf(longest).View(), "-32768:-32768/-32768.-32768");
  EXPECT_EQ(FormatFtnAddress(longest), "-32768:-32768/-32768.-32768");
  EXPECT_EQ(FtnAddressTextOf({2, 240, 1234, 5}).View(), "2:240/1234.5");
}

TEST(FtnAddress, RejectsTextsWithoutTheSeparators) {
  // After the empty text, the other three lack the ".", the "/" and the ":" in turn.
  for (const char* text : {"", "2:2490/1234", "2:2490.5", "2490/1234.5"}) {
    EXPECT_FALSE(ParseFtnAddress(text)) << text;
  }
  EXPECT_FALSE(ShortAddressText(""));
}

TEST(FtnAddress, FormatsTheCanonicalTextAndParsesItBack) {
  EXPECT_EQ(FormatFtnAddress({21, 100, 0, 0}), "21:100/0.0");
  EXPECT_EQ(FormatFtnAddress({2, 240, 1234, 0}), "2:240/1234.0");
  // A configured word of 65535 shows as -1 and parses back to the same bits.
  const FtnAddress wide{2, -1, -32768, 0};
  EXPECT_EQ(FormatFtnAddress(wide), "2:-1/-32768.0");
  const auto back = ParseFtnAddress(FormatFtnAddress(wide));
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<std::uint16_t>(back->net), 65535);
  // The digits are read as 32768 and then negated to -32768, which fits 16 bits and is 32768 again
  // when taken as unsigned.
  EXPECT_EQ(static_cast<std::uint16_t>(back->node), 32768);
}

}  // namespace
}  // namespace dlward
