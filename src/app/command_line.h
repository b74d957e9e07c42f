// The command line: long options ("--help") taken off first, then
// two-character marks ("-L", "-K", ...) found anywhere in the rest, each
// value glued to its mark. A mark that is absent or misspelt has no effect;
// words no mark uses are handed back so the run can warn about them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/settings.h"

namespace dlward {

// What the command line asks for besides the options of a run.
enum class CommandAction { kRun, kShowHelp, kShowVersion, kUsageError };

struct CommandLineResult {
  CommandAction action = CommandAction::kRun;
  std::string badWord;                   // kUsageError: the long option not known
  std::vector<std::string> unusedWords;  // as written, in command-line order
};

// The command tail is the program's arguments joined with single blanks.
// Words that begin with "--" are long options: --help, --version,
// --dry-run, --status, --status=json and --metrics=FILE (FILE not empty);
// any other is a usage error. "-?", "/?", "-h" and "/h" as words of their
// own ask for help. The value of -I is taken as written and is not
// searched for marks.
CommandLineResult ParseCommandLine(RunSettings& settings, std::string_view tail);

// The number an option's value `text` starts with ("3", "2.5", "-1E2"); reading stops
// at the first character that cannot continue it; no number gives 0.
double OptionValueNumber(std::string_view text);
// How many characters of `text` that number takes; 0 when it has none.
std::size_t OptionValueNumberLength(std::string_view text);

// The value of a mark in the marks line: from behind the mark to the first
// blank or the end.
std::string_view MarkValue(std::string_view cmdLine, std::size_t markPos);

}  // namespace dlward
