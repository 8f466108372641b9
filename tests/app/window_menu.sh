#!/usr/bin/env bash
# Clicks through the real window under a virtual X server with the mouse
# alone: from the start screen to the level selector, then a level, which
# starts the game scene at that level.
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
0 pref set LevelsUnlocked 4
30 quit
SCN
# The window is half the reference size: reference (x, y) is window (x/2, y/2).
cat > "$dir/drive.sh" <<'DRIVE'
set -eu
"$1" --data-dir "$2/data" --scenario "$2/s.scn" --trace "$2/trace.jsonl" --window-size 360x640 &
game=$!
wid=$(xdotool search --sync --name '^Ringfall$' | head -1)
sleep 1.2
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.8; }
click 105 430   # the start screen's levels control, reference (210, 860)
click 180 138   # the button labelled 3, top row, middle column
sleep 0.5
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
DRIVE
cd "$dir"
SDL_AUDIODRIVER=dummy timeout 90 xvfb-run -a -s "-screen 0 800x1400x24" bash drive.sh "$bin" "$dir" >/dev/null 2>&1 || true
grep -q '"ev":"scene","name":"Menu"' trace.jsonl || { echo "the menu never opened"; exit 1; }
grep -q '"ev":"selector","playable":5,"locked":95' trace.jsonl || { echo "no selector with 5 open levels"; exit 1; }
awk '/"ev":"scene","name":"Menu"/ { menu = 1 }
     menu && /"ev":"level_start","level":2,/ { ok = 1 }
     END { exit ok ? 0 : 1 }' trace.jsonl || { echo "level 3 did not start from the menu"; exit 1; }
echo "the menu was reached and a level chosen with mouse clicks"
