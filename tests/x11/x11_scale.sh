#!/usr/bin/env bash
# The window at twice the pixel density: twice the size, the shape and the ring scaled with it,
# the board in place, the pictures drawn sharp at the new density rather than enlarged, and the
# rules message centred on the main window.
# Usage: x11_scale.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

StartX 2048x1600x24
CELL=10  # a marble of the first layout, in the top arm
# Window pixels of the cell's picture at scale 1.
CX=${CELL_LEFT[CELL]} CY=${CELL_TOP[CELL]}

# First, the picture at scale 1 on the same screen.
StartGame
Geometry
WaitBoard "$FULL_BOARD" || Fail "scale 1: board reads $BOARD"
SMALL=$SHOT SMALL_X=$((WX + CX)) SMALL_Y=$((WY + CY))
ExitGame
WaitExit 10

export QT_SCALE_FACTOR=2
StartGame
Geometry
Note "scale 2: window $WIN at $WX,$WY size ${WW}x$WH"
if [ "$WW" -ne 940 ] || [ "$WH" -ne 940 ]; then Fail "scale 2: window is ${WW}x$WH, not 940x940"; fi
if ! Near "$WX" 554 1 || ! Near "$WY" 330 1; then
    Fail "scale 2: window at $WX,$WY, not centred at 554,330"
fi

# The ellipse (20, 19)-(467, 467) doubled: 894 x 896 at (40, 38), give or take rounding.
shape=$(xwininfo -id "$WIN" -shape | sed -n 's/.*Window shape extents: *//p')
[[ $shape =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || Fail "no shape extents: '$shape'"
want=(0 894 896 40 38)
for k in 1 2 3 4; do
    Near "${BASH_REMATCH[k]}" "${want[k]}" 2 || Fail "scale 2: shape extents $shape, not about 894x896+40+38"
done

WaitBoard "$FULL_BOARD" 2 || Fail "scale 2: board reads $BOARD, not $FULL_BOARD"

# The ring on the doubled ellipse's edge, within 6 px inside it: left, right and bottom.
[ "$(Count blue 40 486 7 1)" -ge 1 ] || Fail "scale 2: no blue ring at the left end: $(Px 42 486) $(Px 44 486)"
[ "$(Count blue 927 486 7 1)" -ge 1 ] || Fail "scale 2: no blue ring at the right end: $(Px 928 486) $(Px 931 486)"
[ "$(Count blue 487 927 1 7)" -ge 1 ] || Fail "scale 2: no blue ring at the bottom: $(Px 487 928) $(Px 487 931)"

# The marble drawn at 64 px from its source, against the one drawn at 32: the same picture in
# the same place, not a nearest-neighbour enlargement (uniform 2 x 2 blocks), and as sharp
# (edge steps as tall per pixel, where a smooth enlargement halves them).
read -r mixed step1 step2 diff <<<"$(Pixels double "$SMALL" "$SMALL_X" "$SMALL_Y" "$SHOT" \
    $((WX + 2 * CX)) $((WY + 2 * CY)))"
Note "marble at 64 px: $mixed of its 2x2 blocks mixed, step height $step2 (at 32 px: $step1), mean difference $diff"
awk -v m="$mixed" -v s1="$step1" -v s2="$step2" -v d="$diff" \
    'BEGIN { exit !(d <= 8 && m >= 0.3 && s2 >= 0.75 * s1) }' ||
    Fail "scale 2: the marble is not drawn sharp at 64 px (1x shot $SMALL)"

# The rules message centred on the main window at this density too (Qt alone would place it
# twice as far off as at scale 1). The menu and its items are twice as large.
Click $((2 * 243)) $((2 * 30))
sleep 0.2
Click $((2 * 300)) $((2 * (50 + 22)))
RULES=$(WaitNewWindow '^Правила игры$') || Fail "scale 2: no rules message"
CentreOffMain "$RULES"
Note "scale 2: rules message: its centre $DX,$DY off the main window's"
{ Near "$DX" 0 3 && Near "$DY" 0 3; } || Fail "scale 2: the rules message is off the main window's centre by $DX,$DY"
xdotool key Return
WaitGone "$RULES" || Fail "scale 2: the rules message did not close"

Click $((2 * (336 + 3 + 16))) $((2 * (72 + 40 + 16)))
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "scale 2: the game ended with status $GAME_STATUS"
Note "passed"
