#!/usr/bin/env bash
# The game's manners as a command: --help and --version answer on stdout with status 0, a wrong
# option or argument is named on stderr with status 2, and each answers before any display is
# looked for (so without one, or with one that does not answer, and with no window). Qt's own
# options still reach Qt: with them the game opens on the display they name.
# Usage: command_line.sh PATH-TO-hoplet VERSION
set -euo pipefail
game=${1:?usage: $0 PATH-TO-hoplet VERSION}
version=${2:?usage: $0 PATH-TO-hoplet VERSION}
T=$(mktemp -d "${TMPDIR:-/tmp}/command_line.XXXXXX")
PIDS=()
# shellcheck disable=SC2317  # run by the trap
Cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$T"
}
trap Cleanup EXIT
mkdir -m 0700 "$T/run" "$T/config"

# shellcheck source=SCRIPTDIR/xvfb.sh
source "$(dirname "$0")/xvfb.sh"
n=$(UnusedDisplay)

USAGE='^Использование: hoplet '
VERSION="^hoplet $version\$"
failed=0
# Answer NAME STATUS STREAM REGEX ARGUMENTS...: the game with these arguments ends with STATUS,
# the first line of STREAM (out or err) matching REGEX and the other stream empty; once with no
# display named and once with an X display that does not answer, which the game must not look for.
Answer() {
    local name=$1 status=$2 stream=$3 regex=$4 display got other
    shift 4
    for display in none ":$n"; do
        got=0
        if [ "$display" = none ]; then
            env -i PATH="$PATH" HOME="$T" XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/config" \
                "$game" "$@" >"$T/out" 2>"$T/err" </dev/null || got=$?
        else
            env -i PATH="$PATH" HOME="$T" XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/config" \
                DISPLAY="$display" "$game" "$@" >"$T/out" 2>"$T/err" </dev/null || got=$?
        fi
        other=out
        [ "$stream" = out ] && other=err
        if [ "$got" -ne "$status" ] || ! head -n 1 "$T/$stream" | grep -Eq -- "$regex" ||
            [ -s "$T/$other" ]; then
            echo "command_line: FAIL: $name (display $display): status $got, wanted $status with" \
                "/$regex/ on std$stream alone" >&2
            echo "--- stdout:" >&2; cat "$T/out" >&2
            echo "--- stderr:" >&2; cat "$T/err" >&2
            failed=1
            return
        fi
    done
    echo "command_line: $name: status $status, std$stream: $(head -n 1 "$T/$stream")"
}

Answer "--help" 0 out "$USAGE" --help
Answer "-h" 0 out "$USAGE" -h
Answer "--help among Qt's options" 0 out "$USAGE" -platform xcb -style fusion --help
Answer "--version" 0 out "$VERSION" --version
Answer "-v" 0 out "$VERSION" -v
Answer "an unknown option" 2 err '^hoplet: неизвестный параметр «--bogus»$' --bogus
Answer "an unknown option after one dash" 2 err '^hoplet: неизвестный параметр «-bogus»$' -bogus
Answer "an unknown option beside --help" 2 err '^hoplet: неизвестный параметр «--bogus»$' \
    --help --bogus
Answer "an argument" 2 err '^hoplet: лишний аргумент «Hoplet\.dat»' Hoplet.dat
Answer "Qt's option without its value" 2 err '^hoplet: у параметра «-platform» нет значения$' \
    -platform
Answer "a value for an option that takes none" 2 err \
    '^hoplet: параметр «--version=2» не принимает значения$' --version=2

# Qt's options reach Qt: beside -style, the window opens on the display that -display names, with
# no DISPLAY set (and a UTF-8 locale, without which Qt garbles the Russian title it is found by).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    PrivateXvfb 800x600x24
    PIDS+=("$XVFB_PID")
    live=$XVFB_DISPLAY
    [ -n "$live" ] || { echo "command_line: FAIL: Xvfb gave no display number" >&2; exit 1; }
    # Its own settings folder: this run stores its record when it closes.
    env -i PATH="$PATH" HOME="$T" XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/game-config" \
        SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 "$game" -platform xcb -display ":$live" -style fusion \
        >"$T/game.log" 2>&1 </dev/null &
    game_pid=$!
    PIDS+=("$game_pid")
    window=
    for ((i = 0; i < 200; i++)); do
        window=$(DISPLAY=":$live" xdotool search --onlyvisible --name '^Хоплет$' 2>/dev/null |
            head -n 1) || true
        [ -n "$window" ] && break
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$window" ]; then
        echo "command_line: FAIL: with -platform xcb -display :$live -style fusion no window" \
            "opened there" >&2
        cat "$T/game.log" >&2
        failed=1
    else
        kill -TERM "$game_pid"
        status=0
        wait "$game_pid" || status=$?
        if [ "$status" -ne 0 ]; then
            echo "command_line: FAIL: the game started with Qt's options ended with status $status" >&2
            failed=1
        else
            echo "command_line: Qt's options: the window opened on :$live"
        fi
    fi
else
    echo "command_line: Qt's options: skipped, Xvfb or xdotool is not installed"
fi

if [ -n "$(ls -A "$T/config")" ]; then
    echo "command_line: FAIL: an answer wrote $(ls -A "$T/config")" >&2
    failed=1
fi
exit "$failed"
