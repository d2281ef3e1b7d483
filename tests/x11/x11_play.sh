#!/usr/bin/env bash
# Real drags on the real window: a jump, a drag abandoned outside the window, and a whole game of
# the first shipped layout won, announced, and followed by a fresh board.
# Usage: x11_play.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

LAYOUTS=$(dirname "$GAME")/Hoplet.dat
START=$(Peg layout "$LAYOUTS" 1)
mapfile -t SOLUTION < <(Peg solve "$START")
[ "${#SOLUTION[@]}" -ge 2 ] || Fail "no winning sequence of two moves or more found for $START"

# A best time no game can beat: a win opens no name window over the board.
mkdir -p "$(dirname "$SETTINGS")"
printf '[Settings]\nMinTime=1\nRecName=Test\n' >"$SETTINGS"

StartX 1024x768x24
StartGame
Geometry
WaitBoard "$START" || Fail "start: board reads $BOARD, not $START"

# Released outside the window, the drag is abandoned: the cell looks empty until the pointer
# next crosses the window's background.
read -r from to <<<"${SOLUTION[0]}"
Drag "$(CellX "$from")" "$(CellY "$from")" -150 -100
abandoned=$(Peg empty "$START" "$from")
WaitBoard "$abandoned" || Fail "after a release outside the window the board reads $BOARD, not $abandoned"
# Still hidden a moment later, with the pointer outside.
sleep 0.3
Shot outside
[ "$(Board)" = "$abandoned" ] || Fail "the abandoned marble came back while the pointer was outside: $(Board)"
# A background point inside the circle, between four cells.
MoveTo $(($(CellX 22) + 25)) $(($(CellY 22) + 25))
WaitBoard "$START" || Fail "the pointer over the background did not bring the marble back: $BOARD"

# One jump by a real drag: the source and the jumped cell empty, the target filled.
expected=$(Peg apply "$START" "$from" "$to")
DragCell "$from" "$to"
WaitBoard "$expected" || Fail "after the jump $from -> $to the board reads $BOARD, not $expected"
Note "jump $from -> $to shown"

# The rest of the winning game; the last jump is announced instead of drawn.
last=$((${#SOLUTION[@]} - 1))
PlayJumps 1 "$last"
read -r from to <<<"${SOLUTION[last]}"
DragCell "$from" "$to"

# "Вы выиграли" in red in its label, client (96, 184) 297 x 33, over a board with neither
# marbles nor holes (the label itself covers the middle row's cells).
cleared=$(printf 'E%.0s' {1..13})'???????'$(printf 'E%.0s' {1..13})
won=0
for ((i = 0; i < 30; i++)); do
    Shot won
    red=$(Count red 99 224 297 33)
    if [ "$red" -ge 30 ]; then won=1; break; fi
    sleep 0.05
done
[ "$won" -eq 1 ] || Fail "no win message after the last jump: $red red pixels in its label, board $(Board)"
# shellcheck disable=SC2053 # a pattern: the middle row may read anything
[[ $(Board) == $cleared ]] || Fail "during the win message the board reads $(Board), not cleared"
Note "win message shown: $red red pixels"
seen=$(date +%s%N)

# About two seconds later the same layout starts again by itself.
for ((i = 0; i < 60; i++)); do
    Shot fresh
    [ "$(Board)" = "$START" ] && break
    sleep 0.1
done
[ "$(Board)" = "$START" ] || Fail "no fresh board within 6 s of the win message: $(Board)"
red=$(Count red 99 224 297 33)
[ "$red" -eq 0 ] || Fail "the win message still shows over the fresh board: $red red pixels"
Note "fresh board $((($(date +%s%N) - seen) / 1000000)) ms after the win message was seen"
Note "passed"
