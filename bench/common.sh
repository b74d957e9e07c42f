# shellcheck shell=sh
# What the benchmark scripts share: sourced by bench/run.sh and
# bench/netmail.sh from the repository's root.

# install_missing <command> <Debian package>
install_missing() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "installing $2" >&2
  apt-get install -y "$2" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$2" >/dev/null; }
}

# The tools every benchmark needs, and its build (Release, with the
# benchmark's generator and reference reader) in build-bench/.
prepare_bench() {
  install_missing strace strace
  install_missing /usr/bin/time time
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDLWARD_BENCH=ON \
    -DDLWARD_TESTS=OFF >/dev/null
  cmake --build build-bench -j 2 >/dev/null
}

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# Host calls of one run, from strace's summary.
calls() { awk '/ total$/ { print $4 }' "$1"; }

# Its fsync and fdatasync calls.
syncs() { awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$1"; }
