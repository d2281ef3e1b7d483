#!/usr/bin/env bash
# A best time set by a real game: the name window opens after the win, takes a typed name, and
# the time and the name are on disk as soon as OK is pressed; the next run reads them, and its
# exit, with nothing new, leaves the file as it found it.
# Usage: x11_record.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
NAME=Тестер

OneJumpGame
StartX 1024x768x24
StartGame "$ONE_JUMP"
WinOneJump
WaitNameWindow
Geometry "$RECORD"
Note "name window $RECORD at $WX,$WY size ${WW}x$WH"
Shot record
[ ! -f "$SETTINGS" ] || Fail "something was stored before the name: $(cat "$SETTINGS")"
ConfirmName "$NAME"
# Stored at OK, while the game still runs.
ExpectPair any "$NAME" "after OK"
min=$(SettingValue MinTime)
Note "stored at OK: MinTime=$min RecName=$NAME"
stamp=$(FileStamp)

# The exit finds the same pair stored and leaves the file alone.
ExitGame
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "the game ended with status $GAME_STATUS"
ExpectPair "$min" "$NAME" "after the exit"
[ "$(FileStamp)" = "$stamp" ] || Fail "the exit rewrote the file though nothing was new"

# The next run reads the record; its exit, with no win, writes nothing: a file laid out by
# hand (other order, a comment, another section) stays byte for byte.
printf '; by hand\n[Settings]\nRecName=%s\nMinTime=%s\n\n[Other]\nkey=1\n' "$NAME" "$min" >"$SETTINGS"
by_hand=$(cat "$SETTINGS") stamp=$(FileStamp)
StartGame "$ONE_JUMP"
Geometry
WaitBoard "$START" || Fail "second run: board reads $BOARD"
ExitGame
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "second run: the game ended with status $GAME_STATUS"
[ "$(cat "$SETTINGS")" = "$by_hand" ] || Fail "the second run changed the file: $(cat "$SETTINGS")"
[ "$(FileStamp)" = "$stamp" ] || Fail "the second run rewrote the file"
Note "passed"
