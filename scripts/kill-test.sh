#!/bin/sh
# Kills dlward with SIGKILL at random moments of a large hub's nightly run
# (pauses and AutoDel, dlward -LP -K3), each time followed by a normal run,
# and checks that the hub then is in the state one clean run leaves: the
# same outbound, no busy flag, run lock, work list or temporary file left,
# only complete packets and messages, and the normal run did its whole job.
# Not part of the test suite: it takes minutes.
#   scripts/kill-test.sh                     3,000 downlinks, 20 kills
#   DOWNLINKS=500 TRIALS=5 scripts/kill-test.sh
#   HOLD=30 scripts/kill-test.sh             AutoDel holds (--hold=30) instead,
#                                            the holding area compared too
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
downlinks=${DOWNLINKS:-3000}
trials=${TRIALS:-20}
hold=${HOLD:+--hold=$HOLD}

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$build" $generator >/dev/null
fi
cmake --build "$build" --target dlward make_large_hub -j 2 >/dev/null
dlward="$(pwd)/$build/src/app/dlward"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
"$build/tests/make_large_hub" "$work/pristine" "$downlinks"

# Starts dlward on hub $1 in the background; $! is dlward itself. The
# guard against mass action is off: the hub is made to pause and delete a lot.
start() {
  (cd "$1/c/dlward" && DLWARD_DRIVES="C=$1/c" FE='C:\FE' NO_COLOR=1 \
    exec "$dlward" -LP -K3 --max-pause=0 --max-delete=0 $hold >>"$1/screen.txt" 2>&1) &
}
# Everything but the inbound, the netmail directory and the log: names and sizes.
state() { (cd "$1/c" && find . -type f ! -name DLWARD.LOG ! -path './fido/inbound/*' \
  ! -path './fido/netmail/*' -printf '%p %s\n' | sort); }
count() { find "$1" -type f -name "$2" | wc -l; }
# Every packet ends with its zero word, every message with its zero byte.
complete() {
  python3 - "$1" <<'PY'
import pathlib, sys
root = pathlib.Path(sys.argv[1])
bad = [p for p in root.glob("inbound/*.PKT") if not p.read_bytes().endswith(b"\0\0")]
bad += [p for p in root.glob("netmail/*.MSG") if not p.read_bytes().endswith(b"\0")]
sys.exit(1 if bad else 0)
PY
}
now() { date +%s.%N; }

cp -a "$work/pristine" "$work/clean"
began=$(now)
start "$work/clean"
wait $! || { echo "clean run failed"; exit 1; }
duration=$(echo "$began $(now)" | awk '{ print $2 - $1 }')
state "$work/clean" >"$work/clean.state"
packets=$(count "$work/clean/c/fido/inbound" '*')
messages=$(count "$work/clean/c/fido/netmail" '*')
echo "clean run: ${duration}s, $packets packets, $messages messages"

failures=0
trial=1
while [ "$trial" -le "$trials" ]; do
  hub="$work/trial"
  rm -rf "$hub"
  cp -a "$work/pristine" "$hub"
  delay=$(awk -v seed="$trial$$" -v d="$duration" 'BEGIN { srand(seed); printf "%.3f", rand() * d }')
  start "$hub"
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  killedPackets=$(count "$hub/c/fido/inbound" '*.PKT')
  killedMessages=$(count "$hub/c/fido/netmail" '*.MSG')
  leftovers=$(find "$hub/c" \( -iname '*.bsy' -o -iname 'DLWARD.LCK' -o -iname 'DLWARD??.$$$' \
    -o -iname 'DLWARD.TMP' \) | wc -l)
  status=0
  start "$hub"
  wait $! || status=$?
  problems=""
  [ "$status" -eq 0 ] || problems="$problems exit=$status"
  state "$hub" >"$work/trial.state"
  if ! cmp -s "$work/trial.state" "$work/clean.state"; then
    problems="$problems outbound-differs"
    diff "$work/clean.state" "$work/trial.state" | head -20 || true
  fi
  left=$(find "$hub/c" \( -iname '*.bsy' -o -iname '*.csy' -o -iname 'DLWARD.LCK' \
    -o -iname 'DLWARD??.$$$' -o -iname 'DLWARD.TMP' \) | wc -l)
  [ "$left" -eq 0 ] || problems="$problems $left-flags-or-temporaries-left"
  [ $(($(count "$hub/c/fido/inbound" '*.PKT') - killedPackets)) -eq "$packets" ] ||
    problems="$problems packets-of-rerun"
  # Notices of AutoDel are not written again for a node whose mail the
  # killed run deleted already; the pauses are (no state between runs).
  [ $(($(count "$hub/c/fido/netmail" '*.MSG') - killedMessages)) -le "$messages" ] ||
    problems="$problems messages-of-rerun"
  [ "$(count "$hub/c/fido/netmail" '*.MSG')" -ge "$messages" ] || problems="$problems messages-missing"
  complete "$hub/c/fido" || problems="$problems incomplete-packet-or-message"
  [ "$(count "$hub/c/fido/inbound" '*')" -eq "$(count "$hub/c/fido/inbound" '*.PKT')" ] ||
    problems="$problems stray-inbound-file"
  echo "trial $trial: killed after ${delay}s (left $leftovers flags/temporaries," \
    "$killedPackets packets, $killedMessages messages): ${problems:-OK}"
  [ -z "$problems" ] || failures=$((failures + 1))
  trial=$((trial + 1))
done
echo "$failures of $trials trials failed"
[ "$failures" -eq 0 ]
