#!/usr/bin/env bash
# crashmail_toss.sh - toss packets with Debian's crashmail, acting as the hub
# that a downlink's packets are addressed to, and report what it made of them.
#
# Usage:
#   crashmail_toss.sh WORKDIR OUR_ADDR NODE_ADDR PKT_PASSWORD AREAFIX_PASSWORD \
#                     SYSOP_NAME PKT_DIR
#
#   WORKDIR           created if missing; the harness deletes and re-creates
#                     only its own entries there (the files listed below and
#                     the directories inbound, outbound, bundles, tmp, msg),
#                     so PKT_DIR may live inside it under another name.
#   OUR_ADDR          the hub's AKA, e.g. 2:2490/1000 (".0" is implied)
#   NODE_ADDR         the downlink, e.g. 2:2490/1234 or the point 2:2490/1234.5
#   PKT_PASSWORD      the node's packet password ("" for none, up to 8 chars)
#   AREAFIX_PASSWORD  the node's AreaFix password
#   SYSOP_NAME        the node's sysop name (crashmail's REMOTESYSOP)
#   PKT_DIR           directory whose *.pkt files (any case) are tossed;
#                     they are copied in name order, each one second newer
#                     than the last, because crashmail tosses oldest first.
#                     crashmail only looks at names of 8 characters + ".pkt";
#                     other names stay in inbound/ and count as rejected.
#
# The configured node is linked to TEST.ECHO1 and TEST.ECHO2 (group A);
# TEST.ECHO3 (group A) exists unlinked. crashmail's AreaFix answers to the
# names "AreaFix" and "AreaMgr".
#
# Exit status:
#   0   every packet was tossed, nothing was rejected
#   1   crashmail rejected something: a packet renamed to *.bad, a packet
#       left untossed, a message in the BAD area, a rejection line in the log
#       (wrong password, short header, unexpected EOF, ...), crashmail
#       itself failing or timing out
#   2   usage error or harness failure (missing PKT_DIR, no packets, ...)
#   3   all packets were accepted, but crashmail's AreaFix refused a request
#       (wrong AreaFix password, unknown node)
#   77  crashmail (or python3) is not installed: test skipped
#
# Results, all under WORKDIR:
#   summary.txt         key=value lines (also printed last on stdout):
#                         crashmail_rc      crashmail's own exit status
#                         packets_given     packets copied from PKT_DIR
#                         packets_tossed    "Tossing <name> (" log lines
#                         packets_bad       *.bad files left in inbound/
#                         packets_left      *.pkt files crashmail ignored
#                         rejections        rejection lines in the log
#                         areafix_requests  "AreaFix: Request from" lines
#                         areafix_refusals  wrong AreaFix pw / unknown node
#                         netmail_imported  *.msg files in msg/netmail/
#                         bad_messages      *.msg files in msg/bad/
#                         replies           AreaFix reply messages (all
#                                           replies to the node share one
#                                           *.out packet)
#                         config_rewritten  0/1: crashmail.prefs changed
#                         node_flags_before, node_passive_before (0/1),
#                         links_before      the node's NODE-line flags and
#                                           the comma-separated tags of the
#                                           areas exporting to it, in the
#                                           config as written
#                         node_flags_after, node_passive_after, links_after
#                                           the same after the toss
#   crashmail.prefs     the config after the toss (crashmail rewrites it when
#                       AreaFix changed something); crashmail.prefs.orig is
#                       the config as written before the toss
#   crashmail.log       crashmail's log (level 6); toss.out its console output
#   inbound/            what is left of the packets: *.bad ones were rejected
#   msg/netmail/*.msg   imported netmail (the AreaFix requests themselves, as
#                       IMPORTAREAFIX is set); read them with check_msg.py
#   msg/bad/*.msg       messages crashmail put in the BAD area
#   outbound/           Binkley-style outbound; AreaFix replies to the node
#                       are unpacked netmail packets (*.out)
#   replies.txt         the texts of all reply packets (dump_pkt.py --text)
#
# Environment: CRASHMAIL overrides the crashmail binary (default: crashmail).

set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CRASHMAIL=${CRASHMAIL:-crashmail}

usage() {
  echo "usage: crashmail_toss.sh WORKDIR OUR_ADDR NODE_ADDR PKT_PASSWORD" \
    "AREAFIX_PASSWORD SYSOP_NAME PKT_DIR" >&2
  exit 2
}

