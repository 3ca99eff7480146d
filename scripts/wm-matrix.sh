#!/usr/bin/env bash
# Starts the built program RUNS times under each of several X window managers, each on an Xvfb
# of its own (1280x1024x24), and prints, per manager, how many starts ended maximised as the
# manager has it, with the frame on the screen and the first sweep drawn over the maximised
# window, and the median start-up time: from the fork to the first picture over the maximised
# window.
#
#   ./scripts/wm-matrix.sh [PROGRAM [RUNS]]
#
# PROGRAM defaults to build/h-wm/program/quenlith, RUNS to 10. QUENLITH_WMS picks managers from
# "openbox fluxbox xfwm4 icewm i3 mutter kwin" (all by default). QUENLITH_PROBE names the
# startup_bench that watches each start (default: build/h-wm/bench/startup_bench, built when
# missing). Every start's event timeline (map, reparent, sizes, _NET_WM_STATE, first paint,
# first sweep; ms after the fork) goes to QUENLITH_WM_LOG (default build/h-wm/wm-matrix/).
#
# Method. startup_bench first waits until the manager takes a window of its own (one that has
# just claimed the screen may leave a map unanswered), then forks the program and watches the
# X events the manager's answers cause, and the screen's pixels at the client's place, read
# from the root window about every millisecond (bench/StartupWatch.h); the start-up time is
# the first moment the screen shows the first sweep there while the manager has the window
# maximised. When that is seen (or
# after QUENLITH_GIVE_UP_MS, 5000 by default), and QUENLITH_AFTER_MS (1000) more to log what
# the manager does next, this script checks the window from outside with the usual tools:
#   maximised        xprop _NET_WM_STATE holds MAXIMIZED_VERT and MAXIMIZED_HORZ, and the
#                    client is larger than its normal 588 x 458 (the program sets the state
#                    itself before it maps the window); under i3, which tiles and keeps no such
#                    state, the frame fills the screen
#   frame on screen  the client's top-level ancestor (xwininfo -tree up to the root), border
#                    included, lies within the screen
#   sweep            a screenshot (import -window root) shows at the client's place the first
#                    sweep at the client's size: the grey background near the right edge in the
#                    road view and in the chart, and the zero line's last pixel red (the points
#                    StartupWatch.h's FirstSweepPoints reads)
#   title bar        the title bar's top (the client's top less _NET_FRAME_EXTENTS' top, plus
#                    one border as wide as the left one) is not above y = 0
# "sweep over max" counts the starts with both maximised and sweep.
set -uo pipefail

screen_w=1280
screen_h=1024

# ---- one start's checks, run by startup_bench (--then) while the program still runs
if [ "${1:-}" = --check ]; then
  window=$QUENLITH_WINDOW
  root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
  # value NAME: a field of xwininfo's answer for $2
  value() { awk -v k="$1:" 'index($0, k) { sub(".*" k "[ \t]*", ""); print $1; exit }' <<<"$2"; }

  if [ -n "${QUENLITH_TILING:-}" ]; then
    state="(tiling)"
  else
    state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null | sed 's/.*= *//')
  fi

  top=$window
  for _ in $(seq 16); do
    parent=$(xwininfo -tree -id "$top" 2>/dev/null | awk '/Parent window id:/ {print $4}')
    { [ -z "$parent" ] || [ "$parent" = "$root_id" ]; } && break
    top=$parent
  done
  frame=$(xwininfo -id "$top" 2>/dev/null)
  bw=$(value "Border width" "$frame")
  # xwininfo's upper-left is the border's; its width and height are within the border.
  fx=$(value "Absolute upper-left X" "$frame")
  fy=$(value "Absolute upper-left Y" "$frame")
  fw=$(($(value Width "$frame") + 2 * bw))
  fh=$(($(value Height "$frame") + 2 * bw))
  on_screen=0
  [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le $screen_w ] && [ $((fy + fh)) -le $screen_h ] && on_screen=1

  client=$(xwininfo -id "$window" 2>/dev/null)
  cx=$(value "Absolute upper-left X" "$client")
  cy=$(value "Absolute upper-left Y" "$client")
  cw=$(value Width "$client")
  ch=$(value Height "$client")

  maximised=0
  if [ -n "${QUENLITH_TILING:-}" ]; then
    [ "$fx" -eq 0 ] && [ "$fy" -eq 0 ] && [ "$fw" -eq $screen_w ] && [ "$fh" -eq $screen_h ] && maximised=1
  else
    # The program sets the state itself before it maps the window; a manager that took it
    # has also given the window more than its normal 588 x 458.
    grep -q _NET_WM_STATE_MAXIMIZED_VERT <<<"$state" && grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$state" &&
      [ "$cw" -gt 588 ] && [ "$ch" -gt 458 ] && maximised=1
  fi
  # The title bar's top: the frame's top extent above the client, less a border as wide as
  # the left one (a manager may leave a maximised frame's border off the screen); the frame's
  # own top where the manager gives no extents.
  read -r left _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  if [ -n "${top:-}" ]; then
    title_y=$((cy - top + left))
  else
    title_y=$fy
  fi
  title_on_screen=0
  [ "$title_y" -ge 0 ] && title_on_screen=1

  base=$((ch - 140))
  points="$((cx + cw - 50)),$((cy + ch / 2 + 60)) $((cx + cw - 50)),$((cy + base - 70)) $((cx + cw - 2)),$((cy + base))"
  wanted="DCDCDC DCDCDC FF0000"
  format=
  for p in $points; do format+="%[hex:p{$p}] "; done
  shot=$(mktemp --suffix=.png)
  sweep=0
  seen=
  # The probe has usually seen it already; a late manager gets up to 3 s.
  give_up=$((SECONDS + 3))
  while :; do
    if import -window root "png:$shot" 2>/dev/null; then
      seen=$(convert "$shot" -format "$format" info: 2>/dev/null | sed 's/ *$//')
      [ "$seen" = "$wanted" ] && sweep=1 && break
    fi
    [ $SECONDS -ge $give_up ] && break
    sleep 0.1
  done
  if [ "$sweep" = 0 ] && [ -n "${QUENLITH_SHOTS:-}" ]; then
    cp "$shot" "$QUENLITH_SHOTS/missed-$QUENLITH_PID.png"
  fi
  rm -f "$shot"
  echo "CHECK maximised=$maximised frame_on_screen=$on_screen sweep=$sweep title_on_screen=$title_on_screen" \
    "title_y=$title_y client=${cw}x${ch}+${cx}+${cy} frame=${fw}x${fh}+${fx}+${fy} state=[$state] pixels=[$seen]"
  exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/h-wm/program/quenlith}
