#!/usr/bin/env bash
# Drags the mouse through the real window under a virtual X server along a few
# paths and checks that the field turned by exactly the angle the pointer swept
# around the arena centre.
set -euo pipefail
. "$(dirname "$0")/window_lib.sh"
window_test_setup "$1"
cat > "$dir/s.scn" <<'SCN'
0.3 press start
0.5 press hint
30 quit
SCN
# The window is half the reference size: the arena centre is at (180, 320).
cat > "$dir/drive.sh" <<'DRIVE'
start_game
drag() {  # drag X0 Y0 X1 Y1 ...: press on the first point, move through the rest, release
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  shift 2
  while [ $# -gt 0 ]; do
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.01
    shift 2
  done
  xdotool mouseup 1
  sleep 0.3
}
# Straight down the right flank, where the pointer moves no pixel sideways.
drag 280 270 $(for y in $(seq 272 2 370); do echo 280 "$y"; done)
# A slow arc from -30 to +30 degrees at 100 px, one degree a step.
drag $(awk 'BEGIN { for (a = -30; a <= 30; a++) printf "%d %d ", 180 + 100 * cos(a * 3.14159265 / 180) + 0.5, 320 + 100 * sin(a * 3.14159265 / 180) + 0.5 }')
# Straight across below the centre, from the lower left to the lower right.
drag $(for x in $(seq 90 6 270); do echo "$x" 450; done)
stop_game
DRIVE
run_drive
# For each drag: the pointer's angle around the centre from its first reading
# (the press, as traced) to its last point, against the field's turn from
# before the press to before the next one. Every path sweeps one way only.
awk -v ends="280 370 267 370 270 450" '
  function num(key) { if (match($0, "\"" key "\":-?[0-9.e+-]+")) return substr($0, RSTART + length(key) + 3, RLENGTH - length(key) - 3) + 0; return 0 }
  function ang(x, y) { return atan2(y - 320, x - 180) * 180 / 3.14159265358979 }
  function wrap(d) { while (d > 180) d -= 360; while (d <= -180) d += 360; return d }
  function close_drag() { if (n > 0) turned[n] = wrap(field - startField) }
  BEGIN { split(ends, e, " ") }
  /"ev":"turn"/ { field = num("angle") }
  /"ev":"death"/ { print "died during the drags"; exit 1 }
  /"ev":"finger_down"/ { close_drag(); n++; startField = field; sx[n] = num("x"); sy[n] = num("y") }
  END {
    close_drag()
    if (n != 3) { print "expected 3 drags, saw " n; exit 1 }
    bad = 0
    for (i = 1; i <= n; i++) {
      want = wrap(ang(e[2 * i - 1], e[2 * i]) - ang(sx[i], sy[i]))
      d = turned[i] - want
      printf "drag %d: pointer swept %.3f, field turned %.3f\n", i, want, turned[i]
      if (d > 0.1 || d < -0.1) bad = 1
    }
    exit bad
  }' trace.jsonl
echo "the field followed the pointer"
