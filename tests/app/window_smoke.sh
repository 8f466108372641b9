#!/usr/bin/env bash
# Starts the real window under a virtual X server for a moment: frames are
# presented, a screenshot of the window is written, the run ends by itself.
set -euo pipefail
bin="$1"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found; skipping"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/s.scn" <<'SCN'
0.5 press start
1.5 screenshot window.png
2.0 quit
SCN
cd "$dir"
SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 800x1400x24" \
  "$bin" --data-dir "$dir/data" --scenario s.scn --trace trace.jsonl --window-size 360x640
grep -q '"ev":"press","name":"start","found":true' trace.jsonl
grep -q '"ev":"screenshot","file":"window.png","ok":true' trace.jsonl
test "$(stat -c %s window.png)" -gt 2000
echo "window ran and presented frames"
