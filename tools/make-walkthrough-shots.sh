#!/usr/bin/env bash
# Makes the screenshots of the README's walk-through in docs/walkthrough/: starts a virtual X display,
# runs hostsim and the kespcad that the scan wizard opens, and drives them with xdotool as a user
# would, step by step as the README tells. The settings and the files it makes live in a temporary
# home, so the user's own settings are never touched; everything it started is stopped at the end.
# Run it again after changing a window on the path; the PNG files are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$repo/${KESP_BUILD_DIR:-build}
out=$repo/docs/walkthrough
limit=${KESP_SHOT_TIMEOUT:-60}  # seconds to wait for each window

say() { printf 'make-walkthrough-shots: %s\n' "$*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

KESP_EXTRA_PACKAGES="xvfb xdotool imagemagick" bash tools/setup.sh

tmp=$(mktemp -d -t walkthrough.XXXXXX)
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

shots=$tmp/shots
mkdir -p "$shots"
started=$SECONDS
scan=$HOME/table.ksi

# The steps of the README's walk-through, by their numbers.
# 1. hostsim, its PlugIn Control menu open; Velmora Tablescan.
cd "$HOME"
"$build/hostsim" >"$tmp/hostsim.log" 2>&1 &
pids+=($!)
host=$(wait_window '^Machine-control host simulator$' "1. build/hostsim")
xdotool windowsize "$host" 520 420
sleep 0.5
click "$host" 110 10                          # PlugIn Control
shot "$host" 01-hostsim-menu "$(geometry "$host")"
click "$host" 135 51                          # Velmora Tablescan

# 2. STEP 1: PLAN THE SCAN, 120 x 90 mm into the scan file.
plan=$(wait_window '^Velmora Tablescan$' "2. STEP 1: PLAN THE SCAN")
click "$plan" 220 203                         # Unit
click "$plan" 210 225                         # Millimeter
fill "$plan" 285 68 "$scan"                   # Name of this scan file
fill "$plan" 220 101 120                      # Width of scanned area
fill "$plan" 220 135 90                       # Depth of scanned area
fill "$plan" 220 169 0.5                      # Desired resolution
shot "$plan" 02-plan-the-scan
click "$plan" 365 400                         # NEXT

# 3. STEP 2: SET THE START POINT, 10 mm right and up from the table's corner.
start=$(wait_window '^Set the start point$' "3. STEP 2: SET THE START POINT")
fill "$start" 600 215 10                      # Step amount
click "$start" 563 124                        # right
sleep 0.6
click "$start" 525 85                         # up
sleep 0.6
click "$start" 517 294                        # SET START POINT
xdotool mousemove --window "$start" 360 520   # off the buttons
shot "$start" 03-set-start-point
click "$start" 660 502                        # NEXT

# 4. STEP 3: CHOOSE SCALING METHOD.
step3=$(wait_window '^KESP Scan$' "4. STEP 3: CHOOSE SCALING METHOD")
shot "$step3" 04-scaling-method
click "$step3" 310 170                        # SCALE BY IMAGE

# 5. Scale by image reference: the grid lines at 0 and 20 mm.
byImage=$(wait_window '^Scale by image reference$' "5. SCALE BY IMAGE")
sleep 1                                       # the camera opens
click "$byImage" 225 290                      # on the 0 mm line
click "$byImage" 160 578                      # SET 2nd POINT
click "$byImage" 425 290                      # on the 20 mm line
fill "$byImage" 350 506 20                    # Calibration (Distance)
xdotool mousemove --window "$byImage" 330 470
shot "$byImage" 05-scale-by-image
click "$byImage" 606 544                      # NEXT

# 6. Scanning...: START, a picture on the way.
scanning=$(wait_window '^Scanning\.\.\.$' "6. the scanning dialog")
sleep 1.5                                     # the camera opens
click "$scanning" 478 205                     # START
SETTLE=3 shot "$scanning" 06-scanning

# 7. SCAN COMPLETE: SEE SCAN RESULT starts kespcad with the scan.
complete=$(wait_window '^SCAN COMPLETE$' "7. SCAN COMPLETE")
shot "$complete" 07-scan-complete
[ -s "$scan" ] || fail "7. SCAN COMPLETE: the scan file $scan is missing"
click "$complete" 57 58                       # SEE SCAN RESULT
cad=$(wait_window '^Velmora Tablescan CAD' "7. kespcad started by SEE SCAN RESULT")
cadPid=$(xdotool getwindowpid "$cad")
[ "$(readlink -f "/proc/$cadPid/exe")" = "$(readlink -f "$build/kespcad")" ] ||
  fail "7. SEE SCAN RESULT: the window is not the kespcad of $build"
pids+=("$cadPid")
xdotool windowsize "$cad" 1000 720            # a desktop would maximise it
SETTLE=2 shot "$cad" 08-kespcad-scan

# 8. trace with the Outline method, Run; Display hides the scan.
enter "$cad" trace
param=$(wait_window '^Set parameter$' "8. trace (Set parameter)")
click "$param" 438 40                         # Outline
xdotool mousemove --window "$param" 560 560
shot "$param" 09-set-parameter
size=$(geometry "$param")
w=${size%%x*} h=${size#*x} h=${h%%+*}
click "$param" $((w - 138)) $((h - 23))       # Run, at the bottom right
wait_gone "$param" "8. Run of Set parameter"
sleep 2
click "$cad" 592 66                           # Display, on the Image tab
xdotool mousemove --window "$cad" 900 500
SETTLE=2 shot "$cad" 10-kespcad-traced

# 9. save and dxfout, each with a name typed into its file dialog.
enter "$cad" save
saveAs=$(wait_window '^Save As$' "9. save (its file dialog)")
enter "$saveAs" "$HOME/table.ksp"
wait_gone "$saveAs" "9. the save file dialog"
enter "$cad" dxfout
dxfAs=$(wait_window '^Save As$' "9. dxfout (its file dialog)")
enter "$dxfAs" "$HOME/table.dxf"
wait_gone "$dxfAs" "9. the dxfout file dialog"
for f in table.ksp table.dxf; do
  for _ in $(seq 50); do [ -s "$HOME/$f" ] && break; sleep 0.2; done
  [ -s "$HOME/$f" ] || fail "9. save and dxfout: $f was not written"
done
/usr/bin/python3 -c 'import ezdxf, sys; d = ezdxf.readfile(sys.argv[1]); a = d.audit()
print("make-walkthrough-shots: table.dxf:", len(d.modelspace()), "entities,", len(a.errors), "audit errors")' \
  "$HOME/table.dxf" >&2
enter "$cad" quit
for _ in $(seq 50); do running "$cadPid" || break; sleep 0.2; done
running "$cadPid" && fail "quit: kespcad did not end"
unset 'pids[-1]'  # ended: its number is no longer ours

# Only a whole run replaces the pictures.
mkdir -p "$out"
rm -f "$out"/*.png
cp "$shots"/*.png "$out"/
say "$(ls "$out" | wc -l) pictures, $(du -ch "$out"/*.png | tail -1 | cut -f1), in docs/walkthrough/ after $((SECONDS - started))s"
