#!/usr/bin/env bash
# run_scenarios.sh - exercise crashmail_toss.sh with packets from
# make_test_packet.py and print, per scenario, the harness exit status, the
# interesting log lines, the AreaFix reply and the summary.
#
# Usage: run_scenarios.sh [BASEDIR] [SCENARIO...]
#   BASEDIR defaults to a fresh temporary directory, kept afterwards so the
#   results can be inspected; one subdirectory per scenario.
# Exit status: 0 when every scenario ended with the status it expects,
# 1 otherwise, 77 when crashmail is missing.

set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v crashmail >/dev/null 2>&1 || {
  echo "crashmail not installed: skipping"
  exit 77
}
BASE=${1:-$(mktemp -d /tmp/crashmail-scenarios.XXXXXX)}
shift || true
OUR=2:2490/1000
FAILED=0

gen() { # dir args...
  local dir=$1
  shift
  python3 "$HERE/make_test_packet.py" --out-dir "$dir" "$@" >/dev/null
}

# scenario NAME EXPECTED_EXIT NODE PKT_PW AF_PW -- packet-args [-- packet-args]
# Each "--" group writes one packet, with a rising counter so the names
# sort in writing order.
scenario() {
  local name=$1 expect=$2 node=$3 pkt_pw=$4 af_pw=$5
  shift 5
  if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $name "* ]]; then
    return
  fi
  local dir=$BASE/$name counter=0 args=()
  rm -rf "$dir"
  mkdir -p "$dir/packets"
  shift # the first "--"
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then
      counter=$((counter + 1))
      gen "$dir/packets" --counter "$counter" "${args[@]}"
      args=()
    else
      args+=("$1")
    fi
    shift
  done
  counter=$((counter + 1))
  gen "$dir/packets" --counter "$counter" "${args[@]}"

  "$HERE/crashmail_toss.sh" "$dir/work" "$OUR" "$node" "$pkt_pw" "$af_pw" \
    "Joe Sysop" "$dir/packets" >"$dir/report.txt" 2>&1
  local rc=$?
  local verdict=ok
  [ "$rc" -eq "$expect" ] || {
    verdict="UNEXPECTED (wanted $expect)"
    FAILED=1
  }
  echo "================ $name: exit $rc $verdict"
  grep -E 'Tossing [^ ]+ \(|AreaFix:|Wrong|short|EOF|not to me|Renaming|Updating' \
    "$dir/work/crashmail.log" | cut -c3-
  sed -n '/^### AreaFix replies/,/^### summary/p' "$dir/report.txt" |
    grep -v -e '^###' -e '^$'
  grep -E '^(packets_|rejections|areafix_|netmail_|bad_|node_|links_)' \
    "$dir/work/summary.txt" | paste -sd' '
  for m in "$dir"/work/msg/netmail/*.msg; do
    [ -e "$m" ] || continue
    python3 "$HERE/check_msg.py" "$m" | python3 -c '
import json, sys
m = json.load(sys.stdin)
print("imported %s: from=%r to=%r subj=%r date=%r orig=%d:%d/%d.%d dest=%d:%d/%d.%d attr=0x%04x" % (
    m["file"].split("/work/")[1], m["from_name"], m["to_name"], m["subject"],
    m["date"], m["orig_zone"], m["orig_net"], m["orig_node"], m["orig_point"],
    m["dest_zone"], m["dest_net"], m["dest_node"], m["dest_point"],
    m["attribute"]))
print("  kludges=%r body=%r" % (m["kludges"], m["body"]))'
  done
}

N=2:2490/1234
P=2:2490/1234.5
FILEMGR=(--to-name Allfix --body %PASSIVE)

ONLY="$*"
scenario normal 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW
scenario point 0 $P SECRET AFPW -- --orig $P --pkt-password SECRET --subject AFPW
scenario empty-pw 0 $N "" AFPW -- --subject AFPW
scenario eight-char-pw 0 $N ABCDEFGH AFPW -- --pkt-password ABCDEFGH --subject AFPW
scenario wrong-pw 1 $N SECRET AFPW -- --pkt-password WRONG --subject AFPW
scenario missing-pw 1 $N SECRET AFPW -- --subject AFPW
scenario lower-case-pw 0 $N SECRET AFPW -- --pkt-password secret --subject afpw
scenario wrong-af-pw 3 $N SECRET AFPW -- --pkt-password SECRET --subject NOTIT
scenario truncated-header 1 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW --truncate 40
scenario truncated-message 1 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW --truncate 150
scenario no-trailer 1 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW --truncate=-2
scenario cut-in-tear-line 1 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW --truncate=-10
scenario pause-unlink 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  -- --pkt-password SECRET --subject AFPW --body=-*
scenario unlink-only 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW --body=-*
scenario filemgr-all 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  -- --pkt-password SECRET --subject AFPW "${FILEMGR[@]}" \
  -- --pkt-password SECRET --subject AFPW --to-name Allfix --body=-* \
  -- --pkt-password SECRET --subject AFPW --body=-*
scenario year-2000 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  --when 2000-01-05T07:08:09.10
scenario plain-type2-point 0 $P SECRET AFPW -- --orig $P --pkt-password SECRET \
  --subject AFPW --capability 0
scenario tear-line-only 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  --body=%PAUSE --body=---
scenario passive-keyword 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  --body %PASSIVE
scenario pause-twice 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  -- --pkt-password SECRET --subject AFPW
scenario pause-resume 0 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  -- --pkt-password SECRET --subject AFPW --body %RESUME
scenario wrong-dest 1 $N SECRET AFPW -- --pkt-password SECRET --subject AFPW \
  --dest 2:2490/1001

echo "results kept in $BASE"
exit $FAILED
