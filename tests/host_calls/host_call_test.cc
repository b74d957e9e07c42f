// A guard against the nightly run growing more expensive: the calls to the
// host (directory reads, stats, opens, reads, writes) that a whole run makes
// on a generated hub, counted through the platform layer, per downlink. On a
// virtual machine every host call is costly, so the count decides the time;
// unlike a time it is the same on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "platform/files.h"
#include "support/generated_hub.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

constexpr int kDownlinks = 120;

// Runs dlward in-process in C:\DLWARD of a generated hub and returns the
// host calls it made per downlink.
double HostCallsPerDownlink(test::HubCase which, const char* options) {
  test::TempDir dir;
  test::WriteGeneratedHub(dir.path, kDownlinks, which);
  std::uint64_t calls = 0;
  {
    const test::ScopedWorkingDirectory start(dir / "c/dlward");
    const test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + (dir / "c").string());
    const test::ScopedEnvironment fe("FE", "C:\\FE");
    const std::uint64_t before = platform::HostCallCount();
    EXPECT_EQ(RunProgram(options), 0);
    calls = platform::HostCallCount() - before;
  }
  return static_cast<double>(calls) / kDownlinks;
}

// At most this many calls per downlink, a little above what each case
// costs now:
// - the scan of a hub where about one downlink in twelve is paused (seven
//   outbound files each): about 30.7; the search takes the names from the
//   listing and each file costs its open, fstat, read and close (155 before
//   folders were resolved once per run, files sized by their open, the log
//   written once per node and the configuration read a window at a time;
//   34.5 while the search still looked at each file found);
//   31.5 with the run lock and the protected files looked up once a run;
// - every downlink overdue (request packet, two messages each): about 41.7,
//   48.0 since each file is synced before its rename and its directory after;
// - AutoDel deleting every downlink's mail under its busy flag: about 71.6
//   (the flag is written under a temporary name and renamed, so that it
//   never exists empty); 108.6 since the deletion is recorded first, the
//   flag, record and notice are synced, and each file a flow file names is
//   looked at before it is deleted; 90.3 since the directories those files
//   lie in are resolved once a node instead of once a file; 85.1 since the
//   work list is created new without a look at its name first, the node's
//   own names are resolved without looking at its files, and a flow file
//   the rule for root's runs looked at is not looked at again; 82.9 since
//   a node's directory is shown free of links by one open instead of a
//   readlink for each directory on the way, and the look for another
//   program's flag leaves out the flag just placed.
// These three are measured with the guard against mass action off (it
// would hold the last two back). The fourth case has the guard count before
// the first pause: about 31.5, as without it, since the node loop goes on
// with the guard's scan of each downlink (59.2 while the guard scanned
// every downlink once more).
TEST(HostCalls, EachCaseStaysWithinItsCallsPerDownlink) {
  const struct {
    test::HubCase which;
    const char* options;
    double most;
  } cases[] = {
      {test::HubCase::kScan, "-LSINP --max-pause=0 --max-delete=0", 32.0},
      {test::HubCase::kOverdue, "-LSINP --max-pause=0 --max-delete=0", 49.0},
      {test::HubCase::kAutoDel, "-LSINP -K3 --max-pause=0 --max-delete=0", 84.0},
      {test::HubCase::kScan, "-LSINP", 32.0},
  };
  for (const auto& c : cases) {
    const double perDownlink = HostCallsPerDownlink(c.which, c.options);
    RecordProperty(std::string("calls_per_downlink_") + std::to_string(&c - cases),
                   std::to_string(perDownlink));  // in the XML report
    EXPECT_LE(perDownlink, c.most) << c.options << " on hub case " << static_cast<int>(c.which);
  }
}

// What a run on a generated hub leaves that must not depend on who scanned
// the downlinks: the screen and the log (a dry run's is on the screen), and
// every file left in the outbound with its size. The run's date and time
// and the hub's directory are the only things that tell two runs apart.
struct RunTrace {
  int exitCode = -1;
  std::string screen;
  std::string log;
  std::string outbound;
};

