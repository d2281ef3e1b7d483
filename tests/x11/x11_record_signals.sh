#!/usr/bin/env bash
# A shutdown, a logout or a closed terminal (SIGTERM, SIGHUP, SIGINT) ends the game the way
# "Выход" does: the main window unloads and stores the record, and the status is 0. A lost X
# server ends the game too (Qt's X11 plugin calls exit(1)), and the record is stored as at a
# signal: the pair confirmed before, a write that had failed, or a time won whose name was
# typed but not confirmed, with the holder's name; what still cannot be written is one line on
# the terminal.
# Usage: x11_record_signals.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

OneJumpGame
StartX 1024x768x24

# SIGNAL CONFIRM: a win, the name confirmed or not, then the signal.
SignalAfterWin() {
    local signal=$1 confirm=$2 name=Игрок\ 1
    rm -f "$SETTINGS"
    StartGame "$ONE_JUMP"
    WinOneJump
    WaitNameWindow
    if [ "$confirm" = yes ]; then
        case $signal in TERM) name=Терм ;; HUP) name=Обрыв ;; *) name=Прерван ;; esac
        ConfirmName "$name"
    fi
    kill -"$signal" "$GAME_PID"
    WaitExit 10
    [ "$GAME_STATUS" -eq 0 ] || Fail "SIG$signal: the game ended with status $GAME_STATUS"
    # Unconfirmed, the unload stores the time under the holder's name of the moment.
    ExpectPair any "$name" "SIG$signal, name confirmed: $confirm"
    Note "SIG$signal (name confirmed: $confirm): status 0, stored $(StoredPair)"
}

SignalAfterWin TERM yes
SignalAfterWin HUP yes
SignalAfterWin INT no
SignalAfterWin TERM no

# A signal with nothing new: status 0, and the stored pair is not rewritten.
StartGame "$ONE_JUMP"
Geometry
WaitBoard "$START" || Fail "board reads $BOARD"
stamp=$(FileStamp)
kill -TERM "$GAME_PID"
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "SIGTERM with nothing new: status $GAME_STATUS"
[ "$(FileStamp)" = "$stamp" ] || Fail "SIGTERM with nothing new rewrote the file"

# A signal while a modal message is open (a layouts file with a broken layout warns at start):
# the message closes with the rest, and the run still ends with status 0.
mkdir "$T/warned"
cp "$T/game/"* "$T/warned/"
printf 'MAP:Broken\r\n--000--\r\n' >>"$T/warned/Hoplet.dat"
StartGame "$T/warned/hoplet"
for ((i = 0; i < 100; i++)); do
    [ "$(xdotool search --onlyvisible --name '^Хоплет$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
done
[ "$i" -lt 100 ] || Fail "no warning message beside the main window"
kill -TERM "$GAME_PID"
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "SIGTERM with the warning open: status $GAME_STATUS"
Note "SIGTERM with a modal message open: status 0"

# KillX: the X server goes away, the game ends by itself; a new server for what follows.
KillX() {
    local xserver=${PIDS[0]}
    kill -KILL "$xserver"
    wait "$xserver" 2>/dev/null || true
    Forget "$xserver"
    WaitExit 10
    rm -f "$T/displayfd"
    StartX 1024x768x24
}

# Lost LINES-BEFORE: how many lines of the game's output have told of a lost record since.
Lost() { tail -n +"$(($1 + 1))" "$T/game.log" | grep -c 'Рекорд потерян' || true; }

# The X server goes away right after the name is confirmed: nothing unloads, the pair is there.
rm -f "$SETTINGS"
StartGame "$ONE_JUMP"
WinOneJump
ConfirmName Дисплей
KillX
Note "X server killed: the game ended with status $GAME_STATUS"
ExpectPair any Дисплей "X server killed after OK"

# The name typed, not confirmed: the time is kept with the holder's name, as a signal keeps it.
rm -f "$SETTINGS"
StartGame "$ONE_JUMP"
WinOneJump
WaitNameWindow
Geometry "$RECORD"
setxkbmap -layout ru || Fail "setxkbmap could not load the Russian layout"
Click 100 41
xdotool type --delay 30 Набрано; Step
KillX
ExpectPair any "Игрок 1" "X server killed with the name typed, not confirmed"
Note "X server killed with the name typed: stored $(StoredPair)"

# The write at OK failed (Hoplet.conf a folder); the folder is gone before the display: the
# pair that waited in memory is stored as the run ends.
rm -rf "$SETTINGS"
mkdir -p "$SETTINGS"
StartGame "$ONE_JUMP"
WinOneJump
ConfirmName Ожидал
WaitNewWindow '^Хоплет$' 8 >/dev/null || Fail "the failed write at OK was not told"
rmdir "$SETTINGS"
lines=$(wc -l <"$T/game.log")
KillX
ExpectPair any Ожидал "X server killed with a write pending"
[ "$(Lost "$lines")" -eq 0 ] || Fail "a record stored at the end was told lost"
Note "X server killed with a write pending: stored $(StoredPair)"

# Still no file can take it: one line on the terminal says the record is lost.
rm -rf "$SETTINGS"
mkdir -p "$SETTINGS"
StartGame "$ONE_JUMP"
WinOneJump
ConfirmName Потерян
WaitNewWindow '^Хоплет$' 8 >/dev/null || Fail "the failed write at OK was not told"
lines=$(wc -l <"$T/game.log")
KillX
[ "$(Lost "$lines")" -eq 1 ] || Fail "the lost record was not told in one line: $(tail -n +"$((lines + 1))" "$T/game.log")"
[ -d "$SETTINGS" ] || Fail "the folder at the file's place was replaced"
Note "X server killed, nowhere to write: $(tail -n +"$((lines + 1))" "$T/game.log" | grep 'Рекорд потерян')"
rmdir "$SETTINGS"
Note "passed"
