# Sourced by the window tests: the tools they need, a folder of their own,
# and the game in a 360 x 640 window (half the reference size) under a
# virtual X server, driven by a script of xdotool moves.

# window_test_setup PROGRAM: skips (exit 77) without the tools; sets bin and dir.
window_test_setup() {
  bin=$(realpath "$1")
  for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool not found; skipping"
      exit 77
    fi
  done
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
}

# run_drive: runs "$dir/drive.sh" under a virtual X server, then works in $dir.
# The drive script plays "$dir/s.scn" between start_game and stop_game.
run_drive() {
  local lib
  lib=$(realpath "${BASH_SOURCE[0]}")
  cd "$dir"
  SDL_AUDIODRIVER=dummy timeout 90 xvfb-run -a -s "-screen 0 800x1400x24" \
    bash -c ". '$lib'; bin='$bin'; dir='$dir'; set -eu; . '$dir/drive.sh'" >/dev/null 2>&1 || true
}

# start_game: the game with the scenario and a trace; sets game and wid once its window is up.
start_game() {
  "$bin" --data-dir "$dir/data" --scenario "$dir/s.scn" --trace "$dir/trace.jsonl" --window-size 360x640 &
  game=$!
  wid=$(xdotool search --sync --name '^Ringfall$' | head -1)
  sleep 1.2
}

stop_game() {
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
}
