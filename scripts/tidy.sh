#!/bin/sh
# clang-tidy over the project's own code with the checks of .clang-tidy;
# every finding is an error. Needs the compile commands of a build:
#   scripts/test.sh && scripts/tidy.sh
#   BUILD_DIR=build-x scripts/tidy.sh
set -eu
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
if [ ! -f "$dir/compile_commands.json" ]; then
  echo "$dir has no compile_commands.json: run scripts/test.sh first" >&2
  exit 1
fi
# The compile commands are g++'s; clang-tidy need not know its warning options.
run-clang-tidy -p "$dir" -j "$(nproc 2>/dev/null || echo 2)" -quiet \
  -extra-arg=-Wno-unknown-warning-option 'src/|tests/|demo/'
echo "clang-tidy found nothing."
