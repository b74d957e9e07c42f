/*
 * Checks the escaping of whole texts, including a lone carriage return beside real line ends, and
 * the display form of single code-page bytes.
 */
#include "run/console_text.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

TEST(ConsoleText, ControlCharactersNeverReachTheTerminalRaw) {
  EXPECT_EQ(EscapeControls("a\x1b[2Jb\tc\x7f\x81"), "a^[[2Jb^Ic^?\x81");
  EXPECT_EQ(ConsoleLogText("Node/Addr. : A\rB\r\n\r\nlast"), "Node/Addr. : A^MB\n\nlast");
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
