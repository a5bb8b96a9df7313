#!/usr/bin/env bash
# Makes the screenshots of the user manual (docs/manual/kespcad.html) in docs/manual/images/: starts
# kespcad on a virtual X display with a drawn table picture as its background, opens the dialogs the
# manual shows by typing their commands, and saves each window's picture. The manual's pictures of the
# scan itself are those of the walk-through (tools/make-walkthrough-shots.sh). Settings and files live in
# a temporary home; everything it started is stopped at the end. The PNG files are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$repo/${KESP_BUILD_DIR:-build}
out=$repo/docs/manual/images
limit=${KESP_SHOT_TIMEOUT:-60}  # seconds to wait for each window
script=make-manual-shots

# shellcheck source=tools/shot-session.sh
source "$repo/tools/shot-session.sh"

shots=$tmp/shots
mkdir -p "$shots"
started=$SECONDS

# A table picture: a thick frame, a bar, a ring and a hole, as a scan would show them.
picture=$HOME/table.bmp
convert -size 640x420 xc:white -fill black -draw "rectangle 20,20 620,34" -draw "rectangle 20,20 34,400" \
  -draw "rectangle 120,300 420,340" -draw "circle 470,170 540,170" -fill white -draw "circle 470,170 505,170" \
  -type Grayscale "BMP3:$picture"

cd "$HOME"
"$build/kespcad" >"$tmp/kespcad.log" 2>&1 &
pids+=($!)
cad=$(wait_window '^Velmora Tablescan CAD' "kespcad")
xdotool windowsize "$cad" 1000 720
enter "$cad" insertimage
chooser=$(wait_window '^Open$' "insertimage (its file dialog)")
enter "$chooser" "$picture"
wait_gone "$chooser" "insertimage: the file dialog"
SETTLE=2 shot "$cad" main-window

# Types a command into kespcad, waits for its window, saves its picture and closes it with Escape.
dialog() {
  local command=$1 title=$2 name=$3 id
  enter "$cad" "$command"
  id=$(wait_window "$title" "$command")
  shot "$id" "$name"
  xdotool windowfocus "$id" key Escape
  wait_gone "$id" "$command: Escape"
  sleep 0.5
}

dialog rasthreshold '^Thresholding' rasthreshold
dialog rasterbright '^Adjust brightness and contrast' rasterbright
dialog traceset '^Set parameter$' set-parameter
dialog traceperf '^Preferences$' preferences
dialog osnap '^Object Snap setting$' osnap
dialog cadoption '^Options$' options
dialog print '^Print Configuration Dialog$' print-configuration

# A line typed with its points, in a new drawing (the question whether to save the changed one answered
# No once it could be read), the view zoomed to a window around it.
enter "$cad" new
sleep 1
xdotool key --clearmodifiers n
sleep 0.5
enter "$cad" "line 20,20 100,0 0,60 c"
enter "$cad" "zoom w 0,0 140,100"
SETTLE=1 shot "$cad" typed-line
enter "$cad" quit
cadPid=${pids[-1]}
for _ in $(seq 20); do running "$cadPid" || break; sleep 0.2; done
if running "$cadPid"; then
  # The drawing changed: the question whether to save it; No.
  xdotool key --clearmodifiers n || true
fi
for _ in $(seq 50); do running "$cadPid" || break; sleep 0.2; done
running "$cadPid" && fail "quit: kespcad did not end"
unset 'pids[-1]'

mkdir -p "$out"
rm -f "$out"/*.png
cp "$shots"/*.png "$out"/
say "$(ls "$out" | wc -l) pictures in docs/manual/images/ after $((SECONDS - started))s"
