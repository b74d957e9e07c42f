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

// The scan of a hub where about one downlink in twelve is paused: at most 31
// calls per downlink (seven outbound files each). It costs about 31.0 now:
// the search takes the names from the listing and each file's open, fstat,
// read and close (155 before folders were resolved once per run, files sized
// by their open, the log written once per node and the configuration read a
// window at a time; 34.5 while the search still looked at each file found).
TEST(HostCalls, ScanCostsAtMost31PerDownlink) {
  const double perDownlink = HostCallsPerDownlink(test::HubCase::kScan, "-LSINP");
  RecordProperty("calls_per_downlink", std::to_string(perDownlink));  // in the XML report
  EXPECT_LE(perDownlink, 31.0);
}

}  // namespace
}  // namespace dlward
