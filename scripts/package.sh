#!/bin/sh
# Builds the Debian package from a clean copy of the tree (the files git
# tracks, as they are in the working tree) and checks it with lintian, which
# fails on errors.
#   scripts/package.sh             build and lint; the .deb is left in
#                                  build-package/
#   scripts/package.sh --install   then, as root, install it with dpkg -i,
#                                  run the installed /usr/bin/dlward
#                                  (--version, the demo hub), read its manual
#                                  page with man, check the systemd units and
#                                  the logrotate rule and run the service once
#                                  on a demo hub, and purge the package again
# Needs dpkg-dev, debhelper, cmake, g++ and lintian; --install also man-db,
# systemd (systemd-analyze), logrotate and util-linux (runuser); promtool
# (prometheus) lints the service's metrics file where it is installed.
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

# The units and the rotation rule where Debian keeps them, the timer not
# enabled, the service's user created.
check_installed_units() {
  for file in /etc/default/dlward /etc/logrotate.d/dlward; do
    [ -f "$file" ] || { echo "not installed: $file" >&2; exit 1; }
    dpkg-query -W -f='${Conffiles}\n' dlward | grep -q " $file " ||
      { echo "not a conffile: $file" >&2; exit 1; }
  done
  unitdir=""
  for dir in /lib/systemd/system /usr/lib/systemd/system; do
    if [ -f "$dir/dlward.service" ] && [ -f "$dir/dlward.timer" ]; then unitdir=$dir; fi
  done
  [ -n "$unitdir" ] || { echo "dlward.service and dlward.timer are not installed" >&2; exit 1; }
  if [ -e /etc/systemd/system/timers.target.wants/dlward.timer ]; then
    echo "dlward.timer was enabled by the installation; the sysop enables it" >&2
    exit 1
  fi
  getent passwd dlward >/dev/null || { echo "the user dlward was not created" >&2; exit 1; }
  echo "== systemd-analyze verify"
  systemd-analyze verify "$unitdir/dlward.service" "$unitdir/dlward.timer"
  echo "== logrotate -d"
  logrotate -d /etc/logrotate.d/dlward >"$out/logrotate.txt" 2>&1 || {
    cat "$out/logrotate.txt"
    echo "logrotate -d rejects /etc/logrotate.d/dlward" >&2
    exit 1
  }
}

# The service's environment file for a demo hub of its own, owned by the
# service's user, outside /tmp (the unit has a private one).
write_service_hub() {
  servicehub=$(mktemp -d /var/lib/dlward-package-test.XXXXXX)
  chmod 755 "$servicehub"
  build-demo/demo/make_demo_hub "$servicehub" >/dev/null
  chown -R dlward:dlward "$servicehub"
  cat >"$servicehub/dlward.env" <<EOF
DLWARD_DIR='$servicehub/c/dlward'
FE='C:\FE'
DLWARD_DRIVES='C=$servicehub/c'
DLWARD_OPTIONS='-LSINP -K3 -D -FAllfix(passive) -I/var/log/dlward/dlward.log --metrics=$servicehub/dlward.prom'
EOF
}

# With systemd running, the installed unit itself, its environment file
# swapped by a drop-in for the run's lifetime; otherwise its command line
# as systemd would run it: as its user, with only the environment file's
# variables, the options split at blanks without wildcards, and the log
# directory systemd would create.
run_service() {
  if [ -d /run/systemd/system ]; then
    dropin=/run/systemd/system/dlward.service.d
    mkdir -p "$dropin"
    printf '[Service]\nEnvironmentFile=\nEnvironmentFile=%s\n' "$servicehub/dlward.env" \
      >"$dropin/package-test.conf"
    systemctl daemon-reload
    status=0
    systemctl start dlward.service || status=$?
    journalctl -u dlward.service --no-pager -o cat -n 200 >"$out/service.txt" 2>&1 || true
    rm -r "$dropin"
    systemctl daemon-reload
    return $status
  fi
  install -d -o dlward -g dlward /var/log/dlward
  user=$(sed -n 's/^User=//p' "$unitdir/dlward.service")
  command=$(sed -n 's/^ExecStart=//p' "$unitdir/dlward.service" | sed 's/\$\$/$/g')
  runuser -u "$user" -- env -i PATH=/usr/bin:/bin sh -c \
    'set -a; . "$1"; set +a; set -f; eval "exec $2"' sh "$servicehub/dlward.env" "$command" \
    </dev/null >"$out/service.txt" 2>&1
}

check_service() {
  check_installed_units
  echo "== dlward.service on a demo hub"
  write_service_hub
  status=0
  run_service || status=$?
  head -n 12 "$out/service.txt"
  if [ $status != 0 ]; then
    cat "$out/service.txt"
    echo "dlward.service failed on the demo hub ($status)" >&2
    exit 1
  fi
  if grep -q "$(printf '\033')" "$out/service.txt"; then
    echo "the service's screen lines hold escape sequences" >&2
    exit 1
  fi
  grep -q "Set PASSIVE" /var/log/dlward/dlward.log ||
    { echo "the service wrote no log to /var/log/dlward/dlward.log" >&2; exit 1; }
  grep -q '^dlward_run_exit_code 0$' "$servicehub/dlward.prom" ||
    { echo "the service wrote no metrics file" >&2; exit 1; }
  if command -v promtool >/dev/null 2>&1; then promtool check metrics <"$servicehub/dlward.prom"; fi
  echo "== logrotate on the service's log"
  logrotate -f -s "$servicehub/logrotate.state" /etc/logrotate.d/dlward
  [ -f /var/log/dlward/dlward.log.1.gz ] ||
    { ls -l /var/log/dlward; echo "logrotate did not rotate the log" >&2; exit 1; }
}

if dpkg -s dlward >/dev/null 2>&1; then
  echo "dlward is installed already; not touching it" >&2
  exit 1
fi
# What this script adds beyond the package is removed with it: the user the
# package creates (when it did not exist before), the service's test hub
# and log directory.
had_user=0
getent passwd dlward >/dev/null && had_user=1
servicehub=""
cleanup() {
  # Purged, not only removed: its conffiles in /etc would keep dpkg
  # counting it as installed at the next run of this script.
  echo "== dpkg --purge"
  dpkg --purge dlward
  [ -z "$servicehub" ] || rm -rf "$servicehub" /var/log/dlward
  rm -f /var/cache/man/cat1/dlward.1*
  [ $had_user = 1 ] || deluser --system --quiet dlward >/dev/null 2>&1 || true
}
echo "== dpkg -i"
dpkg -i "$deb"
trap cleanup EXIT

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
# A page formatted for an earlier installation may be cached, and newer than
# the page installed now (whose date is the changelog's): it would be shown.
rm -f /var/cache/man/cat1/dlward.1*
MANWIDTH=80 man --warnings dlward >"$out/man.txt" 2>"$out/man-warnings.txt"
if [ -s "$out/man-warnings.txt" ]; then
  cat "$out/man-warnings.txt"
  echo "the installed manual page formats with warnings" >&2
  exit 1
fi
grep -q '^SYNOPSIS' "$out/man.txt" || { echo "man dlward shows no manual page" >&2; exit 1; }
grep -q -- '--metrics=' "$out/man.txt" || { echo "man dlward shows an old manual page" >&2; exit 1; }
head -n 12 "$out/man.txt"

check_service
echo "package $version: built, lint-free of errors, installed, run and removed"
