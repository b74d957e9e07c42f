#!/bin/sh
# Builds the Windows release artefact: dist/dlward-<version>-win64.zip with
# dlward.exe (static: no DLL beside it), README.TXT and DLWARD.TXT, the
# manual page man/dlward.1 as plain text (groff, no overstriking or escape
# sequences). Texts get DOS line ends so Notepad shows them.
set -eu
cd "$(dirname "$0")/.."

# WIN_BUILD names a cross build made already (scripts/test-windows.sh passes
# its build-win): its dlward.exe is packed as it is.
build="${WIN_BUILD:-build-release-win}"
if [ -z "${WIN_BUILD:-}" ]; then
  generator=""
  if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
  # shellcheck disable=SC2086
  cmake -S . -B "$build" $generator -DCMAKE_BUILD_TYPE=Release -DDLWARD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
fi
cmake --build "$build" -j 2 --target dlward
x86_64-w64-mingw32-strip -o "$build/DLWARD.EXE" "$build/src/app/dlward.exe"

# The one version, set in CMakeLists.txt.
version=$(sed -n 's/^project(dlward VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage="$build/stage"
rm -rf "$stage"
mkdir -p "$stage" dist
cp "$build/DLWARD.EXE" "$stage/DLWARD.EXE"
sed 's/$/\r/' README.md >"$stage/README.TXT"

# The manual page as man(1) shows it on a terminal of 78 columns, without
# bold or underlining (its warnings are checked by man/lint-man-page.sh).
groff -man -Tascii -rLL=78n -P-c -P-b -P-u man/dlward.1 | sed 's/$/\r/' >"$stage/DLWARD.TXT"
grep -q 'dlward' "$stage/DLWARD.TXT"

zipfile="$PWD/dist/dlward-$version-win64.zip"
rm -f "$zipfile"
(cd "$stage" && zip -q -X "$zipfile" ./*)
echo "$zipfile"
unzip -l "$zipfile"
