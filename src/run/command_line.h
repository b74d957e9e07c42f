// The command line: two-character marks ("-L", "-K", ...) found anywhere in
// the command tail, each value glued to its mark. Parsing never fails: a
// mark that is absent or misspelt simply has no effect.
#pragma once

#include <string_view>

#include "run/settings.h"

namespace dlward {

// The command tail is the program's arguments joined with single blanks.
void ParseCommandLine(RunSettings& settings, std::string_view tail);

// A number read from the start of `text` ("3", "2.5", "-1E2"); reading stops
// at the first character that cannot continue it; no number gives 0.
double LeadingNumber(std::string_view text);

}  // namespace dlward
