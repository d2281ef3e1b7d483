#!/usr/bin/env bash
# The real window at start: centred, circular with its blue ring, the full board drawn, the game
# menu inside the circle; the exit picture and a window manager's close request both end the
# run cleanly and write the settings.
# Usage: x11_startup.sh PATH-TO-hoplet PATH-TO-x11_wm_delete
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"
WM_DELETE=${2:?the WM_DELETE_WINDOW sender}

StartX 1024x768x24
StartGame
Geometry
Note "window $WIN at $WX,$WY size ${WW}x$WH"
if [ "$WW" -ne 470 ] || [ "$WH" -ne 470 ]; then Fail "window is ${WW}x$WH, not 470x470"; fi
# Centred: (1024 - 470) / 2 and (768 - 470) / 2, give or take a pixel of rounding.
if ! Near "$WX" 277 1 || ! Near "$WY" 149 1; then Fail "window at $WX,$WY, not centred at 277,149"; fi

shape=$(xwininfo -id "$WIN" -shape | sed -n 's/.*Window shape extents: *//p')
[ "$shape" = "447x448+20+19" ] || Fail "shape extents '$shape', not 447x448+20+19"

# The first layout of the shipped file: every cell but the centre holds a marble.
WaitBoard "$FULL_BOARD" || Fail "board reads $BOARD, not $FULL_BOARD"

# The marble icon, given to the window once its first frame is drawn: _NET_WM_ICON holds
# width, height and pixels for each size.
for ((i = 0; i < 40; i++)); do
    sizes=$(xprop -id "$WIN" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null | "$PYTHON" -c '
import sys
text = sys.stdin.read()
v = [int(x) for x in text.split("=", 1)[1].split(",")] if "=" in text else []
sizes = []
while len(v) >= 2 and v[0] * v[1] > 0:
    sizes.append(v[0])
    v = v[2 + v[0] * v[1]:]
print(*sizes)' 2>/dev/null) || sizes=
    [ -n "$sizes" ] && break
    sleep 0.05
done
[ "$sizes" = "16 32 48 64" ] || Fail "window icon sizes '$sizes', not 16 32 48 64"

# Outside the ellipse lies the black root window, not the board's pale yellow.
for corner in 0,0 469,0 0,469 469,469 30,30 440,440; do
    read -r r g b <<<"$(Px "${corner%,*}" "${corner#*,}")"
    [ "$r $g $b" != "255 255 192" ] || Fail "window pixel ($corner) outside the ellipse is the background"
done
read -r r g b <<<"$(Px 50 243)"
[ "$r $g $b" = "255 255 192" ] || Fail "background left of the board is $r $g $b, not 255 255 192"

# The ring lies on the ellipse's edge, within 3 px inside it: left, right and bottom.
[ "$(Count blue 20 243 4 1)" -ge 1 ] || Fail "no blue ring at the ellipse's left end: $(Px 20 243) $(Px 21 243) $(Px 22 243) $(Px 23 243)"
[ "$(Count blue 463 243 4 1)" -ge 1 ] || Fail "no blue ring at the ellipse's right end: $(Px 463 243) $(Px 464 243) $(Px 465 243) $(Px 466 243)"
[ "$(Count blue 243 463 1 4)" -ge 1 ] || Fail "no blue ring at the ellipse's bottom: $(Px 243 463) $(Px 243 464) $(Px 243 465) $(Px 243 466)"

# The counter "32" shows inside the centre hole, client (231, 203), 17 x 17.
dark=$(Count dark 234 243 17 17)
[ "$dark" -ge 10 ] || Fail "counter shows $dark dark pixels in the centre hole"

# "Игра" is drawn inside the circle near its top, centred near x 243: dark text on the pale
# yellow background (the band outside the circle would be black all over).
dark=$(Count dark 223 22 42 17)
yellow=$(Count yellow 223 22 42 17)
Note "menu band: $dark dark, $yellow background pixels"
if [ "$dark" -lt 20 ] || [ "$dark" -gt 300 ] || [ "$yellow" -lt 300 ]; then
    Fail "menu title not drawn inside the circle: $dark dark, $yellow background pixels of 714"
fi

# A left click on the exit picture, client (336, 72), ends the run and stores the defaults.
ExitGame
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "exit picture: the game ended with status $GAME_STATUS"
[ "$(SettingValue MinTime)" = 300000 ] || Fail "after the exit picture MinTime is '$(SettingValue MinTime)': $(cat "$SETTINGS" 2>&1)"

# Second run: the close request a window manager sends.
rm -f "$SETTINGS"
StartGame
WaitBoard "$FULL_BOARD" || Fail "second run: board reads $BOARD"
"$WM_DELETE" "$WIN" || Fail "could not send WM_DELETE_WINDOW"
WaitExit 10
[ "$GAME_STATUS" -eq 0 ] || Fail "WM_DELETE_WINDOW: the game ended with status $GAME_STATUS"
[ "$(SettingValue MinTime)" = 300000 ] || Fail "after WM_DELETE_WINDOW MinTime is '$(SettingValue MinTime)': $(cat "$SETTINGS" 2>&1)"
Note "passed"
