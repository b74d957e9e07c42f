#!/bin/sh
# Fails when a file under src/ includes a header of a folder above its own:
# dependencies run one way, from the top of the program down.
#   app > report > maintenance > outbound, netmail > config > run > common, platform
# Folders on the same floor do not include each other either. Unit tests
# beside the code (*_test.cc) may also include GoogleTest and the test
# support (tests/support); nothing else under src/ may.
set -eu
cd "$(dirname "$0")/.."

floor() {
  case "$1" in
    app) echo 6 ;;
    report) echo 5 ;;
    maintenance) echo 4 ;;
    outbound | netmail) echo 3 ;;
    config) echo 2 ;;
    run) echo 1 ;;
    common | platform) echo 0 ;;
    *) echo "" ;;
  esac
}

status=0
for file in $(find src -name '*.cc' -o -name '*.h' | sort); do
  folder=$(echo "$file" | cut -d/ -f2)
  own=$(floor "$folder")
  if [ -z "$own" ]; then
    echo "$file: the folder src/$folder has no floor in scripts/check-layers.sh"
    status=1
    continue
  fi
  for target in $(sed -n 's/^#include "\([a-z_]*\)\/.*"$/\1/p' "$file" | sort -u); do
    [ "$target" = "$folder" ] && continue
    case "$target:$file" in support:*_test.cc | gtest:*_test.cc) continue ;; esac
    other=$(floor "$target")
    if [ -z "$other" ] || [ "$other" -ge "$own" ]; then
      echo "$file: src/$folder must not include $target/ (it is not below it)"
      status=1
    fi
  done
done
exit $status
