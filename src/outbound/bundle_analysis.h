// What waits in the outbound for one address of the node being processed:
// the flow files with the mail bundles they name, and the netmail packets.
// Each bundle and packet is sized and aged in days; the results add up in
// NodeFindings and, with the log letter P, in the log. Nothing in the
// outbound is created or changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "config/config_model.h"
#include "outbound/downlink_outbound.h"
#include "outbound/node_findings.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// The format of a mail bundle and where the date of its first entry lies.
struct ArchiveKind {
  std::string name;    // "ZIP", "ARJ", ... or "Unknown ARC-File"
  int dateOffset = 0;  // offset of the packed date word; 0: no date known
  // Archivers on Unix write a 32-bit Unix time instead of a packed date
  // (LZH header level 2, ARJ made on Unix); it then lies at unixTimeOffset.
  bool unixTime = false;
  int unixTimeOffset = 0;
};

// IdentifyArchive looks at no byte beyond this many.
inline constexpr std::size_t kArchiveHeadSize = 32;

// A flow-file line names one file: a line longer than any path a mailer
// can open is damage, passed over without being read into memory.
inline constexpr std::size_t kLongestFlowLine = 1024;

// The format of a bundle from its first `size` bytes (up to
// kArchiveHeadSize are used; a test needing bytes beyond `size` does not
// hold). Signature letters are compared exactly.
ArchiveKind IdentifyArchive(const unsigned char* head, std::size_t size);

// Looks for the flow files (base + ".?LO") and then the netmail packets
// (base + ".?UT") of one place of the node, in the order of the directory
// search, and analyses each into `findings`. When `workList` is not null,
// the full name of every file found, empty ones too, is appended to it.
// Fails on a file found that cannot be read and on a place without an
// outbound name; a bundle that cannot be opened is passed over.
Failure ScanPlace(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                  const NodeRecord& node, const OutboundPlace& place,
                  std::vector<std::string>* workList, NodeFindings& findings);

// The scan of a downlink: ScanPlace for each place of `outbound` in turn,
// into one `findings`, up to the first failure.
Failure ScanDownlink(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                     const NodeRecord& node, const DownlinkOutbound& outbound,
                     std::vector<std::string>* workList, NodeFindings& findings);

// What a scan of every downlink before the first pause found for one, kept
// until the run comes to the downlink so that it is not scanned twice.
struct KeptScan {
  NodeFindings findings;
  Failure failure;                    // the scan's: the run ends with it at the downlink
  std::string logText;                // the lines the scan wrote to the log, in order
  std::vector<std::string> workList;  // only when AutoDel needs it
};

// With `kept`, what the scan found earlier: its log lines go to `log` where
// the scan would write them, its findings become `findings`, its work list
// is added to `workList` (when not null), and its failure is returned.
// Without, ScanDownlink.
Failure ScanOrTakeKept(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                       const NodeRecord& node, const DownlinkOutbound& outbound,
                       const KeptScan* kept, std::vector<std::string>* workList,
                       NodeFindings& findings);

// The analyses of a file the directory search just found, by its full name;
// an empty file is passed over, one gone since the search fails with
// kFileNotFound. The open that reads the file gives its size.
// A flow file: every line holding "." and a day code ("MO".."SU", in
// capitals) names a bundle, once per code it holds; lines longer than
// kLongestFlowLine are counted in the log and passed over.
Failure AnalyseFlowFile(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                        const NodeRecord& node, const std::string& name, NodeFindings& findings);
// A netmail packet, dated by the creation date in its header.
Failure AnalysePacketFile(RunLog& log, const RunSettings& settings, const CalendarToday& today,
                          const NodeRecord& node, const std::string& name, NodeFindings& findings);

}  // namespace dlward
