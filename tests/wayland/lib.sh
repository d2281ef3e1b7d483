# shellcheck shell=bash
# Shared helpers of the Wayland tests: a private Weston compositor (headless for screenshots, or
# inside a private Xvfb so that xdotool's pointer reaches it), the game on it, its windows where
# Weston placed them. Sourced by each test after the real-window tests' own helpers.
# shellcheck source=../x11/lib.sh
# shellcheck disable=SC2034  # the variables set here are read by the tests that source this

# Weston's X server takes the lowest display number whose lock file is free, while an Xvfb given
# -displayfd (as every other real-window test starts one) chooses by its sockets alone and takes
# no lock, unlinking a socket file it finds in its way: two kinds of server that can meet on one
# number when tests run side by side. Each Wayland test therefore runs in a mount and network
# namespace of its own, with a private folder of X sockets and private abstract sockets; the
# lock files stay shared, so Weston still never takes a number another server locked. An X
# server compiles its keymap into a file named after its display number (server-0.xkm), which
# the Xvfb of every such test would then share, and a server that read another's half-written
# file failed to start ("Failed to compile keymap"): that folder is private too. Where no
# namespace may be made, the test runs as it is.
if [ -z "${HOPLET_PRIVATE_X:-}" ] && command -v unshare >/dev/null; then
    for how in "--mount --net" "--map-root-user --mount --net"; do
        # shellcheck disable=SC2086  # the options are meant to split
        unshare $how true 2>/dev/null || continue
        # shellcheck disable=SC2016,SC2086  # expanded by the inner shell; the options split
        HOPLET_PRIVATE_X=1 exec unshare $how bash -c \
            'mkdir -p -m 1777 /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix &&
             { [ ! -d /var/lib/xkb ] || mount -t tmpfs tmpfs /var/lib/xkb; } &&
             exec bash "$@"' - "$0" "$@"
    done
fi
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"
WL_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

for tool in weston weston-screenshooter weston-debug convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "$TEST_NAME: skipped: $tool is not installed" >&2
        exit 77
    fi
done

unset DISPLAY QT_QPA_PLATFORM
# A plain desktop: one colour, no panel, no animations, nothing that moves on its own.
cat >"$T/weston.ini" <<'EOF'
[core]
idle-time=0

[shell]
background-color=0xff204060
panel-position=none
animation=none
startup-animation=none
focus-animation=none
close-animation=none
locking=false
EOF

WESTON_PID=
XWAYLAND=

# The game's output shows without its protocol log.
FailDetails() {
    [ -s "$T/game.log" ] || return 0
    echo "--- the game's output (its protocol log is in $T/game.log):"
    GameErrors | tail -n 20
}

# StartWeston BACKEND ARGS...: Weston with the pixman renderer on its own socket; BACKEND is
# headless or x11 (the latter inside the Xvfb of $DISPLAY). With --xwayland among ARGS, XWAYLAND
# gets the display of its X server.
StartWeston() {
    local backend=$1 i
    shift
    WAYLAND_DISPLAY='' weston --config="$T/weston.ini" --socket=hoplet-test --debug \
        --backend="$backend-backend.so" --use-pixman "$@" >"$T/weston.log" 2>&1 &
    WESTON_PID=$!
    PIDS+=("$WESTON_PID")
    for ((i = 0; i < 200; i++)); do
        [ -S "$XDG_RUNTIME_DIR/hoplet-test" ] && break
        kill -0 "$WESTON_PID" 2>/dev/null || Fail "weston ended: $(tail -n 5 "$T/weston.log")"
        sleep 0.02
    done
    [ -S "$XDG_RUNTIME_DIR/hoplet-test" ] || Fail "weston made no socket: $(tail -n 5 "$T/weston.log")"
    export WAYLAND_DISPLAY=hoplet-test
    XWAYLAND=
    if [[ " $* " == *" --xwayland "* ]]; then
        for ((i = 0; i < 500; i++)); do
            XWAYLAND=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$T/weston.log")
            [ -n "$XWAYLAND" ] && break
            sleep 0.02
        done
        [ -n "$XWAYLAND" ] || Fail "weston started no X server: $(tail -n 5 "$T/weston.log")"
    fi
}

