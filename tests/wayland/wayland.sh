#!/usr/bin/env bash
# The game on a real Wayland compositor (Weston), the way a player on a Wayland desktop meets it.
# MODE native: Qt's own choice on a session that has both Wayland and XWayland (the Wayland
# plugin); MODE xwayland: the X11 plugin through Weston's X server, as on a system without Qt's
# Wayland plugin. In both: the window is round at screen scale 1 (and 2 natively), the move handle
# moves it, a real drag makes a move and one released outside the window is abandoned, the chooser
# opens belonging to the main window (natively: in front, with the keyboard; also the options
# dialog and the name window, which stays above the main window), and the game prints nothing.
# Usage: wayland.sh PATH-TO-hoplet native|xwayland
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
MODE=${2:?native or xwayland}
# The application id the desktop entry is named after, as the build set it (ctest passes it on).
APP_ID=${HOPLET_APP_ID:?the application id of the build is not set}
case $MODE in
    native) SCALES=(1 2) OUTSIDE= ;;
    # Weston's X server knows no scale: its windows are drawn at 1 and enlarged. Beneath an X
    # window Weston draws a shadow, which shows through the clear corners darker than the desktop.
    xwayland) SCALES=(1) OUTSIDE=lighter ;;
    *) Fail "unknown mode $MODE" ;;
esac
# The main window's size in compositor pixels, to see past the shadow Weston draws round an
# X window (WaitView reads it).
# shellcheck disable=SC2034
VIEW_SIZE=470

# Runs the game against the compositor started last.
Game() {
    if [ "$MODE" = native ]; then
        StartWaylandGame DISPLAY="$XWAYLAND"
    else
        # The game's X server, where the pointer helpers see what the game is told.
        GAME_X=$XWAYLAND
        StartWaylandGame DISPLAY="$XWAYLAND" QT_QPA_PLATFORM=xcb
    fi
}

# The game prints nothing of its own; Qt's protocol log is not the game's.
CheckQuiet() {
    local errors
    errors=$(GameErrors)
    [ -z "$errors" ] || Fail "$1: the game printed: $(head -n 5 <<<"$errors")"
}

# Round: on a headless compositor, at each scale, nothing of the square outside the ellipse is
# drawn, while the board inside it is.
for scale in "${SCALES[@]}"; do
    StartWeston headless --width=1024 --height=768 --scale="$scale" --xwayland
    WaitDesktop
    Game
    WaitView 'Хоплет' "$scale"
    Note "scale $scale: window at $WX,$WY size ${WW}x$WH (screen pixels)"
    WaitWestonBoard "$FULL_BOARD" "$scale" || Fail "scale $scale: board reads $BOARD, not $FULL_BOARD"
    drawn=$(Pixels outside "$SHOT" "$DESKTOP" "$WX" "$WY" "$scale" ${OUTSIDE:+"$OUTSIDE"})
    Note "scale $scale: $drawn pixels drawn outside the ellipse"
    [ "$drawn" -eq 0 ] || Fail "scale $scale: $drawn pixels of the square drawn outside the ellipse"
    read -r r g b <<<"$(Pixels px "$SHOT" $((WX + scale * 50)) $((WY + scale * 243)))"
    [ "$r $g $b" = "255 255 192" ] || Fail "scale $scale: background inside the ring is $r $g $b"
    if [ "$MODE" = native ]; then
        [ "$(Sent 'Хоплет' set_title)" -ge 1 ] || Fail "the game did not run natively on Wayland"
        # The ellipse stays the input region (one rectangle a row or so, not the square); the
        # application id names the desktop entry.
        rects=$(InputRects 'Хоплет')
        Note "scale $scale: input region of $rects rectangles"
        [ "$rects" -ge 100 ] || Fail "scale $scale: the input region is $rects rectangles, not the ellipse"
        grep -q "set_app_id(\"$APP_ID\")" "$T/game.log" ||
            Fail "application id is not $APP_ID: $(grep -o 'set_app_id([^)]*)' "$T/game.log")"
    fi
    CheckQuiet "scale $scale"
    StopGame
    StopWeston
done

# Pointer input: Weston inside a private Xvfb, its pointer driven by xdotool. Each event passes
# through the compositor before it reaches the game, so the steps leave it more time than on X.
STEP_PAUSE=0.08
StartWestonInX --xwayland
Game
WaitView 'Хоплет'
WaitBoard "$FULL_BOARD" || Fail "x11 backend: board reads $BOARD, not $FULL_BOARD"

