#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root (the system is left as it was): its control
# fields and files, the validators on what it installs, and the installed program itself on an
# X server of the test's own: --version, a window that shows, the identity a desktop matches
# it by, a clean end on SIGTERM. Given the real-window test, runs that whole suite against the
# installed program too.
#
#   installed_package_test.sh PACKAGE.deb [REAL_WINDOW_TEST]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
# The servers' starts, shared with the scripts; the source tree is there wherever this runs.
source "$here/../../scripts/display-server.sh"
deb=$1
real_window_test=${2:-}
id=org.quenlith.Quenlith

scratch=$(mktemp -d)
x_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$x_pid" ] && process_end "$x_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
root=$scratch/root

if ! dpkg-deb -x "$deb" "$root"; then
  echo "dpkg-deb could not unpack $deb"
  exit 1
fi
version=$(dpkg-deb -f "$deb" Version)
program=$root/usr/bin/quenlith

echo "== control fields"
check "Package is quenlith" same Package quenlith "$(dpkg-deb -f "$deb" Package)"
check "Section is science" same Section science "$(dpkg-deb -f "$deb" Section)"
check "Version is a release number" grep -qx '[0-9][0-9.]*' <<<"$version"
# dpkg-shlibdeps found the libraries the program links: Qt's widgets among them.
check "Depends names the Qt libraries the program links" grep -q 'libqt6widgets6 (>= ' <<<"$(dpkg-deb -f "$deb" Depends)"
check "Recommends Qt's Wayland plugin" grep -qw 'qt6-wayland' <<<"$(dpkg-deb -f "$deb" Recommends)"
check "Maintainer and Homepage are set" \
  sh -c "[ -n \"\$(dpkg-deb -f '$deb' Maintainer)\" ] && [ -n \"\$(dpkg-deb -f '$deb' Homepage)\" ]"

echo "== files"
# Configured for /usr, the package has its libraries in Debian's multiarch folder.
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=$(printf '%s\n' $(installed_files "$libdir" | sed 's|^|usr/|') \
  usr/share/doc/quenlith/copyright usr/share/doc/quenlith/changelog.gz | LC_ALL=C sort)
check "the files in the package are exactly the expected ones" \
  diff -u <(echo "$expected") <(file_list "$root")
check "the program is stripped" sh -c "file '$program' | grep -q ', stripped'"
module=$root/usr/$libdir/quenlith/quenlith-window.so
check "the window's module is stripped" sh -c "file '$module' | grep -q ', stripped'"
check "the program itself links no Qt; the module does" \
  sh -c "! objdump -p '$program' | grep -q 'NEEDED *libQt6' && objdump -p '$module' | grep -q 'NEEDED *libQt6Widgets'"
check "copyright is in Debian's machine-readable format, MIT" \
  sh -c "head -n1 '$root/usr/share/doc/quenlith/copyright' | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' && grep -q '^License: Expat$' '$root/usr/share/doc/quenlith/copyright'"
check "changelog.gz is a Debian changelog for $version" \
  same "newest entry" "$version" "$(zcat "$root/usr/share/doc/quenlith/changelog.gz" | dpkg-parsechangelog -l- -SVersion)"

echo "== desktop files"
validate_desktop_files "$root/usr/share" "$version"

echo "== the installed program"
check "--version names the package's version" \
  same "--version" "quenlith $version" "$(env -u DISPLAY "$program" --version)"
check "--sweep writes a default sweep's header and 20480 ticks without a display" \
  sh -c "env -u DISPLAY -u WAYLAND_DISPLAY '$program' --sweep | awk 'NR == 1 && !/^sweep,tick,time_s,CarPos,/ { exit 1 } END { exit NR != 20481 }'"
check "an unknown argument is refused with exit status 2" \
  sh -c "env -u DISPLAY '$program' --no-such-option 2>/dev/null; [ \$? -eq 2 ]"

# An X server of our own, on a free display.
xvfb_start /dev/null -screen 0 1280x1024x24
x_status=$?
x_pid=$xvfb_pid
if [ $x_status -ne 0 ]; then
  echo "FAIL Xvfb did not start: $why"
  failed=$((failed + 1))
  tally
  exit 1
fi
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# As a desktop would start it: its icons found through the installed share/.
XDG_DATA_DIRS=$root/usr/share:/usr/share "$program" >"$scratch/program.log" 2>&1 &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^FQuenlith$' 2>/dev/null | head -n1)
check "the window shows (xdotool finds FQuenlith visible)" test -n "$window"
if [ -n "$window" ]; then
  wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
  check "WM_CLASS is the desktop entry's StartupWMClass" \
    same "WM_CLASS class" "$(desktop_value "$root/usr/share/applications/$id.desktop" StartupWMClass)" "$wm_class"
  # _NET_WM_ICON: width, height, then the pixels of each size the window offers.
  check "the window carries an icon" \
    sh -c "xprop -id '$window' -f _NET_WM_ICON 32c _NET_WM_ICON | grep -Eq '= [1-9][0-9]*, [1-9][0-9]*, '"
fi
kill -TERM "$program_pid"
status=
for _ in $(seq 50); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid"
    status=$?
    break
  fi
  sleep 0.1
done
program_pid=
check "SIGTERM ends it with exit status 0" same "exit status" 0 "${status:-still running after 5 s}"
process_end "$x_pid"
x_pid=
unset DISPLAY

if [ -n "$real_window_test" ]; then
  echo "== the real-window suite against the installed program"
  log=$scratch/real_window_test.log
  check "real_window_test with QUENLITH_PROGRAM=$program" \
    sh -c 'QUENLITH_PROGRAM="$1" "$2" >"$3" 2>&1 || { grep -A8 ": Failure$" "$3" | head -n 120; tail -n 20 "$3"; exit 1; }' \
    _ "$program" "$real_window_test" "$log"
  grep -E '^\[  (PASSED|FAILED)  \] [0-9]' "$log" | sed 's/^/     /'
fi

tally
