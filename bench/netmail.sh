#!/bin/sh
# The cost of a full netmail directory: the overdue run of OVERDUE downlinks
# on a netmail directory that is empty against one that already holds
# MESSAGES stored messages (1.MSG up to MESSAGES.MSG), run alternately.
# Prints the median wall times, the median processor times (user + system:
# less moved by other jobs on a shared machine than the wall time) and the
# host calls (strace -c -f) of both.
#
#   MESSAGES=100000 OVERDUE=5000 RUNS=5 bench/netmail.sh [DLWARD]
#
# DLWARD is the binary to measure (the one bench/run.sh builds by default).
# Not a test: CI does not run it.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

RUNS=${RUNS:-5}
OVERDUE=${OVERDUE:-5000}
MESSAGES=${MESSAGES:-100000}
WORK=${WORK:-/tmp/dlward-netmail.$$}

# shellcheck source=bench/common.sh
. bench/common.sh
prepare_bench
dlward=$(realpath "${1:-$root/build-bench/src/app/dlward}")
generator=$root/build-bench/bench/make_bench_hub
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT

"$generator" "$WORK/empty" "$OVERDUE" overdue >/dev/null
cp -a "$WORK/empty" "$WORK/full"
# Stored messages of 200 bytes; only their names matter to the search.
python3 - "$WORK/full/c/fido/netmail" "$MESSAGES" <<'EOF'
import os, sys
directory, count = sys.argv[1], int(sys.argv[2])
body = bytes(200)
for number in range(1, count + 1):
    with open(os.path.join(directory, "%d.MSG" % number), "wb") as out:
        out.write(body)
EOF

# What a run wrote is removed again: the messages present before stay.
reset() {
  find "$1/c/fido/netmail" "$1/c/fido/inbound" -type f -newer "$WORK/marker" -delete
  rm -f "$1/c/dlward/DLWARD.LOG"
}

# run <hub> [wrapper...]; the files it writes are newer than the marker.
run() {
  hub=$1
  shift
  touch "$WORK/marker"
  (cd "$hub/c/dlward" && DLWARD_DRIVES="C=$hub/c" FE='C:\FE' "$@" "$dlward" -LSINP --max-pause=0 \
    >/dev/null 2>&1) || true
}

# timed <side>: one run, its wall and processor seconds appended to the
# side's lists.
timed() {
  run "$WORK/$1" /usr/bin/time -f '%e %U %S' -o "$WORK/time"
  read -r wall user system <"$WORK/time"
  echo "$wall" >>"$WORK/$1.times"
  echo "$user + $system" | bc >>"$WORK/$1.cpu"
}


: >"$WORK/empty.times"
: >"$WORK/full.times"
: >"$WORK/empty.cpu"
: >"$WORK/full.cpu"
i=0
while [ $i -lt "$RUNS" ]; do
  for side in empty full; do
    timed "$side"
    reset "$WORK/$side"
  done
  i=$((i + 1))
done
for side in empty full; do
  run "$WORK/$side" strace -c -f -o "$WORK/$side.strace"
  reset "$WORK/$side"
done
e=$(median <"$WORK/empty.times")
f=$(median <"$WORK/full.times")
ec=$(median <"$WORK/empty.cpu")
fc=$(median <"$WORK/full.cpu")
echo "overdue $OVERDUE downlinks, $RUNS alternating runs, medians in seconds"
printf 'empty netmail: %.3f s (processor %.3f s), %s host calls\n' "$e" "$ec" \
  "$(calls "$WORK/empty.strace")"
printf '%d messages: %.3f s (%+.0f %%), processor %.3f s (%+.0f %%), %s host calls\n' \
  "$MESSAGES" "$f" "$(echo "($f / $e - 1) * 100" | bc -l)" "$fc" \
  "$(echo "($fc / $ec - 1) * 100" | bc -l)" "$(calls "$WORK/full.strace")"
