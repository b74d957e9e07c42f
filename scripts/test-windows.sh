#!/bin/sh
# Cross-builds dlward.exe and the unit tests with MinGW-w64 and runs them
# under Wine, then runs the end-to-end tests of the POSIX build (build/,
# made by scripts/test.sh) against dlward.exe: every case starts dlward.exe
# under Wine on a hub whose drives are Windows paths (Z:\...). Last, both
# builds run on the same hub and clock and must write the same bytes.
#
# Cases about POSIX hosts only are left out under Wine:
#   - read-only inbound/netmail/log: they run the program as user "nobody",
#     who cannot use root's Wine prefix (Windows' read-only attribute is
#     covered by the platform unit tests instead);
#   - a terminal through script(1), standard output closed by the shell,
#     a named pipe and a symbolic link in place of the work list.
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

exe=build-win/src/run/dlward.exe
if x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' |
  grep -viE 'KERNEL32|msvcrt|USER32|ADVAPI32' >&2; then
  echo "dlward.exe needs a DLL beside it" >&2
  exit 1
fi

# One Wine server for the whole stage: starting it per process costs seconds.
wineboot -i >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir build-win --output-on-failure

if [ ! -x build/tests/dlward_e2e_tests ]; then
  echo "build/ has no end-to-end tests: run scripts/test.sh first" >&2
  exit 1
fi
posix_only="StartupTest.ReadOnlyLogEndsWithAccessFailure"
posix_only="$posix_only:HubTest.TerminalRowsWrapAfterTwentyOneNodesSetPassive"
posix_only="$posix_only:HubTest.AReadOnly*"
posix_only="$posix_only:HubTest.AWorkListNameThatIsNoFileIsNeitherUsedNorRemoved"
posix_only="$posix_only:HubTest.AClosedStandardOutputKeepsScreenLinesOutOfTheLog"
DLWARD_TEST_BINARY="$PWD/$exe" build/tests/dlward_e2e_tests --gtest_filter="-$posix_only:WindowsParity.*"

# Both builds on the same hub at the same faked moment: the same bytes.
DLWARD_WINDOWS_BINARY="$PWD/$exe" build/tests/dlward_e2e_tests --gtest_filter="WindowsParity.*"
