/*
 * Turns the command tail into fields and flags of RunSettings. The long options are taken out
 * first; what remains is upper-cased, its slashes become hyphens, and it is stored in
 * settings.cmdLine. Marks are then searched for in that stored text, the first occurrence
 * counting, and the value behind a mark goes to a small parser that writes into the same settings.
 * The test mark is looked for before the others and ends the parsing.
 */
#include "run/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "run/file_helpers.h"

namespace dlward {
namespace {

std::size_t DigitsAt(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - i;
}

// The value of a mark: from behind the mark to the first blank or the end.
std::string_view ValueOf(std::string_view cmdLine, std::size_t markPos) {
  // A mark found at the very end leaves markPos + 2 equal to the length, which substr accepts, so
  // the value is then empty.
  const std::string_view rest = cmdLine.substr(markPos + 2);
  return rest.substr(0, rest.find(' '));
}

void ParseLogLetters(RunSettings& settings, std::string_view letters) {
  static constexpr struct {
    char letter;
    RunFlag flag;
  } kLetters[] = {{'S', kLogSystem},     {'I', kLogAkas}, {'N', kLogNodes},
                  {'P', kLogProcessing}, {'K', kNewLog},  {'G', kLetterG}};
  // Letters may come in any order or repeat; those not in the table are ignored.
  for (const auto& entry : kLetters) {
    if (letters.find(entry.letter) != std::string_view::npos) settings.flags |= entry.flag;
  }
}

// Needs both parentheses: "NAME(STOP)" gives the name "NAME" and the command "%STOP". Since the
// value ends at the first blank, "NAME(A B)" arrives as "NAME(A" and changes nothing.
void ParseFileManager(RunSettings& settings, std::string_view value) {
  const std::size_t open = value.find('(');
  if (open == std::string_view::npos) return;
  const std::size_t close = value.find(')', open + 1);
  if (close == std::string_view::npos) return;
  settings.flags |= kFileMgrPause;
  settings.fileMgrName = std::string(value.substr(0, open));
  settings.fileMgrPassiveCmd = "%" + std::string(value.substr(open + 1, close - open - 1));
}

void ParseDeleteFactor(RunSettings& settings, std::string_view value) {
  // Rounded half to even, like the original's conversion; clamped to the
  // 16 bits the factor is kept in.
  const double factor = std::nearbyint(std::clamp(LeadingNumber(value), -32768.0, 32767.0));
  settings.deleteFactor = static_cast<std::int16_t>(factor);
  // A factor of 0.5 has been rounded to 0 by now, so it does not switch automatic deletion on; 1.5
  // has become 2 and does.
  if (settings.deleteFactor > 0) settings.flags |= kAutoDelete;
}

// Starts with all 32 bits set and clears one for each listed group: index 0 in the alphabet clears
// bit 31, index 31 clears bit 0. The shift therefore needs an alphabet of at most 32 characters.
// An empty value leaves the mask full.
void ParseGroups(RunSettings& settings, std::string_view value) {
  settings.groupMask = 0xFFFFFFFFu;
  settings.procGroups = std::string(value);
  const std::string_view alphabet = kGroupAlphabet;
  for (const char letter : value) {
    const std::size_t index = alphabet.find(letter);
    if (index != std::string_view::npos) settings.groupMask &= ~(1u << (31 - index));
  }
}

// ---- long options of the read-only modes ----------------------------------
// "--dry-run", "--status" and "--status=json" are whole words taken off the
// tail before the marks are searched: their letters must not be read as
// marks ("--DRY-RUN" holds "-D").
bool TakeReadOnlyOption(RunSettings& settings, std::string_view word) {
  // Compared before the tail is upper-cased, so the lower-case spelling is the one taken.
  if (word == "--dry-run") {
    settings.dryRun = true;
  } else if (word == "--status") {
    settings.statusReport = StatusReport::kText;
  } else if (word == "--status=json") {
    settings.statusReport = StatusReport::kJson;
  } else {
    return false;
  }
  return true;
}

// The tail without those words; everything else stays as it was.
std::string WithoutReadOnlyOptions(RunSettings& settings, std::string_view tail) {
  std::string rest;
  std::size_t start = 0;
  while (start <= tail.size()) {
    std::size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    if (!TakeReadOnlyOption(settings, tail.substr(start, end - start))) {
      rest.append(tail.substr(start, end - start));
      // The blank goes with the word before it, so "-K3 --dry-run -D" becomes "-K3 -D" and the
      // marks stay apart.
      if (end < tail.size()) rest += ' ';
    }
    start = end + 1;
  }
  return rest;
}
// ----------------------------------------------------------------------------

std::string Normalise(std::string_view tail) {
  // TrimText also turns tabs into blanks, which is why ValueOf can look for a blank alone.
  std::string cmdLine = TrimText(UpperCase(std::string(tail) + " "));
  std::replace(cmdLine.begin(), cmdLine.end(), '/', '-');
  return cmdLine;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  const std::size_t whole = DigitsAt(text, end);
  end += whole;
  std::size_t fraction = 0;
  if (end < text.size() && text[end] == '.') fraction = DigitsAt(text, end + 1);
  if (whole == 0 && fraction == 0) return 0;
  // The point counts only with digits behind it: "2.5" ends at 3, "3." at 1.
  if (fraction > 0) end += 1 + fraction;
  if (end < text.size() && (text[end] == 'E' || text[end] == 'D')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
    // An exponent letter without digits is left out, so "1E" reads as 1.
    if (const std::size_t digits = DigitsAt(text, exponent); digits > 0) end = exponent + digits;
  }
  // Only the checked part is copied, so strtod never sees forms such as "INF" or "0X10"; the copy
  // also gives it the terminating null it needs.
  std::string number(text.substr(0, end));
  std::replace(number.begin(), number.end(), 'D', 'E');
  return std::strtod(number.c_str(), nullptr);
}

void ParseCommandLine(RunSettings& settings, std::string_view fullTail) {
  const std::string tail = WithoutReadOnlyOptions(settings, fullTail);
  if (tail.empty()) return;
  settings.cmdLine = Normalise(tail);
  // This view points into settings.cmdLine, which must not be reassigned while marks are still
  // being read.
  const std::string_view cmdLine = settings.cmdLine;
  auto mark = [&](const char* text) { return cmdLine.find(text); };
  constexpr auto kAbsent = std::string_view::npos;

  if (mark("-T") != kAbsent) {
    // Assigned, not or-ed: flags set earlier are dropped. The fields set by the long options are
    // separate and survive.
    settings.flags = kTestMode;
    settings.logName = "DLW_TEST.LOG";
    return;
  }
  if (const auto pos = mark("-L"); pos != kAbsent) {
    ParseLogLetters(settings, ValueOf(cmdLine, pos));
    // "-X" and "-I" are looked at only when "-L" is present; an empty "-I" keeps the current log
    // name.
    if (mark("-X") != kAbsent) settings.flags |= kExportAllCondition;
    if (const auto log = mark("-I"); log != kAbsent && !ValueOf(cmdLine, log).empty()) {
      settings.logName = std::string(ValueOf(cmdLine, log));
    }
  }
  if (const auto pos = mark("-F"); pos != kAbsent)
    ParseFileManager(settings, ValueOf(cmdLine, pos));
  if (const auto pos = mark("-K"); pos != kAbsent)
    ParseDeleteFactor(settings, ValueOf(cmdLine, pos));
  if (const auto pos = mark("-P"); pos != kAbsent) {
    // Kept in single precision: a larger value is clamped to its range.
    const double limit = std::numeric_limits<float>::max();
    // Clamped before the cast because converting an out-of-range double to float is undefined.
    // "1E999" becomes infinity in strtod and ends up as the largest float.
    settings.minPacketKb =
        static_cast<float>(std::clamp(LeadingNumber(ValueOf(cmdLine, pos)), -limit, limit));
    if (settings.minPacketKb > 0) settings.flags |= kSizeCondition;
  }
  if (mark("-D") != kAbsent) settings.flags |= kUnlinkAll;
  if (const auto pos = mark("-G"); pos != kAbsent) ParseGroups(settings, ValueOf(cmdLine, pos));
}

}  // namespace dlward
