#!/usr/bin/env bash
# A study split into parts, each part run by a quenlith of its own through GNU parallel's --pipe,
# and the parts' lines joined under one header: the same bytes as the study run whole. Then the
# ends of a study whose reader goes: a named pipe's reader that leaves is a failure (exit 1,
# "Broken pipe"), standard output's ends the program quietly by SIGPIPE; neither hangs.
#
#   study_split_test.sh PROGRAM
set -euo pipefail
program=$1
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (Debian's package parallel)" >&2
  exit 77
fi
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
# parallel keeps its state under its home; the test's own folder is that home.
export HOME=$here PARALLEL_HOME=$here/parallel
mkdir -p "$PARALLEL_HOME"
export QUENLITH=$program

# 240 runs over two settings, with CRLF line ends as a spreadsheet writes them.
awk 'BEGIN { printf "pos-gain,car-mass\r\n"
  for (g = 200; g < 800; g += 10) for (m = 1000; m <= 4000; m += 1000) printf "%.3f,%d\r\n", g / 1000, m }' \
  >"$here/study.csv"

"$program" --study "$here/study.csv" --width 50 >"$here/whole.csv"
[ "$(wc -l <"$here/whole.csv")" -eq 241 ]

# The header once, from a study of no runs; then each part's lines without its header, in order.
{
  head -n 1 "$here/study.csv" | "$program" --study -
  parallel --will-cite --pipe --header : --keep-order -N 25 -j 4 \
    '"$QUENLITH" --study - --width 50 --jobs 1 | tail -n +2' <"$here/study.csv"
} >"$here/joined.csv"
cmp "$here/whole.csv" "$here/joined.csv"

# A study of 2000 runs, far more than a pipe holds, whose reader leaves after the first bytes.
for i in 1 2 3 4 5 6 7 8; do tail -n +2 "$here/study.csv"; done | cat <(head -n 1 "$here/study.csv") - >"$here/long.csv"
mkfifo "$here/fifo"
status=0
timeout 60 "$program" --study "$here/long.csv" --width 50 --jobs 2 --output "$here/fifo" 2>"$here/errors" &
pid=$!
head -c 100 "$here/fifo" >/dev/null
wait "$pid" || status=$?
[ "$status" -eq 1 ] || { echo "a named pipe's reader left: exit $status, not 1" >&2; exit 1; }
grep -qx "quenlith: cannot write '$here/fifo': Broken pipe" "$here/errors"

# Standard output's reader leaves: ended by SIGPIPE, as a sweep is.
set +e +o pipefail
timeout 60 "$program" --study "$here/long.csv" --width 50 --jobs 2 | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
set -e -o pipefail
[ "$status" -eq 141 ] || { echo "standard output's reader left: exit $status, not 141 (SIGPIPE)" >&2; exit 1; }
echo "split and joined: the same $(wc -l <"$here/joined.csv") lines; a reader that leaves ends the study"
