#!/bin/sh
# Fails on trailing blanks or a missing final newline in the project's own
# sources (fixtures and generated files are not sources).
set -eu
cd "$(dirname "$0")/.."
status=0
for file in $(git ls-files '*.cc' '*.h' '*.sh' '*.py' 'CMakeLists.txt' '*/CMakeLists.txt' '*.md' '.ci/run' \
  '*.cmake' '*.in' 'man/*.1' 'debian/*'); do
  [ -s "$file" ] || continue
  if grep -n '[[:blank:]]$' "$file" >/dev/null; then
    echo "trailing blanks: $file"; status=1
  fi
  if [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "no final newline: $file"; status=1
  fi
done
if command -v clang-format >/dev/null 2>&1; then
  # shellcheck disable=SC2046
  clang-format --dry-run --Werror $(git ls-files '*.cc' '*.h') || status=1
fi
exit $status
