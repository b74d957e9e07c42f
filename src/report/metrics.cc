/*
 * Renders the figures of one run as Prometheus text and puts them in place as a file.
 * RenderMetrics writes the run, action and downlink families in a fixed order; their text gathers
 * in one buffer that Emit hands to a sink piece by piece. WriteMetricsFile supplies a sink that
 * appends to a temporary file, which takes its final name after writing and closing have
 * succeeded. FiguresOf builds the per-downlink entries beforehand, and their node indexes must fit
 * the node table given to the renderer.
 */
#include "report/metrics.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "platform/files.h"
#include "report/status_words.h"
#include "run/console_text.h"
#include "run/dos_path.h"
#include "run/settings.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

// The downlink states the file counts, each always written (0 included) so
// that an alert rule never meets a series that comes and goes. The words
// are the status report's.
constexpr NextStep kCountedSteps[] = {
    NextStep::kOk,      NextStep::kNoMail,         NextStep::kDue,
    NextStep::kOverdue, NextStep::kAutoDelPending, NextStep::kAutoDelDue,
    NextStep::kPassive, NextStep::kUnreadable,
    // A downlink the sysop holds joins here as "held" once the holding
    // area exists.
};

// Pieces are handed on once they reach this size.
constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

// Holds the sink by reference, so the caller's function must outlive it.
struct Output {
  const std::function<void(std::string_view)>& sink;
  std::string piece;
};

void Emit(Output& out, std::string_view text) {
  out.piece += text;
  // The size is tested after the text is added, so a piece can exceed kPieceSize but a text passed
  // to Emit is never split. The sink must finish with the view before it returns: the buffer is
  // cleared and reused.
  if (out.piece.size() < kPieceSize) return;
  out.sink(out.piece);
  out.piece.clear();
}

