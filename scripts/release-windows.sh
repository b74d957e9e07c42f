#!/bin/sh
# Builds the Windows release artefact: dist/dlward-<version>-win64.zip with
# dlward.exe (static: no DLL beside it), README.TXT and, when the manual page
# is in the tree, DLWARD.TXT, its text as man(1) would show it. Texts get
# DOS line ends so Notepad shows them.
set -eu
cd "$(dirname "$0")/.."

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
# shellcheck disable=SC2086
cmake -S . -B build-release-win $generator -DCMAKE_BUILD_TYPE=Release -DDLWARD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-release-win -j "$(nproc 2>/dev/null || echo 2)" --target dlward
x86_64-w64-mingw32-strip -o build-release-win/DLWARD.EXE build-release-win/src/run/dlward.exe

version=$(git describe --tags --always 2>/dev/null || echo snapshot)
stage=build-release-win/stage
rm -rf "$stage"
mkdir -p "$stage" dist
cp build-release-win/DLWARD.EXE "$stage/DLWARD.EXE"
sed 's/$/\r/' README.md >"$stage/README.TXT"

# The manual page, wherever the tree keeps it (dlward.1).
manpage=$(git ls-files '*dlward.1' | head -n 1)
if [ -n "$manpage" ]; then
  MANWIDTH=78 groff -man -Tascii -P-c -P-b -P-u "$manpage" 2>/dev/null | sed 's/$/\r/' \
    >"$stage/DLWARD.TXT"
  echo "manual page: $manpage -> DLWARD.TXT"
else
  echo "no manual page (dlward.1) in the tree: the zip has none"
fi

zipfile="$PWD/dist/dlward-$version-win64.zip"
rm -f "$zipfile"
(cd "$stage" && zip -q -X "$zipfile" ./*)
echo "$zipfile"
unzip -l "$zipfile"
