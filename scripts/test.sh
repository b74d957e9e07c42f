#!/bin/sh
# Builds dlward and every test, then runs all tests.
#   scripts/test.sh              normal build in build/
#   SANITIZE=1 scripts/test.sh   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/,
#                                built with clang++ when it is there, so that the
#                                two runs of CI cover both compilers
set -eu
cd "$(dirname "$0")/.."

dir=build
flags=""
if [ "${SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  flags="-DDLWARD_SANITIZE=ON"
  if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then export CXX=clang++; fi
fi
generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

# shellcheck disable=SC2086
cmake -S . -B "$dir" $generator -DCMAKE_BUILD_TYPE=Debug -DDLWARD_WERROR=ON $flags
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