runs=${2:-10}
probe=${QUENLITH_PROBE:-$root/build/h-wm/bench/startup_bench}
logs=${QUENLITH_WM_LOG:-$root/build/h-wm/wm-matrix}
managers=${QUENLITH_WMS:-openbox fluxbox xfwm4 icewm i3 mutter kwin}
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

if [ ! -x "$program" ]; then
  echo "wm-matrix: no program at $program" >&2
  exit 1
fi
if [ ! -x "$probe" ]; then
  cmake --build "$(dirname "$(dirname "$probe")")" --target startup_bench >/dev/null || {
    echo "wm-matrix: could not build $probe" >&2
    exit 1
  }
fi
for tool in Xvfb xprop xwininfo import convert dbus-run-session setsid; do
  command -v "$tool" >/dev/null || {
    echo "wm-matrix: $tool is missing" >&2
    exit 1
  }
done
mkdir -p "$logs"

work=$(mktemp -d)
# The program's own: one locale for every run, and the private runtime directory Qt wants.
export LC_ALL=C
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The servers' starts, shared with the other scripts.
. "$root/scripts/display-server.sh"

x_pid=
wm_pid=
stop_all() {
  # The manager runs in a session of its own (setsid): its helpers and bus end with it. What
  # else it started on the display ends with the X server.
  [ -n "$wm_pid" ] && process_end "$wm_pid" group
  [ -n "$x_pid" ] && process_end "$x_pid"
  wm_pid=
  x_pid=
}
trap 'stop_all; rm -rf "$work"' EXIT

# start_x: a fresh Xvfb on a display number of its own, exported as DISPLAY. A black root
# (-br) so that nothing on the screen before the first paint passes for it.
start_x() {
  : >"$work/xvfb.log"
  xvfb_start "$work/xvfb.log" -screen 0 ${screen_w}x${screen_h}x24 -br
  local status=$?
  x_pid=$xvfb_pid
  return $status
}

# wm_command NAME: how each manager is started; empty when it is not installed. The managers
# get a home of their own, so that no one's configuration changes what is measured.
wm_command() {
  case $1 in
    openbox) command -v openbox >/dev/null && echo "openbox" ;;
    fluxbox) command -v fluxbox >/dev/null && echo "fluxbox" ;;
    xfwm4) command -v xfwm4 >/dev/null && echo "dbus-run-session -- xfwm4" ;;
    icewm) command -v icewm >/dev/null && echo "icewm" ;;
    i3)
      # No bar: the one window's workspace is the whole screen.
      printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$work/i3.config"
      command -v i3 >/dev/null && echo "i3 -c $work/i3.config"
      ;;
    mutter) command -v mutter >/dev/null && echo "dbus-run-session -- mutter --x11 --replace --sm-disable" ;;
    kwin) command -v kwin_x11 >/dev/null && echo "dbus-run-session -- kwin_x11 --replace" ;;
  esac
}

