#!/usr/bin/env bash
# The game on a real desktop's compositor, GNOME's (gnome-shell 43), KDE Plasma's (KWin 5.27) or
# sway's (1.7), nested in a private X server and driven through it like a player's pointer and
# keyboard.
# MODE native: Qt's Wayland plugin; MODE xwayland: its X11 plugin through the desktop's X server
# (on GNOME with nothing set, as the game chooses there by itself). Checks: the window is round
# (nothing of its square drawn) and a click in its corner reaches the X window beneath; the
# handle moves it; a drag makes a move; the About box, the chooser and the name window open where
# they belong (About on the main window, the chooser and the name window in the middle of the
# screen, where the compositor lets a program say; sway floats every one of them in the middle
# of the screen, not of its owner) with the keyboard; a name typed there is stored; every
# title-bar button of every fixed window is clicked with the game still running; the exit
# picture ends the game; the game prints nothing. On sway natively only, its X server off.
# Usage: desktop.sh PATH-TO-hoplet gnome|kde native|xwayland [PATH-TO-PickDisplay.so]
#        desktop.sh PATH-TO-hoplet sway native
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
MODE=${3:?native or xwayland}
# Natively the fixed windows bear the program's own caption, or else Qt's (on GNOME) or KWin's;
# GNOME places every window where there is room, KWin an owned one on its owner.
case $DESKTOP/$MODE in
    gnome/native) DECORATION="own qt" PLACED=anywhere GAME_MODE=native KIND=wayland ;;
    gnome/xwayland) DECORATION=mutter PLACED=asked GAME_MODE=default KIND=x11 ;;
    kde/native) DECORATION="own breeze" PLACED=owner GAME_MODE=native KIND=wayland ;;
    kde/xwayland) DECORATION=breeze PLACED=asked GAME_MODE=xwayland KIND=x11 ;;
    sway/native) DECORATION=own PLACED=screen GAME_MODE=native KIND=wayland ;;
    *) Fail "unknown mode $MODE" ;;
esac
# Where the program places a window (through an X server), how far its frame's centre lies above
# its client area's: half of what the title bar adds (GNOME's 35 pixels, KDE's 37).
FRAME_RISE=18
# Each pointer event passes through the nested compositor before it reaches the game.
# shellcheck disable=SC2034  # read by the helpers
STEP_PAUSE=0.08
NAME=Tester

# The game prints nothing of its own.
CheckQuiet() { [ ! -s "$T/game.log" ] || Fail "$1: the game printed: $(head -n 5 "$T/game.log")"; }

# Placed WHAT ID WANT-X WANT-Y: checks that the window ID is centred on (WANT-X, WANT-Y) within a
# few pixels: its client area where the program placed it, its frame where KWin centres an owned
# window on the owner (natively, whatever the program wanted: WANT is the owner's centre then)
# and where sway centres every new floating window on the screen (whatever WANT is); natively on
# GNOME only reports where it is.
Placed() {
    local dx dy rise=$FRAME_RISE want_x=$3 want_y=$4
    FindId "$2" || Fail "$1 is gone"
    [ "$PLACED" != owner ] || rise=0
    [ "$PLACED" != screen ] || rise=0 want_x=$SCREEN_CX want_y=$SCREEN_CY
    dx=$((WX + WW / 2 - want_x)) dy=$((WY + WH / 2 + rise - want_y))
    Note "$1 ${WW}x$WH at $WX,$WY: its centre $dx,$dy off the wanted place"
    [ "$PLACED" != anywhere ] || return 0
    { Near "$dx" 0 6 && Near "$dy" 0 6; } || Fail "$1 is not where it belongs: off by $dx,$dy"
}

# Park: the pointer to the screen's corner, off every window: a nested compositor draws it into
# its frames, where it would cover a cell.
Park() { xdotool mousemove $((SCREEN_W - 2)) $((SCREEN_H - 2)); Step; }

# MainWindow: the main window's place (WX, WY...) and its centre (MAIN_CX, MAIN_CY).
MainWindow() {
    FindId "$MAIN_ID" || Fail "the main window is gone"
    MAIN_CX=$((WX + WW / 2)) MAIN_CY=$((WY + WH / 2))
}

# ExitPicture: the exit picture ends the game, with status 0.
ExitPicture() {
    MainWindow
    Click $((336 + 3 + 16)) $((72 + 40 + 16))
    WaitExit
    [ "$GAME_STATUS" -eq 0 ] || Fail "the exit picture ended the game with status $GAME_STATUS"
}

StartDesktop
WorkArea
SCREEN_CX=$((AX + AW / 2)) SCREEN_CY=$((AY + AH / 2))
OneJumpGame

# The window beneath: an X client over most of the screen, that logs the clicks it gets. sway
# 1.7 hands a click anywhere in a floating window's rectangle to that window, whatever its input
# region: there the bare desktop lies beneath, and the corner is not clicked.
if [ "$DESKTOP" != sway ]; then
    DISPLAY=$XWAYLAND XAUTHORITY=$XWAYLAND_AUTH xev -name hoplet-beneath -event button \
        -geometry "$((AW - 40))x$((AH - 80))+$((AX + 20))+$((AY + 20))" >"$T/xev.log" 2>&1 &
    XEV_PID=$!
    PIDS+=("$XEV_PID")
    WaitFind hoplet-beneath
    BENEATH_ID=$W_ID
fi
Park
sleep 0.5
Shot beneath
BENEATH=$SHOT

