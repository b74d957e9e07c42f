// The screen (a header and one line per node) and the run's log file.
//
// The screen is written with ANSI colours and cursor positions when standard
// output is a terminal; otherwise as plain lines, one below the other, with
// no escape sequence at all (a pipe, a file, cron, NO_COLOR).
//
// The log is CR LF text. A write that fails is latched in `failure`: later
// writes are dropped and the run sequence ends the run with that failure at
// its next check, so no caller has to test every line.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/settings.h"

namespace dlward {

// The sixteen colours of the PC text screen, by their numbers there; on a
// terminal SetColor and SetColors turn them into ANSI colours.
enum PcColor : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

struct Palette {
  int colorBack = kBlue;
  int colorTitle = kLightCyan;
  int colorDescr = kCyan;
  int colorCredit = kLightBlue;
  int colorText = kLightGray;
  int colorValue = kYellow;
  int colorOk = kLightGreen;
  int colorAlert = kLightRed;
};

struct Screen {
  bool terminal = false;  // ANSI output
  bool lineOpen = false;  // plain mode: text written since the last line end
  Palette palette;
  // Written, not yet on the console. On a terminal the pieces of a line go
  // out in one write when the line ends (EndLine) or when a node's line has
  // been started (ShowScreen), so nothing waits while the run does its work.
  // Redirected output (cron, a pipe, a file) has no one watching each line:
  // it goes out when the run has finished a node, when the text grows large
  // and at the end. Before any message on standard error everything pending
  // is written, so the two streams stay in order.
  std::string pending;
  // A run that takes the run lock shows nothing before it holds it: a second
  // run ends with one line on standard error and leaves the screen alone.
  bool held = false;
  std::string heldErrors;  // message lines for standard error meanwhile
};

constexpr std::size_t kScreenBufferSize = 32768;

// Log lines are collected and written in one go when the run has finished a
// node (FlushLog), when the text grows large, and when the log is closed: a
// write per line would cost more than the node's whole scan. Whatever ends
// the run flushes first.
constexpr std::size_t kLogBufferSize = 32768;

// Log text not yet on disk. Its first `size` bytes of `bytes` are the text;
// `bytes` keeps the room it has grown to, so a line goes in with one test of
// the room left and a copy of each of its parts.
struct LogText {
  std::string bytes;
  std::size_t size = 0;

