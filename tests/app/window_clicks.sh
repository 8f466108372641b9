#!/usr/bin/env bash
# Clicks through the real window under a virtual X server with the mouse
# alone: the settings opened, the sound switched off, the panel closed, the
# leaderboard opened.
set -euo pipefail
. "$(dirname "$0")/window_lib.sh"
window_test_setup "$1"
cat > "$dir/s.scn" <<'SCN'
30 quit
SCN
# The window is half the reference size, so a reference point (x, y) is at
# (x / 2, y / 2) in the window.
cat > "$dir/drive.sh" <<'DRIVE'
start_game
click() {
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.5
}
click 180 435  # settings, under the title card
click 265 225  # the sound switch
click 180 480  # close
click 255 435  # leaderboard
sleep 0.5
stop_game
DRIVE
run_drive
for ev in '"ev":"panel","name":"settings","open":true' '"ev":"setting","key":"SoundDisabled","value":1' \
          '"ev":"panel","name":"settings","open":false' '"ev":"panel","name":"leaderboard","open":true'; do
  if ! grep -q "$ev" trace.jsonl; then
    echo "missing from the trace: $ev"
    exit 1
  fi
done
echo "the settings and the leaderboard answered mouse clicks"
