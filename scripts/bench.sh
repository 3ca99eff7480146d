#!/usr/bin/env bash
# Builds the benchmarks (release, in build/bench) and runs every one of them, each X figure on
# an X server of its own and the Wayland one under a headless sway of its own, then prints a
# summary of the figures with their targets. Figures are printed, never judged: the script fails
# only when a benchmark could not measure.
#
#   ./scripts/bench.sh             every figure
#   ./scripts/bench.sh real-time   only real time's, on X11 and on Wayland
#
# QUENLITH_BENCH_REAL_TIME_RUNS sets how many real-time runs each platform gets (3 by default).
# QUENLITH_BENCH_JOBS sets the build's parallel jobs (2 by default: the build machines are
# shared two-core ones).
set -uo pipefail
cd "$(dirname "$0")/.."

only=${1:-}
case $only in
  "" | real-time) ;;
  *)
    echo "usage: $0 [real-time]" >&2
    exit 2
    ;;
esac

./scripts/install-deps.sh || exit 1

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENLITH_BUILD_BENCH=ON -DBUILD_TESTING=OFF \
  >/dev/null || exit 1
cmake --build "$build" --parallel "${QUENLITH_BENCH_JOBS:-2}" || exit 1
bench=$build/bench
program=$build/program/quenlith

summary=$build/bench-summary.tsv
: >"$summary"
export QUENLITH_BENCH_SUMMARY=$PWD/$summary
# One locale for every run: the labels, and so the text drawn, are the same each time.
export LC_ALL=C
# Qt wants a private runtime directory; without one it says so on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi

# The servers' starts, shared with the other scripts.
. scripts/display-server.sh

x_pid=
wm_pid=
wm_home=
stop_x() {
  [ -n "$wm_pid" ] && process_end "$wm_pid"
  [ -n "$x_pid" ] && process_end "$x_pid"
  [ -n "$wm_home" ] && rm -rf "$wm_home"
  wm_pid=
  x_pid=
  wm_home=
}

# start_x WIDTHxHEIGHT [MANAGER]: an Xvfb of our own on a free display, exported as DISPLAY,
# with that window manager (openbox or fluxbox) on it when asked.
start_x() {
  xvfb_start /dev/null -screen 0 "$1x24"
  local status=$?
  x_pid=$xvfb_pid
  if [ $status -ne 0 ]; then
    echo "bench: Xvfb did not start: $why" >&2
    return 1
  fi
  if [ -n "${2:-}" ]; then
    wm_home=$(mktemp -d)
    wm_start 10 "$wm_home" /dev/null "$2" && return 0
    echo "bench: $2 did not take the screen: $why" >&2
    return 1
  fi
}

sway_pid=
sway_dir=
stop_sway() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
  [ -n "$sway_dir" ] && rm -rf "$sway_dir"
  sway_pid=
  sway_dir=
}
trap 'stop_sway; stop_x' EXIT

# start_sway WIDTHxHEIGHT: a headless sway of our own whose one output has that size, its socket
# exported as WAYLAND_DISPLAY.
start_sway() {
  sway_start "$1" && return 0
  echo "bench: $why" >&2
  return 1
}

failed=()
# run NAME COMMAND...: runs one benchmark program, noting it when it could not measure.
run() {
  local name=$1
  shift
  echo
  echo "######## $name: $*"
  "$@" || failed+=("$name")
}

# The summary of every figure measured; ends the script.
finish() {
  echo
  echo "======== summary ($(($(date +%s) - started)) s of benchmarks; load after: $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%-62s  %-52s  %s\n' "figure" "measured" "target"
  printf '%-62s  %-52s  %s\n' "------" "--------" "------"
  while IFS=$'\t' read -r figure measured target; do
    case $figure in
      [0-9]*) printf '%-62s  %-52s  %s\n' "$figure" "$measured" "$target" ;;
    esac
  done < <(sort -s -t$'\t' -k1,1n "$summary")

  if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "could not measure: ${failed[*]}" >&2
    exit 1
  fi
  exit 0
}

# "median (least-most)" of the numbers on standard input, one a line, in printf's FORMAT.
spread() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " (" f "-" f ")\n", m, v[1], v[NR] }'
}
median() { spread "%.4f" | cut -d' ' -f1; }

