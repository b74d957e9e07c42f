#!/bin/sh
# Fails on trailing blanks or a missing final newline in the project's own
# sources (fixtures and generated files are not sources).
set -eu
cd "$(dirname "$0")/.."
status=0
for file in $(git ls-files '*.cc' '*.h' '*.sh' '*.py' 'CMakeLists.txt' '*/CMakeLists.txt' '*.md' '.ci/run'); do
  [ -s "$file" ] || continue
  if grep -n '[[:blank:]]$' "$file" >/dev/null; then
    echo "trailing blanks: $file"; status=1
  fi
  if [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "no final newline: $file"; status=1
  fi
done
exit $status