std::string Comparable(std::string text, const std::filesystem::path& hub) {
  // The run header's "MM-DD-YYYY        hh:mm:ss".
  static const std::regex date("[0-9]{2}-[0-9]{2}-[0-9]{4} {8}[0-9]{2}:[0-9]{2}:[0-9]{2}");
  text = std::regex_replace(text, date, "<date>");
  const std::string directory = hub.string();
  for (std::size_t at = text.find(directory); at != std::string::npos;
       at = text.find(directory, at)) {
    text.replace(at, directory.size(), "<hub>");
  }
  return text;
}

std::string OutboundFiles(const std::filesystem::path& c) {
  std::vector<std::string> lines;
  for (const char* zone : {"out", "out.001"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(c / "fido" / zone)) {
      if (!entry.is_regular_file()) continue;
      lines.push_back(std::filesystem::relative(entry.path(), c).string() + " " +
                      std::to_string(entry.file_size()));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

RunTrace TraceRun(test::HubCase which, const std::string& options) {
  test::TempDir dir;
  test::WriteGeneratedHub(dir.path, kDownlinks, which);
  RunTrace trace;
  {
    const test::ScopedWorkingDirectory start(dir / "c/dlward");
    const test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + (dir / "c").string());
    const test::ScopedEnvironment fe("FE", "C:\\FE");
    testing::internal::CaptureStdout();
    trace.exitCode = RunProgram(options);
    trace.screen = Comparable(testing::internal::GetCapturedStdout(), dir.path);
  }
  trace.log = Comparable(test::ReadFile(dir / "c/dlward/DLWARD.LOG"), dir.path);
  trace.outbound = OutboundFiles(dir / "c");
  return trace;
}

// The guard's count scans every downlink before the first pause, and the
// node loop goes on with that scan instead of scanning again: the log (the
// scan's lines among them) and what is left in the outbound are the same as
// when the node loop scans for itself, with the guard off.
TEST(HostCalls, TheNodeLoopGoesOnWithTheGuardsScanAsIfItHadScannedItself) {
  const struct {
    test::HubCase which;
    const char* options;
    const char* counting;  // limits that count but do not hold the run back
  } cases[] = {
      {test::HubCase::kScan, "-LSINP -K3", ""},
      {test::HubCase::kOverdue, "-LSINP -K3", "--max-pause=0 --max-delete=119"},
      {test::HubCase::kAutoDel, "-LSINP -K3", "--max-pause=119 --max-delete=0"},
      {test::HubCase::kAutoDel, "-LSINP -K3 --dry-run", "--max-pause=119 --max-delete=0"},
  };
  for (const auto& c : cases) {
    const std::string options = c.options;
    const RunTrace alone = TraceRun(c.which, options + " --max-pause=0 --max-delete=0");
    const RunTrace guarded = TraceRun(c.which, options + " " + c.counting);
    EXPECT_EQ(guarded.exitCode, alone.exitCode) << options << " " << c.counting;
    EXPECT_EQ(guarded.screen, alone.screen) << options << " " << c.counting;
    EXPECT_EQ(guarded.log, alone.log) << options << " " << c.counting;
    EXPECT_EQ(guarded.outbound, alone.outbound) << options << " " << c.counting;
  }
}

// The status report on a hub where AutoDel comes to every downlink: the
// report, the guard's count and the rehearsal of AutoDel share one scan of
// each downlink, about 57.3 calls a downlink (113.3 while the guard's count
// and the rehearsal scanned every downlink again). Last in the file: a run
// that leaves the disk alone refuses writes for the rest of the process.
TEST(HostCalls, TheStatusReportScansEachDownlinkOnce) {
  test::TempDir dir;
  test::WriteGeneratedHub(dir.path, kDownlinks, test::HubCase::kAutoDel);
  std::uint64_t calls = 0;
  {
    const test::ScopedWorkingDirectory start(dir / "c/dlward");
    const test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + (dir / "c").string());
    const test::ScopedEnvironment fe("FE", "C:\\FE");
    testing::internal::CaptureStdout();
    const std::uint64_t before = platform::HostCallCount();
    EXPECT_EQ(RunProgram("--status -K3"), 0);
    calls = platform::HostCallCount() - before;
    testing::internal::GetCapturedStdout();
  }
  const double perDownlink = static_cast<double>(calls) / kDownlinks;
  RecordProperty("calls_per_downlink_status", std::to_string(perDownlink));
  EXPECT_LE(perDownlink, 58.0);
}

}  // namespace
}  // namespace dlward
