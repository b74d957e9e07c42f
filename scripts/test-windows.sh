#!/bin/sh
# Cross-builds dlward.exe and the unit tests with MinGW-w64 and runs them
# under Wine, then runs the end-to-end tests of the POSIX build (build/,
# made by scripts/test.sh) against dlward.exe: every case starts dlward.exe
# under Wine on a hub whose drives are Windows paths (Z:\...). Then both
# builds run on the same hub and clock and must write the same bytes. Last,
# the release zip is made from the tested exe.
#
# Cases about POSIX hosts only are left out under Wine:
#   - read-only inbound/netmail/log: they run the program as user "nobody",
#     who cannot use root's Wine prefix (Windows' read-only attribute is
#     covered by the platform unit tests instead);
#   - a terminal through script(1), standard output closed by the shell,
#     a named pipe and a symbolic link in place of the work list.
#   - the host paths and drive hints of UNIX hosts, and the README's cron
#     line run by /bin/sh (the Windows hint and native host paths are
#     covered by the platform unit tests);
#   - a command-line word of 100000 characters: a Windows command line holds
#     at most 32767, so the program cannot even be started with it;
#   - a run lock held by the test's own process: its id is a Linux process
#     id, which Windows does not know (ProcessIsRunning is unit-tested with
#     a Windows process);
#   - a file-size limit (prlimit): a POSIX resource limit, under which Wine
#     itself is ended by SIGXFSZ;
#   - directories closed to the program by POSIX permissions, a flow file
#     others may write under root, and strace of the host calls.
set -eu
cd "$(dirname "$0")/.."

export WINEDEBUG=-all
# The tests compare local dates and times: the same zone as the POSIX runs.
export TZ=UTC
export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.wine}"
generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

# shellcheck disable=SC2086
cmake -S . -B build-win $generator -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win -j "$(nproc 2>/dev/null || echo 2)"

exe=build-win/src/app/dlward.exe
if x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' |
  grep -viE 'KERNEL32|msvcrt|USER32|ADVAPI32' >&2; then
  echo "dlward.exe needs a DLL beside it" >&2
  exit 1
fi

# One Wine server for the whole stage: starting it per process costs seconds,
# and a server that times out while the next test's program starts can make
# that program fail to start or see the files the test just wrote. wineboot
# makes the prefix (on a fresh machine) and leaves a server that times out:
# it is ended, and a persistent one (-p) runs until the trap below ends it.
wineboot -i >/dev/null 2>&1 || true
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# A fresh prefix may still announce its update on the first program it runs:
# let that be a throwaway one, not a test whose output is compared.
wine cmd /c exit >/dev/null 2>&1 || true
ctest --test-dir build-win --output-on-failure -j 2

if [ ! -x build/tests/dlward_e2e_tests ]; then
  echo "build/ has no end-to-end tests: run scripts/test.sh first" >&2
  exit 1
fi
posix_only="StartupTest.ReadOnlyLogEndsWithAccessFailure"
posix_only="$posix_only:HubTest.TerminalRowsWrapAfterTwentyOneNodesSetPassive"
posix_only="$posix_only:HubTest.AReadOnly*"
posix_only="$posix_only:HubTest.AnUnreadable*"
posix_only="$posix_only:HubTest.AWorkListNameThatIsNoFileIsNeitherUsedNorRemoved"
posix_only="$posix_only:HubTest.AClosedStandardOutputKeepsScreenLinesOutOfTheLog"
posix_only="$posix_only:UnixHostTest.MissingDirectoriesAreFoundBeforeAnyNode"
posix_only="$posix_only:UnixHostTest.TheReadmeCronLineRunsInBinSh"
posix_only="$posix_only:UnixHostTest.OddCommandLinesEndInOrder"
posix_only="$posix_only:HubTest.ASecondRunEndsAtOnceWhileAnotherHoldsTheRunLock"
posix_only="$posix_only:LimitsTest.AFullLogStopsTheDeletingAtTheLineItCouldNotWrite"
# Host messages and runs as another user (POSIX permissions).
posix_only="$posix_only:SysopMistakesTest.ConfigurationNotFoundSaysHowToMendIt"
posix_only="$posix_only:SysopMistakesTest.AFailureEndsTheLogWithItsLines"
posix_only="$posix_only:SysopMistakesTest.RehearsalsCheckWhatTheRealRunWouldWriteAndDelete"
posix_only="$posix_only:ReadOnlyModesTest.StatusCountsEveryByteAndWarnsOfUnreadableDirectories"
posix_only="$posix_only:RunSafetyTest.ABundleThatCannotBeDeletedLeavesOnlyItsDownlinkForTheNextNight"
posix_only="$posix_only:RunSafetyTest.AsRootAFlowFileOthersMayWriteDeletesNothingItNames"
# Host paths and drive hints in failure lines compared as a Unix host writes them.
posix_only="$posix_only:StartupTest.FeWithADriveMapping"
posix_only="$posix_only:StartupTest.UnusableLogNamesEndWithTheirFailureNumber"
posix_only="$posix_only:ConfigInfoTest.DamagedConfigurationsEndThroughErrorExit"
posix_only="$posix_only:ConfigInfoTest.AnAkaIndexBeyondTheTableStopsTheNodeEntryAtTheSysOpLine"
# The run lock held by the test's own process (flock), and the order of the
# host calls seen by strace: Linux processes only.
posix_only="$posix_only:RunSafetyTest.ASecondRunWritesNothingAndEndsWithTheLocksCode"
posix_only="$posix_only:RunSafetyTest.FilesAreSyncedBeforeTheirRenameAndTheLogBeforeTheDeletion"
posix_only="$posix_only:RunSafetyTest.ARunThatGetsTheLockLateReadsTheDirectoriesAgain"
DLWARD_TEST_BINARY="$PWD/$exe" build/tests/dlward_e2e_tests --gtest_filter="-$posix_only:WindowsParity.*"

# Both builds on the same hub at the same faked moment: the same bytes.
DLWARD_WINDOWS_BINARY="$PWD/$exe" build/tests/dlward_e2e_tests --gtest_filter="WindowsParity.*"

# The release zip from the exe just tested: the program, the README and the
# manual page as text.
WIN_BUILD=build-win scripts/release-windows.sh >build-win/release.txt
for member in DLWARD.EXE README.TXT DLWARD.TXT; do
  grep -q " $member\$" build-win/release.txt || {
    cat build-win/release.txt >&2
    echo "the release zip lacks $member" >&2
    exit 1
  }
done
