#!/bin/sh
# The benchmark: dlward against the least-I/O reference reader and the C
# floor on generated hubs, run alternately (dlward, reference, floor,
# dlward, ...) on the same hub with a warm cache. Prints for every case and
# size the median wall times, dlward's ratio to each, the mean user CPU
# time of dlward and of the floor and their ratio, the host calls per
# downlink (strace -c -f) of the three, dlward's syncs (fsync, fdatasync)
# per downlink and its peak memory.
# The floor (bench/c_floor.cc) reads what the job must read and writes and
# deletes what dlward wrote and deleted on a copy of the same hub (its
# manifest), each with the fewest calls and no work per file beyond them.
# For AutoDel also the scan of the same hub, alternating with the other runs
# on the same pristine copy: the status report (--status -K3) reads every
# passive downlink's mail as AutoDel does but deletes nothing (a nightly run
# without -K3 passes over the paused downlinks and reads nothing of them).
# Printed with the factor AutoDel / scan.
#
#   bench/run.sh                       the default sizes (see below)
#   RUNS=5 SCAN="1000 5000 32000" OVERDUE=5000 AUTODEL="500 1000 5000" bench/run.sh
#   DLWARD=/old/dlward bench/run.sh   another dlward binary against the same floor
#   NOSYNC=1 bench/run.sh              dlward and the floor under eatmydata:
#                                      the durability syncs cost nothing
#   bench/run.sh --compare OLD_DLWARD  byte comparison instead: OLD_DLWARD and
#                                      the built dlward on copies of the same
#                                      hubs at the same frozen clock; every
#                                      screen line, log line, packet, message
#                                      and remaining outbound file must match
#
# Timings on a shared machine are noisy: trust the medians and the call
# counts more than any single figure. Not a test: CI does not run it.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

RUNS=${RUNS:-5}
SCAN=${SCAN:-"1000 5000"}
OVERDUE=${OVERDUE:-1000}
AUTODEL=${AUTODEL:-"500 1000"}
WORK=${WORK:-/tmp/dlward-bench.$$}
compare=""
if [ "${1:-}" = "--compare" ]; then compare=$(realpath "$2"); fi

# shellcheck source=bench/common.sh
. bench/common.sh
[ -z "$compare" ] || install_missing faketime faketime
[ -z "${NOSYNC:-}" ] || install_missing eatmydata eatmydata
prepare_bench
dlward=${DLWARD:-$root/build-bench/src/app/dlward}
reference=$root/build-bench/bench/reference_reader
generator=$root/build-bench/bench/make_bench_hub
floor=$root/build-bench/bench/c_floor
timed=$root/build-bench/bench/timed
nosync=""
[ -z "${NOSYNC:-}" ] || nosync=eatmydata
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT

# The options of a case; autodel-status runs on the AutoDel hub. The guard
# against mass action is off: it would hold back the hubs where every
# downlink acts (its own cost is counted by the host-call test).
options() {
  case $1 in
    autodel) echo "-LSINP -K3 --max-pause=0 --max-delete=0" ;;
    autodel-status) echo "--status -K3" ;;
    *) echo "-LSINP --max-pause=0 --max-delete=0" ;;
  esac
}

# Every run starts from the same files: AutoDel deletes, so its hub is copied
# afresh; the other cases change only the netmail and inbound directories
# and the log, which are emptied (a copy of 200,000 files would take longer
# than the runs).
reset_hub() {
  if [ "${which:-}" = autodel ] || [ ! -d "$WORK/hub" ]; then
    rm -rf "$WORK/hub"; cp -a "$WORK/pristine" "$WORK/hub"; return
  fi
  find "$WORK/hub/c/fido/netmail" "$WORK/hub/c/fido/inbound" -type f -delete
  rm -f "$WORK/hub/c/dlward/DLWARD.LOG" "$WORK/hub/c/dlward/REFERENCE.LOG"
}

# run_dlward <binary> <case> [wrapper...]: in C:\DLWARD of the hub.
run_dlward() {
  binary=$1 runcase=$2
  shift 2
  # shellcheck disable=SC2046
  (cd "$WORK/hub/c/dlward" && DLWARD_DRIVES="C=$WORK/hub/c" FE='C:\FE' "$@" "$binary" \
    $(options "$runcase") >screen.txt 2>&1)
}

# run_floor [wrapper...]: in C:\DLWARD of the hub, the screen where dlward's goes.
run_floor() {
  (cd "$WORK/hub/c/dlward" && $nosync "$@" "$floor" "$WORK/hub" "$WORK/manifest" \
    >screen.txt 2>/dev/null)
}

# Every file of the hub with its size and time, sorted: before and after a run.
snapshot() { (cd "$WORK/hub" && find . -type f -printf '%P\t%s\t%T@\n' | LC_ALL=C sort) >"$1"; }

# The floor's manifest: what dlward wrote and deleted on a fresh copy of the hub.
make_manifest() {
  reset_hub
  snapshot "$WORK/before"
  run_dlward "$dlward" "$which"
  snapshot "$WORK/after"
  cut -f1 "$WORK/before" >"$WORK/before.names"
  cut -f1 "$WORK/after" >"$WORK/after.names"
  {
    LC_ALL=C comm -13 "$WORK/before" "$WORK/after" | cut -f1 | awk '
      $0 == "c/dlward/DLWARD.LOG" { logged = $0; next }
      $0 == "c/dlward/screen.txt" { shown = $0; next }
      { print "W " $0 }
      END { if (logged != "") print "L " logged; if (shown != "") print "S " shown }'
    LC_ALL=C comm -23 "$WORK/before.names" "$WORK/after.names" | sed 's/^/D /'
  } | "$floor" --manifest "$WORK/hub" "$WORK/manifest"
}

