#!/usr/bin/env bash
# The release test on another Debian release, in a fresh minimal root of it: the source tree
# is copied in, scripts/install-deps.sh installs what it needs from Debian's mirror, and then,
# with no network (loopback only, so X displays, sockets and buses are the root's own), the
# test command, the package build with its lintian check and the installed package's test run
# there. Prints each stage's time; exits non-zero when any stage fails. Needs to run as root;
# the Debian root it makes is removed on any exit.
#
#   scripts/release-root-test.sh [SUITE]     (trixie by default; sid works too)
#
# QUENLITH_ROOTS_DIR sets where the root is made (/var/tmp by default).
set -euo pipefail
suite=${1:-trixie}
cd "$(dirname "$0")/.."
mirror=http://deb.debian.org/debian

if [ "$(id -u)" -ne 0 ]; then
  echo "release-root-test: needs root (chroot, mounts, namespaces)" >&2
  exit 1
fi
# The root's maker, and ip to bring up the offline stages' loopback.
if ! command -v mmdebstrap >/dev/null || ! command -v ip >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends mmdebstrap iproute2
fi

root=$(mktemp -d "${QUENLITH_ROOTS_DIR:-/var/tmp}/quenlith-$suite.XXXXXX")
cleanup() {
  # The mounts live in namespaces that end with their commands; any left (a killed run) go
  # first, so that removing the root never reaches through one into the host.
  local mounts
  mounts=$(findmnt -rn -o TARGET | grep "^$root/" | sort -r) || true
  [ -z "$mounts" ] || umount -l $mounts
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
# A signal ends the script through exit, which runs the cleanup; untrapped, bash would skip it.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

failed=()
# stage NAME COMMAND...: runs COMMAND and prints how long it took; a failure is noted and the
# next stage still runs.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "== $name: ok, $((SECONDS - start)) s"
  else
    echo "== $name: FAILED (exit status $status), $((SECONDS - start)) s"
    failed+=("$name")
  fi
  return 0
}

# in_root [--offline] COMMAND: runs the shell command COMMAND in the root's source tree, in
# mount and PID namespaces of its own (its own /proc, /tmp and /dev/shm; whatever it leaves
# running ends with it) and, offline, in a network namespace with loopback alone.
in_root() {
  local net=()
  if [ "$1" = --offline ]; then
    net=(--net)
    shift
  fi
  unshare --mount --pid --fork --kill-child "${net[@]}" -- bash -euc '
    root=$1
    [ -z "$2" ] || ip link set lo up
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    exec chroot "$root" env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
      LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI="$CI"} bash -euc "cd /src && $3"
  ' _ "$root" "${net[*]}" "$1"
}

start=$SECONDS
echo "release-root-test: Debian $suite in $root"

# unstable's Release files are published with a Valid-Until that a mirror snapshot can outlive.
stage "mmdebstrap $suite" mmdebstrap --variant=apt --mode=root \
  --aptopt='Acquire::Check-Valid-Until "false"' "$suite" "$root" "$mirror"
[ ${#failed[@]} -eq 0 ] || exit 1

# The working tree as CMake sees it: tracked files and new ones not ignored (a tracked file
# deleted in the tree stays out, with a warning).
mkdir "$root/src"
git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$root/src"
stage "install-deps" in_root ./scripts/install-deps.sh
[ ${#failed[@]} -eq 0 ] || exit 1

stage "test command (cmake --workflow --preset default)" in_root --offline \
  'cmake --workflow --preset default'
stage "package (scripts/package.sh)" in_root --offline ./scripts/package.sh
stage "installed package test" in_root --offline \
  'tests/package/installed_package_test.sh build/package/quenlith_*.deb build/default/tests/app/real_window_test'

echo "release-root-test: Debian $suite, $((SECONDS - start)) s in all"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'release-root-test: failed on %s: %s\n' "$suite" "$(IFS=,; echo "${failed[*]}")" >&2
  exit 1
fi
echo "release-root-test: Debian $suite passes"
