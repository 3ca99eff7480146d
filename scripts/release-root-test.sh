#!/usr/bin/env bash
# The release test on another Debian release, in a fresh minimal root of it: the source tree
# is copied in, scripts/install-deps.sh installs what it needs from a Debian mirror, and then,
# with no network (loopback only, so X displays, sockets and buses are the root's own), the
# test command, the package build with its lintian check and the installed package's test run
# there. Prints each stage's time; exits non-zero when any stage fails. Needs to run as root;
# the Debian root it makes is removed on any exit.
#
#   scripts/release-root-test.sh [--mirror URL] [SUITE]     (trixie by default; sid works too)
#
# The mirror is --mirror's URL, else QUENLITH_MIRROR, else the Debian archive this machine's
# apt already uses (the first in /etc/apt/sources.list and sources.list.d/*.list or *.sources
# whose suite is a Debian release; the security archive aside), else deb.debian.org. An apt
# proxy this machine has (Acquire::http::Proxy, Acquire::https::Proxy) is the root's too.
# QUENLITH_ROOTS_DIR sets where the root is made (/var/tmp by default).
set -euo pipefail
mirror=${QUENLITH_MIRROR:-}
mirror_from="from QUENLITH_MIRROR"
while [ $# -gt 0 ]; do
  case $1 in
    --mirror) mirror=${2:?--mirror needs a URL} mirror_from="from --mirror"; shift 2 ;;
    --mirror=*) mirror=${1#--mirror=} mirror_from="from --mirror"; shift ;;
    -*) echo "release-root-test: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
suite=${1:-trixie}
cd "$(dirname "$0")/.."

# apt_mirror: prints the first http(s) Debian mirror among the machine's apt sources, in the
# order apt reads them, and where it is, or nothing. A Debian release is a suite such as
# bookworm, bookworm-updates or unstable; a security suite (bookworm-security) is none.
apt_mirror() {
  local f list parts files=()
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  [ ! -f "$list" ] || files+=("$list")
  for f in "$parts"*; do
    case $f in *.list | *.sources) [ ! -f "$f" ] || files+=("$f") ;; esac
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v releases="$suite buster bullseye bookworm trixie forky duke sid oldoldstable oldstable stable testing unstable" '
    function release(suites,   n, i, s, w) {
      n = split(suites, w, " ")
      for (i = 1; i <= n; i++) {
        s = w[i]
        sub(/-(updates|backports|proposed-updates)$/, "", s)
        if (index(" " releases " ", " " s " ")) return 1
      }
      return 0
    }
    function take(uri, suites, file) {
      if (uri ~ /^https?:\/\// && uri !~ /security/ && release(suites)) {
        print uri, "from " file
        found = 1
        exit
      }
    }
    # A deb822 stanza ends at a blank line or at the end of its file.
    function stanza_end() {
      if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no") take(uris, suites, last)
      types = uris = suites = enabled = ""
    }
    FNR == 1 && NR > 1 && last ~ /\.sources$/ { stanza_end() }
    { last = FILENAME }
    /^[ \t]*#/ { next }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { stanza_end(); next }
      field = tolower($0)
      sub(/[ \t]*:.*/, "", field)
      value = $0
      sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types") types = value
      else if (field == "uris") { split(value, u, " "); uris = u[1] }
      else if (field == "suites") suites = value
      else if (field == "enabled") enabled = value
      next
    }
    # One line: deb [options] URI suite components
    $1 == "deb" {
      line = $0
      sub(/\[[^]]*\]/, "", line)
      split(line, w, " ")
      take(w[2], w[3], FILENAME)
    }
    END { if (!found && last ~ /\.sources$/) stanza_end() }
  ' "${files[@]}"
}

if [ -z "$mirror" ]; then
  read -r mirror mirror_from < <(apt_mirror) || true
fi
if [ -z "$mirror" ]; then
  mirror=http://deb.debian.org/debian
  mirror_from="the default: none in this machine's apt sources"
fi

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

mkdir -p "${QUENLITH_ROOTS_DIR:-/var/tmp}"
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

# copy_tree DEST: the source tree as CMake sees it, copied into DEST. In a git work tree, its
# tracked files and new ones not ignored (a tracked file deleted in the tree stays out, with a
# warning). Without git or its work tree (a source tarball), every file but .git and what the
# top .gitignore leaves out: a pattern with a slash counts from the top, one without at any
# depth, as git reads them (negations, which git allows, are not read).
copy_tree() {
  if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    git ls-files -z --cached --others --exclude-standard |
      tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$1"
    return
  fi
  local pattern excludes=(--exclude=./.git)
  if [ -f .gitignore ]; then
    while IFS= read -r pattern; do
      case $pattern in '' | '#'* | '!'*) continue ;; esac
      pattern=${pattern%/}
      case $pattern in
        */*) excludes+=("--exclude=./${pattern#/}") ;;
        *) excludes+=("--exclude=$pattern") ;;
      esac
    done <.gitignore
  fi
  tar "${excludes[@]}" -cf - . | tar -xf - -C "$1"
}

start=$SECONDS
echo "release-root-test: Debian $suite in $root"
echo "release-root-test: Debian mirror $mirror ($mirror_from)"

# unstable's Release files are published with a Valid-Until that a mirror snapshot can outlive.
options=(--aptopt='Acquire::Check-Valid-Until "false"')
# The machine's apt proxy, for the root's packages and, written into its apt.conf.d, for
# install-deps inside it.
apt_http_proxy='' apt_https_proxy=''
eval "$(apt-config shell apt_http_proxy Acquire::http::Proxy apt_https_proxy Acquire::https::Proxy)"
if [ -n "$apt_http_proxy" ]; then
  echo "release-root-test: apt's http proxy $apt_http_proxy"
  options+=(--aptopt="Acquire::http::Proxy \"$apt_http_proxy\"")
fi
if [ -n "$apt_https_proxy" ]; then
  echo "release-root-test: apt's https proxy $apt_https_proxy"
  options+=(--aptopt="Acquire::https::Proxy \"$apt_https_proxy\"")
fi
# apt inside the root checks an https mirror's certificate.
case $mirror in https:*) options+=(--include=ca-certificates) ;; esac
stage "mmdebstrap $suite" mmdebstrap --variant=apt --mode=root "${options[@]}" "$suite" "$root" "$mirror"
[ ${#failed[@]} -eq 0 ] || exit 1

mkdir "$root/src"
copy_tree "$root/src"
stage "install-deps" in_root ./scripts/install-deps.sh
[ ${#failed[@]} -eq 0 ] || exit 1

stage "test command (cmake --workflow --preset default)" in_root --offline \
  'cmake --workflow --preset default'
stage "package (scripts/package.sh)" in_root --offline ./scripts/package.sh
stage "installed package test" in_root --offline \
  'tests/package/installed_package_test.sh build/package/quenlith_*.deb build/default/tests/program/real_window_test'

echo "release-root-test: Debian $suite, $((SECONDS - start)) s in all"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'release-root-test: failed on %s: %s\n' "$suite" "$(IFS=,; echo "${failed[*]}")" >&2
  exit 1
fi
echo "release-root-test: Debian $suite passes"