# ratio <a> <b>: a / b, or 0 where b is 0 (too short to count).
ratio() { echo "if ($2 == 0) 0 else $1 / $2" | bc -l; }

# A field of the runs' times (1 wall, 2 user, 3 system), its median.
median_of() { cut -d' ' -f"$1" "$2" | median; }

# Its mean. User time is a share of the run's exact CPU time that the kernel
# splits by where its clock ticks fell (every 4 ms on a 250 Hz kernel
# without precise accounting): the floor's 10 ms at 5,000 downlinks are two
# or three ticks, so a median of them jumps by a third from one set of runs
# to the next. The mean of the shares is the figure to compare; more runs
# narrow it.
mean_of() { cut -d' ' -f"$1" "$2" | awk '{ s += $1 } END { print s / NR }'; }

measure() {
  which=$1 size=$2
  rm -rf "$WORK/pristine" "$WORK/hub"
  target=pristine
  [ "$which" = autodel ] || target=hub
  "$generator" "$WORK/$target" "$size" "$which"
  make_manifest
  for times in a b f autodel-status; do : >"$WORK/$times.times"; done
  i=0
  while [ $i -lt "$RUNS" ]; do
    reset_hub
    run_dlward "$dlward" "$which" $nosync "$timed" "$WORK/a.times"
    reset_hub
    (cd "$WORK/hub/c/dlward" && "$timed" "$WORK/b.times" "$reference" "$WORK/hub" "$which" >/dev/null)
    reset_hub
    run_floor "$timed" "$WORK/f.times"
    if [ "$which" = autodel ]; then
      reset_hub
      run_dlward "$dlward" autodel-status "$timed" "$WORK/autodel-status.times"
    fi
    i=$((i + 1))
  done
  reset_hub
  run_dlward "$dlward" "$which" strace -c -f -o "$WORK/a.strace"
  reset_hub
  (cd "$WORK/hub/c/dlward" && strace -c -f -o "$WORK/b.strace" "$reference" "$WORK/hub" "$which" >/dev/null)
  reset_hub
  run_floor strace -c -f -o "$WORK/f.strace"
  reset_hub
  run_dlward "$dlward" "$which" /usr/bin/time -f %M -o "$WORK/a.rss"
  a=$(median_of 1 "$WORK/a.times")
  b=$(median_of 1 "$WORK/b.times")
  f=$(median_of 1 "$WORK/f.times")
  au=$(mean_of 2 "$WORK/a.times")
  fu=$(mean_of 2 "$WORK/f.times")
  printf '%-8s %7d %8.3f %8.3f %8.3f %6.2f %6.2f %7.3f %7.3f %6.2f %8.1f %6.1f %6.1f %8.2f %6.1f\n' \
    "$which" "$size" "$a" "$b" "$f" "$(ratio "$a" "$b")" "$(ratio "$a" "$f")" \
    "$au" "$fu" "$(ratio "$au" "$fu")" \
    "$(echo "$(calls "$WORK/a.strace") / $size" | bc -l)" \
    "$(echo "$(calls "$WORK/b.strace") / $size" | bc -l)" \
    "$(echo "$(calls "$WORK/f.strace") / $size" | bc -l)" \
    "$(echo "$(syncs "$WORK/a.strace") / $size" | bc -l)" \
    "$(echo "$(cat "$WORK/a.rss") / 1024" | bc -l)"
  [ "$which" = autodel ] || return 0
  reset_hub
  run_dlward "$dlward" autodel-status strace -c -f -o "$WORK/status.strace"
  s=$(median_of 1 "$WORK/autodel-status.times")
  printf '  scan (--status) %8.3f %66.1f   AutoDel / scan %.2f\n' "$s" \
    "$(echo "$(calls "$WORK/status.strace") / $size" | bc -l)" "$(echo "$a / $s" | bc -l)"
}

# Both binaries on copies of one hub, the clock frozen for both.
compare_case() {
  which=$1 size=$2
  rm -rf "$WORK/pristine" "$WORK/hub" "$WORK/old" "$WORK/new"
  faketime -f '2026-06-15 12:00:00' "$generator" "$WORK/pristine" "$size" "$which"
  for side in old new; do
    binary=$dlward
    [ $side = new ] || binary=$compare
    rm -rf "$WORK/hub"; cp -a "$WORK/pristine" "$WORK/hub"
    run_dlward "$binary" "$which" faketime -f '2026-06-15 12:00:00' || true
    mv "$WORK/hub" "$WORK/$side"
  done
  if diff -r "$WORK/old" "$WORK/new" >/dev/null; then
    echo "$which $size: identical"
  else
    echo "$which $size: DIFFERENT"; diff -r "$WORK/old" "$WORK/new" | head -20; return 1
  fi
}

if [ -n "$compare" ]; then
  status=0
  for size in $SCAN; do compare_case scan "$size" || status=1; done
  for size in $OVERDUE; do compare_case overdue "$size" || status=1; done
  for size in $AUTODEL; do compare_case autodel "$size" || status=1; done
  exit $status
fi

echo "runs: $RUNS each, alternating; wall times are medians, user times means, in seconds${nosync:+ (under eatmydata)}"
printf '%-8s %7s %8s %8s %8s %6s %6s %7s %7s %6s %8s %6s %6s %8s %6s\n' case downlinks dlward \
  reference floor /ref /floor user "fl.user" /user calls/dl ref/dl fl/dl syncs/dl "peak MB"
for size in $SCAN; do measure scan "$size"; done
for size in $OVERDUE; do measure overdue "$size"; done
for size in $AUTODEL; do measure autodel "$size"; done
