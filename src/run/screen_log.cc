#include "run/screen_log.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/digit_text.h"
#include "platform/dos_names.h"
#include "run/console_text.h"
#include "run/dos_search.h"

namespace dlward {
namespace {

constexpr int kScreenWidth = 80;
constexpr int kLogWidth = 60;

// PC text-mode colour numbers to ANSI colour indices.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colours 0 to 7 give codes 30 to 37, the bright ones 90 to 97. For kLightRed, 12, the base is 90
// and 12 & 7 is 4, which the table maps to 1: code 91.
std::string AnsiForeground(int color) {
  const int base = color >= 8 ? 90 : 30;
  return std::to_string(base + kAnsiColor[color & 7]);
}

// Appends without escaping and without marking a line as open. Escape sequences must come through
// here, since WriteText escapes control characters.
void Emit(Screen& screen, std::string_view text) { screen.pending += text; }

// The line end of plain mode without a write: the next piece follows at once.
void BreakLine(Screen& screen) {
  Emit(screen, "\n");
  screen.lineOpen = false;
}

void WriteHeader(Screen& screen, const RunSettings& settings) {
  const Palette& palette = screen.palette;
  SetColors(screen, palette.colorTitle, palette.colorBack);
  WriteText(screen, std::string(10, ' ') + "-  " + settings.banner + "  -");
  SetColor(screen, palette.colorDescr);
  WriteText(screen, settings.description + std::string(10, ' '));
  if (screen.terminal) {
    MoveCursor(screen, 2, 1);
  } else {
    EndLine(screen);
  }
  SetColor(screen, palette.colorCredit);
  WriteText(screen, std::string(10, ' ') + settings.creditLine + std::string(10, ' '));
  EndLine(screen);
  SetColors(screen, palette.colorText, kBlack);
  MoveCursor(screen, 4, 1);
  if (!screen.terminal) EndLine(screen);  // the empty row 3
}

void WriteTestNotice(Screen& screen) {
  WriteLine(screen, "Test - Modus !");
  WriteLine(screen, "");
  WriteLine(screen, "Please read, check and analyze DLW_TEST.LOG !");
}

// Appending starts at the first end-of-file character among the last 256
// bytes, so an old DOS log does not hide the new block behind it.
Failure CutAtEndOfFileMark(platform::File& file) {
  // In a log of 1000 bytes the search starts at 744; a mark at tail[100] cuts the file to 844
  // bytes, the mark included. Without a mark the size stays as it is.
  std::uint64_t size = 0;
  if (Failure f = platform::GetFileSize(file, &size)) return f;
  const std::uint64_t start = size > 256 ? size - 256 : 0;
  char tail[256];
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(file, start, tail, sizeof tail, &got)) return f;
  for (std::size_t i = 0; i < got; ++i) {
    if (tail[i] == 26) return platform::SetFileSize(file, start + i);
  }
  return Failure{};
}

Failure CreateLog(RunLog& log, const RunSettings& settings) {
  // Created exclusively: a file the search does not show (hidden, or a
  // directory of that name) is never replaced.
  if (Failure f = platform::CreateNewFile(settings.logName, &log.file)) return f;
  // Must be set before the first LogLine, which drops its text while the log is closed.
  log.open = true;
  LogLine(log, settings.banner);
  LogLine(log, settings.creditLine);
  return Failure{};
}

// A held log is only marked as open here, and OpenHeldLog calls this again once `held` is cleared.
// The settings are kept by address, so they must outlive the hold.
Failure OpenLog(RunLog& log, const RunSettings& settings) {
  if (log.held) {
    log.open = true;
    log.heldSettings = &settings;
    return Failure{};
  }
  if (settings.dryRun) {
    log.open = true;
    log.toConsole = true;
    LogLine(log, "Dry run: nothing on disk is changed; \"Would\" lines name what a run does.");
    return Failure{};
  }
  // A log in a directory that cannot be listed is not taken for missing:
  // creating it anew would empty it.
  FileProbe probe;
  const int result = FileFindFirst(probe, settings.logName);
  if (Failure f = SearchFailure(result, settings.logName)) return f;
  if (result != kSearchFound) return CreateLog(log, settings);
  if (settings.flags & (kNewLog | kTestMode)) {
    if (Failure f = platform::DeleteFile(settings.logName)) return f;
    // The old file has to be deleted first, because CreateLog refuses an existing name.
    return CreateLog(log, settings);
  }
  if (Failure f = platform::OpenForAppending(settings.logName, &log.file)) return f;
  log.open = true;
  return CutAtEndOfFileMark(log.file);
}

}  // namespace

void ClearScreen(Screen& screen) {
  if (screen.terminal) Emit(screen, "\x1b[0;37;40m\x1b[2J\x1b[1;1H");
}

