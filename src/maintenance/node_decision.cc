#include "maintenance/node_decision.h"

#include <cmath>
#include <string>

#include "common/number_text.h"
#include "outbound/bundle_analysis.h"

namespace dlward {

namespace {

bool Handled(int passiveAfterDays, bool selected) { return passiveAfterDays > 0 && selected; }

}  // namespace

bool HandledNode(const NodeRecord& node) { return Handled(node.passiveAfterDays, node.selected); }

bool HandledNode(const NodeFields& node) { return Handled(node.passiveAfterDays, node.selected); }

Failure ScanNode(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                 const NodeRecord& node, const DownlinkOutbound& outbound, NodeFindings& findings) {
  return ScanDownlink(log, settings, today, node, outbound, nullptr, findings);
}

bool ShouldSetPassive(const RunSettings& settings, const NodeRecord& node,
                      const NodeFindings& findings) {
  if (!findings.overdue) return false;
  if (HasFlag(settings, kSizeCondition)) {
    const double waitingKb = std::floor(static_cast<double>(findings.totalBytes) / 1024);
    if (waitingKb <= settings.minPacketKb) return false;
  }
  return !(HasFlag(settings, kExportAllCondition) && node.exportByName);
}

std::string FileLengthLine(float totalBytes) {
  const double kbytes = std::nearbyint(static_cast<double>(totalBytes) / 1024);
  std::string line;
  line.reserve(64);  // the longest line, with two numbers in exponent form, in one piece
  line += "FileLen    : ";
  AppendNumber(line, totalBytes);
  line += " bytes  ( ";
  AppendNumber(line, kbytes, 15);
  line += " kbytes )";
  return line;
}

}  // namespace dlward
