#!/usr/bin/env bash
# A record the settings file cannot take is never lost in silence. Each row: a settings folder
# set up the way real homes have them, a win, and the outcome. The game runs as an ordinary user
# where permissions matter (root writes everywhere). A write that fails is told at OK and again
# at the exit, in Russian, in a message beside the board that stops neither the board nor the
# exit picture; a held lock delays the write, never the window; a lock nobody holds never
# blocks it; a pipe where a file belongs stalls nothing; a file too large to read is told once
# and never replaced; a root run leaves the player's file the player's.
# Usage: x11_record_faults.sh PATH-TO-hoplet PATH-TO-x11_wm_delete
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
WM_DELETE=${2:?usage: $0 PATH-TO-hoplet PATH-TO-x11_wm_delete}
command -v setpriv >/dev/null || { echo "$TEST_NAME: skipped: setpriv is not installed" >&2; exit 77; }

OneJumpGame
: >>"$T/game.log"
# A screen with room beside the board for the message, as desktops have.
StartX 1600x900x24
OLD='[Settings]
MinTime=360000
RecName=Старый'

# The player: nobody, when the test runs as root, so that the folder's protection holds.
AS_PLAYER=()
if [ "$(id -u)" -eq 0 ]; then
    AS_PLAYER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 0755 "$T" "$T/game"
    chmod -R a+rX "$T/game"
