#!/usr/bin/env bash
# The checked-in hicolor PNGs are what data/icons/render.sh renders from the SVG today: an SVG
# edited without rendering again fails here.
#
#   icons_match_svg_test.sh SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
icons=$1/data/icons

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! "$icons/render.sh" "$scratch" 2>&1; then
  echo "render.sh failed"
  exit 1
fi

# compare_icon SIZE: the checked-in PNG is SIZE pixels square and, pixel for pixel, what the
# SVG renders to (within 2 % per channel, so a rasteriser's rounding is no difference).
compare_icon() {
  local relative=$1x$1/apps/org.quenlith.Quenlith.png output
  same "size" "$1x$1" "$(identify -format '%wx%h' "$icons/hicolor/$relative")" || return 1
  output=$(compare -metric AE -fuzz 2% "$icons/hicolor/$relative" "$scratch/$relative" null: 2>&1)
  # The count of differing pixels comes first; newer ImageMagick 7 adds the share of the image
  # after it, "12 (0.047)". Anything else (an error message) is no count and fails too.
  if ! awk 'NR == 1 { zero = $1 ~ /^[0-9.]+([eE][-+]?[0-9]+)?$/ && $1 + 0 == 0 } END { exit !zero }' <<<"$output"; then
    echo "pixels that differ: expected 0, compare says: $output"
    return 1
  fi
}

for size in 16 32 48 64 128 256; do
  check "${size}x${size} icon matches the SVG" compare_icon "$size"
done
tally
