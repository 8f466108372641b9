#!/usr/bin/env bash
# Clicks through the real window under a virtual X server with the mouse
# alone: the settings opened, the sound switched off, the panel closed, the
# leaderboard opened.
set -euo pipefail
bin=$(realpath "$1")
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found; skipping"
    exit 77
  fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/s.scn" <<'SCN'
30 quit
SCN
# The window is half the reference size, so a reference point (x, y) is at
# (x / 2, y / 2) in the window.
cat > "$dir/drive.sh" <<'DRIVE'
set -eu
"$1" --data-dir "$2/data" --scenario "$2/s.scn" --trace "$2/trace.jsonl" --window-size 360x640 &
game=$!
wid=$(xdotool search --sync --name '^Ringfall$' | head -1)
sleep 1.2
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
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
DRIVE
cd "$dir"
SDL_AUDIODRIVER=dummy timeout 90 xvfb-run -a -s "-screen 0 800x1400x24" bash drive.sh "$bin" "$dir" >/dev/null 2>&1 || true
for ev in '"ev":"panel","name":"settings","open":true' '"ev":"setting","key":"SoundDisabled","value":1' \
          '"ev":"panel","name":"settings","open":false' '"ev":"panel","name":"leaderboard","open":true'; do
  if ! grep -q "$ev" trace.jsonl; then
    echo "missing from the trace: $ev"
    exit 1
  fi
done
echo "the settings and the leaderboard answered mouse clicks"