started=$(date +%s)
# The machines are shared: the load says how much to trust a figure.
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Real time on X11 and on native Wayland, the same 1280 x 900 client on each: a bare Xvfb, and a
# headless sway whose one output is that size (it tiles the window over all of it). The two take
# turns, each run a process of its own, so that the machine's load falls on both alike; the
# summary has each platform's CPU, that of its display server, and the ratio of their medians.
real_time_runs=${QUENLITH_BENCH_REAL_TIME_RUNS:-3}
if start_x 1280x1024 && start_sway 1280x900; then
  echo
  echo "(real time: Xvfb 1280x1024 on $DISPLAY, pid $x_pid; sway 1280x900 on $WAYLAND_DISPLAY, pid $sway_pid)"
  for i in $(seq "$real_time_runs"); do
    for platform in xcb wayland; do
      kept=$build/real-time-$platform-$i.tsv
      : >"$kept"
      if [ "$platform" = xcb ]; then
        server=(env QUENLITH_BENCH_SERVER_PID="$x_pid")
      else
        server=(env -u DISPLAY QUENLITH_BENCH_SERVER_PID="$sway_pid")
      fi
      run "app_bench $platform real time, run $i" "${server[@]}" QT_QPA_PLATFORM="$platform" \
        QUENLITH_BENCH_SUMMARY="$PWD/$kept" "$bench/app_bench" '--benchmark_filter=^BM_RealTime/'
      # The first run's every figure; the CPU of all of them below.
      [ "$i" = 1 ] && cat "$kept" >>"$summary"
    done
  done
  # figure_values PLATFORM FIGURE: that figure's number from each run on the platform.
  figure_values() {
    for i in $(seq "$real_time_runs"); do
      awk -F'\t' -v f="4 real time [$1]: $2" '$1 == f { print $2 + 0 }' "$build/real-time-$1-$i.tsv"
    done
  }
  cpu_x=$(figure_values xcb "CPU, share of a core" | spread "%.2f")
  cpu_w=$(figure_values wayland "CPU, share of a core" | spread "%.2f")
  server_x=$(figure_values xcb "display server's CPU, share of a core" | spread "%.2f")
  server_w=$(figure_values wayland "display server's CPU, share of a core" | spread "%.2f")
  if [ -n "$cpu_x" ] && [ -n "$cpu_w" ]; then
    ratio=$(awk -v w="$(figure_values wayland "CPU, share of a core" | median)" \
      -v x="$(figure_values xcb "CPU, share of a core" | median)" 'BEGIN { printf "%.2f", w / x }')
    printf '4 real time: CPU xcb / wayland, median of %s runs each\t%s %% / %s %%; wayland %sx\t<= 2 %%\n' \
      "$real_time_runs" "$cpu_x" "$cpu_w" "$ratio" >>"$summary"
    printf '4 real time: display server CPU, Xvfb / sway\t%s %% / %s %%\t-\n' "$server_x" "$server_w" >>"$summary"
  else
    failed+=("real-time CPU on both platforms")
  fi
else
  failed+=("Xvfb or sway for real time")
fi
stop_sway
stop_x
[ "$only" = real-time ] && finish

run "model_bench" "$bench/model_bench"
run "sweep_bench" "$bench/sweep_bench"
run "sweep_command_bench" "$bench/sweep_command_bench"
# Real time is measured on xcb and wayland, above.
run "app_bench offscreen" env QT_QPA_PLATFORM=offscreen "$bench/app_bench" "--benchmark_filter=-Memory|RealTime"

# The window figures on a real X server, bare: nothing moves or resizes the 1280 x 900 window.
if start_x 1280x1024; then
  echo
  echo "(Xvfb 1280x1024 on $DISPLAY, no window manager)"
  run "app_bench xcb" env QT_QPA_PLATFORM=xcb "$bench/app_bench" "--benchmark_filter=-Memory|RealTime"
  # Copy, save and export pressed in real time: what keeping a result costs the ticks.
  run "app_bench xcb keeping" env QT_QPA_PLATFORM=xcb "$bench/app_bench" --benchmark_filter=Keeping
  # Alone in its process, so that the peak is the window's own.
  run "app_bench xcb memory" env QT_QPA_PLATFORM=xcb "$bench/app_bench" --benchmark_filter=Memory
else
  failed+=("Xvfb for app_bench")
fi
stop_x

# Start-up of the built program as a user sees it, under two window managers that maximise its
# window each in their own time: from the fork to the first sweep on the screen over the window
# the manager has maximised, median of 5 starts.
for manager in openbox fluxbox; do
  if start_x 1280x1024 "$manager"; then
    echo
    echo "(Xvfb 1280x1024 on $DISPLAY with $manager)"
    run "startup_bench $manager" "$bench/startup_bench" --wm "$manager" "$program" 5
  else
    failed+=("Xvfb and $manager for startup_bench")
  fi
  stop_x
done

# Memory of the built program: on a bare 1280 x 900 screen the program, finding no window
# manager, sizes its window to the screen, a 1280 x 900 client. Its sweeps are timed at the
# fast-time sweep time measured in process above, at the same client size.
sweep_ms=$(awk -F'\t' '$1 == "3 fast time [xcb]: ms per sweep" { split($2, m, " "); print m[1] }' "$summary")
if [ -z "$sweep_ms" ]; then
  failed+=("memory_bench (no fast-time sweep time from app_bench xcb)")
elif start_x 1280x900; then
  echo
  echo "(Xvfb 1280x900 on $DISPLAY, no window manager)"
  run "memory_bench" "$bench/memory_bench" "$program" "$sweep_ms"
else
  failed+=("Xvfb for memory_bench")
fi
stop_x

finish
