#!/bin/sh
# What putting files on the disk costs: the nightly run (dlward -LSINP -K3)
# on generated hubs where every downlink is due for AutoDel or overdue, with
# its syncs and with every sync made a no-op by eatmydata (installed when
# missing), run alternately on fresh copies of the same hub. Prints the
# median wall times and the number of fsync calls (strace -c).
#   bench/sync-cost.sh                   500 downlinks, 3 runs of each
#   DOWNLINKS=1000 RUNS=5 bench/sync-cost.sh
# Timings on a shared machine are noisy; the disk decides the figure. Not a
# test: CI does not run it.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
downlinks=${DOWNLINKS:-500}
runs=${RUNS:-3}
if ! command -v eatmydata >/dev/null 2>&1; then
  apt-get update -qq && apt-get install -y -qq eatmydata >/dev/null
fi
cmake --build "$build" --target dlward make_large_hub -j 2 >/dev/null
dlward="$(pwd)/$build/src/app/dlward"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run on a fresh copy of hub $1, $2 in front of dlward ("" or eatmydata);
# prints its wall time in seconds.
timed_run() {
  rm -rf "$work/hub"
  cp -a "$work/$1" "$work/hub"
  sync
  began=$(date +%s.%N)
  (cd "$work/hub/c/dlward" && DLWARD_DRIVES="C=$work/hub/c" FE='C:\FE' NO_COLOR=1 \
    $2 "$dlward" -LSINP -K3 --max-pause=0 --max-delete=0 >/dev/null 2>&1)
  echo "$began $(date +%s.%N)" | awk '{ printf "%.3f\n", $2 - $1 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for kind in autodel overdue; do
  "$build/tests/make_large_hub" "$work/$kind" "$downlinks" "$kind"
  : >"$work/with"
  : >"$work/without"
  i=0
  while [ "$i" -lt "$runs" ]; do
    timed_run "$kind" "" >>"$work/with"
    timed_run "$kind" eatmydata >>"$work/without"
    i=$((i + 1))
  done
  syncs=""
  if command -v strace >/dev/null 2>&1; then
    rm -rf "$work/hub" && cp -a "$work/$kind" "$work/hub"
    syncs=$(cd "$work/hub/c/dlward" && DLWARD_DRIVES="C=$work/hub/c" FE='C:\FE' NO_COLOR=1 \
      strace -f -c -e trace=fsync,fdatasync "$dlward" -LSINP -K3 --max-pause=0 --max-delete=0 2>&1 >/dev/null |
      awk '$NF == "fsync" { print $4 }')
  fi
  with=$(median <"$work/with")
  without=$(median <"$work/without")
  echo "$kind, $downlinks downlinks: ${with}s with syncs, ${without}s without" \
    "($(echo "$with $without" | awk '{ printf "%.1f", $1 / $2 }') times), ${syncs:-?} fsync calls"
done
