#!/usr/bin/env bash
# Builds the benchmarks (release, in build/bench) and runs every one of them, each X figure on
# an X server of its own and the Wayland one under a headless sway of its own, then prints a
# summary of the figures with their targets. Figures are printed, never judged: the script fails
# only when a benchmark could not measure.
#
#   ./scripts/bench.sh             every figure
#   ./scripts/bench.sh real-time   only real time's, on X11 and on Wayland, beside the floor
#   ./scripts/bench.sh busy        only real time's while the GUI is busy, beside the floor
#   ./scripts/bench.sh start-up    only the start-up, under openbox, fluxbox and xfwm4
#   ./scripts/bench.sh replay      only a sweep drawn again at a new size, and real time meanwhile
#   ./scripts/bench.sh picture     only a sweep's picture made as PNG, SVG and PDF
#   ./scripts/bench.sh study       only --summary's figures and a study on 1 to nproc jobs
#
# QUENLITH_BENCH_REAL_TIME_RUNS sets how many real-time runs each platform gets (1 by default),
# QUENLITH_BENCH_REAL_TIME_ROUNDS how many turns each run takes between the window and the floor
# (floor_pacer) and QUENLITH_BENCH_REAL_TIME_SECONDS how long each turn measures (3 and 10 by
# default); QUENLITH_BENCH_BUSY_SECONDS the span of each busy-GUI state (5);
# QUENLITH_BENCH_REPLAY_ROUNDS and QUENLITH_BENCH_REPLAY_SECONDS the rounds of real time while
# resized and the span of each part of a round (3 and 5); QUENLITH_BENCH_STUDY_RUNS the runs of
# the study (10000).
# QUENLITH_BENCH_JOBS sets the build's parallel jobs (2 by default: the build machines are
# shared two-core ones).
set -uo pipefail
cd "$(dirname "$0")/.."

only=${1:-}
case $only in
  "" | real-time | busy | start-up | process | replay | picture | study) ;;
  *)
    echo "usage: $0 [real-time | busy | start-up | process | replay | picture | study]" >&2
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
  [ -n "$wm_pid" ] && process_end "$wm_pid" group
  [ -n "$x_pid" ] && process_end "$x_pid"
  [ -n "$wm_home" ] && rm -rf "$wm_home"
  wm_pid=
  x_pid=
  wm_home=
}

# start_x WIDTHxHEIGHT [MANAGER-COMMAND...]: an Xvfb of our own on a free display, exported as
# DISPLAY, with that window manager on it when asked, in a session of its own (setsid) so that
# its helpers end with it.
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
    wm_start 10 "$wm_home" /dev/null setsid "${@:2}" && return 0
    echo "bench: ${*:2} did not take the screen: $why" >&2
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

  # A figure printed as "nan" was not measured, whatever the program's status said.
  while IFS=$'\t' read -r figure measured _; do
    case $measured in
      *nan*) failed+=("$figure (nan)") ;;
    esac
  done <"$summary"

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

# The benchmarks each run picks by filter, each checked below against the program's own list.
filter_real_time='^BM_RealTime/'
filter_busy='^BM_RealTimeBusyGui/'
filter_window='-Memory|RealTime|Replay|Picture'
filter_keeping='Keeping'
filter_memory='Memory'
filter_replay='^BM_Replay|^BM_RealTimeReplay/'
filter_picture='^BM_SweepPicture/'

# expect_tests PROGRAM FILTER BENCHMARK...: stops the script, loudly, unless FILTER picks exactly
# these benchmarks of PROGRAM (Google Benchmark names a run BM_X/iterations:1/manual_time and
# the like: the names are compared up to the first '/'). A filter that picks nothing would leave
# its figures unmeasured and the summary short without a word.
expect_tests() {
  local program=$1 filter=$2 listed wanted
  shift 2
  listed=$(QT_QPA_PLATFORM=offscreen "$bench/$program" --benchmark_list_tests "--benchmark_filter=$filter" 2>/dev/null |
    grep '^BM_' | cut -d/ -f1 | sort -u)
  wanted=$(printf '%s\n' "$@" | sort -u)
  if [ -z "$listed" ]; then
    echo "bench: the filter '$filter' matches no benchmark of $program" >&2
    exit 1
  fi
  if [ "$listed" != "$wanted" ]; then
    echo "bench: the filter '$filter' picks [$(echo $listed)] of $program, not [$(echo $wanted)]" >&2
    exit 1
  fi
}
expect_tests app_bench "$filter_real_time" BM_RealTime
expect_tests app_bench "$filter_busy" BM_RealTimeBusyGui
expect_tests app_bench "$filter_window" BM_TightLoop BM_FloorPlottedTick BM_FloorOffTick BM_FloorSweepReset \
  BM_FloorPlottedOnly BM_FastTimeWindow
