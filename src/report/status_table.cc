/*
 * Lays the downlinks out as a text table with a summary line below. Each row is first turned into
 * cells, one per character on the screen, because a UTF-8 string's byte length says nothing about
 * its width. Widths can be settled only when all rows are known, so StatusTable collects the whole
 * table, measures it, and then writes it line by line.
 */
#include "report/status_table.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "report/status_words.h"
#include "run/console_text.h"

namespace dlward {
namespace {

constexpr std::size_t kScreenWidth = 80;
constexpr std::size_t kNarrowestName = 15;

using Cells = std::vector<std::string>;  // one UTF-8 character per cell

Cells CellsOf(std::string_view cp437) {
  Cells cells;
  for (const char c : cp437) {
    const std::string cell = Cp437Cell(static_cast<unsigned char>(c));
    // A plain "^" is one byte long, and a two-byte UTF-8 character never starts with "^", so only
    // caret forms match. Split in two, they count with their true width.
    if (cell.size() == 2 && cell[0] == '^') {  // a control character's caret form
      cells.push_back("^");
      cells.push_back(cell.substr(1));
    } else {
      cells.push_back(cell);
    }
  }
  return cells;
}

// The order here must match kHeader, kRightAligned and the list TableRowOf returns; kColumns,
// being last, is the number of columns.
enum Column { kAddress, kName, kGroups, kBytes, kAge, kAfter, kNext, kColumns };
constexpr const char* kHeader[kColumns] = {"Address", "Name",  "Grp", "Bytes",
                                           "Age",     "After", "Next"};
constexpr bool kRightAligned[kColumns] = {false, false, false, true, true, true, false};

using TableRow = std::vector<Cells>;

TableRow TableRowOf(const DownlinkStatus& row) {
  const NodeRecord& node = row.node;
  // The fraction of a day is dropped: 9.6 shows as 9.
  const std::string age =
      row.findings.mailFound ? std::to_string(static_cast<int>(row.findings.oldestAge)) : "-";
  return {CellsOf(node.address),
          CellsOf(node.nodeName),
          CellsOf(node.groupLetters),
          CellsOf(std::to_string(row.findings.totalBytes)),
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
  // The test keeps the unsigned subtraction from wrapping round when the other columns alone fill
  // the screen. With those at 73 cells, blanks included, the room is 7, so a 34-cell name still
  // gets 15 and the line runs to 88. Names that are all short keep their own smaller width.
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
  // Only the name column can be cut, as the others are as wide as their widest entry. The "~"
  // takes the last cell: at width 15, 14 cells of the name remain. The header keeps every width
  // above zero, so width - 1 cannot wrap.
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
  const StatusSummary summary = Summarise(rows);
  std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " downlink" : " downlinks");
  // The colon comes only before the first count that is not zero, so an empty report reads "0
  // downlinks; 0 bytes ...".
  const char* separator = ": ";
  for (const NextStep step : kAllSteps) {
    const int count = summary.count[static_cast<int>(step)];
    if (count == 0) continue;
    line += separator + std::to_string(count) + " " + NextStepSummaryWord(step);
    separator = ", ";
  }
  return line + "; " + std::to_string(summary.passiveBytes) + " bytes wait for passive ones\n";
}

}  // namespace

std::string StatusTable(const std::vector<DownlinkStatus>& rows) {
  std::vector<TableRow> table;
  TableRow header;
  for (const char* title : kHeader) header.push_back(CellsOf(title));
  // The header goes in as an ordinary row, so that its titles count towards the widths.
  table.push_back(header);
  for (const DownlinkStatus& row : rows) table.push_back(TableRowOf(row));
  const std::vector<std::size_t> widths = ColumnWidths(table);
  std::string text;
  for (const TableRow& row : table) text += TableLine(row, widths);
  return text + SummaryLine(rows);
}

}  // namespace dlward
