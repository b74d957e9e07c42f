#include "maintenance/status_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "maintenance/auto_delete.h"
#include "maintenance/node_decision.h"
#include "outbound/bundle_analysis.h"
#include "run/console_text.h"
#include "run/file_helpers.h"
#include "run/settings.h"

namespace dlward {

// ---------------------------------------------------------------- reckoning

NextStep ActiveNextStep(const RunSettings& settings, const NodeRecord& node,
                        const NodeFindings& findings, int* inDays) {
  if (!findings.mailFound) return NextStep::kNoMail;
  if (ShouldSetPassive(settings, node, findings)) return NextStep::kOverdue;
  // The same decision once the oldest item has aged past the limit: when
  // the size or export condition still keeps the node, nothing is coming.
  NodeFindings aged = findings;
  aged.overdue = true;
  if (findings.overdue || !ShouldSetPassive(settings, node, aged)) return NextStep::kOk;
  // Overdue is an age above the passive-after days.
  *inDays = node.passiveAfterDays + 1 - static_cast<int>(findings.oldestAge);
  return NextStep::kDue;
}

NextStep PassiveNextStep(const AutoDelOutcome& outcome, int* inDays) {
  if (!outcome.dummyNamed) return NextStep::kPassive;
  if (outcome.remainingDays < 1) return NextStep::kAutoDelDue;
  *inDays = outcome.remainingDays;
  return NextStep::kAutoDelPending;
}

DownlinkStatus ReckonDownlink(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                              const NodeRecord& node, const DownlinkOutbound& outbound,
                              std::vector<std::string>* workList) {
  DownlinkStatus row;
  row.node = node;
  if (!node.passive) {
    row.failure = ScanNode(log, settings, today, node, outbound, row.findings);
    row.next = ActiveNextStep(settings, node, row.findings, &row.inDays);
  } else if (!HasFlag(settings, kAutoDelete)) {
    row.failure = ScanNode(log, settings, today, node, outbound, row.findings);
    row.next = NextStep::kPassive;
  } else {
    row.failure = ScanDownlink(log, settings, today, node, outbound, workList, row.findings);
    row.next = PassiveNextStep(AutoDelOutcomeOf(settings, node, row.findings), &row.inDays);
  }
  if (row.failure) row.next = NextStep::kUnreadable;
  return row;
}

namespace {

// ---------------------------------------------------------------- words

struct StepWords {
  const char* code;     // JSON
  const char* summary;  // summary line
};

StepWords WordsOf(NextStep step) {
  switch (step) {
    case NextStep::kUnreadable:
      return {"unreadable", "unreadable"};
    case NextStep::kAutoDelDue:
      return {"autodel-due", "AutoDel due"};
    case NextStep::kOverdue:
      return {"overdue", "overdue"};
    case NextStep::kDue:
      return {"due", "due"};
    case NextStep::kAutoDelPending:
      return {"autodel-pending", "AutoDel pending"};
    case NextStep::kOk:
      return {"ok", "ok"};
    case NextStep::kNoMail:
      return {"no-mail", "no mail"};
    case NextStep::kPassive:
      break;
  }
  return {"passive", "passive"};
}

constexpr NextStep kAllSteps[] = {
    NextStep::kUnreadable,     NextStep::kAutoDelDue, NextStep::kOverdue, NextStep::kDue,
    NextStep::kAutoDelPending, NextStep::kOk,         NextStep::kNoMail,  NextStep::kPassive};

std::string Days(int days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

std::uint64_t Bytes(const DownlinkStatus& row) { return row.findings.totalBytes; }

struct Summary {
  int count[std::size(kAllSteps)] = {};
  std::uint64_t passiveBytes = 0;
};

Summary Summarise(const std::vector<DownlinkStatus>& rows) {
  Summary summary;
  for (const DownlinkStatus& row : rows) {
    ++summary.count[static_cast<int>(row.next)];
    if (row.node.passive) summary.passiveBytes += Bytes(row);
  }
  return summary;
}

// ---------------------------------------------------------------- text table

constexpr std::size_t kScreenWidth = 80;
constexpr std::size_t kNarrowestName = 15;

using Cells = std::vector<std::string>;  // one UTF-8 character per cell

Cells CellsOf(std::string_view cp437) {
  Cells cells;
  for (const char c : cp437) {
    const std::string cell = Cp437Cell(static_cast<unsigned char>(c));
    if (cell.size() == 2 && cell[0] == '^') {  // a control character's caret form
      cells.push_back("^");
      cells.push_back(cell.substr(1));
    } else {
      cells.push_back(cell);
    }
  }
  return cells;
}

enum Column { kAddress, kName, kGroups, kBytes, kAge, kAfter, kNext, kColumns };
constexpr const char* kHeader[kColumns] = {"Address", "Name",  "Grp", "Bytes",
                                           "Age",     "After", "Next"};
constexpr bool kRightAligned[kColumns] = {false, false, false, true, true, true, false};

using TableRow = std::vector<Cells>;

TableRow TableRowOf(const DownlinkStatus& row) {
  const NodeRecord& node = row.node;
  const std::string age =
      row.findings.mailFound ? std::to_string(static_cast<int>(row.findings.oldestAge)) : "-";
  return {CellsOf(node.address),
          CellsOf(node.nodeName),
          CellsOf(node.groupLetters),
          CellsOf(std::to_string(Bytes(row))),
          CellsOf(age),
          CellsOf(std::to_string(node.passiveAfterDays)),
          CellsOf(NextText(row))};
}

// The widest entry of each column; the name column gives way so that the
// widest row fits the screen, down to kNarrowestName.
std::vector<std::size_t> ColumnWidths(const std::vector<TableRow>& table) {
  std::vector<std::size_t> widths(kColumns, 0);
  for (const TableRow& row : table) {
    for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::size_t others = kColumns - 1;  // the blanks between columns
  for (int c = 0; c < kColumns; ++c) others += c == kName ? 0 : widths[c];
  const std::size_t room = others < kScreenWidth ? kScreenWidth - others : 0;
  widths[kName] = std::min(widths[kName], std::max(room, kNarrowestName));
  return widths;
}

std::string Joined(const Cells& cells, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += cells[i];
  return text;
}

std::string Field(const Cells& cells, std::size_t width, bool right) {
  if (cells.size() > width) return Joined(cells, 0, width - 1) + "~";
  const std::string pad(width - cells.size(), ' ');
  return right ? pad + Joined(cells, 0, cells.size()) : Joined(cells, 0, cells.size()) + pad;
}

std::string TableLine(const TableRow& row, const std::vector<std::size_t>& widths) {
  std::string line;
  for (int c = 0; c < kColumns; ++c) {
    if (c > 0) line += ' ';
    // The last column is not filled up: no blanks at the end of a line.
    line += c + 1 == kColumns ? Joined(row[c], 0, row[c].size())
                              : Field(row[c], widths[c], kRightAligned[c]);
  }
  return line + "\n";
}

std::string SummaryLine(const std::vector<DownlinkStatus>& rows) {
  const Summary summary = Summarise(rows);
  std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " downlink" : " downlinks");
  const char* separator = ": ";
  for (const NextStep step : kAllSteps) {
    const int count = summary.count[static_cast<int>(step)];
    if (count == 0) continue;
    line += separator + std::to_string(count) + " " + WordsOf(step).summary;
    separator = ", ";
  }
  return line + "; " + std::to_string(summary.passiveBytes) + " bytes wait for passive ones\n";
}

// ---------------------------------------------------------------- JSON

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

std::string JsonNumber(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

std::string Member(const char* name, const std::string& value) {
  return std::string("\"") + name + "\": " + value;
}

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
  const bool counted = row.next == NextStep::kDue || row.next == NextStep::kAutoDelPending;
  return Object(
      {Member("address", JsonString(node.address)),
       Member("mailAddress", JsonString(node.mailAddress)),
       Member("name", JsonString(node.nodeName)), Member("groups", JsonString(node.groupLetters)),
       Member("state", node.passive ? "\"passive\"" : "\"active\""),
       Member("bytesWaiting", std::to_string(Bytes(row))),
       Member("oldestAgeDays", row.findings.mailFound
                                   ? std::to_string(static_cast<int>(row.findings.oldestAge))
                                   : "null"),
       Member("passiveAfterDays", std::to_string(node.passiveAfterDays)),
       Member("next", JsonString(WordsOf(row.next).code)),
       Member("inDays", counted ? std::to_string(row.inDays) : "null"),
       Member("text", JsonString(NextText(row)))},
      "    ");
}

std::string SummaryJson(const std::vector<DownlinkStatus>& rows) {
  const Summary summary = Summarise(rows);
  std::vector<std::string> members = {Member("downlinks", std::to_string(rows.size()))};
  for (const NextStep step : kAllSteps) {
    members.push_back(
        Member(WordsOf(step).code, std::to_string(summary.count[static_cast<int>(step)])));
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

const char* NextStepCode(NextStep step) { return WordsOf(step).code; }

std::vector<DownlinkStatus> CollectStatus(RunLog& log, const RunSettings& settings,
                                          const Configuration& config, const CalendarToday& today) {
  std::vector<DownlinkStatus> rows;
  for (const NodeRecord& node : config.nodeTable) {
    if (!HandledNode(node)) continue;
    rows.push_back(
        ReckonDownlink(log, settings, today, node, DownlinkOutboundOf(config, node), nullptr));
  }
  return rows;
}

void SortByUrgency(std::vector<DownlinkStatus>& rows) {
  const auto rank = [](const DownlinkStatus& row) {
    // Pauses and deletions still to come share one scale: the days left.
    const bool counting = row.next == NextStep::kDue || row.next == NextStep::kAutoDelPending;
    const int step = counting ? static_cast<int>(NextStep::kDue) : static_cast<int>(row.next);
    return std::pair(step, counting ? row.inDays : 0);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
}

std::string NextText(const DownlinkStatus& row) {
  switch (row.next) {
    case NextStep::kUnreadable:
      return "unreadable: " + row.failure.operation + " " + row.failure.file + " (" +
             std::to_string(row.failure.number) + ")";
    case NextStep::kAutoDelDue:
      return "AutoDel due";
    case NextStep::kOverdue:
      return "overdue";
    case NextStep::kDue:
      return "due in " + Days(row.inDays);
    case NextStep::kAutoDelPending:
      return "passive, AutoDel in " + Days(row.inDays);
    case NextStep::kOk:
      return "ok";
    case NextStep::kNoMail:
      return "no mail";
    case NextStep::kPassive:
      break;
  }
  return "passive";
}

std::string StatusTable(const std::vector<DownlinkStatus>& rows) {
  std::vector<TableRow> table;
  TableRow header;
  for (const char* title : kHeader) header.push_back(CellsOf(title));
  table.push_back(header);
  for (const DownlinkStatus& row : rows) table.push_back(TableRowOf(row));
  const std::vector<std::size_t> widths = ColumnWidths(table);
  std::string text;
  for (const TableRow& row : table) text += TableLine(row, widths);
  return text + SummaryLine(rows);
}

std::string StatusJson(const RunSettings& settings, const std::vector<DownlinkStatus>& rows,
                       const platform::LocalTime& now) {
  std::string downlinks = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    downlinks += (i == 0 ? "\n    " : ",\n    ") + DownlinkJson(rows[i]);
  }
  downlinks += rows.empty() ? "]" : "\n  ]";
  return Object({Member("program", JsonString(TrimText(settings.banner))),
                 Member("date", DateJson(now)), Member("options", OptionsJson(settings)),
                 Member("downlinks", downlinks), Member("summary", SummaryJson(rows))},
                "") +
         "\n";
}

void PrintStatusReport(const RunSettings& settings, std::vector<DownlinkStatus>& rows) {
  SortByUrgency(rows);
  if (settings.statusReport == StatusReport::kJson) {
    platform::WriteConsole(StatusJson(settings, rows, platform::ReadLocalTime()));
  } else {
    platform::WriteConsole(StatusTable(rows));
  }
}

}  // namespace dlward