if ! command -v "$CRASHMAIL" >/dev/null 2>&1; then
  echo "crashmail not installed: skipping" >&2
  exit 77
fi
# Resolved once: a version-manager shim in front of python3 costs a good
# part of a second per call.
PYTHON=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) || {
  echo "python3 not installed: skipping" >&2
  exit 77
}

[ $# -eq 7 ] || usage
WORKDIR=$1 OUR_ADDR=$2 NODE_ADDR=$3 PKT_PW=$4 AF_PW=$5 SYSOP=$6 PKT_DIR=$7

fail() {
  echo "crashmail_toss.sh: $*" >&2
  exit 2
}

# zone:net/node[.point] -> zone:net/node.point
full_address() {
  case $1 in
    *:*/*.*) echo "$1" ;;
    *:*/*) echo "$1.0" ;;
    *) return 1 ;;
  esac
}

OUR=$(full_address "$OUR_ADDR") || fail "bad address: $OUR_ADDR"
NODE=$(full_address "$NODE_ADDR") || fail "bad address: $NODE_ADDR"
[ ${#PKT_PW} -le 8 ] || fail "packet password longer than 8 characters"
for text in "$PKT_PW" "$AF_PW" "$SYSOP"; do
  case $text in *'"'*) fail "quotes are not allowed in: $text" ;; esac
done
[ -d "$PKT_DIR" ] || fail "no such directory: $PKT_DIR"
PKT_DIR=$(cd "$PKT_DIR" && pwd)

mkdir -p "$WORKDIR" || fail "cannot create $WORKDIR"
W=$(cd "$WORKDIR" && pwd)

# The directories the harness owns inside WORKDIR; PKT_DIR must not be one.
OWN_DIRS="inbound outbound bundles tmp msg"
for d in $OWN_DIRS; do
  case $PKT_DIR/ in "$W/$d"/*) fail "PKT_DIR must not be WORKDIR/$d" ;; esac
done

reset_workdir() {
  local d
  for d in $OWN_DIRS; do rm -rf "${W:?}/$d"; done
  rm -f "$W"/crashmail.* "$W/toss.out" "$W/summary.txt" "$W/replies.txt"
  mkdir -p "$W/inbound" "$W/outbound" "$W/bundles" "$W/tmp" \
    "$W/msg/netmail" "$W/msg/bad" "$W/msg/echo1" "$W/msg/echo2" "$W/msg/echo3"
}

write_config() {
  cat >"$W/crashmail.prefs" <<EOF
SYSOP "Hub Sysop"
LOGFILE "$W/crashmail.log"
LOGLEVEL 6
DUPEFILE "$W/crashmail.dupes" 200
DUPEMODE BAD
DEFAULTZONE ${OUR%%:*}
INBOUND "$W/inbound"
OUTBOUND "$W/outbound"
TEMPDIR "$W/tmp"
CREATEPKTDIR "$W/tmp"
PACKETDIR "$W/bundles"
STATSFILE "$W/crashmail.stats"
IMPORTAREAFIX
CHECKPKTDEST
GROUPNAME A "Test areas"
AKA $OUR
NODE $NODE "" "$PKT_PW"
AREAFIXINFO "$AF_PW" "A" "" ""
REMOTESYSOP "$SYSOP"
AREAFIXHELP "/usr/share/crashmail/AreafixHelp.txt"
AREAFIXMAXLINES 100
AREAFIXNAME "AreaFix"
AREAFIXNAME "AreaMgr"
ROUTE "*:*/*.*" "*:*/*.*" $OUR
NETMAIL "NETMAIL" $OUR MSG "$W/msg/netmail"
AREA "BAD" $OUR MSG "$W/msg/bad"
AREA "TEST.ECHO1" $OUR MSG "$W/msg/echo1"
EXPORT $NODE
GROUP A
AREA "TEST.ECHO2" $OUR MSG "$W/msg/echo2"
EXPORT $NODE
GROUP A
AREA "TEST.ECHO3" $OUR MSG "$W/msg/echo3"
GROUP A
EOF
  cp "$W/crashmail.prefs" "$W/crashmail.prefs.orig"
}

# Copies the packets in name order with rising modification times, so that
# crashmail sees them in the order they were written.
copy_packets() {
  local stamp=$(($(date +%s) - 3600)) n=0 f
  while IFS= read -r f; do
    cp "$f" "$W/inbound/" || fail "cannot copy $f"
    touch -d "@$((stamp + n))" "$W/inbound/$(basename "$f")"
    n=$((n + 1))
  done < <(find "$PKT_DIR" -maxdepth 1 -type f -iname '*.pkt' | LC_ALL=C sort)
  echo "$n"
}

run_crashmail() {
  (cd "$W" && timeout 120 "$CRASHMAIL" SETTINGS "$W/crashmail.prefs" TOSS) \
    >"$W/toss.out" 2>&1
}

count_lines() { # pattern file [pattern to leave out]
  grep -v -E -e "${3:-^\$}" "$2" 2>/dev/null | grep -c -E -e "$1" || true
}

count_files() { # dir find-args...
  local dir=$1
  shift
  find "$dir" -maxdepth 1 -type f "$@" | wc -l
}

# Lines crashmail logs when it refuses a packet or a message in it.
REJECT_PATTERN='Wrong password|[Nn]o password|too short|is short|unexpected EOF|Unknown packet|[Uu]nknown.*format|not to me|Renaming .* to \.bad|[Bb]ad packet|[Cc]orrupt|[Ii]nvalid'
# Lines crashmail's AreaFix logs when it refuses a request.
AF_REFUSE_PATTERN='AreaFix: .*([Ww]rong password|[Uu]nknown node|not configured|[Nn]o (access|password))'

reply_texts() {
  local f
  while IFS= read -r f; do
    echo "=== ${f#"$W"/}"
    "$PYTHON" "$HERE/dump_pkt.py" "$f" --text
  done < <(find "$W/outbound" -type f -iname '*.?ut' | LC_ALL=C sort)
}

write_summary() {
  local rc=$1 given=$2
  {
    echo "crashmail_rc=$rc"
    echo "packets_given=$given"
    echo "packets_tossed=$(count_lines '^. .* Tossing [^ ]+ \(' "$W/crashmail.log")"
    echo "packets_bad=$(count_files "$W/inbound" -iname '*.bad')"
    echo "packets_left=$(count_files "$W/inbound" -iname '*.pkt')"
    echo "rejections=$(count_lines "$REJECT_PATTERN" "$W/crashmail.log" 'AreaFix:')"
    echo "areafix_requests=$(count_lines 'AreaFix: Request from' "$W/crashmail.log")"
    echo "areafix_refusals=$(count_lines "$AF_REFUSE_PATTERN" "$W/crashmail.log")"
    echo "netmail_imported=$(count_files "$W/msg/netmail" -iname '*.msg')"
    echo "bad_messages=$(count_files "$W/msg/bad" -iname '*.msg')"
    echo "replies=$(count_lines '^From: .*  To: .*  Subj: ' "$W/replies.txt")"
    if cmp -s "$W/crashmail.prefs" "$W/crashmail.prefs.orig"; then
      echo "config_rewritten=0"
    else
      echo "config_rewritten=1"
    fi
    "$PYTHON" "$HERE/crashmail_config.py" "$W/crashmail.prefs.orig" "$NODE" _before
    "$PYTHON" "$HERE/crashmail_config.py" "$W/crashmail.prefs" "$NODE" _after
  } >"$W/summary.txt"
}

summary_value() {
  sed -n "s/^$1=//p" "$W/summary.txt"
}

exit_status() {
  local rc=$1
  if [ "$rc" -ne 0 ] || [ "$(summary_value packets_bad)" -ne 0 ] ||
    [ "$(summary_value packets_left)" -ne 0 ] ||
    [ "$(summary_value rejections)" -ne 0 ] ||
    [ "$(summary_value bad_messages)" -ne 0 ] ||
    [ "$(summary_value packets_tossed)" -ne "$(summary_value packets_given)" ]; then
    return 1
  fi
  [ "$(summary_value areafix_refusals)" -eq 0 ] || return 3
  return 0
}

main() {
  reset_workdir
  write_config
  local given rc=0
  given=$(copy_packets) || exit 2
  [ "$given" -gt 0 ] || fail "no *.pkt files in $PKT_DIR"
  run_crashmail || rc=$?
  reply_texts >"$W/replies.txt" 2>&1
  write_summary "$rc" "$given"

  echo "### crashmail console output"
  cat "$W/toss.out"
  echo "### crashmail.log"
  cat "$W/crashmail.log" 2>/dev/null
  echo "### config changes"
  diff "$W/crashmail.prefs.orig" "$W/crashmail.prefs"
  echo "### AreaFix replies"
  cat "$W/replies.txt"
  echo "### summary"
  cat "$W/summary.txt"

  exit_status "$rc"
}

main
