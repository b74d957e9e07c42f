#!/bin/sh
# Builds the Debian package from a clean copy of the tree (the files git
# tracks, as they are in the working tree) and checks it with lintian, which
# fails on errors.
#   scripts/package.sh             build and lint; the .deb is left in
#                                  build-package/
#   scripts/package.sh --install   then, as root, install it with dpkg -i,
#                                  run the installed /usr/bin/dlward
#                                  (--version, the demo hub), read its manual
#                                  page with man, and remove the package again
# Needs dpkg-dev, debhelper, cmake, g++ and lintian; --install also man-db.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
install=0
case ${1:-} in
  --install) install=1 ;;
  "") ;;
  *) echo "usage: $0 [--install]" >&2; exit 2 ;;
esac

out="$root/build-package"
rm -rf "$out"
mkdir -p "$out/src"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$out/src"

echo "== dpkg-buildpackage -us -uc -b"
(cd "$out/src" && DEB_BUILD_OPTIONS="parallel=2 ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log"
  echo "package build failed; the whole log is $out/build.log" >&2
  exit 1
}
deb=$(ls "$out"/dlward_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "built $deb"
dpkg-deb -c "$deb" | awk '{ print "  " $6 }'

echo "== lintian"
lintian --fail-on error --display-info "$deb"

[ $install = 1 ] || exit 0

if dpkg -s dlward >/dev/null 2>&1; then
  echo "dlward is installed already; not touching it" >&2
  exit 1
fi
echo "== dpkg -i"
dpkg -i "$deb"
trap 'echo "== dpkg -r"; dpkg -r dlward' EXIT

for file in /usr/bin/dlward /usr/share/man/man1/dlward.1.gz /usr/share/doc/dlward/copyright; do
  [ -e "$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
ls /usr/share/doc/dlward/README.md* /usr/share/doc/dlward/demo-hub.md* >/dev/null

echo "== /usr/bin/dlward --version"
empty=$(mktemp -d)
status=0
(cd "$empty" && env -u FE -u DLWARD_DRIVES /usr/bin/dlward --version </dev/null) \
  >"$out/version.txt" 2>&1 || status=$?
rmdir "$empty"
cat "$out/version.txt"
if [ $status != 0 ] || ! grep -qi dlward "$out/version.txt" ||
  ! grep -qF "$version" "$out/version.txt"; then
  echo "/usr/bin/dlward --version did not print the name and version $version" >&2
  exit 1
fi

echo "== the demo hub with /usr/bin/dlward"
DLWARD=/usr/bin/dlward scripts/demo.sh >"$out/demo.txt" 2>&1 || {
  cat "$out/demo.txt"
  echo "the demo failed with the installed dlward" >&2
  exit 1
}
head -n 12 "$out/demo.txt"

echo "== man dlward"
MANWIDTH=80 man --warnings dlward >"$out/man.txt" 2>"$out/man-warnings.txt"
if [ -s "$out/man-warnings.txt" ]; then
  cat "$out/man-warnings.txt"
  echo "the installed manual page formats with warnings" >&2
  exit 1
fi
grep -q '^SYNOPSIS' "$out/man.txt" || { echo "man dlward shows no manual page" >&2; exit 1; }
head -n 12 "$out/man.txt"
echo "package $version: built, lint-free of errors, installed, run and removed"
