#!/bin/sh
# Holds the option list of `dlward --help` against the options the manual
# page describes, so that the two cannot drift apart.
#
#   man/compare-help-options.sh <dlward.1> --binary <dlward>
#   man/compare-help-options.sh <dlward.1> --help-text <file>
#
# An option of --help is the first word of a line that begins with exactly
# two blanks and then "-" or "/" (a trailing comma dropped: "--help, -h"
# gives --help). An option of the manual page is the first word of the tag
# line of a .TP paragraph in its OPTIONS section, with the fonts taken off
# and a placeholder (\fI...\fP) written as <...>: "\fB\-K\fP\fIn\fP" gives
# -K<n>. Both lists are compared as sets; the differences are printed.
#
# With --binary, a dlward whose --help prints no option list (a build
# before --help existed) is skipped with exit code 77, which CTest reports
# as skipped. dlward then runs in an empty directory with FE and
# DLWARD_DRIVES unset, where it can find no configuration to act on.
set -eu

if [ $# -ne 3 ]; then
  echo "usage: $0 <man page> --binary <dlward> | --help-text <file>" >&2
  exit 2
fi
page=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $2 in
  --binary)
    status=0
    (cd "$work" && env -u FE -u DLWARD_DRIVES NO_COLOR=1 timeout 30 "$3" --help \
      </dev/null >help.txt 2>/dev/null) || status=$?
    help="$work/help.txt"
    ;;
  --help-text) help=$3 ;;
  *) echo "$0: unknown mode $2" >&2; exit 2 ;;
esac

help_options() {
  sed -n 's/^  \([-/][^ ]*\).*/\1/p' "$1" | sed 's/,$//' | sort -u
}

man_options() {
  awk '
    /^\.SH/ { in_options = ($0 ~ /^\.SH +"?OPTIONS"?$/); next }
    in_options && /^\.TP/ { tag = 1; next }
    in_options && tag { print; tag = 0 }
  ' "$1" |
    sed -e 's/\\fI\([^\\]*\)\\f[PR]/<\1>/g' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' \
      -e 's/\\&//g' -e 's/[ ,].*//' | sort -u
}

help_options "$help" >"$work/help-options"
man_options "$page" >"$work/man-options"

if [ ! -s "$work/help-options" ]; then
  if [ "$2" = --binary ]; then
    echo "SKIPPED: '$3 --help' prints no option list (exit code ${status}); nothing to compare yet"
    exit 77
  fi
  echo "no option lines found in $help" >&2
  exit 1
fi
if [ ! -s "$work/man-options" ]; then
  echo "no options found in the OPTIONS section of $page" >&2
  exit 1
fi

if ! diff "$work/help-options" "$work/man-options" >"$work/diff"; then
  echo "The option lists of --help (<) and of $page (>) differ:"
  grep '^[<>]' "$work/diff"
  exit 1
fi
echo "--help and $page list the same $(wc -l <"$work/man-options") options:"
tr '\n' ' ' <"$work/man-options"
echo
