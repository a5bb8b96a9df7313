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
script=make-walkthrough-shots

# shellcheck source=tools/shot-session.sh
source "$repo/tools/shot-session.sh"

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
