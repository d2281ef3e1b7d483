# Shared helpers of the real-window tests: a private X server, the game in it, screenshots,
# pixels, real pointer drags and the game's exit. Sourced by each test with the program's path
# as $1. Coordinates given to the helpers are window pixels unless a name says otherwise.
# shellcheck disable=SC2034  # the variables set here are read by the tests that source this
set -euo pipefail

X11_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GAME=${1:?usage: $0 PATH-TO-hoplet [HELPER...]}
GAME=$(readlink -f "$GAME")
TEST_NAME=$(basename "$0" .sh)

# Without the tools (scripts/deps.sh test installs them) the test is skipped, not failed.
for tool in Xvfb xdotool import xwininfo setxkbmap python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "$TEST_NAME: skipped: $tool is not installed" >&2
        exit 77
    fi
done

T=$(mktemp -d "${TMPDIR:-/tmp}/$TEST_NAME.XXXXXX")
export XDG_RUNTIME_DIR=$T/run HOME=$T/home XDG_CONFIG_HOME=$T/config
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME"
export QT_QPA_PLATFORM=xcb
# These tests look at windows: sound goes nowhere, and no sound server is started for it.
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_SCREEN_SCALE_FACTORS \
    QT_FONT_DPI SESSION_MANAGER 2>/dev/null || true
# Windows are found by their Russian titles, which Qt writes garbled under a locale that is not
# UTF-8 (ctest run by hand from a bare environment).
export LC_ALL=C.UTF-8
SETTINGS=$XDG_CONFIG_HOME/Hoplet/Hoplet.conf
# The system's interpreter: it starts in a few milliseconds, and the tests start it often.
PYTHON=$(command -v /usr/bin/python3 || command -v python3)

PIDS=()
SHOT_NO=0
SHOT=
FAILED=0
GAME_PID=
WIN=

Cleanup() {
    local status=$?
    local i
    # The game first, the X server last.
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do wait "${PIDS[i]}" 2>/dev/null || true; done
    if [ "$status" -ne 0 ] || [ "$FAILED" -ne 0 ]; then
        rm -rf "$XDG_RUNTIME_DIR"
        echo "$TEST_NAME: FAILED; screenshots and logs kept in $T" >&2
    elif [ -n "${HOPLET_X11_KEEP:-}" ]; then
        rm -rf "$XDG_RUNTIME_DIR"
        echo "$TEST_NAME: screenshots and logs kept in $T"
    else
        rm -rf "$T"
    fi
}
trap Cleanup EXIT
trap 'exit 143' TERM INT

# Forget PID: a process that has ended and been waited for is no longer ours to kill.
Forget() {
    local kept=() pid
    for pid in "${PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    PIDS=("${kept[@]}")
}

# FailDetails: what a failure shows after its reason; a test's own helpers may say more.
FailDetails() {
    [ -s "$T/game.log" ] || return 0
    echo "--- the game's output:"
    tail -n 20 "$T/game.log"
}

Fail() {
    FAILED=1
    echo "$TEST_NAME: FAIL: $*" >&2
    [ -z "${SHOT:-}" ] || echo "last screenshot: $SHOT" >&2
    FailDetails >&2
    exit 1
}

Note() { echo "$TEST_NAME: $*"; }

# shellcheck source=SCRIPTDIR/../xvfb.sh
source "$X11_DIR/../xvfb.sh"

# StartX [SCREEN]: a private Xvfb; its display number comes back through -displayfd, so parallel
# runs never meet on one display.
StartX() {
    PrivateXvfb "${1:-1024x768x24}" -noreset
    PIDS+=("$XVFB_PID")
    [ -n "$XVFB_DISPLAY" ] || Fail "Xvfb gave no display number: $(tail -n 5 "$T/xvfb.log")"
    export DISPLAY=:$XVFB_DISPLAY
}