fi
Own() { [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$@"; }

# StartPlayer [NAME=VALUE...]: the game as the player, with a runtime folder of its own and only
# the settings folders given.
StartPlayer() {
    local run=$T/run-player
    rm -rf "$run"
    mkdir -m 0700 "$run"
    Own "$run"
    "${AS_PLAYER[@]}" env -u XDG_CONFIG_HOME XDG_RUNTIME_DIR="$run" "$@" "$ONE_JUMP" \
        >>"$T/game.log" 2>&1 &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
    WIN=$(WaitWindow '^Хоплет$') || Fail "the main window did not appear within 10 s"
}

# WaitTold WHAT [SHOWN]: waits for a message telling of a record not stored, other than the one
# already SHOWN; sets TOLD.
WaitTold() {
    local i id
    for ((i = 0; i < 160; i++)); do
        for id in $(xdotool search --onlyvisible --name '^Хоплет$' 2>/dev/null); do
            if [ "$id" != "$WIN" ] && [ "$id" != "${2:-}" ]; then
                TOLD=$id
                return 0
            fi
        done
        sleep 0.05
    done
    Shot told
    Fail "$1: nobody was told"
}

# CloseTold [WINDOW]: the message closed the way a window manager closes it.
CloseTold() {
    local told=${1:-$TOLD}
    "$WM_DELETE" "$told" || Fail "could not close the message"
    WaitGone "$told" 5 || Fail "the message stayed open"
}

# TellsBesideTheBoard WHAT: the message $TOLD lies off the main window, and the board still
# takes a drag while it is open: the marble lifted from cell 22 leaves its hole, then goes back.
TellsBesideTheBoard() {
    local tx ty tw th
    Geometry "$TOLD"
    tx=$WX ty=$WY tw=$WW th=$WH
    Geometry "$WIN"
    if [ $((tx + tw)) -gt "$WX" ] && [ "$tx" -lt $((WX + WW)) ] &&
        [ $((ty + th)) -gt "$WY" ] && [ "$ty" -lt $((WY + WH)) ]; then
        Shot over-board
        Fail "$1: the message (${tw}x$th at $tx,$ty) lies over the board (${WW}x$WH at $WX,$WY)"
    fi
    WaitBoard "$START" || Fail "$1: board reads $BOARD"
    MoveTo "$(CellX 22)" "$(CellY 22)"
    xdotool mousedown 1; Step
    MoveTo "$(CellX 24)" $(($(CellY 24) + 40))
    Shot dragging
    [ "$(Board)" != "$START" ] || Fail "$1: the board took no drag while the message was open"
    MoveTo "$(CellX 22)" "$(CellY 22)"
    xdotool mouseup 1; Step
}

# Look FILE: what a write would change of FILE, read without blocking on a pipe.
Look() {
    stat -c '%F %i %y %a' "$1" 2>/dev/null || echo absent
    [ ! -f "$1" ] || cat "$1"
}

# FailedRow NAME FILE REASON ENV...: the game (with ENV) wins, its record cannot reach FILE;
# told at OK beside the board, which goes on working, told again at the exit (the exit picture
# works with the message open), FILE as it was, and the last try told on the terminal with
# REASON, in Russian.
FailedRow() {
    local name=$1 file=$2 reason=$3 before lines last first
    shift 3
    before=$(Look "$file")
    lines=$(wc -l <"$T/game.log")
    StartPlayer "$@"
    WinOneJump
    ConfirmName Вера
    WaitTold "$name, at OK"
    first=$TOLD
    TellsBesideTheBoard "$name"
    ExitGame
    WaitTold "$name, at the exit" "$first"
    CloseTold "$first"
    CloseTold
    WaitExit 10
    [ "$GAME_STATUS" -eq 0 ] || Fail "$name: the game ended with status $GAME_STATUS"
    [ "$(Look "$file")" = "$before" ] || Fail "$name: $file changed"
    last=$(tail -n +"$((lines + 1))" "$T/game.log" | grep 'Рекорд потерян' | tail -n 1)
    [ -n "$last" ] || Fail "$name: the last try, when the message closed, was not told on the terminal"
    [[ $last == *": $reason"* ]] || Fail "$name: told as \"$last\", not \"$reason\""
    # Paths aside, nothing but Russian.
    [[ $(sed -E 's#/[^ :«»]*##g' <<<"$last") != *[A-Za-z]* ]] ||
        Fail "$name: English in the message: $last"
    Note "$name: told at OK beside the board and at the exit (\"$reason\"), the file as it was"
}

# Row: the settings folder read-only to the player.
rm -rf "$XDG_CONFIG_HOME/Hoplet"
mkdir -p "$XDG_CONFIG_HOME/Hoplet"
printf '%s\n' "$OLD" >"$SETTINGS"
chmod 0755 "$XDG_CONFIG_HOME" "$XDG_CONFIG_HOME/Hoplet" "$HOME"
chmod 0644 "$SETTINGS"
[ "$(id -u)" -eq 0 ] || chmod 0555 "$XDG_CONFIG_HOME/Hoplet"
readonly_reason="файл только для чтения"
[ "$(id -u)" -eq 0 ] || readonly_reason="в папке не создать файл: нет прав доступа"
FailedRow "read-only folder" "$SETTINGS" "$readonly_reason" HOME="$HOME" \
    XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
[ "$(id -u)" -eq 0 ] || chmod 0755 "$XDG_CONFIG_HOME/Hoplet"

# Row: a home the player cannot write, and no XDG_CONFIG_HOME.
locked_home=$T/locked-home
mkdir -p "$locked_home"
chmod 0755 "$locked_home"
[ "$(id -u)" -eq 0 ] || chmod 0555 "$locked_home"
FailedRow "unwritable home" "$locked_home/.config/Hoplet/Hoplet.conf" \
    "папку «$locked_home/.config/Hoplet» не создать: нет прав доступа" HOME="$locked_home"
[ ! -e "$locked_home/.config" ] || Fail "unwritable home: a folder was made in it"

# Row: Hoplet.conf with mode 0444, in the player's own folder.
own=$T/player-config
mkdir -p "$own/Hoplet"
printf '%s\n' "$OLD" >"$own/Hoplet/Hoplet.conf"
chmod 0444 "$own/Hoplet/Hoplet.conf"
chmod 0755 "$own"
Own "$own"
FailedRow "mode 0444" "$own/Hoplet/Hoplet.conf" "файл только для чтения" HOME="$HOME" \
    XDG_CONFIG_HOME="$own"

# Row: a full small filesystem: the settings folder on a 64 KiB tmpfs of the game's own mount
# namespace, filled up after the old record was written.
if command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
    full=$T/full-config
    mkdir -p "$full"
    chmod 0755 "$full"
    # shellcheck disable=SC2016  # expanded by the shell inside the new mount namespace
    fill='mount -t tmpfs -o size=64k tmpfs "$0" && mkdir "$0/Hoplet" &&
printf "%s\n" "$1" >"$0/Hoplet/Hoplet.conf" && chown -R "$2" "$0/Hoplet" &&
{ dd if=/dev/zero of="$0/filler" bs=4k 2>/dev/null || true; } && shift 2 && exec "$@"'
    before_full=$(grep -c 'Рекорд не сохранён' "$T/game.log" || true)
    run=$T/run-player
    rm -rf "$run"
    mkdir -m 0700 "$run"
    Own "$run"
    owner=$(id -u):$(id -g)
    [ "$(id -u)" -ne 0 ] || owner=65534:65534
    unshare -m sh -c "$fill" "$full" "$OLD" "$owner" "${AS_PLAYER[@]}" env -u XDG_CONFIG_HOME \
        XDG_RUNTIME_DIR="$run" HOME="$HOME" XDG_CONFIG_HOME="$full" "$ONE_JUMP" \
        >>"$T/game.log" 2>&1 &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
    WIN=$(WaitWindow '^Хоплет$') || Fail "full disk: the main window did not appear within 10 s"
    WinOneJump
    ConfirmName Вера
    WaitTold "full disk, at OK"
    CloseTold
    ExitGame
    WaitTold "full disk, at the exit"
    CloseTold
    WaitExit 10
    [ "$GAME_STATUS" -eq 0 ] || Fail "full disk: the game ended with status $GAME_STATUS"
    [ "$(grep -c 'Рекорд не сохранён' "$T/game.log" || true)" -gt "$before_full" ] ||
        Fail "full disk: the last try was not told on the terminal"
    grep 'Рекорд потерян' "$T/game.log" | tail -n 1 | grep -q ': на диске нет места\.' ||
        Fail "full disk: not told as such: $(grep 'Рекорд потерян' "$T/game.log" | tail -n 1)"
    Note "full disk: told at OK and at the exit, as \"на диске нет места\""
else
    Note "full disk: skipped, no private mount here"
fi

# Row: Hoplet.conf a pipe: the game starts, the pipe is a file it cannot use, told at the first
# write, and a signal still ends it.
pipe_config=$T/pipe-config
mkdir -p "$pipe_config/Hoplet"
mkfifo "$pipe_config/Hoplet/Hoplet.conf"
chmod 0755 "$pipe_config"
Own "$pipe_config"
FailedRow "Hoplet.conf a pipe" "$pipe_config/Hoplet/Hoplet.conf" "это не обычный файл" \
    HOME="$HOME" XDG_CONFIG_HOME="$pipe_config"
told=$(grep -c 'Рекорд не сохранён' "$T/game.log" || true)
StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$pipe_config"
kill -TERM "$GAME_PID"
WaitExit 10
[ -p "$pipe_config/Hoplet/Hoplet.conf" ] || Fail "the pipe was replaced"
# Ending on a signal, no window would be seen: the terminal is told.
[ "$(grep -c 'Рекорд не сохранён' "$T/game.log" || true)" -gt "$told" ] ||
    Fail "Hoplet.conf a pipe: the write at SIGTERM failed untold"
Note "Hoplet.conf a pipe: SIGTERM ends the game (status $GAME_STATUS), told on the terminal"

# Row: Hoplet.dat a pipe: the layouts message at once, no hang.
mkdir -p "$T/pipe-game"
cp "$T/game/hoplet" "$T/pipe-game/"
mkfifo "$T/pipe-game/Hoplet.dat"
chmod -R a+rX "$T/pipe-game"
"${AS_PLAYER[@]}" env XDG_RUNTIME_DIR="$T/run-player" "$T/pipe-game/hoplet" >>"$T/game.log" 2>&1 &
GAME_PID=$!
PIDS+=("$GAME_PID")
TOLD=$(WaitWindow '^Хоплет$' 8) || { Shot pipe-dat; Fail "Hoplet.dat a pipe: no message"; }
CloseTold
WaitExit 10
[ "$GAME_STATUS" -ne 0 ] || Fail "Hoplet.dat a pipe: the game ended with status 0"
Note "Hoplet.dat a pipe: the layouts message at once, status $GAME_STATUS"

# HoldLock SECONDS: another copy holds the lock every writer of the settings file takes (the
# kernel's, on its folder) for that long, and then lets it go.
HoldLock() {
    local taken=$T/lock-taken i
    rm -f "$taken"
    "$PYTHON" -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[3], "w").close()
time.sleep(float(sys.argv[2]))' "$(dirname "$SETTINGS")" "$1" "$taken" &
    PIDS+=($!)
    for ((i = 0; i < 100; i++)); do [ -e "$taken" ] && return 0; sleep 0.05; done
    Fail "the lock was not taken"
}

# Row: the lock held for 10 s by another program: OK closes the name window at once, the write
# lands once the lock is free, while the game runs.
rm -rf "$XDG_CONFIG_HOME/Hoplet"
mkdir -p "$XDG_CONFIG_HOME/Hoplet"
printf '%s\n' "$OLD" >"$SETTINGS"
Own "$XDG_CONFIG_HOME"
StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
WinOneJump
HoldLock 10
ConfirmName Вера
ExpectPair 360000 Старый "lock held: before the lock is free"
for ((i = 0; i < 300; i++)); do HoldsPair any Вера && break; sleep 0.05; done
ExpectPair any Вера "lock held for 10 s, once free"
ExitGame
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "lock held: the game ended with status $GAME_STATUS"
Note "lock held for 10 s: the name window closed at once, the record landed once free"

# Row: the lock still held at the exit: the player is told the record waits, the game goes on
# trying, and ends by itself once it has landed.
printf '%s\n' "$OLD" >"$SETTINGS"
Own "$SETTINGS"
StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
WinOneJump
HoldLock 6
ConfirmName Поздний
ExitGame
WaitTold "lock held at the exit"
ExpectPair 360000 Старый "lock held at the exit: while held"
WaitExit 20
[ "$GAME_STATUS" -eq 0 ] || Fail "lock held at the exit: the game ended with status $GAME_STATUS"
ExpectPair any Поздний "lock held at the exit: once free"
Note "lock held at the exit: told, landed once free, then the game ended"

# Row: locks nobody holds, which the player can neither open nor remove: an earlier build's
# lock left by a run under sudo (root's, 0600), and a folder at QSettings' own lock's name. The
# record lands at OK, nobody is told, and what lies there stays.
printf '%s\n' "$OLD" >"$SETTINGS"
Own "$XDG_CONFIG_HOME"
printf '999999\nhoplet\nelsewhere\n' >"$SETTINGS.hoplet-lock"
chmod 0600 "$SETTINGS.hoplet-lock"
mkdir "$SETTINGS.lock"
StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
WinOneJump
ConfirmName Свободно
WaitPair any Свободно "locks nobody holds"
if TOLD=$(WaitNewWindow '^Хоплет$' 1); then Fail "locks nobody holds: the player was told"; fi
ExitGame
WaitExit 10
if [ ! -f "$SETTINGS.hoplet-lock" ] || [ ! -d "$SETTINGS.lock" ]; then Fail "locks nobody holds: removed"; fi
rm -rf "$SETTINGS.hoplet-lock" "$SETTINGS.lock"
Note "locks nobody holds (another user's, a folder): the record landed at OK, untold"

# Row: a file too large to read (a sparse 1 GB): the start does not stall, the record is told
# once at OK and kept in memory, the exit tells nothing more, and the file is never replaced.
big=$T/big-config
mkdir -p "$big/Hoplet"
printf '%s\n' "$OLD" >"$big/Hoplet/Hoplet.conf"
truncate -s 1G "$big/Hoplet/Hoplet.conf"
chmod 0755 "$big"
Own "$big"
before=$(stat -c '%i %s %y' "$big/Hoplet/Hoplet.conf")
StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$big"
WinOneJump
ConfirmName Большой
WaitTold "1 GB file, at OK"
TellsBesideTheBoard "1 GB file"
CloseTold
ExitGame
if TOLD=$(WaitNewWindow '^Хоплет$' 2); then Fail "1 GB file: told again at the exit"; fi
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "1 GB file: the game ended with status $GAME_STATUS"
[ "$(stat -c '%i %s %y' "$big/Hoplet/Hoplet.conf")" = "$before" ] || Fail "1 GB file: replaced"
Note "1 GB file: told once, never replaced"

# Row: the game run as root on the player's settings (sudo): the file stays the player's, with
# its mode, and the player's next game reads the record (its exit, with nothing new, tells
# nothing and writes nothing).
if [ "$(id -u)" -eq 0 ]; then
    printf '%s\n' "$OLD" >"$SETTINGS"
    chmod 0600 "$SETTINGS"
    Own "$XDG_CONFIG_HOME"
    AS_ROOT=("${AS_PLAYER[@]}")
    AS_PLAYER=()
    StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
    WinOneJump
    ConfirmName Корень
    WaitPair any Корень "a root run"
    ExitGame
    WaitExit 10
    AS_PLAYER=("${AS_ROOT[@]}")
    [ "$(stat -c '%u:%g %a' "$SETTINGS")" = "65534:65534 600" ] ||
        Fail "a root run: the file is now $(stat -c '%U:%G %a' "$SETTINGS")"
    stamp=$(FileStamp)
    StartPlayer HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
    Geometry "$WIN"
    WaitBoard "$START" || Fail "the player after a root run: board reads $BOARD"
    ExitGame
    if TOLD=$(WaitNewWindow '^Хоплет$' 2); then Fail "the player after a root run: told"; fi
    WaitExit 10
    [ "$GAME_STATUS" -eq 0 ] || Fail "the player after a root run: status $GAME_STATUS"
    [ "$(FileStamp)" = "$stamp" ] || Fail "the player after a root run: the file was rewritten"
    Note "a root run: the file stays 65534:65534 600, and the player's game reads it"
else
    Note "a root run: skipped, the test does not run as root"
fi
Note "passed"