  std::string_view View() const { return {bytes.data(), size}; }
  bool empty() const { return size == 0; }
  void clear() { size = 0; }
};

struct RunLog {
  platform::File file;
  bool open = false;
  Failure failure;  // the first failed write
  LogText pending;  // written, not yet on disk
  // A dry run keeps its log here instead of in the file; standard output
  // gets it once the run has ended.
  bool toConsole = false;
  std::string consoleText;
  // Until the run lock is held the lines wait here and the log file is not
  // opened: a second run must not write into, or truncate, the log of the
  // run that holds the lock.
  bool held = false;
  const RunSettings* heldSettings = nullptr;
  // Lines made from a model only when the held log is opened (LogLater), each
  // where it was asked for among the held lines.
  struct Later {
    std::size_t at = 0;  // its place in `pending`
    std::function<void(RunLog&)> write;
  };
  std::vector<Later> later;
};

// Screen primitives. In plain mode colours and cursor moves write nothing,
// and MoveCursor ends an open line.
void ClearScreen(Screen& screen);
void SetColor(Screen& screen, int foreground);
void SetColors(Screen& screen, int foreground, int background);
void MoveCursor(Screen& screen, int row, int column);
void WriteText(Screen& screen, std::string_view text);
// Text of the program's own, which holds no control character (a label, the
// blanks between values): it goes in without a look at each byte.
void WriteOwnText(Screen& screen, std::string_view text);
void EndLine(Screen& screen);
void WriteLine(Screen& screen, std::string_view text);
// Writes what is pending to the console.
void FlushScreen(Screen& screen);
// Shows a started line now on a terminal; redirected output waits.
void ShowScreen(Screen& screen);
// At the end of the run: ends an open line and, on a terminal, resets the
// colours, so the shell prompt starts clean.
void FinishScreen(Screen& screen);
// Blanks a row and puts the cursor at its start; in plain mode only ends an
// open line.
void ClearRow(Screen& screen, int row);
// A line of the messages that end the run (exit codes 1 to 3, ErrorExit):
// on the screen of a terminal, on standard error otherwise.
void WriteMessageLine(Screen& screen, std::string_view text);

// Log primitives; they do nothing while the log is closed.
// Whole lines, their ends included, written to another log before (the
// lines a scan done ahead of the node loop kept for it).
void LogLines(RunLog& log, std::string_view lines);
void LogLine(RunLog& log, std::string_view text);
// A line of two or three parts, put together in the log's buffer. Inline: it
// is the line of every bundle and node entry, and a label known where it is
// written is copied without a call.
inline void LogLine(RunLog& log, std::string_view text, std::string_view more,
                    std::string_view end = {});
// A line of any number of parts, put together in the log's buffer.
inline void LogLineOf(RunLog& log, std::initializer_list<std::string_view> parts);
inline void LogEmptyLine(RunLog& log);
// Lines `write` makes: now, or, while the log is held, once it is opened, in
// this place among the held lines. Whatever `write` refers to must last until
// then. Kept for blocks as large as the node table's: held as text they would
// be the largest part of a run's memory.
void LogLater(RunLog& log, std::function<void(RunLog&)> write);
// Writes the collected lines; a failed write is latched in `failure`.
void FlushLog(RunLog& log);
// Writes the collected lines and puts the log file on the disk: the lines
// that record a deletion are there before the first file goes.
Failure SyncLog(RunLog& log);
// A line of `label` and `text` upper-cased as code page 437 has it (the
// bundle paths of the processing log), made in the log's buffer.
void LogUpperCasedLine(RunLog& log, std::string_view label, std::string_view text);
// "-=[ " + title + " ]=" + "-" up to 60 characters.
std::string LogHeading(std::string_view title);
// The line of 60 "*" that ends a run's block in the log, and two empty
// lines after it.
void WriteLogTrailer(RunLog& log);
Failure CloseLog(RunLog& log);
// Opens the held log file (appending, creating or starting afresh as the
// settings ask) and writes what it collected.
Failure OpenHeldLog(RunLog& log);
// A run that does not get the run lock: the held screen and log are dropped.
void DiscardHeld(Screen& screen, RunLog& log);
// Shows what the held screen collected.
void ReleaseScreen(Screen& screen);

// Ends the run with exit code 1, 2 or 3: the message line and
// "ErrorCode <n>" on the screen, the message line in the log when it is open,
// the log closed. Returns the failure that carries the exit code.
Failure EndRunWithMessage(Screen& screen, RunLog& log, int exitCode, std::string_view message);

// Draws the header (and the test-mode notice); when flags are set, opens the
// log and writes the run header, stamped with `now`.
Failure ShowHeader(Screen& screen, RunLog& log, const RunSettings& settings,
                   const platform::LocalTime& now);

// Line 2 of the run header: "MM-DD-YYYY", 8 blanks, "hh:mm:ss" with the
// seconds rounded to the nearest whole second.
std::string RunHeaderDateTime(const platform::LocalTime& now);

// ---------------------------------------------------------------- inline log lines

namespace log_buffer {

// Whether lines go into `pending`: the log is open, no write has failed and
// it is not a dry run's (that one collects its text in `consoleText`).
inline bool TakesLines(const RunLog& log) { return log.open && !log.failure && !log.toConsole; }

// Makes room in `text` for `count` more bytes; out of line, as it is rare.
void Grow(LogText& text, std::size_t count);

// Where the next `count` bytes go.
inline char* Room(LogText& text, std::size_t count) {
  if (text.size + count > text.bytes.size()) Grow(text, count);
  return text.bytes.data() + text.size;
}

inline char* Copy(char* at, std::string_view part) {
  if (!part.empty()) std::memcpy(at, part.data(), part.size());
  return at + part.size();
}

// Ends the line that ends before `at`; a full buffer goes to the file.
inline void EndLine(RunLog& log, char* at) {
  at[0] = '\r';
  at[1] = '\n';
  log.pending.size = static_cast<std::size_t>(at + 2 - log.pending.bytes.data());
  if (log.pending.size >= kLogBufferSize) FlushLog(log);
}

// The same line for a dry run's log, or for none.
void PartsElsewhere(RunLog& log, std::initializer_list<std::string_view> parts);

}  // namespace log_buffer

inline void LogLine(RunLog& log, std::string_view text, std::string_view more,
                    std::string_view end) {
  if (!log_buffer::TakesLines(log)) return log_buffer::PartsElsewhere(log, {text, more, end});
  char* at = log_buffer::Room(log.pending, text.size() + more.size() + end.size() + 2);
  at = log_buffer::Copy(log_buffer::Copy(log_buffer::Copy(at, text), more), end);
  log_buffer::EndLine(log, at);
}

inline void LogLineOf(RunLog& log, std::initializer_list<std::string_view> parts) {
  if (!log_buffer::TakesLines(log)) return log_buffer::PartsElsewhere(log, parts);
  // The room for the whole line at once: it goes to the file in one piece.
  std::size_t count = 2;
  for (const std::string_view part : parts) count += part.size();
  char* at = log_buffer::Room(log.pending, count);
  for (const std::string_view part : parts) at = log_buffer::Copy(at, part);
  log_buffer::EndLine(log, at);
}

inline void LogEmptyLine(RunLog& log) { LogLine(log, {}, {}); }

}  // namespace dlward
