/*
 * Decides whether an overdue downlink is paused, and builds the FileLen line either as a string or
 * as pieces for the log. Both forms take their numbers from FileLengthOf and share the labels, so
 * a change to one of these changes both alike.
 */
#include "maintenance/node_decision.h"

#include <cmath>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "outbound/bundle_analysis.h"

namespace dlward {

Failure ScanNode(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                 const NodeRecord& node, const DownlinkOutbound& outbound, NodeFindings& findings) {
  return ScanDownlink(log, settings, today, node, outbound, nullptr, findings);
}

bool ShouldSetPassive(const RunSettings& settings, const NodeRecord& node,
                      const NodeFindings& findings) {
  if (!findings.overdue) return false;
  if (HasFlag(settings, kSizeCondition)) {
    // Whole kbytes are compared, and only more than the limit pauses: with a limit of 100, 103423
    // bytes count as 100 and the downlink stays active, while 103424 count as 101.
    const double waitingKb = std::floor(static_cast<double>(findings.totalBytes) / 1024);
    if (waitingKb <= settings.minPacketKb) return false;
  }
  return !(HasFlag(settings, kExportAllCondition) && node.exportByName);
}

namespace {

// The numbers of the FileLen line: the bytes, and the kbytes rounded, in
// exponent form only beyond 15 digits.
struct FileLength {
  NumberChars bytes;
  NumberChars kbytes;
};

FileLength FileLengthOf(float totalBytes) {
  // Rounded to the nearest here but cut down in ShouldSetPassive: 103423 bytes show as 101 kbytes
  // while the size condition reckons with 100.
  const double kbytes = std::nearbyint(static_cast<double>(totalBytes) / 1024);
  return {NumberCharsOf(totalBytes), NumberCharsOf(kbytes, 15)};
}

constexpr std::string_view kFileLenLabel = "FileLen    : ";
constexpr std::string_view kBytesUnit = " bytes  ( ";
constexpr std::string_view kKbytesUnit = " kbytes )";

}  // namespace

std::string FileLengthLine(float totalBytes) {
  const FileLength length = FileLengthOf(totalBytes);
  std::string line(kFileLenLabel);
  line.append(length.bytes.View()).append(kBytesUnit);
  return line.append(length.kbytes.View()).append(kKbytesUnit);
}

void LogFileLength(RunLog& log, float totalBytes) {
  const FileLength length = FileLengthOf(totalBytes);
  LogLineOf(log,
            {kFileLenLabel, length.bytes.View(), kBytesUnit, length.kbytes.View(), kKbytesUnit});
}

}  // namespace dlward
