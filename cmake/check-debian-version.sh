#!/bin/sh
# The version is set once, in the project() call of CMakeLists.txt.
# debian/changelog must name the same version in its newest entry (the
# package is native: no Debian revision). debian/rules runs this before it
# builds, and CTest runs it with the tests, so a version raised in one place
# only fails at once.
#   cmake/check-debian-version.sh [source directory]
set -eu
root=${1:-"$(dirname "$0")/.."}
project=$(sed -n 's/^project(dlward VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
debian=$(sed -n '1s/^dlward (\([^)]*\)).*/\1/p' "$root/debian/changelog")
if [ -z "$project" ] || [ -z "$debian" ]; then
  echo "version not found: CMakeLists.txt '$project', debian/changelog '$debian'" >&2
  exit 1
fi
if [ "$project" != "$debian" ]; then
  echo "CMakeLists.txt says version $project, debian/changelog says $debian:" >&2
  echo "add a debian/changelog entry for $project (dch -v $project)" >&2
  exit 1
fi
echo "version $project in CMakeLists.txt and debian/changelog"
