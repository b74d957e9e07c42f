#!/bin/sh
# Builds dlward, writes the demo hub into demo/hub and runs a test run (-T)
# on it: dlward reads the hub's FASTECHO.CFG and logs what it understood in
# DLW_TEST.LOG, which is printed at the end.
#   scripts/demo.sh                  build in build/
#   BUILD_DIR=build-x scripts/demo.sh
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$build" $generator >/dev/null
fi
cmake --build "$build" --target dlward make_demo_hub -j 2 >/dev/null

hub="$root/demo/hub"
rm -rf "$hub"
"$build/demo/make_demo_hub" "$hub"

# The hub's drive C is demo/hub/c; FE names the directory of FASTECHO.CFG
# as FastEcho's own batch files would; dlward starts in C:\DLWARD.
cd "$hub/c/dlward"
status=0
DLWARD_DRIVES="C=$hub/c" FE='C:\FE' "$root/$build/src/run/dlward" -T || status=$?
echo
echo "Exit code $status. The log of the test run is $hub/c/dlward/DLW_TEST.LOG:"
echo
tr -d '\r' <DLW_TEST.LOG
exit "$status"
