#!/usr/bin/env bash
# Two copies of the game on one settings folder: the better record wins whichever closes last,
# a copy that never won leaves the record alone, and a name is never stored under another
# copy's time.
# Usage: x11_record_copies.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

OneJumpGame
StartX 1400x800x24

# StartCopy VAR DX: starts a copy, moves its window DX pixels sideways by its move handle
# (client (104, 72), 32 x 32), so that the two copies lie side by side, and sets VAR_PID and
# VAR_WIN.
StartCopy() {
    local x0 i id=
    StartGame "$ONE_JUMP"
    # The other copy's window has the same name: find this one by its process.
    for ((i = 0; i < 200; i++)); do
        id=$(xdotool search --all --onlyvisible --pid "$GAME_PID" --name '^Хоплет$' 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && break
        sleep 0.05
    done
    [ -n "$id" ] || Fail "copy $1 showed no window"
    WIN=$id
    Geometry "$WIN"
    x0=$WX
    Drag $((104 + 3 + 16)) $((72 + 40 + 16)) $((104 + 3 + 16 + $2)) $((72 + 40 + 16))
    Geometry "$WIN"
    Near "$WX" $((x0 + $2)) 2 || Fail "copy $1 is at x $WX, not moved from $x0 by $2"
    printf -v "${1}_PID" %s "$GAME_PID"
    printf -v "${1}_WIN" %s "$WIN"
}

# CloseCopy VAR: the copy's exit picture; it must end with status 0.
CloseCopy() {
    local pid=${1}_PID win=${1}_WIN
    WIN=${!win} GAME_PID=${!pid}
    ExitGame
    WaitExit 10
    [ "$GAME_STATUS" -eq 0 ] || Fail "copy $1 ended with status $GAME_STATUS"
}

# Both copies open; A wins first and names its record; B wins later, in a longer time, and
# names its own; then they close in ORDER. The file must hold A's pair throughout.
TwoRecords() {
    local order=$1 a_pair
    rm -f "$SETTINGS"
    StartCopy A -460
    StartCopy B 430
    WIN=$A_WIN GAME_PID=$A_PID
    WinOneJump
    ConfirmName Первый
    ExpectPair any Первый "$order: after A's OK"
    a_pair=$(StoredPair)
    # B started before A won and wins after A's name: a longer time, a record only for B.
    WIN=$B_WIN GAME_PID=$B_PID
    WinOneJump
    ConfirmName Второй
    [ "$(StoredPair)" = "$a_pair" ] || Fail "$order: B's OK replaced A's better record: $(cat "$SETTINGS")"
    for copy in $order; do
        CloseCopy "$copy"
        [ "$(StoredPair)" = "$a_pair" ] || Fail "$order: closing $copy stored $(StoredPair), not $a_pair"
    done
    Note "close order $order: A's $a_pair stands"
}

TwoRecords "A B"
TwoRecords "B A"

# B never wins: A's record, set while B was open, survives B's later close.
rm -f "$SETTINGS"
StartCopy A -460
StartCopy B 430
WIN=$A_WIN GAME_PID=$A_PID
WinOneJump
ConfirmName Единственный
a_pair=$(StoredPair)
CloseCopy A
stamp=$(FileStamp)
CloseCopy B
[ "$(StoredPair)" = "$a_pair" ] || Fail "B, which never won, stored $(StoredPair) over $a_pair"
[ "$(FileStamp)" = "$stamp" ] || Fail "B, which never won, rewrote the file"
Note "B never won: A's $a_pair stands, the file untouched"
Note "passed"
