#!/usr/bin/env bash
# Installs, from Debian's packages only, what building, testing and running the simulator need.
# Idempotent: installs only the packages that are missing. Works as root, uses sudo otherwise.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  # The PNG writer, called directly.
  libpng-dev
  # Vector pictures: Qt's SVG writer, and poppler's tools, with which the tests read a PDF back.
  qt6-svg-dev poppler-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick wmctrl
  # xrandr, which sets the monitors of a screen of two.
  x11-xserver-utils
  # The window managers the real-window tests and the start-up benchmark start under.
  openbox fluxbox xfwm4
  # Native Wayland: Qt's platform plugin, a compositor that runs headless, its screenshot tool,
  # and virtual input devices on its seat (wayvnc's pointer, wtype's keyboard).
  qt6-wayland sway grim wayvnc wtype
  fonts-dejavu-core
  locales
  # A private session bus and the accessibility bus and registry that a screen reader reads.
  dbus at-spi2-core
  # The screen reader the spoken-output test runs, and the speech server it talks to.
  orca speech-dispatcher
  # The icons, the checks of the desktop files, and the Debian package and its checks.
  librsvg2-bin desktop-file-utils appstream
  dpkg-dev file lintian
  # A study split into parts and joined again, as the README shows (StudySplitWithParallel).
  parallel
  # Where a start hangs in the real-window suite, the backtrace it prints.
  gdb
  # The sweep's CSV read back as a script reads it.
  python3-numpy
)

# A comma-decimal locale for the tests that run the program the way most of Europe sees it.
comma_locale=de_DE.UTF-8

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "install-deps: generating the $comma_locale locale"
  "${as_root[@]}" localedef -i de_DE -c -f UTF-8 "$comma_locale"
fi