void SetColor(Screen& screen, int foreground) {
  if (screen.terminal) Emit(screen, "\x1b[" + AnsiForeground(foreground) + "m");
}

// The background has only eight colours: the mask drops the bright bit, so kLightBlue shows as
// kBlue, code 44.
void SetColors(Screen& screen, int foreground, int background) {
  if (!screen.terminal) return;
  Emit(screen, "\x1b[" + AnsiForeground(foreground) + ";" +
                   std::to_string(40 + kAnsiColor[background & 7]) + "m");
}

void MoveCursor(Screen& screen, int row, int column) {
  if (screen.terminal) {
    Emit(screen, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  } else if (screen.lineOpen) {
    BreakLine(screen);
  }
}

// Empty text leaves `lineOpen` alone, so that MoveCursor does not end a line nobody started.
void WriteText(Screen& screen, std::string_view text) {
  AppendEscapedControls(screen.pending, text);
  if (!text.empty()) screen.lineOpen = true;
}

void WriteOwnText(Screen& screen, std::string_view text) {
  Emit(screen, text);
  if (!text.empty()) screen.lineOpen = true;
}

void EndLine(Screen& screen) {
  BreakLine(screen);
  if (screen.terminal || screen.pending.size() >= kScreenBufferSize) FlushScreen(screen);
}

void ShowScreen(Screen& screen) {
  if (screen.terminal) FlushScreen(screen);
}

void FlushScreen(Screen& screen) {
  if (screen.held || screen.pending.empty()) return;
  platform::WriteConsole(screen.pending);
  screen.pending.clear();
}

void WriteLine(Screen& screen, std::string_view text) {
  WriteText(screen, text);
  EndLine(screen);
}

void FinishScreen(Screen& screen) {
  // Comes first, because FlushScreen writes nothing while the screen is held.
  ReleaseScreen(screen);
  if (screen.lineOpen) EndLine(screen);
  if (screen.terminal) Emit(screen, "\x1b[0m");
  FlushScreen(screen);
}

void ClearRow(Screen& screen, int row) {
  MoveCursor(screen, row, 1);
  if (!screen.terminal) return;
  Emit(screen, std::string(kScreenWidth, ' '));
  MoveCursor(screen, row, 1);
}

void WriteMessageLine(Screen& screen, std::string_view text) {
  if (screen.terminal) {
    WriteLine(screen, text);
    return;
  }
  // Ends a half-written line, so that the message does not run on from it where both streams reach
  // the same place.
  if (screen.lineOpen) BreakLine(screen);
  if (screen.held) {
    screen.heldErrors += EscapeControls(text) + "\n";
    return;
  }
  FlushScreen(screen);
  platform::WriteErrorConsole(EscapeControls(text) + "\n");
}

namespace {

// `text` at the end of the log's buffer, as it is.
void AppendText(LogText& log, std::string_view text) {
  log_buffer::Copy(log_buffer::Room(log, text.size()), text);
  log.size += text.size();
}

}  // namespace

void LogLines(RunLog& log, std::string_view lines) {
  if (!log_buffer::TakesLines(log)) {
    if (log.open && !log.failure) log.consoleText.append(lines);
    return;
  }
  AppendText(log.pending, lines);
  if (log.pending.size >= kLogBufferSize) FlushLog(log);
}

void FlushLog(RunLog& log) {
  if (!log.open || log.held || log.failure || log.pending.empty()) return;
  log.failure = platform::Append(log.file, log.pending.View());
  log.pending.clear();
}

void LogLine(RunLog& log, std::string_view text) { LogLine(log, text, {}); }

namespace log_buffer {

void Grow(LogText& text, std::size_t count) {
  const std::size_t size = text.size + count;
  text.bytes.resize(std::max(size, 2 * text.bytes.size()));
}

void PartsElsewhere(RunLog& log, std::initializer_list<std::string_view> parts) {
  if (!log.open || log.failure) return;
  for (const std::string_view part : parts) log.consoleText.append(part);
  log.consoleText.append("\r\n");
}

}  // namespace log_buffer

void LogUpperCasedLine(RunLog& log, std::string_view label, std::string_view text) {
  if (!log_buffer::TakesLines(log)) {
    return log_buffer::PartsElsewhere(log, {label, platform::UpperCaseCp437(text)});
  }
  char* at = log_buffer::Copy(log_buffer::Room(log.pending, label.size() + text.size() + 2), label);
  at = platform::UpperCaseCp437Into(text, at);
  log_buffer::EndLine(log, at);
}

void LogLater(RunLog& log, std::function<void(RunLog&)> write) {
  if (!log.held || !log.open) return write(log);
  log.later.push_back({log.pending.size, std::move(write)});
}

Failure SyncLog(RunLog& log) {
  FlushLog(log);
  // A log that is closed, held or kept for the console is not synced, yet this returns no failure.
  // Success while held does not mean the lines are on disk.
  if (log.failure || !log.open || log.held || log.toConsole) return log.failure;
  if (Failure f = platform::SyncFile(log.file)) log.failure = f;
  return log.failure;
}

// A title of 5 characters makes 12 with its frame, so 48 dashes follow. Titles longer than 53 get
// none and are not cut.
std::string LogHeading(std::string_view title) {
  std::string heading = "-=[ " + std::string(title) + " ]=";
  if (heading.size() < kLogWidth) heading.append(kLogWidth - heading.size(), '-');
  return heading;
}

void WriteLogTrailer(RunLog& log) {
  LogLine(log, std::string(kLogWidth, '*'));
  LogEmptyLine(log);
  LogEmptyLine(log);
}

Failure CloseLog(RunLog& log) {
  if (!log.open) return log.failure;
  // A run that ends while its log is held still gets its lines into the file.
  if (Failure f = OpenHeldLog(log)) return f;
  FlushLog(log);
  log.open = false;
  Failure closed = platform::Close(log.file);
  // The first failed write outranks a failed close.
  return log.failure ? log.failure : closed;
}

Failure OpenHeldLog(RunLog& log) {
  if (!log.held) return Failure{};
  log.held = false;
  if (!log.open) return Failure{};  // no log asked for
  log.open = false;
  const LogText held = std::move(log.pending);
  log.pending = LogText{};
  std::vector<RunLog::Later> later = std::move(log.later);
  log.later.clear();
  if (Failure f = OpenLog(log, *log.heldSettings)) return f;
  const std::string_view lines = held.View();
  std::size_t from = 0;
  for (RunLog::Later& block : later) {
    AppendText(log.pending, lines.substr(from, block.at - from));
    block.write(log);
    from = block.at;
  }
  AppendText(log.pending, lines.substr(from));
  FlushLog(log);
  return log.failure;
}

void DiscardHeld(Screen& screen, RunLog& log) {
  screen.held = false;
  screen.pending.clear();
  screen.heldErrors.clear();
  // Without this, a later message or FinishScreen would add a line end for text that was dropped.
  screen.lineOpen = false;
  log.held = false;
  log.open = false;
  log.pending.clear();
  log.later.clear();
}

void ReleaseScreen(Screen& screen) {
  if (!screen.held) return;
  screen.held = false;
  FlushScreen(screen);
  // The messages follow all the held screen text, whatever the order in which the two were
  // written.
  if (!screen.heldErrors.empty()) platform::WriteErrorConsole(screen.heldErrors);
  screen.heldErrors.clear();
}

// A failure to close the log replaces the exit code. Otherwise the number is the exit code itself,
// and RunProgram returns numbers up to 4 without the ErrorExit lines.
Failure EndRunWithMessage(Screen& screen, RunLog& log, int exitCode, std::string_view message) {
  WriteMessageLine(screen, message);
  WriteMessageLine(screen, "ErrorCode " + std::to_string(exitCode));
  LogLine(log, message);
  if (Failure f = CloseLog(log)) return f;
  return Fail(exitCode, "", "");
}

std::string RunHeaderDateTime(const platform::LocalTime& now) {
  // The seconds are rounded, carrying into minutes and hours but not into
  // the date: 23:59:59.50 shows 00:00:00 beside the old date.
  platform::LocalTime shown = now;
  if (now.hundredths >= 50) {
    if (++shown.second == 60) {
      shown.second = 0;
      if (++shown.minute == 60) {
        shown.minute = 0;
        if (++shown.hour == 24) shown.hour = 0;
      }
    }
  }
  return TwoDigits(shown.month) + "-" + TwoDigits(shown.day) + "-" + std::to_string(shown.year) +
         std::string(8, ' ') + TwoDigits(shown.hour) + ":" + TwoDigits(shown.minute) + ":" +
         TwoDigits(shown.second);
}

Failure ShowHeader(Screen& screen, RunLog& log, const RunSettings& settings,
                   const platform::LocalTime& now) {
  WriteHeader(screen, settings);
  if (settings.flags & kTestMode) WriteTestNotice(screen);
  FlushScreen(screen);
  // Without flags no log is opened, not even for a dry run, and later log calls do nothing.
  if (settings.flags == 0) return Failure{};
  if (Failure f = OpenLog(log, settings)) return f;
  LogEmptyLine(log);
  LogLine(log, RunHeaderDateTime(now));
  LogLine(log, std::string(kLogWidth, '='));
  LogEmptyLine(log);
  LogEmptyLine(log);
  return log.failure;
}

}  // namespace dlward
