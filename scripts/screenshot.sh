#!/usr/bin/env bash
# Takes docs/screenshot.png: the built program on its own X server, one default sweep in real
# time, shot just before the sweep ends. Build first (./scripts/run.sh or the default preset).
set -euo pipefail
cd "$(dirname "$0")/.."
program=./build/default/app/quenlith
display=:$(( 100 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" "${app:-}" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$program" 2>/dev/null &
app=$!
# A 1280-pixel client sweeps 20,480 ticks, 60.2 s or a little more at 340 ticks a second;
# at 60 s the last time label (tick 19,998) is drawn and the sweep has not yet ended.
sleep 60
DISPLAY=$display import -window root docs/screenshot.png
echo "wrote docs/screenshot.png"
