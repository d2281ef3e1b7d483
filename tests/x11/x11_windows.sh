#!/usr/bin/env bash
# The program's own windows over the main window, with no window manager: a marble released over
# the chooser lying on the board makes no move (nobody handles that drop), and the About box and
# the rules message are centred on the main window, loading no image-format plugin.
# Usage: x11_windows.sh PATH-TO-hoplet PATH-TO-x11_wm_delete
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
WM_DELETE=${2:?the WM_DELETE_WINDOW sender}

StartX 1024x768x24
StartGame
Geometry
MAIN_X=$WX MAIN_Y=$WY MAIN_W=$WW MAIN_H=$WH
WaitBoard "$FULL_BOARD" || Fail "board reads $BOARD, not $FULL_BOARD"

# The About box: its centre on the main window's centre.
MenuItem 1
ABOUT=$(WaitNewWindow '^Хоплет$') || Fail "no About box"
Geometry "$ABOUT"
dx=$((WX + WW / 2 - (MAIN_X + MAIN_W / 2))) dy=$((WY + WH / 2 - (MAIN_Y + MAIN_H / 2)))
Note "About box ${WW}x$WH at $WX,$WY: its centre $dx,$dy off the main window's"
{ Near "$dx" 0 2 && Near "$dy" 0 2; } || Fail "the About box is not centred on the main window: off by $dx,$dy"
"$WM_DELETE" "$ABOUT"
WaitGone "$ABOUT" || Fail "the About box did not close"

# The rules message the same, though Qt alone would place it for a frame the main window lacks.
WX=$MAIN_X WY=$MAIN_Y WW=$MAIN_W WH=$MAIN_H
MenuItem 2
RULES=$(WaitNewWindow '^Правила игры$') || Fail "no rules message"
CentreOffMain "$RULES"
Note "rules message: its centre $DX,$DY off the main window's"
{ Near "$DX" 0 2 && Near "$DY" 0 2; } || Fail "the rules message is not centred on the main window: off by $DX,$DY"
# Neither box read a picture file for a sign or a button.
libraries=$(ImageLibraries "$GAME_PID")
[ -z "$libraries" ] || Fail "the About box and the rules message loaded $libraries"
"$WM_DELETE" "$RULES"
WaitGone "$RULES" || Fail "the rules message did not close"

# The chooser laid over the board, covering the centre cell 24 but not cell 22 beside it.
WX=$MAIN_X WY=$MAIN_Y WW=$MAIN_W WH=$MAIN_H
MenuItem 6
CARD=$(WaitNewWindow '^Выбрать расстановку$') || Fail "no chooser"
xdotool windowmove "$CARD" $((MAIN_X + 170)) $((MAIN_Y + 200))
sleep 0.3
# Released over the chooser, where the hole 24 lies hidden beneath: nobody handles the drop, so
# the marble stays hidden, and comes back once the pointer crosses the board's background.
DragCell 22 24
Shot over-chooser
[ "$(Cells | awk '$1 == 22 { print $2 }')" = H ] || Fail "the marble released over the chooser did not stay hidden: cell 22 reads $(Cells | awk '$1 == 22 { print $2 }')"
"$WM_DELETE" "$CARD"
WaitGone "$CARD" || Fail "the chooser did not close"
MoveTo $(($(CellX 22) + 25)) $(($(CellY 22) + 25))
WaitBoard "$FULL_BOARD" || Fail "a drop over the chooser changed the board: it reads $BOARD, not $FULL_BOARD"
Note "passed"