# The handle, client (104, 72), dragged with the left button: the window follows. Weston put
# the window anywhere; the drag takes it to the middle of the screen (or beside it when it is
# there already), where the whole board shows.
x0=$WX y0=$WY dx=$((277 - WX)) dy=$((149 - WY))
if [ $((${dx#-} + ${dy#-})) -lt 60 ]; then dx=$((dx + 80)); fi
hx=$((3 + 104 + 16)) hy=$((40 + 72 + 16))
PointerOn 'Хоплет' "$hx" "$hy"
Drag "$hx" "$hy" $((hx + dx)) $((hy + dy))
for ((i = 0; i < 100; i++)); do
    WaitView 'Хоплет'
    Near "$WX" $((x0 + dx)) 2 && Near "$WY" $((y0 + dy)) 2 && break
    sleep 0.05
done
Note "handle dragged by ($dx, $dy): window from $x0,$y0 to $WX,$WY"
if ! Near "$WX" $((x0 + dx)) 2 || ! Near "$WY" $((y0 + dy)) 2; then
    Fail "the handle did not move the window by ($dx, $dy): it went from $x0,$y0 to $WX,$WY"
fi
[ "$MODE" != native ] || [ "$(Sent 'Хоплет' move)" -ge 1 ] || Fail "no move request was sent"

# A real drag makes a move, with no pointer grab to ask for.
expected=$(Peg apply "$FULL_BOARD" 10 24)
WaitBoard "$FULL_BOARD" || Fail "after the move board reads $BOARD"
DragCell 10 24
WaitBoard "$expected" || Fail "after the jump 10 -> 24 the board reads $BOARD, not $expected"
# Released outside the window, the drag is abandoned: the cell looks empty until the pointer next
# crosses the board's background.
abandoned=$(Peg empty "$expected" 38)
Drag "$(CellX 38)" "$(CellY 38)" -120 "$(CellY 38)"
WaitBoard "$abandoned" || Fail "after a release outside the window the board reads $BOARD, not $abandoned"
MoveTo $(($(CellX 22) + 25)) $(($(CellY 22) + 25))
WaitBoard "$expected" || Fail "the pointer over the background did not bring the marble back: $BOARD"
CheckQuiet "after marble drags"

# The chooser ("Выбрать вид") opens in front of the main window, takes the keyboard (natively) and
# belongs to the main window, so it has no task-bar entry of its own.
MenuItem 6
if [ "$MODE" = native ]; then
    VIEW_SIZE='' WaitView 'Выбрать расстановку'
    top=$(TopView)
    [ "$top" = 'Выбрать расстановку' ] || Fail "the chooser opened behind '$top'"
    parent=$(ParentOf 'Выбрать расстановку')
    [ "$parent" = 'Хоплет' ] || Fail "the chooser's parent is '$parent', not the main window"
    for ((i = 0; i < 100; i++)); do
        [ "$(Focused 'Выбрать расстановку')" = yes ] && break
        sleep 0.05
    done
    [ "$(Focused 'Выбрать расстановку')" = yes ] || Fail "the chooser did not get the keyboard"
else
    # Weston names no X window but the main one in its scene: ask its X server instead.
    main=$(DISPLAY=$XWAYLAND xdotool search --name '^Хоплет$' | sed -n '1p')
    card=$(DISPLAY=$XWAYLAND WaitWindow '^Выбрать расстановку$') || Fail "the chooser did not open"
    owner=$(DISPLAY=$XWAYLAND xprop -id "$card" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
    [ "$((owner))" = "$main" ] || Fail "the chooser is not owned by the main window: '$owner'"
    # Weston's X window manager hands the keyboard to no window on request (measured: the main
    # window keeps it), so the chooser's focus is not asked of it here.
fi
CheckQuiet "with the chooser open"
StopGame
[ "$MODE" = native ] || { Note "passed"; exit 0; }

# Natively, the dialogs and the name window: the program with a layouts file of its own beside
# it, two marbles and one jump into the centre, so that a win and a best time come at once.
mkdir "$T/game"
cp "$GAME" "$(dirname "$GAME")"/*.wav "$T/game/"
printf 'MAP:One jump\r\n--000--\r\n--000--\r\n0000000\r\n0110000\r\n0000000\r\n--000--\r\n--000--\r\n' \
    >"$T/game/Hoplet.dat"
START=$(Peg layout "$T/game/Hoplet.dat")
GAME=$T/game/hoplet Game
WaitView 'Хоплет'
WaitBoard "$START" || Fail "one-jump layout: board reads $BOARD, not $START"
WaitView 'Хоплет'
PointerOn 'Хоплет' "$(CellX 22)" "$(CellY 22)"
DragCell 22 24
VIEW_SIZE='' WaitView 'Рекорд !!!' 1 8
[ "$(ParentOf 'Рекорд !!!')" = 'Хоплет' ] || Fail "the name window's parent is '$(ParentOf 'Рекорд !!!')'"
# A click on the main window's background leaves the name window above it.
VIEW_SIZE=470 WaitView 'Хоплет'
MAIN_X=$WX MAIN_Y=$WY
Click $(($(CellX 22) + 25)) $(($(CellY 22) + 25))
sleep 0.3
top=$(TopView)
[ "$top" = 'Рекорд !!!' ] || Fail "after a click on the board '$top' lies above the name window"
# The options dialog belongs to the main window too.
WX=$MAIN_X WY=$MAIN_Y
MenuItem 7
VIEW_SIZE='' WaitView 'Опции'
[ "$(ParentOf 'Опции')" = 'Хоплет' ] || Fail "the options dialog's parent is '$(ParentOf 'Опции')'"
CheckQuiet "with the name window and the options open"
Note "passed"
