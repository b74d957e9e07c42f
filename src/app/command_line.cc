#include "app/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_names.h"

namespace dlward {
namespace {

std::size_t DigitsAt(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - i;
}

std::string_view ValueOf(std::string_view cmdLine, std::size_t markPos) {
  return MarkValue(cmdLine, markPos);
}

void ParseLogLetters(RunSettings& settings, std::string_view letters) {
  static constexpr struct {
    char letter;
    RunFlag flag;
  } kLetters[] = {{'S', kLogSystem},     {'I', kLogAkas}, {'N', kLogNodes},
                  {'P', kLogProcessing}, {'K', kNewLog},  {'G', kLetterG}};
  for (const auto& entry : kLetters) {
    if (letters.find(entry.letter) != std::string_view::npos) settings.flags |= entry.flag;
  }
}

void ParseFileManager(RunSettings& settings, std::string_view value) {
  const std::size_t open = value.find('(');
  if (open == std::string_view::npos) return;
  const std::size_t close = value.find(')', open + 1);
  if (close == std::string_view::npos) return;
  settings.flags |= kFileMgrPause;
  settings.fileMgrName = std::string(value.substr(0, open));
  // A command written with its "%" is sent as written, not as "%%...".
  const std::string_view command = value.substr(open + 1, close - open - 1);
  settings.fileMgrPassiveCmd = (command.starts_with('%') ? "" : "%") + std::string(command);
}

void ParseDeleteFactor(RunSettings& settings, std::string_view value) {
  // Rounded half to even, as batch files written for DOS expect of -K2.5;
  // clamped to the 16 bits the factor is kept in.
  const double factor = std::nearbyint(std::clamp(OptionValueNumber(value), -32768.0, 32767.0));
  settings.deleteFactor = static_cast<std::int16_t>(factor);
  if (settings.deleteFactor > 0) settings.flags |= kAutoDelete;
}

void ParseGroups(RunSettings& settings, std::string_view value) {
  settings.groupMask = 0xFFFFFFFFu;
  settings.procGroups = std::string(value);
  const std::string_view alphabet = kGroupAlphabet;
  for (const char letter : value) {
    const std::size_t index = alphabet.find(letter);
    if (index != std::string_view::npos) settings.groupMask &= ~(1u << (31 - index));
  }
}

struct Word {
  std::string text;
  std::size_t position = 0;  // in the line the marks are searched in
};

std::vector<std::string> SplitWords(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    const std::size_t end = std::min(tail.find_first_of(" \t", i), tail.size());
    if (end > i) words.emplace_back(tail.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

bool IsHelpAlias(const std::string& word) {
  return word == "-?" || word == "/?" || word == "-h" || word == "/h" || word == "-H" ||
         word == "/H";
}

constexpr const char* kLongNames[] = {"help", "version", "dry-run", "status", "status=json"};

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The word after its leading "--", "-" or "/"; empty when it has none.
std::string_view WithoutPrefix(std::string_view word) {
  if (word.starts_with("--")) return word.substr(2);
  if (word.starts_with("-") || word.starts_with("/")) return word.substr(1);
  return {};
}

// The long option a word spells in any case after its prefix, or "".
std::string LongName(std::string_view word) {
  const std::string body = LowerAscii(WithoutPrefix(word));
  for (const char* name : kLongNames) {
    if (body == name) return name;
  }
  return {};
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Edits (insert, delete, replace, swap of two neighbours) between two short
// texts.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// A run of three or more letters, "-", two or more letters ("stat-us",
// "no-log"): the shape of a long option, never of marks such as -GA-LP.
bool HasLongOptionShape(std::string_view body) {
  if (body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-=") !=
      std::string_view::npos) {
    return false;
  }
  const std::size_t dash = body.find('-');
  if (dash == std::string_view::npos || dash < 3) return false;
  std::size_t after = dash + 1;
  while (after < body.size() && IsLetter(body[after])) ++after;
  return after - dash - 1 >= 2;
}

// A word that was meant as a long option and would otherwise be read as
// marks: "/dry-runn" holds the mark -D, which unsubscribes every area. The
// values of -I and -F are names and commands, never long options.
bool LooksLikeMisspeltLongOption(std::string_view word) {
  const std::string_view body = WithoutPrefix(word);
  if (body.empty()) return false;
  const std::string upper = platform::UpperCaseCp437(word);
  const bool holdsName =
      upper.find_first_of("-/") == 0 &&
      (upper.find("-I") != std::string::npos || upper.find("/I") != std::string::npos ||
       upper.find("-F") != std::string::npos || upper.find("/F") != std::string::npos);
  const char mark = static_cast<char>(body[0] & ~0x20);
  if (!word.starts_with("--") && (mark == 'I' || mark == 'F')) return false;
  // A log name or command glued on behind other marks has dashes of its own.
  if (!holdsName && HasLongOptionShape(body)) return true;
  if (body.size() < 4) return false;
  const std::string lower = LowerAscii(body);
  for (const std::string_view name : kLongNames) {
    // "help" is short: two edits would reach words such as -LSIP.
    const std::size_t allowed = name.size() > 4 ? 2 : 1;
    if (EditDistance(lower, name) <= allowed) return true;
  }
  return false;
}

void TakeLongOption(RunSettings& settings, const std::string& name, bool* help, bool* version) {
  if (name == "help") *help = true;
  if (name == "version") *version = true;
  if (name == "dry-run") settings.dryRun = true;
  if (name == "status") settings.statusReport = StatusReport::kText;
  if (name == "status=json") settings.statusReport = StatusReport::kJson;
}

// A whole number from 0 to 99999 behind `name=`; false for anything else.
bool CountValue(std::string_view word, std::string_view name, int* value) {
  if (!word.starts_with(name) || word.size() <= name.size() || word.size() > name.size() + 5)
    return false;
  *value = 0;
  for (const char c : word.substr(name.size())) {
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + (c - '0');
  }
  return true;
}

// The options of the holding area and the guard against mass action;
// false when `word` is none of them or its value is not understood.
bool TakeSafetyOption(RunSettings& settings, const std::string& word) {
  if (word.starts_with("--restore=") && word.size() > 10) {
    settings.restoreTarget = word.substr(10);
    return true;
  }
  return (CountValue(word, "--hold=", &settings.holdDays) && settings.holdDays > 0) ||
         CountValue(word, "--max-pause=", &settings.maxPause) ||
         CountValue(word, "--max-delete=", &settings.maxDelete);
}

// Takes the long options and help aliases off `words`; the first unknown
// long option makes the whole command line a usage error. A long option
// may be written in any case, after "--", "-" or "/", as batch files
// written for DOS spell their options.
CommandLineResult TakeLongOptions(RunSettings& settings, std::vector<std::string>& words) {
  CommandLineResult result;
  bool help = false;
  bool version = false;
  std::vector<std::string> rest;
  for (const std::string& word : words) {
    const std::string name = LongName(word);
    if (IsHelpAlias(word)) {
      help = true;
    } else if (!name.empty()) {
      TakeLongOption(settings, name, &help, &version);
    } else if (word.starts_with("--metrics=") && word.size() > std::size("--metrics=") - 1) {
      settings.metricsFile = word.substr(std::size("--metrics=") - 1);
    } else if (TakeSafetyOption(settings, word)) {
      continue;
    } else if (word.starts_with("--") || LooksLikeMisspeltLongOption(word)) {
      if (result.badWord.empty()) result.badWord = word;
    } else {
      rest.push_back(word);
    }
  }
  words = std::move(rest);
  if (!result.badWord.empty()) {
    result.action = CommandAction::kUsageError;
  } else if (help) {
    result.action = CommandAction::kShowHelp;
  } else if (version) {
    result.action = CommandAction::kShowVersion;
  }
  return result;
}

// The part of the line a mark and its value take.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The line the marks are searched in: the words joined with single blanks,
// upper-cased, "/" read as "-". The -I value is cut out of it first, taken
// as written into *logValue, so that a path can never form a mark.
std::string MarkLine(const std::string& written, std::string* logValue, std::vector<Span>* used) {
  std::string line = platform::UpperCaseCp437(written);
  std::replace(line.begin(), line.end(), '/', '-');
  const std::size_t mark = line.find("-I");
  if (mark == std::string::npos) return line;
  const std::size_t end = std::min(line.find(' ', mark), line.size());
  *logValue = written.substr(mark + 2, end - mark - 2);
  line.replace(mark, end - mark, end - mark, ' ');
  used->push_back({mark, end});
  return line;
}

std::vector<std::string> UnusedWords(const std::vector<Word>& words,
                                     const std::vector<Span>& used) {
  std::vector<std::string> unused;
  for (const Word& word : words) {
    const std::size_t end = word.position + word.text.size();
    const bool touched = std::any_of(used.begin(), used.end(), [&](const Span& span) {
      return span.begin < end && word.position < span.end;
    });
    if (!touched) unused.push_back(word.text);
  }
  return unused;
}

}  // namespace

std::string_view MarkValue(std::string_view cmdLine, std::size_t markPos) {
  const std::string_view rest = cmdLine.substr(markPos + 2);
  return rest.substr(0, rest.find(' '));
}

std::size_t OptionValueNumberLength(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  const std::size_t whole = DigitsAt(text, end);
  end += whole;
  std::size_t fraction = 0;
  if (end < text.size() && text[end] == '.') fraction = DigitsAt(text, end + 1);
  if (whole == 0 && fraction == 0) return 0;
  if (fraction > 0) end += 1 + fraction;
  if (end < text.size() && (text[end] == 'E' || text[end] == 'D')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
    if (const std::size_t digits = DigitsAt(text, exponent); digits > 0) end = exponent + digits;
  }
  return end;
}

double OptionValueNumber(std::string_view text) {
  const std::size_t end = OptionValueNumberLength(text);
  if (end == 0) return 0;
  std::string number(text.substr(0, end));
  std::replace(number.begin(), number.end(), 'D', 'E');
  return std::strtod(number.c_str(), nullptr);
}

namespace {

// The marks, each read at its first occurrence only.
constexpr const char* kMarks[] = {"-T", "-L", "-X", "-F", "-K", "-P", "-D", "-G"};

void ApplyMarks(RunSettings& settings, std::string_view cmdLine, const std::string& logValue) {
  auto mark = [&](const char* text) { return cmdLine.find(text); };
  constexpr auto kAbsent = std::string_view::npos;
  if (mark("-T") != kAbsent) {
    settings.flags = kTestMode;
    settings.logName = "DLW_TEST.LOG";
    return;
  }
  if (const auto pos = mark("-L"); pos != kAbsent) {
    ParseLogLetters(settings, ValueOf(cmdLine, pos));
    if (mark("-X") != kAbsent) settings.flags |= kExportAllCondition;
    if (!logValue.empty()) settings.logName = logValue;
  }
  if (const auto pos = mark("-F"); pos != kAbsent)
    ParseFileManager(settings, ValueOf(cmdLine, pos));
  if (const auto pos = mark("-K"); pos != kAbsent)
    ParseDeleteFactor(settings, ValueOf(cmdLine, pos));
  if (const auto pos = mark("-P"); pos != kAbsent) {
    // Kept in single precision: a larger value is clamped to its range.
    const double limit = std::numeric_limits<float>::max();
    settings.minPacketKb =
        static_cast<float>(std::clamp(OptionValueNumber(ValueOf(cmdLine, pos)), -limit, limit));
    if (settings.minPacketKb > 0) settings.flags |= kSizeCondition;
  }
  if (mark("-D") != kAbsent) settings.flags |= kUnlinkAll;
  if (const auto pos = mark("-G"); pos != kAbsent) ParseGroups(settings, ValueOf(cmdLine, pos));
}

}  // namespace

CommandLineResult ParseCommandLine(RunSettings& settings, std::string_view tail) {
  std::vector<std::string> texts = SplitWords(tail);
  CommandLineResult result = TakeLongOptions(settings, texts);
  if (result.action != CommandAction::kRun || texts.empty()) return result;
  std::vector<Word> words;
  std::string written;
  for (const std::string& text : texts) {
    if (!written.empty()) written += ' ';
    words.push_back({text, written.size()});
    written += text;
  }
  std::string logValue;
  std::vector<Span> used;
  settings.cmdLine = MarkLine(written, &logValue, &used);
  const std::string_view cmdLine = settings.cmdLine;
  for (const char* text : kMarks) {
    if (const auto pos = cmdLine.find(text); pos != std::string_view::npos) {
      used.push_back({pos, pos + 2 + ValueOf(cmdLine, pos).size()});
    }
  }
  ApplyMarks(settings, cmdLine, logValue);
  result.unusedWords = UnusedWords(words, used);
  return result;
}

}  // namespace dlward