# StartWestonInX [WESTON-ARGS...]: Weston as a window of a private Xvfb, which xdotool's pointer
# reaches; the pointer starts in the screen's corner, as Weston follows it by its movements.
StartWestonInX() {
    local i
    StartX 1024x768x24
    StartWeston x11 --width=1024 --height=768 "$@"
    for ((i = 0; i < 100; i++)); do
        xdotool search --onlyvisible --class 'Weston Compositor' >/dev/null 2>&1 && break
        sleep 0.05
    done
    [ "$i" -lt 100 ] || Fail "weston's window did not show in the X server"
    xdotool mousemove 0 0
}

# PointerAt TITLE: "X Y" where the compositor last put the pointer on the window TITLE, in its
# pixels ("- -" while it is not on it); natively from the game's protocol log, with "busy" in
# place of it while a ping of Weston's is unanswered (Weston then shows a busy cursor and keeps
# the pointer's events from the window); through the X server of $GAME_X, the game's X
# client, from that server's pointer, which follows only what Weston tells it.
PointerAt() {
    local x y pings win X Y WINDOW SCREEN
    if [ -z "${GAME_X:-}" ]; then
        read -r x y pings <<<"$("$PYTHON" "$WL_DIR/wayland.py" pointer "$T/game.log" "$1")"
        if [ "$pings" = 0 ]; then echo "$x $y"; else echo busy; fi
        return 0
    fi
    win=$(DISPLAY=$GAME_X xdotool search --name "^$1\$" 2>/dev/null | sed -n '1p')
    [ -n "$win" ] || { echo "- -"; return 0; }
    # Where the X server has the window on its screen (xdotool would add its frame's offset).
    read -r x y < <(DISPLAY=$GAME_X xwininfo -id "$win" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
    eval "$(DISPLAY=$GAME_X xdotool getmouselocation --shell)"
    echo "$((X - x)) $((Y - y))"
}

# PointerOn TITLE X Y: the pointer to a window pixel of TITLE's window (at WX, WY), and a wait
# until the game has been told it is there: the pointer's first events after a window shows are
# no surer to arrive than the window's first frame (seen: none at all reached a game under
# load). A small move each time, so that every look follows a motion; now and then an X window
# mapped and closed under the pointer, whose crossing tells Weston the pointer's true place again
# (it otherwise follows the X pointer only by its movements).
PointerOn() {
    local title=$1 x=$2 y=$3 i j at=
    for ((i = 0; i < 40; i++)); do
        MoveTo $((x + i % 2)) "$y"
        for ((j = 0; j < 5; j++)); do
            at=$(PointerAt "$title")
            if [ "$at" = "$((x + i % 2)) $y" ]; then
                [ "$i" -eq 0 ] || Note "the pointer reached '$title' after $((i + 1)) moves"
                return 0
            fi
            sleep 0.05
        done
        [ $((i % 4)) -ne 3 ] || CrossPointer
    done
    Fail "the pointer never reached '$title' at ($x, $y) within 10 s: the game last had it at" \
        "'$at', Weston's X server has it at $(xdotool getmouselocation 2>&1)"
}

# CrossPointer: a small X window mapped under the pointer and closed again, in Weston's X server.
CrossPointer() {
    local X Y SCREEN WINDOW pid i
    eval "$(xdotool getmouselocation --shell)"
    xev -name hoplet-crossing -geometry "8x8+$((X - 4))+$((Y - 4))" >/dev/null 2>&1 &
    pid=$!
    for ((i = 0; i < 40; i++)); do
        xdotool search --onlyvisible --name '^hoplet-crossing$' >/dev/null 2>&1 && break
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# StopWeston: ends the compositor (and with it every client still connected).
StopWeston() {
    [ -n "$WESTON_PID" ] || return 0
    kill "$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
    Forget "$WESTON_PID"
    WESTON_PID=
}

# StartWaylandGame ENV...: the game as a client of the compositor, its protocol logged, with the
# given extra environment (QT_QPA_PLATFORM=xcb DISPLAY=... to go through XWayland).
StartWaylandGame() {
    : >"$T/game.log"
    env WAYLAND_DEBUG=client "$@" "$GAME" >>"$T/game.log" 2>&1 &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
}

# StopGame: ends the game if it still runs.
StopGame() {
    [ -n "$GAME_PID" ] || return 0
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    Forget "$GAME_PID"
    GAME_PID=
}

# Views: "X Y W H TITLE" of each window on the compositor, topmost first.
Views() { weston-debug scene-graph 2>/dev/null | "$PYTHON" "$WL_DIR/wayland.py" views; }

# WaitView TITLE [SCALE] [SECONDS]: waits for a window of that exact title and sets WX, WY (its
# top-left corner, in screenshot pixels: compositor pixels times SCALE), WW and WH. A window of
# the X server comes with a shadow around it that Weston draws; the size the window has in
# compositor pixels (470 x 470 for the main window) is given in W and H when it is known.
WaitView() {
    local title=$1 scale=${2:-1} limit=$((${3:-10} * 20)) i x y w h name
    for ((i = 0; i < limit; i++)); do
        while read -r x y w h name; do
            [ "$name" = "$title" ] || continue
            if [ -n "${VIEW_SIZE:-}" ] && [ "$w" -gt "$VIEW_SIZE" ]; then
                # The shadow is as wide on each side.
                x=$((x + (w - VIEW_SIZE) / 2)) y=$((y + (h - VIEW_SIZE) / 2))
                w=$VIEW_SIZE h=$VIEW_SIZE
            fi
            WX=$((x * scale)) WY=$((y * scale)) WW=$((w * scale)) WH=$((h * scale))
            return 0
        done < <(Views)
        if [ -n "$GAME_PID" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
            Fail "the game ended before its window '$title' showed"
        fi
        sleep 0.05
    done
    Fail "no window '$title' on the compositor within ${3:-10} s: $(Views)"
}

# TopView: the title of the topmost window. The whole list is read: a reader that stopped at the
# first line would break the writer's pipe, and the pipeline would fail.
TopView() { Views | sed -n '1p' | cut -d' ' -f5-; }

# WestonShot NAME: a frame of the headless compositor, as a PPM; sets SHOT.
WestonShot() {
    local png frames
    SHOT_NO=$((SHOT_NO + 1))
    SHOT=$T/$(printf '%02d' "$SHOT_NO")-$1.ppm
    mkdir -p "$T/frames"
    rm -f "$T"/frames/*.png
    (cd "$T/frames" && weston-screenshooter >/dev/null 2>&1) || Fail "weston-screenshooter failed"
    frames=("$T"/frames/*.png)
    png=${frames[0]}
    [ -f "$png" ] || Fail "weston-screenshooter wrote no frame"
    convert "$png" -depth 8 "$SHOT" || Fail "could not convert $png"
}

# WaitDesktop: a frame of the empty desktop, once the shell has painted its colour; sets DESKTOP.
WaitDesktop() {
    local i
    for ((i = 0; i < 50; i++)); do
        WestonShot desktop
        DESKTOP=$SHOT
        [ "$(Pixels px "$SHOT" 0 0 500 380 1000 700 | sort -u)" = "32 64 96" ] && return 0
        sleep 0.05
    done
    Fail "the desktop was never painted: $(Pixels px "$SHOT" 0 0)"
}

# WaitWestonBoard EXPECTED SCALE: polls the compositor's frames until the board reads EXPECTED.
WaitWestonBoard() { WaitBoard "$1" "$2" WestonShot; }

# GameErrors: the game's output without the protocol log: what a player would see on stderr.
GameErrors() { grep -Ev '^\[ *[0-9]+\.[0-9]+\] ' "$T/game.log" || true; }

# Sent TITLE REQUEST: how many requests of that name the window TITLE sent.
Sent() { "$PYTHON" "$WL_DIR/wayland.py" requests "$T/game.log" "$1" "$2"; }

# InputRects TITLE: how many rectangles make the input region of the window TITLE.
InputRects() { "$PYTHON" "$WL_DIR/wayland.py" input "$T/game.log" "$1"; }

# ParentOf TITLE: the title of the window that TITLE names as its parent, "-" for none.
ParentOf() { "$PYTHON" "$WL_DIR/wayland.py" parent "$T/game.log" "$1"; }

# Focused TITLE: "yes" when the keyboard entered the window TITLE.
Focused() { "$PYTHON" "$WL_DIR/wayland.py" focus "$T/game.log" "$1"; }
