// Texts from the configuration, flow files and the command line on their
// way to a terminal: a control character in a node name must not move the
// cursor, clear the screen or change the colours of the operator's terminal.
#pragma once

#include <string>
#include <string_view>

namespace dlward {

// Control characters (0..31 and 127) in caret form: byte 27 is "^[", byte
// 127 is "^?". Every other byte stays.
std::string EscapeControls(std::string_view text);
// The same, appended to `out`.
void AppendEscapedControls(std::string& out, std::string_view text);

// The Unicode code point of a code-page-437 byte (what FastEcho's DOS
// configuration holds): "\x81" is U+00FC, "\xC4" U+2500. Below 128 the byte
// itself.
char32_t Cp437CodePoint(unsigned char byte);

// One code-page-437 byte as UTF-8 for display: a control character in its
// caret form (two cells wide), every other byte one cell.
std::string Cp437Cell(unsigned char byte);

// Log text written to standard output: "\r\n" line ends become "\n", other
// control characters their caret form.
std::string ConsoleLogText(std::string_view logText);

}  // namespace dlward
