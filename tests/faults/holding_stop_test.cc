// A hold or a restore stopped at each of its steps in turn (a file operation
// that fails there, as a kill or a full disk would stop it): no file is lost
// or left half, and the next run finishes the work, so the hub ends exactly
// as after a run that was never stopped.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "app/run_sequence.h"
#include "platform/directory_cache.h"
#include "platform/fault_injection.h"
#include "support/hub_fixture.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using platform::FaultKind;

using FileMap = std::map<std::string, std::string>;

// Every regular file below `root` by its path relative to it, with its bytes.
FileMap Files(const fs::path& root) {
  FileMap files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).generic_string()] = test::ReadFile(entry.path());
    }
  }
  return files;
}

struct HubState {
  FileMap outbound;
  FileMap holding;
  bool operator==(const HubState&) const = default;
};

test::NodeLayout Paused(int node) {
  test::NodeLayout downlink = test::HubDownlink(node, 10, "Paused");
  downlink.passive = true;
  return downlink;
}

test::Hub WriteHub(const fs::path& drive) {
  test::Hub hub = test::MakeHub(drive);
  test::ConfigLayout layout;
  layout.addresses = {{"2:240/1.0"}};
  layout.groups = {"Backbone"};
  layout.nodes = {Paused(100), Paused(101)};
  test::WriteConfiguration(hub, layout);
  for (const int node : {100, 101}) {
    test::WritePausedMail(hub, node,
                          {.age = 40, .truncatedAge = 39, .rest = "C:\\DLWard\\dlward.dmy\r\n"});
  }
  return hub;
}

HubState StateOf(const test::Hub& hub) {
  return {Files(hub.out()), Files(hub.start() / "DLWARD.HLD")};
}

// The program in-process, started in the hub's start directory; a fault
// armed for the `nth` call of `kind` whose host path holds `pathPart`
// (0: none).
int RunOn(const test::Hub& hub, const char* options, int nth = 0, const char* pathPart = "",
          FaultKind kind = FaultKind::kRename, int hostError = EIO) {
  const test::ScopedWorkingDirectory start(hub.start());
  const test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + hub.drive.string());
  const test::ScopedEnvironment fe("FE", "C:\\FE");
  platform::ForgetDirectoryListings();
  if (nth > 0) platform::InjectFault(kind, nth, hostError, pathPart);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int exitCode = RunProgram(options);
  (void)testing::internal::GetCapturedStdout();
  (void)testing::internal::GetCapturedStderr();
  platform::ClearFaults();
  return exitCode;
}

// Every file the hub started with is somewhere, whole: in the outbound
// under its name or in the holding area.
void ExpectNothingLost(const FileMap& untouched, const HubState& state) {
  for (const auto& [name, bytes] : untouched) {
    bool found = state.outbound.contains(name) && state.outbound.at(name) == bytes;
    for (const auto& [held, heldBytes] : state.holding) {
      found = found || (held.ends_with("-" + name) && heldBytes == bytes);
    }
    EXPECT_TRUE(found) << name;
  }
}

constexpr const char* kHold = "-K3 --hold=30";

TEST(HoldingStop, AHoldStoppedAtAnyStepIsFinishedByTheNextRun) {
  test::TempDir clean;
  const test::Hub reference = WriteHub(clean / "c");
  const FileMap untouched = Files(reference.out());
  ASSERT_EQ(RunOn(reference, kHold), 0);
  const HubState held = StateOf(reference);
  // Per downlink: the manifest, four files, the mark.
  for (int step = 1; step <= 12; ++step) {
    SCOPED_TRACE("stopped at rename " + std::to_string(step));
    test::TempDir dir;
    const test::Hub hub = WriteHub(dir / "c");
    EXPECT_NE(RunOn(hub, kHold, step, "DLWARD.HLD"), 0);
    ExpectNothingLost(untouched, StateOf(hub));
    EXPECT_EQ(RunOn(hub, kHold), 0);
    EXPECT_EQ(StateOf(hub), held);
  }
}

// Killed while it wrote the mark of a finished hold: the mark's temporary
// file is left beside the manifest, and goes with the next run.
TEST(HoldingStop, AKillWhileTheMarkIsWrittenLeavesNothingAfterTheNextRun) {
  test::TempDir dir;
  const test::Hub hub = WriteHub(dir / "c");
  ASSERT_EQ(RunOn(hub, kHold), 0);
  const HubState held = StateOf(hub);
  const fs::path holding = hub.start() / "DLWARD.HLD";
  for (const auto& entry : fs::recursive_directory_iterator(holding)) {
    if (entry.path().filename() != "HELD.OK") continue;
    fs::rename(entry.path(), entry.path().parent_path() / "DLWARD00.$$$");
    break;
  }
  ASSERT_NE(StateOf(hub), held);
  EXPECT_EQ(RunOn(hub, kHold), 0);
  EXPECT_EQ(StateOf(hub), held);
}

TEST(HoldingStop, AFullDiskForTheManifestEndsTheRunAndMovesNothing) {
  test::TempDir dir;
  const test::Hub hub = WriteHub(dir / "c");
  const FileMap untouched = Files(hub.out());
  EXPECT_EQ(RunOn(hub, kHold, 1, "DLWARD.HLD", FaultKind::kWrite, ENOSPC), 61);
  EXPECT_EQ(StateOf(hub), (HubState{untouched, {}}));
}

TEST(HoldingStop, ARestoreStoppedAtAnyStepIsFinishedByTheSameCommand) {
  test::TempDir clean;
  const test::Hub reference = WriteHub(clean / "c");
  const FileMap untouched = Files(reference.out());
  ASSERT_EQ(RunOn(reference, kHold), 0);
  ASSERT_EQ(RunOn(reference, "--restore=2:240/100"), 0);
  const HubState restored = StateOf(reference);
  // The busy flag, the mark, four files back.
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE("stopped at rename " + std::to_string(step));
    test::TempDir dir;
    const test::Hub hub = WriteHub(dir / "c");
    ASSERT_EQ(RunOn(hub, kHold), 0);
    EXPECT_NE(RunOn(hub, "--restore=2:240/100", step), 0);
    ExpectNothingLost(untouched, StateOf(hub));
    EXPECT_EQ(RunOn(hub, "--restore=2:240/100"), 0);
    EXPECT_EQ(StateOf(hub), restored);
  }
}

}  // namespace
}  // namespace dlward
