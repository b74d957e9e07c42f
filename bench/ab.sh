#!/bin/sh
# Two dlward binaries timed against each other on one generated scan hub,
# run alternately under eatmydata (syncs cost nothing), the hub's netmail,
# inbound and log emptied before every run. Prints the means of wall, user
# and system time and of user + system, the one exact figure on a kernel
# that splits CPU time into user and system by its clock ticks: compare
# that for a change to user code alone.
#
#   bench/ab.sh OLD_DLWARD NEW_DLWARD            32,000 downlinks, 15 runs each
#   bench/ab.sh OLD_DLWARD NEW_DLWARD 5000 21
#
# Not a test: CI does not run it.
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: bench/ab.sh OLD_DLWARD NEW_DLWARD [downlinks] [runs]" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
size=${3:-32000}
runs=${4:-15}
WORK=${WORK:-/tmp/dlward-ab.$$}

# shellcheck source=bench/common.sh
. bench/common.sh
install_missing eatmydata eatmydata
prepare_bench
timed=$(pwd)/build-bench/bench/timed
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT
build-bench/bench/make_bench_hub "$WORK/hub" "$size" scan >/dev/null

# once <binary> <times file>
once() {
  find "$WORK/hub/c/fido/netmail" "$WORK/hub/c/fido/inbound" -type f -delete
  rm -f "$WORK/hub/c/dlward/DLWARD.LOG"
  (cd "$WORK/hub/c/dlward" && DLWARD_DRIVES="C=$WORK/hub/c" FE='C:\FE' \
    eatmydata "$timed" "$2" "$1" -LSINP --max-pause=0 --max-delete=0 >/dev/null 2>&1) || true
}

: >"$WORK/old.times"
: >"$WORK/new.times"
i=0
while [ $i -lt "$runs" ]; do
  once "$old" "$WORK/old.times"
  once "$new" "$WORK/new.times"
  i=$((i + 1))
done
echo "scan, $size downlinks, $runs alternating runs each (means, s):"
for side in old new; do
  awk -v s="$side" '{ w += $1; u += $2; k += $3 }
    END { printf "%s  wall %.4f  user %.4f  system %.4f  user + system %.4f\n", s, w / NR, u / NR, k / NR, (u + k) / NR }' \
    "$WORK/$side.times"
done
