#!/usr/bin/env bash
# The fixed-size windows on a real Wayland compositor (Weston, natively), where a maximise on a
# fixed window ends the client with a protocol error: the chooser, the options, the About box,
# the rules message and the name window each carry the program's own caption, with the whole
# title and a close box only, and tell the compositor their fixed size as their least and
# greatest size alike. A press on the caption moves the window; clicks where a toolkit title bar
# keeps its minimise and maximise buttons, and a double click, change nothing; the close box
# closes the window; the game keeps running throughout, asks the compositor for no other window
# state, loads no GL library and prints nothing.
# Usage: wayland_captions.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
# The caption's height, in compositor pixels.
CAPTION=24

# WaitSizedView TITLE W H: as WaitView, for the window of that title and that size (the About
# box bears the main window's title).
WaitSizedView() {
    local i x y w h name views
    for ((i = 0; i < 200; i++)); do
        # The whole list first: a reader that stopped early would break the writer's pipe.
        views=$(Views)
        while read -r x y w h name; do
            if [ "$name" = "$1" ] && [ "$w" = "$2" ] && [ "$h" = "$3" ]; then
                # shellcheck disable=SC2034  # the pointer helpers read them
                WX=$x WY=$y WW=$w WH=$h
                return 0
            fi
        done <<<"$views"
        kill -0 "$GAME_PID" 2>/dev/null || Fail "the game ended before '$1' ($2 x $3) showed"
        sleep 0.05
    done
    Fail "no window '$1' of $2 x $3 within 10 s: $(Views)"
}

# Shown TITLE W H: whether that window is on the compositor now.
Shown() {
    local x y w h name found=1
    while read -r x y w h name; do
        [ "$name" = "$1" ] && [ "$w" = "$2" ] && [ "$h" = "$3" ] && found=0
    done < <(Views)
    return "$found"
}

# SizeOf TITLE: "W H" of the first window of that title, or nothing.
SizeOf() {
    local x y w h name views
    views=$(Views)
    while read -r x y w h name; do
        [ "$name" = "$1" ] && { echo "$w $h"; return 0; }
    done <<<"$views"
    return 0
}

# Sizes TITLE: "MIN MAX GEOMETRY" the window asked for last (wayland.py sizes).
Sizes() { "$PYTHON" "$WL_DIR/wayland.py" sizes "$T/game.log" "$1"; }

# Alive WHAT: fails unless the game still runs and has printed nothing.
Alive() {
    kill -0 "$GAME_PID" 2>/dev/null || { GAME_PID=; Fail "$1: the game ended"; }
    local errors
    errors=$(GameErrors)
    [ -z "$errors" ] || Fail "$1: the game printed: $(head -n 5 <<<"$errors")"
}

# Buttons TITLE W H: the window's caption, pressed wherever a title bar has a button, and the
# window still open, at the size it had, after each; then its close box closes it.
Buttons() {
    local title=$1 w=$2 h=$3 x
    WaitSizedView "$title" "$w" "$h"
    WestonShot "$(printf '%s' "$title" | tr -c 'a-zA-Z0-9' _)"
    # The compositor learns the fixed size as the least and the greatest alike, and both as
    # large as the window's geometry. (The About box shares the main window's title.)
    if [ "$title" != 'Хоплет' ]; then
        sizes=$(Sizes "$title")
        [ "$sizes" = "${w}x$h ${w}x$h ${w}x$h" ] ||
            Fail "'$title' asked for least, greatest size and geometry $sizes, not ${w}x$h each"
    fi
    # Right to left: where a toolkit's maximise and minimise buttons lie (18 pixels each, 5
    # apart, 8 from the right), then the middle, twice quickly.
    PointerOn "$title" $((w - 41)) $((CAPTION / 2))
    for x in $((w - 41)) $((w - 64)) $((w - 87)); do
        Click "$x" $((CAPTION / 2))
        sleep 0.2
        Alive "'$title', a click on its caption at x $x"
        WaitSizedView "$title" "$w" "$h"
    done
    MoveTo $((w / 2)) $((CAPTION / 2))
    xdotool click --repeat 2 --delay 80 1
    sleep 0.3
    Alive "'$title', a double click on its caption"
    WaitSizedView "$title" "$w" "$h"
    Click $((w - CAPTION / 2)) $((CAPTION / 2))
    for ((i = 0; i < 100; i++)); do
        Shown "$title" "$w" "$h" || break
        sleep 0.05
    done
    ! Shown "$title" "$w" "$h" || Fail "the close box did not close '$title'"
    Alive "'$title' closed by its close box"
    Note "'$title' ($w x $h): its caption's clicks left it open, its close box closed it"
}

# No X server of Weston's own: the game speaks Wayland only.
StartWestonInX
# shellcheck disable=SC2034  # the pointer helpers read it
STEP_PAUSE=0.08

# A layout of one jump into the centre, so that a win and a best time come at once.
OneJumpGame
GAME=$ONE_JUMP StartWaylandGame
VIEW_SIZE=470 WaitView 'Хоплет'
MAIN_X=$WX MAIN_Y=$WY
WaitWestonBoard "$START" 1 || Fail "board reads $BOARD, not $START"
[ "$(Sent 'Хоплет' set_title)" -ge 1 ] || Fail "the game did not run natively on Wayland"

# The chooser: a drag on its caption moves it.
PointerOn 'Хоплет' 243 30
MenuItem 6
WaitSizedView 'Выбрать расстановку' 239 $((215 + CAPTION))
x0=$WX y0=$WY
PointerOn 'Выбрать расстановку' 60 $((CAPTION / 2))
Drag 60 $((CAPTION / 2)) 160 $((CAPTION / 2 + 60))
WaitSizedView 'Выбрать расстановку' 239 $((215 + CAPTION))
Note "chooser dragged by its caption from $x0,$y0 to $WX,$WY"
{ Near "$WX" $((x0 + 100)) 3 && Near "$WY" $((y0 + 60)) 3; } ||
    Fail "a drag on the chooser's caption did not move it by (100, 60): from $x0,$y0 to $WX,$WY"
Buttons 'Выбрать расстановку' 239 $((215 + CAPTION))

WX=$MAIN_X WY=$MAIN_Y
MenuItem 7
Buttons 'Опции' 248 $((255 + CAPTION))

WX=$MAIN_X WY=$MAIN_Y
MenuItem 1
Buttons 'Хоплет' 279 $((270 + CAPTION))

# The rules message sizes itself to its text.
WX=$MAIN_X WY=$MAIN_Y
MenuItem 2
rules=
for ((i = 0; i < 200; i++)); do
    rules=$(SizeOf 'Правила игры')
    [ -n "$rules" ] && break
    sleep 0.05
done
[ -n "$rules" ] || Fail "the rules message did not show: $(Views)"
read -r w h <<<"$rules"
Buttons 'Правила игры' "$w" "$h"

# The name window, after the winning jump and the two seconds of the announcement.
WX=$MAIN_X WY=$MAIN_Y
DragCell 22 24
Buttons 'Рекорд !!!' 305 $((57 + CAPTION))

# What a toolkit title bar would have asked of the compositor, no window did.
for request in set_maximized set_minimized set_fullscreen; do
    n=$(grep -c -- "-> xdg_toplevel@[0-9]*\.$request(" "$T/game.log" || true)
    [ "$n" -eq 0 ] || Fail "the game sent $request $n times"
done
# Every window has been shown: still no GL library.
gl=$(GlLibraries "$GAME_PID")
[ -z "$gl" ] || Fail "with every window shown, the game has loaded $gl"
Alive "at the end"
Note "passed"