# start_wm NAME: the manager on $DISPLAY, in a session of its own, waited for until it holds
# the screen, at most 30 s; when it does not, why in $why.
start_wm() {
  local how
  how=$(wm_command "$1")
  why=
  if [ -z "$how" ]; then
    why="not installed"
    return 1
  fi
  # shellcheck disable=SC2086 # the command is words
  wm_start 30 "$work/home-$1" "$logs/$1.wm.log" setsid $how && return 0
  why+="; its last lines ($logs/$1.wm.log): $(tail -n 3 "$logs/$1.wm.log" | tr '\n' ' ')"
  return 1
}

table=$work/table
notes=$work/notes
: >"$table"
: >"$notes"
echo "wm-matrix: $program, $runs starts under each of: $managers (load $(cut -d' ' -f1-3 /proc/loadavg))"
for wm in $managers; do
  log=$logs/$wm.log
  : >"$log"
  echo
  echo "######## $wm"
  if ! start_x; then
    echo "$wm: Xvfb did not start" | tee -a "$notes"
    stop_all
    continue
  fi
  if ! start_wm "$wm"; then
    echo "$wm: $why" | tee -a "$notes"
    printf '%s\t-\t-\t-\t-\t-\t-\n' "$wm" >>"$table"
    stop_all
    continue
  fi
  tiling=
  [ "$wm" = i3 ] && tiling=1
  mkdir -p "$logs/shots-$wm"
  QUENLITH_TILING=$tiling QUENLITH_SHOTS=$logs/shots-$wm \
    "$probe" --wm "$wm" ${tiling:+--tiling} --warm-up 0 --timeline \
    --give-up "${QUENLITH_GIVE_UP_MS:-5000}" --after "${QUENLITH_AFTER_MS:-1000}" \
    --then "$self --check" "$program" "$runs" >"$log" 2>&1
  probe_status=$?
  # The per-start table, each start's check under its line (the check runs before the line is
  # printed), and the probe's figure, from the full log.
  awk '/^CHECK/ { sub(/^CHECK/, "           check:"); held = $0; next }
       /^      / { next }
       /^  [0-9]+ / { print; if (held != "") print held; held = ""; next }
       /^  (start|  |[0-9] start-up|  start-up|note)/ { print }' "$log"
  [ $probe_status -ne 0 ] && echo "$wm: startup_bench ended with status $probe_status (see $log)" | tee -a "$notes"
  # The start-up time of the starts where the picture over the maximised window was seen and the
  # window was still maximised when the watch ended, as startup_bench counts them.
  awk -v wm="$wm" '
    /^CHECK/ { n++; for (i = 2; i <= 5; i++) { split($i, kv, "="); c[kv[1]] += kv[2] }
               split($2, a, "="); split($4, b, "="); if (a[2] && b[2]) both++ }
    /^RESULT/ { v = "-"; kept = 0
                for (i = 2; i <= NF; i++) { if ($i ~ /^picture=/) v = substr($i, 9); if ($i == "max_at_end=1") kept = 1 }
                if (v != "-" && kept) t[++m] = v + 0 }
    END {
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (t[j] < t[i]) { x = t[i]; t[i] = t[j]; t[j] = x }
      median = m ? (m % 2 ? t[(m + 1) / 2] : (t[m / 2] + t[m / 2 + 1]) / 2) : -1
      printf "%s\t%d/%d\t%d/%d\t%d/%d\t%d/%d\t%d/%d\t%s\n", wm, c["maximised"], n, c["frame_on_screen"], n,
             c["title_on_screen"], n, c["sweep"], n, both + 0, n,
             m ? sprintf("%.0f (%d seen)", median, m) : "never"
    }' "$log" >>"$table"
  stop_all
done

echo
echo "======== $runs starts each; program $program; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
row() { printf '%-8s  %-9s  %-15s  %-9s  %-7s  %-14s  %s\n' "$@"; }
row "wm" "maximised" "frame on screen" "title bar" "sweep" "sweep over max" "start-up median ms (starts seen)"
while IFS=$'\t' read -r wm maximised frame title sweep both median; do
  row "$wm" "$maximised" "$frame" "$title" "$sweep" "$both" "$median"
done <"$table"
if [ -s "$notes" ]; then
  echo
  sed 's/^/note: /' "$notes"
fi
echo "timelines: $logs/<wm>.log"
