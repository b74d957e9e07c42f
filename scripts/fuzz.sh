#!/bin/sh
# Fuzzes the configuration reader: builds the libFuzzer target with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer on the whole reader),
# seeds a corpus with configurations the test builder writes, and runs for a
# bounded time. A finding stops the script with the input saved in the build
# directory; it becomes a case of the damaged-configuration table.
#   scripts/fuzz.sh                        60 seconds, build in build-fuzz/
#   FUZZ_SECONDS=600 BUILD_DIR=build-x scripts/fuzz.sh
set -eu
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B "$dir" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDLWARD_TESTS=OFF -DDLWARD_FUZZ=ON -DDLWARD_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$dir" --target config_reader_fuzz write_config_seeds -j 2

corpus="$dir/fuzz-corpus/config"
findings="$dir/fuzz-findings/"
mkdir -p "$corpus" "$findings"
"$dir/tests/fuzz/write_config_seeds" "$corpus"
"$dir/tests/fuzz/config_reader_fuzz" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$findings" "$corpus"
echo "Fuzzing the configuration reader for ${seconds}s found nothing."
