/*
 * Turns option values that a run reads differently from how they look into warning lines.
 * OptionWarnings works on the command line alone and hands the value behind each mark to a check
 * of its own, which appends its lines to a shared list. GroupWarnings also needs the loaded node
 * table, so it can only be called once the configuration is read. The settings stay untouched and
 * the caller decides where the lines go; a test run gets an empty list from both.
 */
#include "app/option_check.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "app/command_line.h"

namespace dlward {
namespace {

constexpr auto kAbsent = std::string_view::npos;

// Leaves the sentence open behind the closing quote, so each caller appends its own ending.
std::string Quoted(std::string_view mark, std::string_view value) {
  return "Warning: \"" + std::string(mark) + std::string(value) + "\"";
}

// What -K and -P read: the number, and the text behind it nobody reads.
struct NumberValue {
  bool present = false;
  double value = 0;
  std::string_view rest;
};

// The rest is a view into the text of the value, so it lives only as long as the command line.
// Without a number the length is 0: present is false and rest is the whole value.
NumberValue ReadNumber(std::string_view value) {
  const std::size_t length = OptionValueNumberLength(value);
  return {length > 0, OptionValueNumber(value), value.substr(length)};
}

void CheckDeleteFactor(std::string_view value, std::vector<std::string>& warnings) {
  const NumberValue number = ReadNumber(value);
  // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and is reported as
  // read as -K2, while 0.5 becomes 0 and gets the line that AutoDel is off.
  const double rounded = std::nearbyint(number.value);
  if (!number.present || rounded < 1) {
    warnings.push_back(Quoted("-K", value) +
                       ": AutoDel is off: -K needs a number of 1 or more, as in -K3");
  } else if (rounded > 32767) {
    warnings.push_back(Quoted("-K", value) + ": AutoDel counts with -K32767, the largest factor");
  } else if (!number.rest.empty() || rounded != number.value) {
    // The branches above leave only 1 to 32767 here, so the cast to int cannot overflow.
    warnings.push_back(Quoted("-K", value) + ": read as -K" +
                       std::to_string(static_cast<int>(rounded)));
  }
}

void CheckMinimumSize(std::string_view value, std::vector<std::string>& warnings) {
  const NumberValue number = ReadNumber(value);
  if (!number.present || number.value <= 0) {
    warnings.push_back(Quoted("-P", value) +
                       ": every overdue downlink is paused, whatever waits: -P needs a number of "
                       "kbytes above 0, as in -P100");
  } else if (number.value > std::numeric_limits<float>::max()) {
    warnings.push_back(Quoted("-P", value) + ": too large, read as the largest size there is");
  } else if (!number.rest.empty()) {
    // Cutting the rest off the end gives the number as it was typed. Unlike with -K, a fraction
    // alone is no reason to warn.
    warnings.push_back(Quoted("-P", value) + ": read as -P" +
                       std::string(value.substr(0, value.size() - number.rest.size())) +
                       " (kbytes)");
  }
}

void CheckGroupLetters(std::string_view value, std::vector<std::string>& warnings) {
  if (value.empty()) {
    warnings.push_back(
        "Warning: \"-G\" without group letters: no downlink is processed; name the groups, as in "
        "-GAB");
    return;
  }
  const std::string_view alphabet = kGroupAlphabet;
  for (const char letter : value) {
    // A "-" may start a mark inside the value (-GA-LP): it is no mistake.
    if (letter == '-' || alphabet.find(letter) != kAbsent) continue;
    warnings.push_back(Quoted("-G", value) + ": \"" + std::string(1, letter) +
                       "\" is no group letter (A-Z, 1-6) and selects no downlink");
  }
}

void CheckFileManager(std::string_view value, std::vector<std::string>& warnings) {
  const std::size_t open = value.find('(');
  // The search starts behind the opening parenthesis, so a closing one in front of it does not
  // count.
  const std::size_t close = open == kAbsent ? kAbsent : value.find(')', open + 1);
  if (close == kAbsent) {
    warnings.push_back(Quoted("-F", value) +
                       " is passed over: -F needs a command in parentheses, as in "
                       "-FFileFix(PASSIVE)");
    return;
  }
  const std::string_view name = value.substr(0, open);
  // In FileFix(PASSIVE) open is 7 and close is 15, so 15 - 7 - 1 takes the 7 characters between
  // them.
  const std::string_view command = value.substr(open + 1, close - open - 1);
  if (name.empty()) {
    warnings.push_back(Quoted("-F", value) +
                       ": no file manager named, the request goes to an empty name; write it as "
                       "-FFileFix(PASSIVE)");
  }
  // Emptiness is tested first because front() needs at least one character.
  if (command.empty()) {
    warnings.push_back(Quoted("-F", value) + ": no command, the file manager gets \"%\" alone");
  } else if (command.front() == '%') {
    warnings.push_back(Quoted("-F", value) + ": the \"%\" is added by dlward; \"" +
                       std::string(command) + "\" is sent as written");
  }
}

}  // namespace

std::vector<std::string> OptionWarnings(const RunSettings& settings) {
  std::vector<std::string> warnings;
  const std::string_view line = settings.cmdLine;
  if (HasFlag(settings, kTestMode)) return warnings;
  const auto value = [&](std::size_t pos) { return MarkValue(line, pos); };
  // Only the first place where a mark stands in the line is looked at, here and for the marks
  // below.
  if (const std::size_t pos = line.find("-K"); pos != kAbsent) {
    CheckDeleteFactor(value(pos), warnings);
  }
  if (const std::size_t pos = line.find("-P"); pos != kAbsent) {
    CheckMinimumSize(value(pos), warnings);
  }
  if (const std::size_t pos = line.find("-G"); pos != kAbsent) {
    CheckGroupLetters(value(pos), warnings);
  }
  if (const std::size_t pos = line.find("-F"); pos != kAbsent) {
    CheckFileManager(value(pos), warnings);
  }
  if (line.find("-X") != kAbsent && line.find("-L") == kAbsent) {
    warnings.push_back(
        "Warning: \"-X\" is passed over without -L: overdue downlinks are paused whatever their "
        "export mode");
  }
  return warnings;
}

std::vector<std::string> GroupWarnings(const RunSettings& settings, const NodeTable& nodes) {
  std::vector<std::string> warnings;
  const std::string_view line = settings.cmdLine;
  const std::size_t pos = line.find("-G");
  if (HasFlag(settings, kTestMode) || pos == kAbsent) return warnings;
  const std::string_view value = MarkValue(line, pos);
  const std::string_view alphabet = kGroupAlphabet;
  std::string carried;
  // This string is only searched, so the order and repeats of the letters do not matter. Nodes the
  // run would not handle count as well.
  for (const NodeRecord& node : nodes) carried += node.groupLetters;
  std::string warned;
  for (const char letter : value) {
    // Characters outside the alphabet are left to CheckGroupLetters, and warned keeps a letter
    // given twice to one line.
    if (alphabet.find(letter) == kAbsent || carried.find(letter) != kAbsent ||
        warned.find(letter) != kAbsent) {
      continue;
    }
    warned += letter;
    warnings.push_back(Quoted("-G", value) + ": no downlink of the configuration is in group " +
                       std::string(1, letter));
  }
  return warnings;
}

}  // namespace dlward