// Must come before the samples of its family. The help text goes out unescaped, so it may hold no
// line feed or backslash.
void Family(Output& out, const char* name, const char* help) {
  Emit(out, std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n");
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "%.0f" alone would round: 2.7 gives "2" here, not "3".
std::string Whole(double value) { return Fixed(std::floor(value), 0); }

// Ages are measured in whole days; Prometheus wants them in its base unit.
constexpr double kSecondsPerDay = 86400;
std::string Seconds(double days) { return Whole(days * kSecondsPerDay); }

// `labels` is either empty or the complete text with its braces, label values already escaped.
void Sample(Output& out, const char* name, const std::string& labels, const std::string& value) {
  Emit(out, std::string(name) + labels + " " + value + "\n");
}

// A label value: code page 437 as UTF-8, control characters in caret form
// (a line feed can never break the line), backslash and quote escaped.
std::string LabelValue(std::string_view cp437) {
  std::string value;
  for (const char c : cp437) {
    // The backslash goes in first and the character itself follows through the printable branch:
    // a"b becomes a\"b.
    if (c == '\\' || c == '"') value += '\\';
    if (c >= ' ' && c <= '~') {
      value += c;
    } else {
      value += Cp437Cell(static_cast<unsigned char>(c));
    }
  }
  return value;
}

const char* ModeWord(RunMode mode) {
  switch (mode) {
    case RunMode::kDryRun:
      return "dry-run";
    case RunMode::kStatus:
      return "status";
    case RunMode::kTest:
      return "test";
    // Nightly shares the final return with a value outside the list.
    case RunMode::kNightly:
      break;
  }
  return "nightly";
}

void RunFamilies(Output& out, const RunMetrics& metrics) {
  Family(out, "dlward_run_info", "The run that wrote this file: its version and kind.");
  // The value is a constant 1; the information is in the labels.
  Sample(out, "dlward_run_info",
         std::string("{version=\"") + kVersion + "\",mode=\"" + ModeWord(metrics.mode) + "\"}",
         "1");
  Family(out, "dlward_run_end_timestamp_seconds", "When the run ended, in Unix time.");
  Sample(out, "dlward_run_end_timestamp_seconds", "", Fixed(metrics.endTime, 3));
  Family(out, "dlward_run_exit_code", "Exit code of the run; 0 is a normal end.");
  Sample(out, "dlward_run_exit_code", "", std::to_string(metrics.exitCode));
  Family(out, "dlward_run_duration_seconds", "How long the run took.");
  Sample(out, "dlward_run_duration_seconds", "", Fixed(metrics.durationSeconds, 3));
}

// What the run did; a rehearsal writes and deletes nothing, so 0 there.
void ActionFamilies(Output& out, const NightTally& tally) {
  Family(out, "dlward_requests_written", "Request packets the run wrote to the inbound.");
  Sample(out, "dlward_requests_written", "", std::to_string(tally.requestsWritten));
  Family(out, "dlward_messages_written", "Netmail messages the run wrote.");
  Sample(out, "dlward_messages_written", "", std::to_string(tally.messagesWritten));
  Family(out, "dlward_deleted_files", "Files of waiting mail AutoDel deleted in the run.");
  Sample(out, "dlward_deleted_files", "", std::to_string(tally.filesDeleted));
  Family(out, "dlward_deleted_bytes", "Bytes of waiting mail AutoDel deleted in the run.");
  Sample(out, "dlward_deleted_bytes", "", std::to_string(tally.bytesDeleted));
}

// Counts entries, not addresses: two due entries with one address give due 2, though the
// per-downlink families show that address once. A step missing from kCountedSteps is not counted.
void StateFamily(Output& out, const std::vector<DownlinkFigures>& downlinks) {
  int count[std::size(kCountedSteps)] = {};
  for (const DownlinkFigures& figures : downlinks) {
    for (std::size_t i = 0; i < std::size(kCountedSteps); ++i) {
      if (figures.step == kCountedSteps[i]) ++count[i];
    }
  }
  Family(out, "dlward_downlinks", "Downlinks the run looked at, by the state it found them in.");
  for (std::size_t i = 0; i < std::size(kCountedSteps); ++i) {
    Sample(out, "dlward_downlinks",
           std::string("{state=\"") + NextStepCode(kCountedSteps[i]) + "\"}",
           std::to_string(count[i]));
  }
}

// Which downlinks repeat the address of one before them.
std::vector<bool> RepeatedAddresses(const RunMetrics& metrics, const NodeTable& nodes) {
  std::vector<bool> repeated(metrics.downlinks.size());
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < metrics.downlinks.size(); ++i) {
    // insert() reports false in `second` for an address already seen: A, B, A gives false, false,
    // true. Addresses are compared as exact text.
    repeated[i] = !seen.insert(nodes[metrics.downlinks[i].nodeIndex].address).second;
  }
  return repeated;
}

// One per-downlink family: a pass over the figures, the first downlink of
// each address only.
template <typename Value>
void DownlinkFamily(Output& out, const RunMetrics& metrics, const NodeTable& nodes,
                    const std::vector<bool>& repeated, const char* name, const char* help,
                    Value value) {
  Family(out, name, help);
  for (std::size_t i = 0; i < metrics.downlinks.size(); ++i) {
    if (repeated[i]) continue;
    const DownlinkFigures& figures = metrics.downlinks[i];
    const NodeRecord node = nodes[figures.nodeIndex];
    // An empty text from `value` means there is no figure, and the sample is left out rather than
    // written as 0.
    const std::string text = value(figures, node);
    if (text.empty()) continue;
    Sample(
        out, name,
        "{address=\"" + LabelValue(node.address) + "\",name=\"" + LabelValue(node.nodeName) + "\"}",
        text);
  }
}

void DownlinkFamilies(Output& out, const RunMetrics& metrics, const NodeTable& nodes) {
  // Worked out once and shared, so the three families leave out the same entries.
  const std::vector<bool> repeated = RepeatedAddresses(metrics, nodes);
  DownlinkFamily(out, metrics, nodes, repeated, "dlward_downlink_waiting_bytes",
                 "Bytes of bundles and packets waiting for the downlink in the outbound.",
                 [](const DownlinkFigures& f, const NodeRecord&) {
                   // An unmeasured downlink gets no sample, so it can't be mistaken for one with 0
                   // bytes waiting.
                   return f.measured ? std::to_string(f.bytesWaiting) : std::string();
                 });
  DownlinkFamily(out, metrics, nodes, repeated, "dlward_downlink_oldest_mail_age_seconds",
                 "Age of the oldest bundle or packet waiting for the downlink, in whole days.",
                 [](const DownlinkFigures& f, const NodeRecord&) {
                   // Rounded down to whole days before the conversion: 3.7 days gives 259200
                   // seconds, not 319680.
                   return f.measured && f.mailFound ? Seconds(std::floor(f.oldestAgeDays))
                                                    : std::string();
                 });
  DownlinkFamily(out, metrics, nodes, repeated, "dlward_downlink_passive_after_seconds",
                 "Age of waiting mail at which the downlink is paused (its passive-after days).",
                 [](const DownlinkFigures&, const NodeRecord& node) {
                   // Taken from the node record alone, so a downlink that was not measured has
                   // this sample too.
                   return Seconds(node.passiveAfterDays);
                 });
}

// The directory the temporary file goes to: the one the file will be in.
std::string DirectoryOf(const std::string& name) {
  std::string directory = DirectoryPart(name);
  // Keeps the drive of a name such as "C:M.PROM" when there is no directory part; otherwise the
  // temporary file could land on another drive than its final name.
  if (directory.empty() && name.size() > 2 && name[1] == ':') directory = name.substr(0, 2);
  return directory;
}

}  // namespace