expect_tests app_bench "$filter_keeping" BM_RealTimeKeeping BM_RealTimeKeepingLastSweep
expect_tests app_bench "$filter_memory" BM_Memory60Sweeps
expect_tests app_bench "$filter_replay" BM_ReplaySweep BM_ReplayLiveSweep BM_RealTimeReplay
expect_tests app_bench "$filter_picture" BM_SweepPicture

# want PART: whether this run measures that part (every part when none is named).
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

if want real-time; then
  # Real time on X11 and on native Wayland, the same 1280 x 900 client on each: a bare Xvfb, an
  # Xvfb under openbox, and a headless sway whose one output is that size (it tiles the window over
  # all of it). The three take turns, each run a process of its own, so that the machine's load
  # falls on all alike; within each run the window and floor_pacer, the floor under its pacing,
  # take turns too (BM_RealTime). The summary has each platform's figures beside the floor's, the
  # CPU of every run, that of the display server, and the ratios of their medians.
  real_time_runs=${QUENLITH_BENCH_REAL_TIME_RUNS:-1}
  bare_pid=
  bare_display=
  boxed_pid=
  boxed_wm=
  boxed_display=
  if start_x 1280x1024; then
    bare_pid=$x_pid bare_display=$DISPLAY x_pid=
    if start_x 1280x1024 openbox; then
      boxed_pid=$x_pid boxed_wm=$wm_pid boxed_display=$DISPLAY
    fi
  fi
  if [ -n "$boxed_pid" ] && start_sway 1280x900; then
    echo
    echo "(real time: Xvfb 1280x1024 on $bare_display, pid $bare_pid; Xvfb 1280x1024 with openbox on" \
      "$boxed_display, pid $boxed_pid; sway 1280x900 on $WAYLAND_DISPLAY, pid $sway_pid)"
    for i in $(seq "$real_time_runs"); do
      for platform in xcb xcb+openbox wayland; do
        kept=$build/real-time-$platform-$i.tsv
        : >"$kept"
        case $platform in
          xcb) server=(env DISPLAY="$bare_display" QT_QPA_PLATFORM=xcb QUENLITH_BENCH_SERVER_PID="$bare_pid") ;;
          xcb+openbox) server=(env DISPLAY="$boxed_display" QT_QPA_PLATFORM=xcb QUENLITH_BENCH_SERVER_PID="$boxed_pid") ;;
          wayland) server=(env -u DISPLAY QT_QPA_PLATFORM=wayland QUENLITH_BENCH_SERVER_PID="$sway_pid") ;;
        esac
        run "app_bench $platform real time, run $i" "${server[@]}" QUENLITH_BENCH_PLATFORM_TAG="$platform" \
          QUENLITH_BENCH_SUMMARY="$PWD/$kept" "$bench/app_bench" "--benchmark_filter=$filter_real_time"
        # The first run's every figure; the CPU of all of them below.
        [ "$i" = 1 ] && cat "$kept" >>"$summary"
      done
    done
    # figure_values PLATFORM FIGURE: that figure's first number from each run on the platform.
    figure_values() {
      for i in $(seq "$real_time_runs"); do
        awk -F'\t' -v f="4 real time [$1]: $2" '$1 == f { print $2 + 0 }' "$build/real-time-$1-$i.tsv"
      done
    }
    cpu=()
    server=()
    for platform in xcb xcb+openbox wayland; do
      cpu+=("$(figure_values "$platform" "CPU, share of a core" | spread "%.2f")")
      server+=("$(figure_values "$platform" "display server's CPU, share of a core" | spread "%.2f")")
    done
    if [ -n "${cpu[0]}" ] && [ -n "${cpu[1]}" ] && [ -n "${cpu[2]}" ]; then
      ratio=$(awk -v w="$(figure_values wayland "CPU, share of a core" | median)" \
        -v x="$(figure_values xcb "CPU, share of a core" | median)" 'BEGIN { printf "%.2f", w / x }')
      printf '4 real time: CPU xcb / xcb+openbox / wayland, median of %s runs each\t%s %% / %s %% / %s %%; wayland %sx xcb\t<= 2 %%\n' \
        "$real_time_runs" "${cpu[0]}" "${cpu[1]}" "${cpu[2]}" "$ratio" >>"$summary"
      printf '4 real time: display server CPU, Xvfb / Xvfb+openbox / sway\t%s %% / %s %% / %s %%\t-\n' \
        "${server[0]}" "${server[1]}" "${server[2]}" >>"$summary"
    else
      failed+=("real-time CPU on every platform")
    fi
  else
    failed+=("Xvfb, Xvfb with openbox or sway for real time")
  fi
  stop_sway
  [ -n "$boxed_wm" ] && process_end "$boxed_wm" group
  [ -n "$boxed_pid" ] && process_end "$boxed_pid"
  [ -n "$bare_pid" ] && process_end "$bare_pid"
  x_pid= wm_pid=
  stop_x
fi

if want busy; then
  # Real time while the GUI is busy (a file dialog, the context menu, the window moved), driven by
  # xdotool through an Xvfb under openbox, beside floor_pacer over the same spans.
  if start_x 1280x1024 openbox; then
    echo
    echo "(busy GUI: Xvfb 1280x1024 on $DISPLAY with openbox)"
    run "app_bench xcb busy GUI" env QT_QPA_PLATFORM=xcb QUENLITH_BENCH_PLATFORM_TAG=xcb+openbox "$bench/app_bench" \
      "--benchmark_filter=$filter_busy"
  else
    failed+=("Xvfb and openbox for the busy GUI")
  fi
  stop_x
fi

if want replay; then
  # A whole sweep drawn again from its record at 1280 x 1000, 4K and 1920 x 1080 at a ratio of 2,
  # beside the live ticks drawing it at that size; then real time on a tick thread with no window
  # while resizes every 300 ms have the sweep drawn again beside it, by turns with the same span
  # unresized and with floor_pacer. Neither needs a display server.
  run "app_bench replay" env QT_QPA_PLATFORM=offscreen "$bench/app_bench" "--benchmark_filter=$filter_replay"
fi
if want picture; then
  # A whole sweep's picture at 1280 x 900 made into a PNG's, an SVG's and a PDF's bytes, from the
  # same record; no display server.
  run "app_bench picture" env QT_QPA_PLATFORM=offscreen "$bench/app_bench" "--benchmark_filter=$filter_picture"
fi
if want study; then
  # One --summary run beside the model's own sweep and a bare step loop, then a study of 10,000
  # runs on 1, 2, ... nproc jobs, each against jobs x one run's speed. No display server.
  run "study_bench" "$bench/study_bench"
fi
[ -n "$only" ] && [ "$only" != start-up ] && [ "$only" != process ] && finish

if want ""; then
  run "model_bench" "$bench/model_bench"
  run "sweep_bench" "$bench/sweep_bench"
  run "sweep_command_bench" "$bench/sweep_command_bench"
  # Real time is measured on xcb, under openbox and on wayland, above.
  run "app_bench offscreen" env QT_QPA_PLATFORM=offscreen "$bench/app_bench" "--benchmark_filter=$filter_window"

  # The window figures on a real X server, bare: nothing moves or resizes the 1280 x 900 window.
  if start_x 1280x1024; then
    echo
    echo "(Xvfb 1280x1024 on $DISPLAY, no window manager)"
    run "app_bench xcb" env QT_QPA_PLATFORM=xcb "$bench/app_bench" "--benchmark_filter=$filter_window"
    # Copy, save and export pressed in real time: what keeping a result costs the ticks.
    run "app_bench xcb keeping" env QT_QPA_PLATFORM=xcb "$bench/app_bench" "--benchmark_filter=$filter_keeping"
    # Alone in its process, so that the peak is the window's own.
    run "app_bench xcb memory" env QT_QPA_PLATFORM=xcb "$bench/app_bench" "--benchmark_filter=$filter_memory"
  else
    failed+=("Xvfb for app_bench")
  fi
  stop_x
fi

if want process; then
  # Real time as the user runs it: the built program itself on a bare Xvfb, watched from outside
  # through /proc, each of its threads apart (the tick thread is the one that wakes most), by
  # turns with floor_pacer over the same span. Nothing of the benchmarks runs in its process.
  process_seconds=${QUENLITH_BENCH_PROCESS_SECONDS:-10}
  # thread_figures PID: "tid name cpu_ns switches" for each thread.
  thread_figures() {
    local t
    for t in /proc/"$1"/task/*; do
      printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(cut -d' ' -f1 "$t/schedstat")" \
        "$(awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }' "$t/status")"
    done
  }
  if start_x 1280x1024; then
    echo
    echo "(Xvfb 1280x1024 on $DISPLAY, no window manager: the built program from outside)"
    : >"$build/process.tsv"
    for round in 1 2 3; do
      "$program" >/dev/null 2>&1 &
      pid=$!
      # Mapped, then a settle for the first sweep's start and the lead to be learnt.
      if ! timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1; then
        failed+=("the program's window for the process figures")
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        break
      fi
      sleep 3
      thread_figures "$pid" | sort >"$build/process-before"
      sleep "$process_seconds"
      thread_figures "$pid" | sort >"$build/process-after"
      kill "$pid"
      wait "$pid" 2>/dev/null
      # Per thread: CPU share and wake-ups a second; the busiest waker is the tick thread.
      join "$build/process-before" "$build/process-after" | awk -v s="$process_seconds" '
        { cpu = ($6 - $3) / s / 1e7; wake = ($7 - $4) / s; total += cpu; wakes += wake
          if (wake > tick_wake) { tick_wake = wake; tick_cpu = cpu }
          if ($2 == "quenlith" && !gui_seen) { gui_seen = 1; gui_cpu = cpu; gui_wake = wake } }
        END { printf "program\t%.3f\t%.1f\t%.3f\t%.1f\t%.3f\t%.1f\n", total, wakes, tick_cpu, tick_wake, gui_cpu, gui_wake }' \
        >>"$build/process.tsv"
      "$bench/floor_pacer" "$process_seconds" | awk '
        $1 == "cpu_pct" { c = $2 } $1 == "wakeups_per_s" { w = $2 } $1 == "ticks_per_s" { t = $2 }
        END { printf "floor\t%.3f\t%.1f\t%.2f\n", c, w, t }' >>"$build/process.tsv"
    done
    stop_x
    cat "$build/process.tsv"
    col() { awk -F'\t' -v k="$1" -v c="$2" '$1 == k { print $c }' "$build/process.tsv"; }
    program_cpu=$(col program 2 | median)
    floor_cpu=$(col floor 2 | median)
    program_wakes=$(col program 3 | median)
    floor_wakes=$(col floor 3 | median)
    printf '5 the program from outside: CPU, share of a core\t%s %% (tick thread %s, GUI thread %s; floor %s %%; %.2fx)\t<= 1.3 x the floor\n' \
      "$(col program 2 | spread %.2f)" "$(col program 4 | median)" "$(col program 6 | median)" "$floor_cpu" \
      "$(awk -v a="$program_cpu" -v b="$floor_cpu" 'BEGIN { print a / b }')" >>"$summary"
    printf '5 the program from outside: wake-ups per s, every thread\t%s (tick thread %s, GUI thread %s; floor %s)\t<= 1.1 x floor + repaints (35 a second)\n' \
      "$(col program 3 | spread %.0f)" "$(col program 5 | median)" "$(col program 7 | median)" "$floor_wakes" >>"$summary"
    printf '5 the program from outside: floor ticks per s\t%s\t-\n' "$(col floor 4 | spread %.2f)" >>"$summary"
  else
    failed+=("Xvfb for the process figures")
  fi
fi

if want start-up; then
  # Start-up of the built program as a user sees it, under three window managers that maximise its
  # window each in their own time: from the fork to the first sweep on the screen over the window
  # the manager has maximised, median of 5 starts. xfwm4 wants a session bus of its own.
  manager_command() {
    case $1 in
      xfwm4) echo "dbus-run-session -- xfwm4" ;;
      *) echo "$1" ;;
    esac
  }
  for manager in ${QUENLITH_BENCH_MANAGERS:-openbox fluxbox xfwm4}; do
    # shellcheck disable=SC2046 # the command is words
    if start_x 1280x1024 $(manager_command "$manager"); then
      echo
      echo "(Xvfb 1280x1024 on $DISPLAY with $manager)"
      run "startup_bench $manager" "$bench/startup_bench" --wm "$manager" "$program" 5
    else
      failed+=("Xvfb and $manager for startup_bench")
    fi
    stop_x
  done
fi
[ -n "$only" ] && finish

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
