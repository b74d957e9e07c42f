#include "run/console_text.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

TEST(ConsoleText, ControlCharactersNeverReachTheTerminalRaw) {
  EXPECT_EQ(EscapeControls("a\x1b[2Jb\tc\x7f\x81"), "a^[[2Jb^Ic^?\x81");
  EXPECT_EQ(ConsoleLogText("Node/Addr. : A\rB\r\n\r\nlast"), "Node/Addr. : A^MB\n\nlast");
}

// Control characters anywhere: first, last, side by side, alone; plain
// text goes through as it is.
TEST(ConsoleText, EveryControlCharacterIsEscapedWhereverItStands) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {{"", ""},
               {"plain text", "plain text"},
               {"\x01", "^A"},
               {"\x1f"
                "abc",
                "^_abc"},
               {"abc\x7f", "abc^?"},
               {"a\r\n\tb", "a^M^J^Ib"},
               {"\x1b\x1b", "^[^["},
               {" \x80\xff ", " \x80\xff "}};
  for (const auto& c : cases) {
    std::string out = ">";
    AppendEscapedControls(out, c.text);
    EXPECT_EQ(out, std::string(">") + c.escaped) << c.escaped;
  }
}

TEST(ConsoleText, CodePage437BecomesUtf8) {
  const struct {
    unsigned char byte;
    const char* cell;
  } cases[] = {{'A', "A"},
               {0x01, "^A"},
               {0x81, "\xC3\xBC"},
               {0x9E, "\xE2\x82\xA7"},
               {0xC4, "\xE2\x94\x80"},
               {0xFF, "\xC2\xA0"}};
  for (const auto& c : cases) EXPECT_EQ(Cp437Cell(c.byte), c.cell) << int{c.byte};
}

}  // namespace
}  // namespace dlward
