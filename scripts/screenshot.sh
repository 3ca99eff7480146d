#!/usr/bin/env bash
# Takes docs/screenshot.png: the built program on its own X server, one default sweep in real
# time, shot just before the sweep ends. Build first with the default preset
# (./scripts/test.sh builds it).
#
#   scripts/screenshot.sh [FACTOR]
#
# With a scale factor (2, 0.5, ...) the screen is that many times 1280x1024 device pixels, so
# the window is the same 1280x1024 logical pixels, and the shot goes to
# docs/screenshot-scaleFACTOR.png.
set -euo pipefail
cd "$(dirname "$0")/.."
factor=${1:-1}
program=./build/default/program/quenlith
if [[ $factor == 1 ]]; then out=docs/screenshot.png; else out=docs/screenshot-scale$factor.png; fi
size=$(awk -v f="$factor" 'BEGIN { printf "%dx%d", 1280 * f, 1024 * f }')
# An X server of our own, on a free display.
. scripts/display-server.sh
trap 'kill "${xvfb_pid:-}" "${app:-}" 2>/dev/null || true' EXIT
xvfb_start /dev/null -screen 0 "${size}x24" || { echo "screenshot: $why" >&2; exit 1; }
display=$DISPLAY
DISPLAY=$display QT_SCALE_FACTOR=$factor "$program" 2>/dev/null &
app=$!
# A 1280-pixel client sweeps 20,480 ticks, 60.2 s or a little more at 340 ticks a second;
# at 60 s the last time label (tick 19,998) is drawn and the sweep has not yet ended.
sleep 60
DISPLAY=$display import -window root "$out"
echo "wrote $out"
