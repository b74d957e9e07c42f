/*
 * Builds the status report as one JSON text in memory. The small helpers each return finished
 * JSON, which Member pairs with a name and Object joins with commas and line breaks, so nesting is
 * done by passing one result into the next. StatusJson puts the parts together and keeps the rows
 * in the order it is given; sorting is the caller's business.
 */
#include "report/status_json.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "common/number_text.h"
#include "report/status_words.h"
#include "run/console_text.h"

namespace dlward {
namespace {

std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (const char c : cp437) {
    const char32_t code = Cp437CodePoint(static_cast<unsigned char>(c));
    if (code == '"' || code == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20 || code >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// to_chars gives the shortest text that reads back as the same float, so 0.1f is written 0.1, with
// a decimal point in any locale. It writes no terminator; result.ptr marks the end.
std::string JsonNumber(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

// `value` must already be JSON, strings with their quotes, and `name` is not escaped.
std::string Member(const char* name, const std::string& value) {
  return std::string("\"") + name + "\": " + value;
}

// `indent` is that of the line on which the object opens: members go two blanks deeper and the
// closing brace returns to it. The opening brace gets none, as it follows a member's name or
// blanks already written.
std::string Object(const std::vector<std::string>& members, const std::string& indent) {
  std::string text = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    text += indent + "  " + members[i] + (i + 1 < members.size() ? ",\n" : "\n");
  }
  return text + indent + "}";
}

std::string OptionsJson(const RunSettings& settings) {
  return Object({Member("autoDelete", JsonBool(HasFlag(settings, kAutoDelete))),
                 Member("deleteFactor", std::to_string(settings.deleteFactor)),
                 Member("sizeCondition", JsonBool(HasFlag(settings, kSizeCondition))),
                 Member("minPacketKb", JsonNumber(settings.minPacketKb)),
                 Member("exportAllCondition", JsonBool(HasFlag(settings, kExportAllCondition))),
                 Member("groups", JsonString(settings.procGroups))},
                "  ");
}

std::string DownlinkJson(const DownlinkStatus& row) {
  const NodeRecord& node = row.node;
  // Only these two steps have days left to count; for the others inDays is written as null, so
  // that a reader does not take it for zero days.
  const bool counted = row.next == NextStep::kDue || row.next == NextStep::kAutoDelPending;
  return Object(
      {Member("address", JsonString(node.address)),
       Member("mailAddress", JsonString(node.mailAddress)),
       Member("name", JsonString(node.nodeName)), Member("groups", JsonString(node.groupLetters)),
       Member("state", node.passive ? "\"passive\"" : "\"active\""),
       Member("bytesWaiting", std::to_string(row.findings.totalBytes)),
       Member("oldestAgeDays", row.findings.mailFound
                                   ? std::to_string(static_cast<int>(row.findings.oldestAge))
                                   : "null"),
       Member("passiveAfterDays", std::to_string(node.passiveAfterDays)),
       Member("next", JsonString(NextStepCode(row.next))),
       Member("inDays", counted ? std::to_string(row.inDays) : "null"),
       Member("text", JsonString(NextText(row)))},
      "    ");
}

// Steps with a count of zero are written too, so the set of members is the same in every report.
std::string SummaryJson(const std::vector<DownlinkStatus>& rows) {
  const StatusSummary summary = Summarise(rows);
  std::vector<std::string> members = {Member("downlinks", std::to_string(rows.size()))};
  for (const NextStep step : kAllSteps) {
    members.push_back(
        Member(NextStepCode(step), std::to_string(summary.count[static_cast<int>(step)])));
  }
  members.push_back(Member("passiveBytesWaiting", std::to_string(summary.passiveBytes)));
  return Object(members, "  ");
}

std::string DateJson(const platform::LocalTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  return text;
}

}  // namespace

std::string StatusJson(const RunSettings& settings, const std::vector<DownlinkStatus>& rows,
                       const platform::LocalTime& now) {
  std::string downlinks = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    downlinks += (i == 0 ? "\n    " : ",\n    ") + DownlinkJson(rows[i]);
  }
  // An empty list closes at once as "[]"; otherwise the bracket gets its own line.
  downlinks += rows.empty() ? "]" : "\n  ]";
  return Object({Member("program", JsonString(TrimText(settings.banner))),
                 Member("date", DateJson(now)), Member("options", OptionsJson(settings)),
                 Member("downlinks", downlinks), Member("summary", SummaryJson(rows))},
                "") +
         "\n";
}

}  // namespace dlward
