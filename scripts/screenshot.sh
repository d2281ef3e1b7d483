#!/usr/bin/env bash
# Makes the README's picture from the real game: builds it (in build-play, as scripts/play.sh
# does), starts it in a private X server on fresh settings, plays the first moves of a winning
# game of the first layout by real drags, and takes the round window alone: the screen cut to the
# window's shape, transparent outside the circle.
# Usage: scripts/screenshot.sh [OUTPUT.png [PATH-TO-hoplet]]
#   default output docs/hoplet.png; with a program given, nothing is built or installed.
# HOPLET_SHOT_MOVES sets the number of moves made before the picture (default 6).
# Exits 77 when a tool it needs is missing (scripts/deps.sh screenshot installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/hoplet.png}")
program=${2:-}
if [ -z "$program" ]; then
    "$root/scripts/deps.sh" screenshot
    build=$root/build-play
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOPLET_TESTS=OFF \
        -DHOPLET_BENCH=OFF >/dev/null
    cmake --build "$build" --target hoplet
    program=$build/hoplet
fi
# The real-window tests' helpers: the private X server, the game in it, drags by cell.
# shellcheck source=SCRIPTDIR/../tests/x11/lib.sh
source "$root/tests/x11/lib.sh" "$program"

# Moves made before the picture is taken: enough to show a game under way, few enough that the
# board still reads as the cross.
MOVES=${HOPLET_SHOT_MOVES:-6}
START=$(Peg layout "$(dirname "$GAME")/Hoplet.dat" 1)
mapfile -t SOLUTION < <(Peg solve "$START")
[ "${#SOLUTION[@]}" -gt "$MOVES" ] || Fail "no winning game of more than $MOVES moves for $START"

StartX 1024x768x24
StartGame
Geometry
WaitBoard "$START" || Fail "the first board reads $BOARD, not $START"
# shellcheck disable=SC2034  # PlayJumps plays on from it
expected=$START
PlayJumps 0 "$MOVES"
# The pointer off the window, so that nothing hovers; the picture is the first frame that the
# next one repeats, so that nothing is caught half repainted.
xdotool mousemove 0 0
Shot picture
for ((i = 0; i < 30; i++)); do
    previous=$SHOT
    Shot picture
    cmp -s "$previous" "$SHOT" && break
done

# The window's shape, as the X server holds it: its bounding box, written WxH+X+Y relative to the
# window; the picture keeps the ellipse inside that box.
read -r sw sh sx sy < <(xwininfo -shape -id "$WIN" |
    sed -n -E 's/^ *Window shape extents: *([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/p') ||
    Fail "xwininfo told no shape of the main window"
# The shape is Qt's ellipse in whole pixels; the picture's smooth edge lies 1.5 pixels inside it,
# so that none of the screen behind the window shows through it.
read -r cx cy rx ry < <(awk -v w="$sw" -v h="$sh" \
    'BEGIN { print (w - 1) / 2, (h - 1) / 2, (w - 1) / 2 - 1.5, (h - 1) / 2 - 1.5 }')
mkdir -p "$(dirname "$out")"
convert "$SHOT" -crop "${sw}x${sh}+$((WX + sx))+$((WY + sy))" +repage \
    \( -size "${sw}x${sh}" xc:black -fill white -draw "ellipse $cx,$cy $rx,$ry 0,360" \) \
    -alpha off -compose CopyOpacity -composite -strip "PNG32:$out" ||
    Fail "ImageMagick could not write $out"
Note "$out: ${sw}x${sh}, after $MOVES moves"
