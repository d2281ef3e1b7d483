#!/usr/bin/env bash
# A best time set by a real game: the name window opens after the win, takes a typed name, and
# the time and the name are stored at exit, read at the next start and stored again.
# Usage: x11_record.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

# The program with a layouts file of our own beside it: two marbles, one jump into the centre.
mkdir "$T/game"
cp "$GAME" "$(dirname "$GAME")"/*.wav "$T/game/"
printf 'MAP:One jump\r\n--000--\r\n--000--\r\n0000000\r\n0110000\r\n0000000\r\n--000--\r\n--000--\r\n' \
    >"$T/game/Hoplet.dat"
START=$(Peg layout "$T/game/Hoplet.dat")
NAME=Тестер

StartX 1024x768x24
StartGame "$T/game/hoplet"
Geometry
WaitBoard "$START" || Fail "board reads $BOARD, not $START"
DragCell 22 24

# The win, then after the two seconds of the announcement the name window.
RECORD=$(WaitWindow '^Рекорд !!!$' 8) || { Shot record; Fail "no name window within 8 s of the win"; }
Geometry "$RECORD"
Note "name window $RECORD at $WX,$WY size ${WW}x$WH"
Shot record
# A Russian keyboard: every letter of the name has a key of its own, where xdotool would
# otherwise borrow a spare key for each letter and race the program's reading of the keyboard.
setxkbmap -layout ru || Fail "setxkbmap could not load the Russian layout"
# The suggested name stands in the text box, client (8, 32) 209 x 19; replace all of it.
Click 100 41
xdotool key End shift+Home; Step
xdotool type --delay 30 "$NAME"; Step
Shot typed
# OK, client (224, 8) 73 x 41.
Click $((224 + 36)) $((8 + 20))
for ((i = 0; i < 100; i++)); do
    [ -z "$(xdotool search --onlyvisible --name '^Рекорд !!!$' 2>/dev/null)" ] && break
    sleep 0.05
done
[ "$i" -lt 100 ] || Fail "the name window stayed open after OK"

# The main window's exit picture ends the run and stores both.
Geometry "$WIN"
Click $((336 + 3 + 16)) $((72 + 40 + 16))
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "the game ended with status $GAME_STATUS"
min=$(SettingValue MinTime) name=$(SettingValue RecName)
Note "stored MinTime=$min RecName=$name"
if ! [[ $min =~ ^[0-9]+$ ]] || [ "$min" -le 0 ] || [ "$min" -ge 300000 ]; then
    Fail "MinTime '$min' is not a time of a few seconds: $(cat "$SETTINGS")"
fi
[ "$name" = "$NAME" ] || Fail "RecName '$name', not the typed '$NAME': $(cat "$SETTINGS")"

# Read at the next start, written back at its exit: the same values come out again. They go in
# written in another order, so that the file shows whether the program wrote it again.
first=$(cat "$SETTINGS")
printf '[Settings]\nRecName=%s\nMinTime=%s\n' "$NAME" "$min" >"$SETTINGS"
StartGame "$T/game/hoplet"
Geometry
WaitBoard "$START" || Fail "second run: board reads $BOARD"
Click $((336 + 3 + 16)) $((72 + 40 + 16))
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "second run: the game ended with status $GAME_STATUS"
if [ "$(SettingValue MinTime)" != "$min" ] || [ "$(SettingValue RecName)" != "$NAME" ]; then
    Fail "the second run stored other values: $(cat "$SETTINGS"), after $first"
fi
[ "$(cat "$SETTINGS")" = "$first" ] || Fail "the second run did not write the settings back: $(cat "$SETTINGS")"
Note "passed"
