#!/usr/bin/env bash
# Under a real window manager (openbox): the main window stays frameless and round; every window
# the program opens takes the keyboard focus; the chooser and the name window belong to the main
# window (no task-bar entry of their own) and the name window stays above it after a click on
# the board; the fixed dialogs offer no maximize; the About box and the rules message open centred
# on the main window.
# Usage: x11_openbox.sh PATH-TO-hoplet PATH-TO-x11_wm_delete
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
WM_DELETE=${2:?the WM_DELETE_WINDOW sender}
if ! command -v openbox >/dev/null; then
    echo "$TEST_NAME: skipped: openbox is not installed" >&2
    exit 77
fi

# The program with a layouts file of our own beside it: two marbles, one jump into the centre.
mkdir "$T/game"
cp "$GAME" "$(dirname "$GAME")"/*.wav "$T/game/"
printf 'MAP:One jump\r\n--000--\r\n--000--\r\n0000000\r\n0110000\r\n0000000\r\n--000--\r\n--000--\r\n' \
    >"$T/game/Hoplet.dat"
START=$(Peg layout "$T/game/Hoplet.dat")

StartX 1024x768x24
StartOpenbox

Hex() { printf '0x%x' "$1"; }
Active() { xdotool getactivewindow 2>/dev/null || echo none; }
# WaitActive WINDOW WHAT: the window manager gives the window the focus soon after it shows.
WaitActive() {
    local i
    for ((i = 0; i < 40; i++)); do
        [ "$(Active)" = "$1" ] && return 0
        sleep 0.05
    done
    Fail "$2 opened without the focus: the active window is $(Active), not $1"
}
# NoMaximize WINDOW WHAT: a fixed window offers no maximize action.
NoMaximize() {
    local actions
    actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions != *MAXIMIZE* ]] || Fail "$2 offers maximize: $actions"
}
# OwnedByMain WINDOW WHAT: transient for the main window, which keeps it above the main window
# and out of the task bar.
OwnedByMain() {
    local owner
    owner=$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
    [ "$owner" = "$(Hex "$WIN")" ] || Fail "$2 is not owned by the main window $(Hex "$WIN"): WM_TRANSIENT_FOR '$owner'"
}
# Close WINDOW: the close box.
Close() {
    "$WM_DELETE" "$1"
    WaitGone "$1" || Fail "window $1 did not close"
}

StartGame "$T/game/hoplet"
Geometry
MAIN_X=$WX MAIN_Y=$WY
Note "main window $WIN at $WX,$WY size ${WW}x$WH"
WaitActive "$WIN" "the main window"
# Frameless: the window manager's frame is no larger than the window, and the shape holds.
frame=$(xprop -id "$WIN" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
[ -z "$frame" ] || [ "$frame" = "0, 0, 0, 0" ] || Fail "the main window has a frame: $frame"
shape=$(xwininfo -id "$WIN" -shape | sed -n 's/.*Window shape extents: *//p')
[ "$shape" = "447x448+20+19" ] || Fail "shape extents '$shape', not 447x448+20+19"
WaitBoard "$START" || Fail "board reads $BOARD, not $START"
read -r r g b <<<"$(Px 5 5)"
[ "$r $g $b" != "255 255 192" ] || Fail "the corner outside the ellipse shows the background"

# Each window the menu opens: focused, no maximize; the chooser also owned by the main window.
for item in 6:'^Выбрать расстановку$':chooser 7:'^Опции$':options 1:'^Хоплет$':About \
    2:'^Правила игры$':rules; do
    IFS=: read -r n name what <<<"$item"
    WX=$MAIN_X WY=$MAIN_Y
    MenuItem "$n"
    id=$(WaitNewWindow "$name") || Fail "the $what window did not open"
    WaitActive "$id" "the $what window"
    [ "$what" = rules ] || NoMaximize "$id" "the $what window"
    [ "$what" != chooser ] || OwnedByMain "$id" "the chooser"
    if [ "$what" = About ] || [ "$what" = rules ]; then
        # The client's own place: xdotool adds the frame's offset twice under a window manager.
        read -r ax ay aw ah <<<"$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 }
            /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
            END { print x, y, w, h }')"
        dx=$((ax + aw / 2 - (MAIN_X + 235))) dy=$((ay + ah / 2 - (MAIN_Y + 235)))
        { Near "$dx" 0 2 && Near "$dy" 0 2; } || Fail "the $what window is off the main window's centre by $dx,$dy"
    fi
    Note "$what window $id: focused on open"
    Close "$id"
done

# A win that sets a best time opens the name window, focused and owned by the main window.
WX=$MAIN_X WY=$MAIN_Y
DragCell 22 24
RECORD=$(WaitNewWindow '^Рекорд !!!$' 8) || Fail "no name window within 8 s of the win"
WaitActive "$RECORD" "the name window"
NoMaximize "$RECORD" "the name window"
OwnedByMain "$RECORD" "the name window"
# A click on the board's background raises the main window, but not above the name window.
WX=$MAIN_X WY=$MAIN_Y
Click $(($(CellX 22) + 25)) $(($(CellY 22) + 25))
sleep 0.3
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ',')
below=
for id in $stacking; do
    [ "$((id))" = "$WIN" ] && below=main
    [ "$((id))" = "$RECORD" ] && [ "$below" != main ] && Fail "the name window lies below the main window after a click on the board: $stacking"
done
Note "passed"
