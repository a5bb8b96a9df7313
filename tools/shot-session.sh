# Shared by the screenshot scripts (tools/make-walkthrough-shots.sh, tools/make-manual-shots.sh):
# a virtual X display in a temporary home, and the xdotool steps that drive the programs as a user
# would. Source it after setting `repo`, `build`, `limit` and `script` (the name in messages);
# everything it started is stopped when the script exits.

say() { printf '%s: %s\n' "$script" "$*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

KESP_EXTRA_PACKAGES="xvfb xdotool imagemagick" bash "$repo/tools/setup.sh"

tmp=$(mktemp -d -t "$script.XXXXXX")
pids=()
# Whether the process runs (an ended child of ours that is not yet reaped does not).
running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }

# Stops what this script started, by pid, the X server last: kespcad, hostsim, Xvfb.
cleanup() {
  local pid i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    # A program that ignores the polite request within 5 seconds is stopped hard.
    for _ in $(seq 50); do running "$pid" || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true  # our own children: reaped
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The programs see only the temporary home: settings, the scan wizard's record, the file associations kespcad
# registers, Qt's runtime folder and the temporary files.
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run TMPDIR=$tmp/tmp
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The X server below, and the synthetic camera of hostsim.
export QT_QPA_PLATFORM=xcb
unset KESP_CAMERA WAYLAND_DISPLAY

# A display number the X server picks itself, so two runs never collide.
Xvfb -displayfd 3 -screen 0 1100x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "the virtual display (Xvfb) did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=:$(head -1 "$tmp/display")

# The newest visible window whose title matches the pattern; fails naming the step after the time limit.
wait_window() {
  local pattern=$1 step=$2 id deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return
    fi
    sleep 0.2
  done
  fail "$step: no window titled '$pattern' appeared within ${limit}s"
}

# Waits until the window is gone (a dialog that closed itself).
wait_gone() {
  local id=$1 step=$2 deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$id" || return 0
    sleep 0.2
  done
  fail "$step: the window did not close within ${limit}s"
}

# A left click at x y inside the window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

# Replaces the text of the edit box at x y of the window with the given text.
fill() {
  xdotool mousemove --window "$1" "$2" "$3" click --repeat 3 --delay 80 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 15 "$4"
  sleep 0.2
}

# Gives the window the keyboard focus, types the text and presses Enter.
enter() {
  xdotool windowfocus "$1"
  sleep 0.3
  [ -z "$2" ] || xdotool type --delay 15 "$2"
  xdotool key Return
  sleep 0.3
}

# Saves the window's picture (or a part of the screen: WxH+X+Y) once it has settled.
shot() {
  local id=$1 name=$2 crop=${3:-}
  sleep "${SETTLE:-1}"
  if [ -n "$crop" ]; then
    import -window root -crop "$crop" +repage "$tmp/raw.png"
  else
    import -window "$id" "$tmp/raw.png"
  fi
  convert "$tmp/raw.png" -strip -define png:compression-level=9 "$shots/$name.png"
  say "$name"
}

# The window's geometry as WxH+X+Y.
geometry() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