# --- The round window, the corner, the handle, a move and the dialogs.
StartDesktopGame "$GAME_MODE"
[ "$W_KIND" = "$KIND" ] || Fail "the game runs as a $W_KIND client, not $KIND"
Note "main window ${WW}x$WH at $WX,$WY"
Park
WaitBoard "$FULL_BOARD" || Fail "board reads $BOARD, not $FULL_BOARD"
drawn=$(Pixels outside "$SHOT" "$BENEATH" "$WX" "$WY" 1)
Note "$drawn pixels drawn outside the ellipse"
[ "$drawn" -eq 0 ] || Fail "$drawn pixels of the square drawn outside the ellipse"
# A click in the square's corner, outside the ellipse, reaches the window beneath.
if [ "$DESKTOP" != sway ]; then
    Click 10 10
    for ((i = 0; i < 40; i++)); do
        grep -q ButtonRelease "$T/xev.log" && break
        sleep 0.05
    done
    grep -q ButtonRelease "$T/xev.log" || Fail "a click in the corner did not reach the window beneath"
    kill "$XEV_PID"
    wait "$XEV_PID" 2>/dev/null || true
    Forget "$XEV_PID"
    WaitGoneId "$BENEATH_ID" "the window beneath"
fi

# The handle, client (104, 72), dragged by the left button: the window follows. Towards a side
# of the screen, so that a window centred on the screen and one centred on the main window
# differ.
MainWindow
x0=$WX y0=$WY
if [ "$WX" -gt $((AX + 200)) ]; then tx=$((AX + 60)); else tx=$((AX + AW - 530)); fi
dx=$((tx - WX)) dy=$((AY + 30 - WY))
hx=$((3 + 104 + 16)) hy=$((40 + 72 + 16))
Drag "$hx" "$hy" $((hx + dx)) $((hy + dy))
for ((i = 0; i < 60; i++)); do
    MainWindow
    Near "$WX" $((x0 + dx)) 2 && Near "$WY" $((y0 + dy)) 2 && break
    sleep 0.05
done
Note "handle dragged by ($dx, $dy): window from $x0,$y0 to $WX,$WY"
{ Near "$WX" $((x0 + dx)) 2 && Near "$WY" $((y0 + dy)) 2; } ||
    Fail "the handle did not move the window by ($dx, $dy): it went from $x0,$y0 to $WX,$WY"
Park
WaitBoard "$FULL_BOARD" || Fail "after the handle board reads $BOARD, not $FULL_BOARD"

# A real drag makes a move.
DragCell 10 24
Park
WaitBoard "$(Peg apply "$FULL_BOARD" 10 24)" || Fail "after the jump 10 -> 24 the board reads $BOARD"

# The About box, on the main window, with the keyboard.
MenuItem 1
WaitFind 'Хоплет' "$MAIN_ID"
ABOUT_ID=$W_ID
Placed "the About box" "$ABOUT_ID" "$MAIN_CX" "$MAIN_CY"
WaitFocus "$ABOUT_ID" "the About box"
ClickTitleButtons 'Хоплет' "$ABOUT_ID" "$DECORATION"

# The chooser, in the middle of the screen, with the keyboard.
MainWindow
MenuItem 6
WaitFind 'Выбрать расстановку'
CARD_ID=$W_ID
if [ "$PLACED" = owner ]; then
    Placed "the chooser" "$CARD_ID" "$MAIN_CX" "$MAIN_CY"
else
    Placed "the chooser" "$CARD_ID" "$SCREEN_CX" "$SCREEN_CY"
fi
WaitFocus "$CARD_ID" "the chooser"
ClickTitleButtons 'Выбрать расстановку' "$CARD_ID" "$DECORATION"

# The options dialog.
MainWindow
MenuItem 7
WaitFind 'Опции'
WaitFocus "$W_ID" "the options dialog"
ClickTitleButtons 'Опции' "$W_ID" "$DECORATION"
CheckQuiet "after the dialogs"

ExitPicture
CheckQuiet "first game"

# --- A win, with a best time: the name window, in the middle of the screen, with the keyboard,
# takes a name; Tab and Space press OK, and the name is stored.
StartDesktopGame "$GAME_MODE" "$ONE_JUMP"
Park
WaitBoard "$START" || Fail "one jump: board reads $BOARD, not $START"
DragCell 22 24
WaitFind 'Рекорд !!!' '' 8
RECORD_ID=$W_ID
MainWindow
if [ "$PLACED" = owner ]; then
    Placed "the name window" "$RECORD_ID" "$MAIN_CX" "$MAIN_CY"
else
    Placed "the name window" "$RECORD_ID" "$SCREEN_CX" "$SCREEN_CY"
fi
WaitFocus "$RECORD_ID" "the name window"
xdotool type --delay 40 "$NAME"
Step
xdotool key Tab
Step
xdotool key space
WaitGoneId "$RECORD_ID" "the name window (after OK)"
WaitPair any "$NAME" "the name typed"
ExitPicture
CheckQuiet "second game"

# --- The name window's own title-bar buttons: another best time, with the record forgotten.
rm -f "$SETTINGS"
StartDesktopGame "$GAME_MODE" "$ONE_JUMP"
Park
WaitBoard "$START" || Fail "third game: board reads $BOARD, not $START"
DragCell 22 24
WaitFind 'Рекорд !!!' '' 8
ClickTitleButtons 'Рекорд !!!' "$W_ID" "$DECORATION"
ExitPicture
CheckQuiet "third game"
Note "passed"
