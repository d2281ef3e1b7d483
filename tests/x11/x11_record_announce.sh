#!/usr/bin/env bash
# The game closed during the two seconds of the win announcement still runs the best-time
# check, timed as if the announcement had run out; the name window outlives the main window,
# and the run ends when it closes. The late name goes with its time, unless another copy has
# stored a better time meanwhile.
# Usage: x11_record_announce.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

Ms() { echo $(($(date +%s%N) / 1000000)); }

OneJumpGame
StartX 1024x768x24
StartGame "$ONE_JUMP"
seen=$(Ms)
Geometry
WaitBoard "$START" || Fail "board reads $BOARD, not $START"
jump=$(Ms)
DragCell 22 24
dropped=$(Ms)
ExitGame
closed=$(Ms)
[ $((closed - dropped)) -lt 1700 ] || Fail "the close came $((closed - dropped)) ms after the drop, not within the announcement"
WaitNameWindow
# The main window is gone, the run goes on with the name window.
for ((i = 0; i < 40; i++)); do
    [ -z "$(xdotool search --onlyvisible --name '^Хоплет$' 2>/dev/null)" ] && break
    sleep 0.05
done
[ "$i" -lt 40 ] || Fail "the main window is still shown"
kill -0 "$GAME_PID" || Fail "the run ended with the main window"
WaitPair any "Игрок 1" "after the close, before the name"
min=$(SettingValue MinTime)
# Timed to the announcement's end: at least two seconds past the jump, counted from the start.
least=$(((jump - seen + 2000) * 60 / 1000))
Note "closed $((closed - dropped)) ms after the drop; MinTime $min sixtieths, at least $least"
[ "$min" -ge "$least" ] || Fail "MinTime $min is shorter than the announcement's end ($least)"
ConfirmName Поздний
ExpectPair "$min" Поздний "after the late name"
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "the game ended with status $GAME_STATUS"

# Again, and this time another copy stores a better time while the name window is open: the
# late name must not go under that time.
rm -f "$SETTINGS"
StartGame "$ONE_JUMP"
WinOneJump
ExitGame
WaitNameWindow
WaitPair any "Игрок 1" "second run, after the close"
printf '[Settings]\nMinTime=30\nRecName=Другой\n' >"$SETTINGS"
ConfirmName Поздний
ExpectPair 30 Другой "a late name after a better time was stored"
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "second run: the game ended with status $GAME_STATUS"
Note "passed"
