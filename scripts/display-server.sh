# The display servers the scripts run, each of the caller's own: an Xvfb, a window manager on
# it, a headless sway. Sourced, not run:
#
#   . scripts/display-server.sh
#
# Each start leaves the server's pid in a variable, exports where a client finds it, and
# returns 0 once a client gets in; else it returns 1 with the reason in $why. The caller ends
# what it started (process_end below).
#
# QUENLITH_DISPLAYS (a range such as 600-699, or one number) confines the X display numbers to
# that range, so that runs side by side keep to numbers of their own; unset, Xvfb picks the
# first free one itself. tests/support/XServer.h, the tests' own harness, reads it the same way.

# xvfb_start LOG XVFB-ARGUMENT...: Xvfb on a free display with these arguments (its screen), its
# output appended to LOG; its pid in xvfb_pid, DISPLAY exported.
xvfb_start() {
  local log=$1 first= last= n
  shift
  why=
  xvfb_pid=
  if [ -z "${QUENLITH_DISPLAYS:-}" ]; then
    xvfb_launch "" "$log" "$@"
    return
  fi
  if [[ $QUENLITH_DISPLAYS =~ ^([0-9]+)(-([0-9]+))?$ ]]; then
    first=$((10#${BASH_REMATCH[1]}))
    last=$((10#${BASH_REMATCH[3]:-$first}))
  fi
  if [ -z "$first" ] || [ "$last" -lt "$first" ]; then
    why="QUENLITH_DISPLAYS=$QUENLITH_DISPLAYS is not a range of display numbers such as 600-699"
    return 1
  fi
  for ((n = first; n <= last; n++)); do
    # Held by another server, or by a test's unserved display: passed over, never taken.
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    xvfb_launch ":$n" "$log" "$@" && return 0
    # Ended: another server took the number first. Still running: it failed otherwise.
    [ -n "$xvfb_pid" ] && return 1
  done
  why="no free display in QUENLITH_DISPLAYS=$QUENLITH_DISPLAYS"
  return 1
}

# xvfb_launch NUMBER LOG XVFB-ARGUMENT...: one Xvfb on display NUMBER (":N"), or on the first it
# finds free when NUMBER is empty. -displayfd: it writes its number once it takes connections.
# -noreset: an X server resets when its last client leaves and refuses connections while it
# does, which a client started right after another had gone met as "cannot open display".
xvfb_launch() {
  local number=$1 log=$2 number_file give_up
  shift 2
  number_file=$(mktemp)
  Xvfb ${number:+"$number"} -displayfd 3 -nolisten tcp -noreset "$@" 3>"$number_file" >>"$log" 2>&1 &
  xvfb_pid=$!
  give_up=$((SECONDS + 10))
  until [ -s "$number_file" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      wait "$xvfb_pid" 2>/dev/null
      xvfb_pid=
      why="Xvfb ended without a display"
      rm -f "$number_file"
      return 1
    fi
    if [ $SECONDS -ge $give_up ]; then
      why="Xvfb gave no display within 10 s"
      rm -f "$number_file"
      return 1
    fi
    sleep 0.05
  done
  DISPLAY=:$(head -n1 "$number_file")
  rm -f "$number_file"
  export DISPLAY
  # A client of our own gets in before the caller starts any.
  give_up=$((SECONDS + 10))
  until xprop -root >/dev/null 2>&1; do
    if [ $SECONDS -ge $give_up ]; then
      why="Xvfb took display $DISPLAY and let no client in within 10 s"
      return 1
    fi
    sleep 0.05
  done
}

# wm_start SECONDS HOME LOG COMMAND...: a window manager on $DISPLAY, its output to LOG, waited
# for until it holds the screen (_NET_SUPPORTING_WM_CHECK on the root), at most SECONDS; its
# pid in wm_pid. HOME is a home of its own (and its configuration's), so that no one's
# settings change what runs.
wm_start() {
  local seconds=$1 home=$2 log=$3 give_up
  shift 3
  why=
  # fluxbox's default style sets a wallpaper, and a dialog pops up over the screen when that
  # fails; here it sets none.
  mkdir -p "$home/.fluxbox" && echo "background: none" >"$home/.fluxbox/overlay"
  HOME=$home XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORM=xcb "$@" >"$log" 2>&1 &
  wm_pid=$!
  give_up=$((SECONDS + seconds))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      wait "$wm_pid"
      why="ended with exit code $? before it held the screen"
      wm_pid=
      return 1
    fi
    if [ $SECONDS -ge $give_up ]; then
      why="did not hold the screen within $seconds s"
      return 1
    fi
    sleep 0.05
  done
}

# sway_start WIDTHxHEIGHT: a headless sway whose one output, HEADLESS-1, has that size, in a
# runtime directory of its own (sway_dir, for the caller to remove); its pid in sway_pid, its
# socket exported as WAYLAND_DISPLAY by absolute path. sway refuses to run as root: as root it
# runs as nobody, in a runtime directory of that user's.
sway_start() {
  local as=() socket give_up
  why=
  sway_dir=$(mktemp -d)
  if [ "$(id -u)" = 0 ]; then
    as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    chown "$(id -u nobody):$(id -g nobody)" "$sway_dir"
  fi
  printf 'output HEADLESS-1 resolution %s\ndefault_border none\nxwayland disable\n' "$1" >"$sway_dir/config"
  # Software rendering, as on a machine without a GPU.
  env -i PATH="$PATH" HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" SWAYSOCK="$sway_dir/ipc.sock" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as[@]}" sway -c "$sway_dir/config" >/dev/null 2>&1 &
  sway_pid=$!
  # Ready when its IPC answers with the output it was given.
  give_up=$((SECONDS + 10))
  until [ $SECONDS -ge $give_up ]; do
    socket=$(find "$sway_dir" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n1)
    if [ -n "$socket" ] && swaymsg -s "$sway_dir/ipc.sock" -t get_outputs 2>/dev/null | grep -q HEADLESS-1; then
      export WAYLAND_DISPLAY=$sway_dir/$socket
      return 0
    fi
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
  done
  why="sway did not start"
  return 1
}

# process_end PID [group]: SIGTERM (to PID's process group when asked), up to 5 s to end (a
# manager can hang in its SIGTERM handler), then SIGKILL.
process_end() {
  local target=$1 give_up
  [ -n "${2:-}" ] && target=-$1
  kill -- "$target" 2>/dev/null || return 0
  give_up=$((SECONDS + 5))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $give_up ]; do sleep 0.05; done
  kill -0 "$1" 2>/dev/null && kill -KILL -- "$target" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}
