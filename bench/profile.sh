#!/bin/sh
# Where dlward's user time goes, on a generated hub: perf's user samples by
# function (cpu-clock, which needs no hardware counters, so it works in a
# virtual machine too) and, with CALLGRIND=1, callgrind's exact count of
# user instructions. A release build with debug information in
# build-profile/; perf and valgrind are installed when missing.
#
#   bench/profile.sh                    the scan of 32,000 downlinks
#   bench/profile.sh 2000 autodel       another size or case (scan, overdue, autodel)
#   CALLGRIND=1 bench/profile.sh 5000   instructions as well (about a minute at 5,000)
#
# Reading it: most samples on a system call's wrapper (the instruction after
# `syscall`) and many on the instruction after a call that made one are the
# kernel's time showing through the timer; the floor's calls bear them
# alike. An instruction count misses what one instruction costs: a `rep
# stos` that zeroes a record counts once and costs dozens of cycles, so
# look at both. Not a test: CI does not run it.
set -eu
cd "$(dirname "$0")/.."

size=${1:-32000}
which=${2:-scan}
case $which in
  scan | overdue) opts="-LSINP --max-pause=0 --max-delete=0" ;;
  autodel) opts="-LSINP -K3 --max-pause=0 --max-delete=0" ;;
  *) echo "usage: bench/profile.sh [downlinks] [scan|overdue|autodel]" >&2; exit 2 ;;
esac
WORK=${WORK:-/tmp/dlward-profile.$$}

# shellcheck source=bench/common.sh
. bench/common.sh
install_missing perf linux-perf
[ -z "${CALLGRIND:-}" ] || install_missing valgrind valgrind
cmake -S . -B build-profile -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
  -DDLWARD_BENCH=ON -DDLWARD_TESTS=OFF >/dev/null
cmake --build build-profile -j 2 >/dev/null
dlward=$(pwd)/build-profile/src/app/dlward
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT
build-profile/bench/make_bench_hub "$WORK/pristine" "$size" "$which" >/dev/null

# profile <tool...>: one run on a fresh copy of the hub, in its C:\DLWARD.
profile() {
  rm -rf "$WORK/hub"
  cp -a "$WORK/pristine" "$WORK/hub"
  # shellcheck disable=SC2086
  (cd "$WORK/hub/c/dlward" && DLWARD_DRIVES="C=$WORK/hub/c" FE='C:\FE' "$@" "$dlward" $opts \
    >/dev/null 2>&1) || true
}

profile perf record -q -o "$WORK/perf.data" -e cpu-clock:u -F 20000
echo "$which, $size downlinks: user samples by function (perf, cpu-clock:u)"
perf report -i "$WORK/perf.data" --no-children --stdio --percent-limit 0.5 2>/dev/null |
  grep -E '^ +[0-9]'

if [ -n "${CALLGRIND:-}" ]; then
  profile valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out"
  echo
  echo "$which, $size downlinks: user instructions by function (callgrind)"
  callgrind_annotate "$WORK/callgrind.out" 2>/dev/null | sed -n '/PROGRAM TOTALS/,$p' | head -45
fi