# StartOpenbox: a real window manager on the display, once it has taken the screen. Without one
# no window takes the keyboard focus, and a window mapped before it runs is never managed.
StartOpenbox() {
    local i
    openbox --sm-disable >"$T/openbox.log" 2>&1 &
    PIDS+=($!)
    for ((i = 0; i < 100; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    Fail "openbox did not start: $(tail -n 5 "$T/openbox.log")"
}

# StartSessionBus: a session bus of our own, as a desktop has one (without it, every Qt start
# looks for one and libdbus may launch a daemon of its own).
StartSessionBus() {
    local address pid
    command -v dbus-launch >/dev/null || Fail "dbus-launch is not installed"
    eval "$(dbus-launch --sh-syntax)"
    address=$DBUS_SESSION_BUS_ADDRESS pid=$DBUS_SESSION_BUS_PID
    PIDS+=("$pid")
    export DBUS_SESSION_BUS_ADDRESS=$address
}

# StartGame [PROGRAM]: starts the game (default: the one under test) and waits for its window.
StartGame() {
    local program=${1:-$GAME}
    "$program" >>"$T/game.log" 2>&1 &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
    WIN=$(WaitWindow '^Хоплет$') || Fail "the main window did not appear within 10 s"
}

# WaitWindow NAME-REGEX [SECONDS]: prints the id of the first visible window of that name.
WaitWindow() {
    local name=$1 limit=$((${2:-10} * 20)) i id
    for ((i = 0; i < limit; i++)); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if [ -n "$GAME_PID" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then return 1; fi
        sleep 0.05
    done
    return 1
}

# Geometry [WINDOW]: sets WX, WY, WW, WH (the window's place and size on the screen).
Geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "${1:-$WIN}")"
    WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
}

# Shot NAME: a screenshot of the whole screen; sets SHOT to its path.
Shot() {
    SHOT_NO=$((SHOT_NO + 1))
    SHOT=$T/$(printf '%02d' "$SHOT_NO")-$1.ppm
    import -window root -depth 8 "$SHOT" || Fail "no screenshot"
}

Pixels() { "$PYTHON" "$X11_DIR/pixels.py" "$@"; }

# Px X Y: "R G B" of a window pixel in the last screenshot.
Px() { Pixels px "$SHOT" $(($1 + WX)) $(($2 + WY)); }

# Count PREDICATE X Y W H: pixels of a window rectangle in the last screenshot that are dark,
# red, blue or yellow (the background's own colour).
Count() { Pixels count "$SHOT" "$1" $(($2 + WX)) $(($3 + WY)) "$4" "$5"; }

# Cells [SCALE]: "INDEX KIND" lines for the last screenshot (M marble, H hole, E neither).
Cells() { Pixels cells "$SHOT" $((WX + ${1:-1} * 3)) $((WY + ${1:-1} * 40)) "${1:-1}"; }

# Board [SCALE]: the 33 cells' kinds as one word, in cell order.
Board() { Cells "$@" | awk '{ printf "%s", $2 } END { print "" }'; }

# WaitBoard EXPECTED [SCALE [SHOOTER]]: polls screenshots, taken by SHOOTER (Shot unless told),
# until the board reads EXPECTED (30 looks, a few seconds); sets BOARD to what it read last.
WaitBoard() {
    local i
    for ((i = 0; i < 30; i++)); do
        "${3:-Shot}" board
        BOARD=$(Board "${2:-1}")
        [ "$BOARD" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# PlayJumps FIRST END: the jumps SOLUTION[FIRST] up to SOLUTION[END - 1], each by a real drag and
# each seen on the board, which starts as $expected and ends there.
PlayJumps() {
    local n from to
    for ((n = $1; n < $2; n++)); do
        read -r from to <<<"${SOLUTION[n]}"
        expected=$(Peg apply "$expected" "$from" "$to")
        DragCell "$from" "$to"
        WaitBoard "$expected" ||
            Fail "move $((n + 1)) ($from -> $to): board reads $BOARD, not $expected"
    done
}

# Near VALUE WANT TOLERANCE: true when VALUE lies within TOLERANCE of WANT.
Near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }

# Cell centres in window pixels, from the one reckoning of the board (peg.py), read once.
eval "$("$PYTHON" "$X11_DIR/peg.py" shell)"
CellX() { echo "${CELL_X[$1]}"; }
CellY() { echo "${CELL_Y[$1]}"; }

# Pointer steps, with small pauses so that the program sees every one.
Step() { sleep "${STEP_PAUSE:-0.03}"; }

# MoveTo X Y: the pointer to a window pixel.
MoveTo() { xdotool mousemove $((WX + $1)) $((WY + $2)); Step; }

# Drag X1 Y1 X2 Y2: press at the first window pixel, move to the second in three steps, release.
Drag() {
    local k
    MoveTo "$1" "$2"
    xdotool mousedown 1; Step
    for k in 1 2 3; do MoveTo $(($1 + ($3 - $1) * k / 3)) $(($2 + ($4 - $2) * k / 3)); done
    xdotool mouseup 1; Step
}

# DragCell FROM TO: drags the marble of one cell onto another cell.
DragCell() { Drag "$(CellX "$1")" "$(CellY "$1")" "$(CellX "$2")" "$(CellY "$2")"; }

# Click X Y: a left click at a window pixel.
Click() { MoveTo "$1" "$2"; xdotool mousedown 1; Step; xdotool mouseup 1; Step; }

# WaitExit [SECONDS]: waits for the game to end; sets GAME_STATUS, fails when it does not end.
WaitExit() {
    local limit=$((${1:-10} * 20)) i
    for ((i = 0; i < limit; i++)); do
        if ! kill -0 "$GAME_PID" 2>/dev/null; then
            GAME_STATUS=0
            wait "$GAME_PID" || GAME_STATUS=$?
            Forget "$GAME_PID"
            GAME_PID=
            return 0
        fi
        sleep 0.05
    done
    Fail "the game did not end within ${1:-10} s"
}

# SettingValue KEY: the value stored under a key of the settings file (empty when absent).
SettingValue() {
    [ -f "$SETTINGS" ] || return 0
    sed -n "s/^$1=//p" "$SETTINGS" | head -n 1
}

# Peg ARGS...: the board reckoned without the window (peg.py).
Peg() { "$PYTHON" "$X11_DIR/peg.py" "$@"; }

# The first layout of the shipped file, as marble (M) or hole (H) per cell of the cross.
FULL_BOARD=MMMMMMMMMMMMMMMMHMMMMMMMMMMMMMMMM

# --- The best-time record (the x11_record* tests) ---

# OneJumpGame: a copy of the program in $T/game whose only layout is one jump into the centre
# (cell 22 over 23 into 24), so that a game is won in one move; sets ONE_JUMP (the program) and
# START (its board).
OneJumpGame() {
    mkdir -p "$T/game"
    cp "$GAME" "$(dirname "$GAME")"/*.wav "$T/game/"
    printf 'MAP:One jump\r\n--000--\r\n--000--\r\n0000000\r\n0110000\r\n0000000\r\n--000--\r\n--000--\r\n' \
        >"$T/game/Hoplet.dat"
    ONE_JUMP=$T/game/hoplet
    START=$(Peg layout "$T/game/Hoplet.dat")
}

# WinOneJump: in the main window $WIN, waits for the board and makes the winning jump.
WinOneJump() {
    Geometry "$WIN"
    WaitBoard "$START" || Fail "board reads $BOARD, not $START"
    DragCell 22 24
}

# WaitNameWindow: waits for the name window (after the win's two seconds); sets RECORD.
WaitNameWindow() {
    RECORD=$(WaitWindow '^Рекорд !!!$' 8) || { Shot record; Fail "no name window within 8 s of the win"; }
}

# ConfirmName NAME: waits for the name window, types NAME over the suggestion and presses OK;
# fails unless the window then closes.
ConfirmName() {
    local i
    WaitNameWindow
    Geometry "$RECORD"
    # A Russian keyboard: every letter has a key of its own, where xdotool would otherwise
    # borrow a spare key for each letter and race the program's reading of the keyboard.
    setxkbmap -layout ru || Fail "setxkbmap could not load the Russian layout"
    # The text box, client (8, 32) 209 x 19: replace all of it; then OK, (224, 8) 73 x 41.
    Click 100 41
    xdotool key End shift+Home; Step
    xdotool type --delay 30 "$1"; Step
    Click $((224 + 36)) $((8 + 20))
    for ((i = 0; i < 100; i++)); do
        [ -z "$(xdotool search --onlyvisible --name '^Рекорд !!!$' 2>/dev/null)" ] && return 0
        sleep 0.05
    done
    Fail "the name window stayed open after OK"
}

# ExitGame: a click on the exit picture of the main window $WIN.
ExitGame() { Geometry "$WIN"; Click $((336 + 3 + 16)) $((72 + 40 + 16)); }

# StoredPair: "MINTIME NAME" as the settings file holds them now.
StoredPair() { echo "$(SettingValue MinTime) $(SettingValue RecName)"; }

# HoldsPair MINTIME NAME: whether the settings file holds that pair (MINTIME "any" takes any
# time of a few seconds).
HoldsPair() {
    local min name
    min=$(SettingValue MinTime) name=$(SettingValue RecName)
    if [ "$1" = any ]; then
        [[ $min =~ ^[0-9]+$ ]] && [ "$min" -gt 0 ] && [ "$min" -lt 300000 ] || return 1
    else
        [ "$min" = "$1" ] || return 1
    fi
    [ "$name" = "$2" ]
}

# ExpectPair MINTIME NAME WHAT: fails unless the settings file holds that pair now.
ExpectPair() {
    HoldsPair "$1" "$2" || Fail "$3: not MinTime $1, RecName $2: $(cat "$SETTINGS" 2>&1)"
}

# WaitPair MINTIME NAME WHAT: as ExpectPair, for a write that may still be under way (a window
# can show before the program has finished what it does with it).
WaitPair() {
    local i
    for ((i = 0; i < 100; i++)); do
        HoldsPair "$1" "$2" && return 0
        sleep 0.05
    done
    ExpectPair "$@"
}

# FileStamp: the settings file's inode and modification time; a rewrite changes it.
FileStamp() { stat -c '%i %y' "$SETTINGS" 2>/dev/null || echo absent; }

# MenuItem N: opens the game menu by a click on "Игра" (the main window's WX, WY) and clicks its
# N-th item (1 "О программе" ... 8 "Выход"): the menu drops below its title, 22 pixels an item.
MenuItem() {
    Click 243 30
    sleep 0.2
    Click 300 $((50 + 22 * ($1 - 1)))
}

# WaitNewWindow NAME-REGEX [SECONDS]: like WaitWindow, but never the main window $WIN (the About
# box bears the main window's title).
WaitNewWindow() {
    local limit=$((${2:-10} * 20)) i id
    for ((i = 0; i < limit; i++)); do
        for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
            if [ "$id" != "$WIN" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

# WaitGone WINDOW [SECONDS]: waits until the window is no longer shown.
WaitGone() {
    local limit=$((${2:-10} * 20)) i
    for ((i = 0; i < limit; i++)); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.05
    done
    return 1
}

# CentreOffMain WINDOW: sets DX, DY, how far the window's centre lies from the main window $WIN's
# (with no window manager, where xdotool's places are the clients' own); WX, WY, WW, WH are the
# main window's again afterwards.
CentreOffMain() {
    local x y w h
    Geometry "$1"
    x=$WX y=$WY w=$WW h=$WH
    Geometry "$WIN"
    DX=$((x + w / 2 - (WX + WW / 2))) DY=$((y + h / 2 - (WY + WH / 2)))
}

# ImageLibraries PID: the image-format plugins, Qt Svg and libjpeg in the process's memory, on
# one line; empty when none. Reading a picture file of a guessed format, as a style's stock icons
# are read, loads them all.
ImageLibraries() {
    awk '{ n = split($NF, part, "/"); print (part[n - 1] == "imageformats" ? "imageformats/" : "") part[n] }' \
        "/proc/$1/maps" | grep -E '^imageformats/|libQt6Svg|libjpeg' | sort -u | tr '\n' ' ' |
        sed 's/ $//' || true
}

# GlLibraries PID: the GL stack's libraries in the process's memory (Mesa's drivers, LLVM, Qt's
# GL modules and plugins), on one line; empty when none. The dispatch libraries that Qt's GUI
# library links (libEGL, libGLX, libOpenGL, libGLdispatch) come with every Qt program, and the
# sound library links the small loaders libgbm and libwayland-egl: none of them holds a driver.
GlLibraries() {
    awk '{ n = split($NF, part, "/"); print part[n] }' "/proc/$1/maps" |
        grep -E '_dri\.so|EGL_mesa|GLX_mesa|libLLVM|libglapi|libgallium|libQt6OpenGL|EglClient|plugin-wayland-egl|xcb-glx' |
        sort -u | tr '\n' ' ' | sed 's/ $//' || true
}
