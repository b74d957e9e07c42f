#!/bin/sh
# Formats the manual page with warnings as errors: groff with every warning
# switched on (-ww), for its default device and for the terminal that man
# uses, and mandoc's checker as well when it is installed. Any warning
# fails. Without groff the check is skipped (exit code 77, a skip for CTest).
#   man/lint-man-page.sh [man/dlward.1]
set -eu
page=${1:-"$(dirname "$0")/dlward.1"}

if ! command -v groff >/dev/null 2>&1; then
  echo "SKIPPED: groff is not installed (Debian package groff-base)"
  exit 77
fi
status=0
for device in ps utf8; do
  out=$(groff -man -ww -z -T"$device" "$page" 2>&1) || status=1
  if [ -n "$out" ]; then
    printf 'groff -man -ww -z -T%s %s:\n%s\n' "$device" "$page" "$out"
    status=1
  fi
done
if command -v mandoc >/dev/null 2>&1; then
  mandoc -Tlint -Wwarning "$page" || status=1
fi
[ $status = 0 ] && echo "$page formats without a warning"
exit $status
