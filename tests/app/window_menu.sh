#!/usr/bin/env bash
# Clicks through the real window under a virtual X server with the mouse
# alone: from the start screen to the level selector, then a level, which
# starts the game scene at that level.
set -euo pipefail
. "$(dirname "$0")/window_lib.sh"
window_test_setup "$1"
cat > "$dir/s.scn" <<'SCN'
0 pref set LevelsUnlocked 4
30 quit
SCN
# The window is half the reference size: reference (x, y) is window (x/2, y/2).
cat > "$dir/drive.sh" <<'DRIVE'
start_game
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.8; }
click 105 430   # the start screen's levels control, reference (210, 860)
click 180 138   # the button labelled 3, top row, middle column
sleep 0.5
stop_game
DRIVE
run_drive
grep -q '"ev":"scene","name":"Menu"' trace.jsonl || { echo "the menu never opened"; exit 1; }
grep -q '"ev":"selector","playable":5,"locked":95' trace.jsonl || { echo "no selector with 5 open levels"; exit 1; }
awk '/"ev":"scene","name":"Menu"/ { menu = 1 }
     menu && /"ev":"level_start","level":2,/ { ok = 1 }
     END { exit ok ? 0 : 1 }' trace.jsonl || { echo "level 3 did not start from the menu"; exit 1; }
echo "the menu was reached and a level chosen with mouse clicks"
