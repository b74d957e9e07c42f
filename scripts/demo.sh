#!/bin/sh
# Builds dlward, writes the demo hub into demo/hub, shows where each
# downlink stands (dlward --status -K3), and runs the nightly maintenance on
# it, as a sysop would from cron:
#
#   dlward -LSINP -K3 -D -FAllfix(passive)
#
# then shows what happened: the screen, the log, the request packets and
# netmail written, and the files AutoDel deleted.
#   scripts/demo.sh                  release build of dlward and the demo
#                                    hub maker only, in build-demo/
#   BUILD_DIR=build-x scripts/demo.sh
#   DLWARD=/usr/bin/dlward scripts/demo.sh   run an installed dlward instead
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build-demo}

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
# The build shows its progress: the first one takes a minute or two, and a
# silent wait looks like a hang.
echo "Building in $build/ (release build of dlward and the demo hub maker) ..."
if [ ! -f "$build/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$build" $generator -DDLWARD_TESTS=OFF >/dev/null
fi
if [ -n "${DLWARD:-}" ]; then
  dlward=$DLWARD
  cmake --build "$build" --target make_demo_hub -j 2
else
  dlward="$root/$build/src/app/dlward"
  cmake --build "$build" --target dlward make_demo_hub -j 2
fi
echo "The program: $dlward"

hub="$root/demo/hub"
rm -rf "$hub"
"$build/demo/make_demo_hub" "$hub"
c="$hub/c"

heading() { printf '\n===== %s\n\n' "$1"; }
# A stored message or packet as text: CR ends a line, NUL separates the
# header fields, byte 1 starts a kludge line (shown as @).
as_text() { tr '\r\000\001' '\n\n@' | sed -n '/[[:print:]]/p'; }

( cd "$c/fido/out" && ls ) >"$hub/outbound-before.txt"

# The hub's drive C is demo/hub/c; FE names the directory of FASTECHO.CFG as
# FastEcho's own batch files would; dlward starts in C:\DLWARD, where the
# template DLWARD.DWT lies.
heading "dlward --status -K3   (before the nightly run: where each downlink stands)"
(cd "$c/dlward" && DLWARD_DRIVES="C=$c" FE='C:\FE' "$dlward" --status -K3)

heading "dlward -LSINP -K3 -D -FAllfix(passive)   (the screen)"
status=0
(cd "$c/dlward" &&
  DLWARD_DRIVES="C=$c" FE='C:\FE' "$dlward" -LSINP -K3 -D '-FAllfix(passive)') ||
  status=$?
echo "exit code $status"

heading "The log: $c/dlward/DLWARD.LOG"
tr -d '\r' <"$c/dlward/DLWARD.LOG"

heading "Request packets in the inbound ($c/fido/inbound)"
for packet in "$c"/fido/inbound/*; do
  [ -f "$packet" ] || continue
  echo "--- $(basename "$packet"), $(wc -c <"$packet") bytes; the message from byte 58:"
  tail -c +73 "$packet" | as_text
done

heading "Netmail written ($c/fido/netmail)"
for message in "$c"/fido/netmail/*; do
  [ -f "$message" ] || continue
  echo "--- $(basename "$message"): to $(head -c 72 "$message" | tail -c 36 | tr -d '\000'), subject $(head -c 144 "$message" | tail -c 72 | tr -d '\000')"
  tail -c +191 "$message" | as_text
done

heading "Files AutoDel deleted from the outbound ($c/fido/out)"
( cd "$c/fido/out" && ls ) | comm -23 "$hub/outbound-before.txt" - || true
printf '\nThe program is %s; the demo hub is %s.\n' "$dlward" "$hub"
exit "$status"
