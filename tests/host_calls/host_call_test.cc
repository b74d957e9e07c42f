// A guard against the nightly run growing more expensive: the calls to the
// host (directory reads, stats, opens, reads, writes) that a whole run makes
// on a generated hub, counted through the platform layer, per downlink. On a
// virtual machine every host call is costly, so the count decides the time;
// unlike a time it is the same on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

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
//   looked at before it is deleted.
// These three are measured with the guard against mass action off (it
// would hold the last two back); the guard's count before the first pause
// scans every downlink once more, which the fourth case measures: about
// 58.7 for the first hub, 59.2 with the run lock's look-ups.
TEST(HostCalls, EachCaseStaysWithinItsCallsPerDownlink) {
  const struct {
    test::HubCase which;
    const char* options;
    double most;
  } cases[] = {
      {test::HubCase::kScan, "-LSINP --max-pause=0 --max-delete=0", 32.0},
      {test::HubCase::kOverdue, "-LSINP --max-pause=0 --max-delete=0", 49.0},
      {test::HubCase::kAutoDel, "-LSINP -K3 --max-pause=0 --max-delete=0", 110.0},
      {test::HubCase::kScan, "-LSINP", 60.0},
  };
  for (const auto& c : cases) {
    const double perDownlink = HostCallsPerDownlink(c.which, c.options);
    RecordProperty(std::string("calls_per_downlink_") + std::to_string(&c - cases),
                   std::to_string(perDownlink));  // in the XML report
    EXPECT_LE(perDownlink, c.most) << c.options << " on hub case " << static_cast<int>(c.which);
  }
}

}  // namespace
}  // namespace dlward
