#!/bin/sh
# The alert rules the README shows, taken from its first yaml block, checked
# and tested with promtool against series like those of a metrics file.
#   tests/metrics/check-alert-rules.sh <README.md> <rules test file>
# Without promtool (Debian package prometheus) it is skipped with exit
# code 77, unless DLWARD_REQUIRE_PROMTOOL is set (CI).
set -eu
readme=$1
tests=$2
if ! command -v promtool >/dev/null 2>&1; then
  echo "promtool (Debian package prometheus) is not installed: the alert rules are not checked"
  [ -n "${DLWARD_REQUIRE_PROMTOOL:-}" ] && exit 1
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^```yaml/ { inside = 1; next } /^```/ { if (inside) exit } inside' "$readme" \
  >"$work/dlward.rules.yml"
[ -s "$work/dlward.rules.yml" ] || { echo "no yaml block in $readme" >&2; exit 1; }
cp "$tests" "$work/rules-test.yml"
cd "$work"
promtool check rules dlward.rules.yml
promtool test rules rules-test.yml