// With null findings just the index and step are set, and the other fields keep their defaults.
DownlinkFigures FiguresOf(std::uint32_t nodeIndex, NextStep step, const NodeFindings* findings) {
  DownlinkFigures figures;
  figures.nodeIndex = nodeIndex;
  figures.step = step;
  if (findings == nullptr) return figures;
  figures.measured = true;
  figures.mailFound = findings->mailFound;
  figures.bytesWaiting = findings->totalBytes;
  figures.oldestAgeDays = findings->oldestAge;
  return figures;
}

void RenderMetrics(const RunMetrics& metrics, const NodeTable& nodes,
                   const std::function<void(std::string_view)>& sink) {
  Output out{sink, {}};
  RunFamilies(out, metrics);
  ActionFamilies(out, metrics.tally);
  // Counts from an incomplete list would be too low, so these families are left out whole; the run
  // and action families are still written.
  if (metrics.downlinksComplete) {
    StateFamily(out, metrics.downlinks);
    DownlinkFamilies(out, metrics, nodes);
  }
  // Hands on the remainder below kPieceSize; without this a short text would never reach the sink.
  if (!out.piece.empty()) sink(out.piece);
}

Failure WriteMetricsFile(const std::string& name, const RunMetrics& metrics,
                         const NodeTable& nodes) {
  platform::File file;
  std::string temporaryName;
  if (Failure f = OpenTemporaryFile(DirectoryOf(name), &file, &temporaryName)) return f;
  Failure failure;
  RenderMetrics(metrics, nodes, [&](std::string_view piece) {
    // After a failed append the rendering runs on, but later pieces are dropped and the first
    // failure is kept.
    if (!failure) failure = platform::Append(file, piece);
  });
  // Closed even after a failed append, and before the rename or discard, since Windows may refuse
  // either on an open file. A close failure is reported if nothing failed earlier.
  const Failure closed = platform::Close(file);
  if (!failure) failure = closed;
  if (!failure) failure = platform::RenameReplacing(temporaryName, name);
  if (failure) {
    DiscardTemporaryFile(temporaryName);
    // The temporary name is gone and means nothing to the operator.
    if (failure.file == temporaryName) failure.file = name;
    return failure;
  }
  // The name now belongs to no file of this run. Left in the registry, it would hold a slot and
  // let the control handler delete a later file of that name.
  platform::ForgetIfInterrupted(temporaryName);
  return Failure{};
}

}  // namespace dlward
