#!/bin/sh
# Fails when a program as shipped holds a hook only tests may use: failures
# on demand, the count of calls to the host, a replaceable clock. Those live in the test build of the
# platform layer (src/platform/CMakeLists.txt).
#   scripts/check-shipped-symbols.sh [PROGRAM ...]
# Without arguments it looks at the demo's release build,
# build-demo/src/app/dlward (scripts/demo.sh makes it).
set -eu
cd "$(dirname "$0")/.."
[ "$#" -gt 0 ] || set -- build-demo/src/app/dlward
# The names only the test build defines. (The shipped build's fault check
# and call wrapper answer "no fault" and pass results on; an unoptimised
# build may keep those empty bodies as symbols of their own.)
hooks='InjectFault|ClearFaults|hostCalls|HostCallCount|ReplaceClock|replacedClock'
status=0
for program in "$@"; do
  nm="nm"
  case "$program" in *.exe) nm=x86_64-w64-mingw32-nm ;; esac
  if [ ! -f "$program" ]; then
    echo "$program: no such program" >&2
    status=1
    continue
  fi
  found=$("$nm" -C "$program" |
    grep -E "dlward::platform::(\(anonymous namespace\)::)?($hooks)([^A-Za-z0-9_]|\$)" || true)
  if [ -n "$found" ]; then
    echo "$program holds test hooks:" >&2
    echo "$found" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "No test hooks in $*."
exit "$status"
