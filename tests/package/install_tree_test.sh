#!/usr/bin/env bash
# `cmake --install` from a built tree into a scratch prefix: exactly the files a desktop needs,
# where GNUInstallDirs puts them, valid and carrying the project's version.
#
#   install_tree_test.sh BUILD_DIR VERSION
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
build=$1
version=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr

if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "cmake --install failed"
  exit 1
fi

echo "== installed files"
expected=$(printf '%s\n' "$(installed_files)" share/doc/quenlith/LICENSE | LC_ALL=C sort)
check "the files installed are exactly the expected ones" \
  diff -u <(echo "$expected") <(file_list "$prefix")
check "the Debian package's own docs stay out of a plain install" \
  test ! -e "$prefix/share/doc/quenlith/copyright" -a ! -e "$prefix/share/doc/quenlith/changelog.gz"
check "LICENSE is the MIT licence" grep -q '^MIT License$' "$prefix/share/doc/quenlith/LICENSE"
check "CHANGELOG.md has an entry for $version" grep -q "^## $version " "$prefix/share/doc/quenlith/CHANGELOG.md"
check "installed program answers --version" \
  same "--version" "quenlith $version" "$(env -u DISPLAY "$prefix/bin/quenlith" --version)"
# Only the window's module says this, so the installed program found it where it was installed.
check "installed program loads its window, which finds no display" \
  sh -c "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE '$prefix/bin/quenlith' 2>&1 | grep -q '^quenlith: no X display to open'"

echo "== desktop files"
validate_desktop_files "$prefix/share" "$version"

tally
