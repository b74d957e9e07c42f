#!/bin/sh
# The benchmark: dlward against the least-I/O reference reader on generated
# hubs, run alternately (dlward, reference, dlward, ...) on the same hub with
# a warm cache. Prints for every case and size the median wall times, their
# ratio, the host calls per downlink (strace -c -f) and dlward's peak memory.
# For AutoDel also the scan of the same hub, alternating with the other runs
# on the same pristine copy: the status report (--status -K3) reads every
# passive downlink's mail as AutoDel does but deletes nothing (a nightly run
# without -K3 passes over the paused downlinks and reads nothing of them).
# Printed with the factor AutoDel / scan.
#
#   bench/run.sh                       the default sizes (see below)
#   RUNS=5 SCAN="1000 5000 32000" OVERDUE=5000 AUTODEL="500 1000 5000" bench/run.sh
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
prepare_bench
dlward=$root/build-bench/src/app/dlward
reference=$root/build-bench/bench/reference_reader
generator=$root/build-bench/bench/make_bench_hub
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

run_reference() { (cd "$WORK/hub/c/dlward" && "$@" "$reference" "$WORK/hub" "$1" >/dev/null); }

now() { date +%s.%N; }

measure() {
  which=$1 size=$2
  rm -rf "$WORK/pristine" "$WORK/hub"
  target=pristine
  [ "$which" = autodel ] || target=hub
  "$generator" "$WORK/$target" "$size" "$which"
  : >"$WORK/a.times"
  : >"$WORK/b.times"
  : >"$WORK/autodel-status.times"
  i=0
  while [ $i -lt "$RUNS" ]; do
    reset_hub
    t0=$(now); run_dlward "$dlward" "$which"; t1=$(now)
    echo "$t1 - $t0" | bc >>"$WORK/a.times"
    reset_hub
    t0=$(now); (cd "$WORK/hub/c/dlward" && "$reference" "$WORK/hub" "$which" >/dev/null); t1=$(now)
    echo "$t1 - $t0" | bc >>"$WORK/b.times"
    if [ "$which" = autodel ]; then
      reset_hub
      t0=$(now); run_dlward "$dlward" autodel-status; t1=$(now)
      echo "$t1 - $t0" | bc >>"$WORK/autodel-status.times"
    fi
    i=$((i + 1))
  done
  reset_hub
  run_dlward "$dlward" "$which" strace -c -f -o "$WORK/a.strace"
  reset_hub
  (cd "$WORK/hub/c/dlward" && strace -c -f -o "$WORK/b.strace" "$reference" "$WORK/hub" "$which" >/dev/null)
  reset_hub
  run_dlward "$dlward" "$which" /usr/bin/time -f %M -o "$WORK/a.rss"
  a=$(median <"$WORK/a.times")
  b=$(median <"$WORK/b.times")
  printf '%-8s %7d %9.3f %9.3f %7.2f %9.1f %7.1f %8.1f\n' "$which" "$size" "$a" "$b" \
    "$(echo "$a / $b" | bc -l)" "$(echo "$(calls "$WORK/a.strace") / $size" | bc -l)" \
    "$(echo "$(calls "$WORK/b.strace") / $size" | bc -l)" "$(echo "$(cat "$WORK/a.rss") / 1024" | bc -l)"
  [ "$which" = autodel ] || return 0
  reset_hub
  run_dlward "$dlward" autodel-status strace -c -f -o "$WORK/status.strace"
  s=$(median <"$WORK/autodel-status.times")
  printf '  scan (--status) %8.3f %27.1f   AutoDel / scan %.2f\n' "$s" \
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

echo "runs: $RUNS each, alternating; times are medians in seconds"
printf '%-8s %7s %9s %9s %7s %9s %7s %8s\n' case downlinks dlward reference ratio \
  calls/dl ref/dl "peak MB"
for size in $SCAN; do measure scan "$size"; done
for size in $OVERDUE; do measure overdue "$size"; done
for size in $AUTODEL; do measure autodel "$size"; done
