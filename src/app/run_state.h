// Everything one run keeps: the settings and tables fixed at start, the
// screen and the log, the configuration model and the message counter.
// Operations take the parts they need; the run sequence owns the whole.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "config/config_model.h"
#include "maintenance/deletion_refusal.h"
#include "maintenance/status_report.h"
#include "netmail/message_stamp.h"
#include "outbound/bundle_analysis.h"
#include "platform/open_files.h"
#include "report/metrics.h"
#include "run/night_tally.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

struct Run {
  RunSettings settings;
  CalendarToday today;
  Screen screen;
  RunLog log;
  Configuration config;
  MessageNumbering numbering;
  NightTally tally;  // what the run did, for the summary and the metrics
  // With --metrics: what each downlink was found in, as the run comes to it.
  std::vector<DownlinkFigures> downlinkFigures;
  bool downlinksComplete = false;  // the run came through every downlink
  // The guard's scan of each handled downlink, in table order, for the node
  // loop to go on with; empty when the guard did not count.
  std::vector<KeptScan> keptScans;
  // A status run's rows, one scan of each handled downlink: the guard's
  // count and the rehearsal of AutoDel after the report go on with them.
  std::vector<DownlinkStatus> statusRows;
  // A dry run: the host paths of the files it has named for deletion, so
  // that a file named twice (by a flow-file line and the work list) is
  // counted once, as the real deletion removes it once.
  std::set<std::string> dryRunDeleted;
  ProtectedFiles protectedFiles;  // what AutoDel never deletes
  std::string runLock;            // the run lock this run holds; empty: none
  platform::File lockFile;
  // The lock file was there when this run took the lock: the run before did
  // not end (killed, a power loss), and busy flags and temporary files of
  // it may be left at nodes AutoDel does not come to.
  bool afterKilledRun = false;
  // A rehearsal: the first failure the real run would meet, its exit code.
  Failure rehearsalFailure;
  // The failure of the first downlink AutoDel had to leave; the night goes
  // on and ends with its number.
  Failure nodeFailure;
};

// A warning: one line on the screen (standard error in plain mode) and in
// the log, counted for the night's summary.
inline void Warn(Run& run, std::string_view line) {
  WriteMessageLine(run.screen, line);
  LogLine(run.log, line);
  ++run.tally.warnings;
}

}  // namespace dlward
