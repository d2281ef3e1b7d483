#!/usr/bin/env bash
# Started where Qt's platform cannot start, the game ends with status 1 (never the toolkit's
# abort, status 134), writing no settings, and says what is true. With no display named at all it
# says in one line that it needs a graphical session. With one named that fails (a display that
# does not answer, a platform that is not installed, a live display and a broken installation
# that lacks Qt's platform plugins) it never claims there is no session: Qt's own reason stands
# on stderr, and a last line of ours names what was asked for.
# Usage: no_display.sh PATH-TO-hoplet
set -euo pipefail
game=${1:?usage: $0 PATH-TO-hoplet}
T=$(mktemp -d "${TMPDIR:-/tmp}/no_display.XXXXXX")
XVFB=
trap '[ -z "$XVFB" ] || kill "$XVFB" 2>/dev/null || true; rm -rf "$T"' EXIT
mkdir -m 0700 "$T/run" "$T/config"

# shellcheck source=SCRIPTDIR/xvfb.sh
source "$(dirname "$0")/xvfb.sh"
n=$(UnusedDisplay)

NO_SESSION="hoplet: игре нужен графический сеанс (X11 или Wayland)"
failed=0
# Start NAME PROGRAM LAST-LINE QT-REASON ENV-AND-ARGUMENTS...: one start with only ENV set
# besides the basics; the words after "--" are the program's arguments. LAST-LINE is the whole
# of stderr's last line; QT-REASON an extended regular expression for an earlier line of Qt's
# (empty: stderr holds LAST-LINE alone).
Start() {
    local name=$1 program=$2 want=$3 reason=$4 status=0 lines last why=
    shift 4
    local environment=() arguments=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
    [ $# -eq 0 ] || { shift; arguments=("$@"); }
    env -i PATH="$PATH" HOME="$T" XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/config" \
        "${environment[@]}" "$program" "${arguments[@]}" >"$T/out" 2>"$T/err" </dev/null ||
        status=$?
    lines=$(wc -l <"$T/err")
    last=$(tail -n 1 "$T/err")
    if [ "$status" -ne 1 ]; then
        why="status $status, not 1"
    elif [ -s "$T/out" ]; then
        why="it wrote on stdout"
    elif [ "$last" != "$want" ]; then
        why="its last line is not '$want'"
    elif [ -z "$reason" ] && [ "$lines" -ne 1 ]; then
        why="$lines lines on stderr, not 1"
    elif [ -n "$reason" ] && ! head -n -1 "$T/err" | grep -Eq -- "$reason"; then
        why="Qt's reason /$reason/ is not on stderr"
    elif [ -n "$reason" ] && grep -qF "$NO_SESSION" "$T/err"; then
        why="it claims there is no graphical session"
    fi
    if [ -n "$why" ]; then
        echo "no_display: FAIL: $name: $why" >&2
        echo "--- stderr:" >&2
        cat "$T/err" >&2
        failed=1
    else
        echo "no_display: $name: status 1, '$last'"
    fi
}

Named() { echo "hoplet: графическая платформа Qt не запустилась ($1): причина в сообщениях Qt выше"; }

Start "no display named" "$game" "$NO_SESSION: не заданы ни DISPLAY, ни WAYLAND_DISPLAY" ""
Start "an X display that does not answer" "$game" \
    "$(Named "DISPLAY=:$n, WAYLAND_DISPLAY не задан")" "could not connect to display :$n" \
    DISPLAY=":$n"
Start "an X display named by -display that does not answer" "$game" \
    "$(Named "-display :$n, DISPLAY не задан, WAYLAND_DISPLAY не задан")" \
    "could not connect to display :$n" -- -display ":$n"
# Qt tries its Wayland plugin where it has one, and X11 after it.
Start "a Wayland display that does not answer" "$game" \
    "$(Named "WAYLAND_DISPLAY=hoplet-none, DISPLAY не задан")" \
    "Failed to create wl_display|could not connect to display" WAYLAND_DISPLAY=hoplet-none
Start "a platform that is not installed" "$game" \
    "$(Named "QT_QPA_PLATFORM=hoplet-none, DISPLAY не задан, WAYLAND_DISPLAY не задан")" \
    'Could not find the Qt platform plugin "hoplet-none"' QT_QPA_PLATFORM=hoplet-none

# A live display and a broken installation: Qt's plugins are not where Qt looks for them (a
# qt.conf beside the program sends it to an empty folder).
if command -v Xvfb >/dev/null; then
    PrivateXvfb 640x480x24
    XVFB=$XVFB_PID
    live=$XVFB_DISPLAY
    if [ -z "$live" ]; then
        echo "no_display: FAIL: Xvfb gave no display number: $(tail -n 5 "$T/xvfb.log")" >&2
        failed=1
    else
        mkdir "$T/broken" "$T/empty"
        cp "$game" "$(dirname "$game")/Hoplet.dat" "$T/broken/"
        printf '[Paths]\nPlugins=%s\n' "$T/empty" >"$T/broken/qt.conf"
        Start "a live display, Qt's platform plugins missing" "$T/broken/hoplet" \
            "$(Named "DISPLAY=:$live, WAYLAND_DISPLAY не задан")" \
            'Could not find the Qt platform plugin "xcb"' DISPLAY=":$live"
    fi
else
    echo "no_display: a live display, Qt's platform plugins missing: skipped, Xvfb is not installed"
fi

if [ -n "$(ls -A "$T/config")" ]; then
    echo "no_display: FAIL: a start without a platform wrote $(ls -A "$T/config")" >&2
    failed=1
fi
exit "$failed"
