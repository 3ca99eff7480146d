#!/usr/bin/env bash
# Renders the hicolor PNGs from the SVG. Run after editing the SVG and commit the PNGs with it;
# the icon test fails while they differ from what this renders.
#
#   data/icons/render.sh [OUTPUT_DIR]    (default: data/icons/hicolor beside this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/hicolor}
for size in 16 32 48 64 128 256; do
  mkdir -p "$out/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$out/${size}x${size}/apps/org.quenlith.Quenlith.png" "$here/org.quenlith.Quenlith.svg"
done
