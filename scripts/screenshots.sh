#!/usr/bin/env bash
# Makes the README's pictures: starts KOVRA on the demo project under Xvfb, walks the main road
# (open the demo, open a procedure, check it out, edit it, check it in) with xdotool and saves small
# PNGs under docs/. Runs in a throw-away home, so the user's own settings and projects stay as
# they are. Needs the program built (scripts/build.sh --program) and the test-only packages
# (scripts/setup.sh --tests).
#   screenshots.sh [output folder]   default: docs
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KOVRA_SCREENSHOT_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env KOVRA_SCREENSHOT_DISPLAY=1 "$0" "$@"
fi

out=$(realpath -m "${1:-docs}")
mkdir -p "$out"
home=$(mktemp -d)
kovra_pid=""
cleanup() {
  if [ -n "$kovra_pid" ]; then kill "$kovra_pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

./build/src/tools/kovra-demo/kovra-demo >/dev/null
./build/src/app/main/kovra >"$home/kovra.log" 2>&1 &
kovra_pid=$!

# ImageMagick's own convert: another convert may come first on the PATH.
magick_convert=$(command -v convert-im6.q16 || command -v magick || echo /usr/bin/convert)

# Saves the rectangle w x h at (x, y) of the screen as out/name.png, in few colours, so that the
# picture stays a few tens of kilobytes.
shoot() {
  local name=$1 w=$2 h=$3 x=$4 y=$5
  sleep 1
  import -window root "$home/shot.png"
  "$magick_convert" "$home/shot.png" -crop "${w}x${h}+${x}+${y}" +repage +dither -colors 64 \
    -define png:compression-level=9 -strip "$out/$name.png"
}

# Finds the visible window whose title matches, waiting for it to show.
window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -1; }

# 1. The project browser lists the demo project; a double click opens it.
browser=$(window '^Project Browser$')
eval "$(xdotool getwindowgeometry --shell "$browser")"
shoot demo-project-browser "$WIDTH" "$HEIGHT" "$X" "$Y"
xdotool mousemove --window "$browser" 60 36 click --repeat 2 --delay 80 1

# 2. The main window, a little smaller than the screen, with the procedure usp_CloseOrder opened
#    from the expanded Stored Procedures and its editor maximised.
main=$(window 'KOVRA Demo - KOVRA')
xdotool windowmove "$main" 0 0 windowsize "$main" 1000 620
sleep 1
xdotool mousemove --window "$main" 9 59 click 1
sleep 1
xdotool mousemove --window "$main" 107 95 click --repeat 2 --delay 80 1
sleep 2
xdotool mousemove --window "$main" 489 61 click 1

# 3. Check out (Ctrl+O), add a statement at the end of the text, then check in (Ctrl+I) with a comment.
xdotool key ctrl+o
sleep 2
xdotool mousemove --window "$main" 300 156 click 1
xdotool key ctrl+End
xdotool type --delay 15 "PRINT 'Order closed.'"
shoot demo-editor 1000 620 0 0
xdotool key ctrl+i
sleep 2
xdotool type --delay 15 "Closed orders: note on the yearly report"
shoot demo-check-in 1000 620 0 0
xdotool key Return
sleep 2

echo "Saved the pictures under $out:"
ls -l "$out"/demo-*.png
