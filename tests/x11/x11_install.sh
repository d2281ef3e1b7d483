#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix gives the program folder with
# its data (the program with no run path), a launcher on bin/, the desktop entry, the icons, the
# AppStream metadata and the manual page; the desktop entry's command, started from another
# folder, shows the board and ends cleanly. A broken layout, of the shipped file or of the
# player's own, is left out with one warning, and named on standard error.
# Without its layouts file, or with a FIFO in its place, it says so at once and ends with a
# failure status, showing no board and writing no settings.
# Usage: x11_install.sh PATH-TO-hoplet (in its build tree)
# shellcheck source=lib.sh disable=SC2119
source "$(dirname "$0")/lib.sh"

BUILD=$(dirname "$GAME")
P=$T/prefix
cmake --install "$BUILD" --prefix "$P" >"$T/install.log" 2>&1 || Fail "install failed: $(tail -n 5 "$T/install.log")"

APP_ID=io.github.hoplet.Hoplet
for f in lib/hoplet/hoplet lib/hoplet/Hoplet.dat lib/hoplet/Drop.wav lib/hoplet/APPLAUSE.wav \
    lib/hoplet/LOSE.wav share/applications/$APP_ID.desktop \
    share/icons/hicolor/scalable/apps/$APP_ID.svg share/metainfo/$APP_ID.metainfo.xml \
    share/man/man6/hoplet.6; do
    [ -s "$P/$f" ] || Fail "installed tree lacks $f"
done
bash "$(dirname "$0")/../libraries_not_linked.sh" "$P/lib/hoplet/hoplet" >>"$T/install.log" 2>&1 ||
    Fail "the installed program links a library it must not: $(tail -n 2 "$T/install.log")"
# Qt and the other libraries lie in the system's folders: the program needs no run path.
runpath=$(readelf -d "$P/lib/hoplet/hoplet" | grep -E '\((RUNPATH|RPATH)\)') &&
    Fail "the installed program carries a run path: $runpath"
[ -L "$P/bin/hoplet" ] && [ -x "$P/bin/hoplet" ] || Fail "no launcher at bin/hoplet"
for size in 32 64 128; do
    icon=$P/share/icons/hicolor/${size}x$size/apps/$APP_ID.png
    [ -s "$icon" ] || Fail "no $size px icon"
    got=$(identify -format '%wx%h' "$icon" 2>/dev/null) || got=$("$PYTHON" -c "
import struct,sys; d=open(sys.argv[1],'rb').read(24); print('%dx%d' % struct.unpack('>II', d[16:24]))" "$icon")
    [ "$got" = "${size}x$size" ] || Fail "the $size px icon is $got"
done
desktop=$P/share/applications/$APP_ID.desktop
for line in 'Name=Hoplet' 'Name[ru]=Хоплет' "Exec=$P/bin/hoplet" "Icon=$APP_ID" \
    'Categories=Game;LogicGame;'; do
    grep -qxF "$line" "$desktop" || Fail "desktop entry lacks '$line'"
done
grep -q '^Comment=' "$desktop" && grep -q '^Comment\[ru\]=' "$desktop" ||
    Fail "desktop entry lacks its English and Russian comments"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || Fail "desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net "$P" >"$T/appstream.log" 2>&1 ||
        Fail "the AppStream metadata does not validate: $(cat "$T/appstream.log")"
fi

StartX 1024x768x24
# From another folder, through the desktop entry's command, the launcher link.
mkdir "$T/elsewhere"
cd "$T/elsewhere"
StartGame "$P/bin/hoplet"
Geometry
WaitBoard "$FULL_BOARD" || Fail "the installed program shows $BOARD, not the shipped first layout"
ExitGame
WaitExit
[ "$GAME_STATUS" -eq 0 ] || Fail "the installed program ended with status $GAME_STATUS"
[ "$(SettingValue MinTime)" = 300000 ] || Fail "the installed program stored no settings"
Note "installed program ran from $T/elsewhere and ended with status 0"

# A file with one broken layout, and a player's file with another: the game starts with the good
# one and warns once.
printf '%s\n' 'MAP: Сломанная' '--111--' '--1x1--' '1111111' '1110111' '1111111' '--111--' \
    '--111--' 'MAP: Целая' '--111--' '--111--' '1111111' '1110111' '1111111' '--111--' \
    '--111--' >"$P/lib/hoplet/Hoplet.dat"
OWN=$HOME/.local/share/Hoplet/Hoplet.dat
mkdir -p "$(dirname "$OWN")"
printf '%s\n' 'Мои расстановки' 'MAP: Своя' '--111--' >"$OWN"
StartGame "$P/bin/hoplet"
# Two windows of that name: the board (470 x 470) and the warning.
main= warning=
for ((i = 0; i < 100; i++)); do
    for id in $(xdotool search --onlyvisible --name '^Хоплет$' 2>/dev/null); do
        Geometry "$id"
        if [ "$WW" -eq 470 ] && [ "$WH" -eq 470 ]; then main=$id; else warning=$id; fi
    done
    [ -n "$main" ] && [ -n "$warning" ] && break
    sleep 0.05
done
[ -n "$main" ] || Fail "no board with a partly broken layouts file"
[ -n "$warning" ] || Fail "no warning about the broken layout"
WIN=$main
# Centred on the board it speaks of, and with the game's own picture, read from no picture file.
CentreOffMain "$warning"
{ Near "$DX" 0 2 && Near "$DY" 0 2; } || Fail "the warning is not centred on the main window: off by $DX,$DY"
libraries=$(ImageLibraries "$GAME_PID")
[ -z "$libraries" ] || Fail "the warning loaded $libraries"
xdotool key Return
sleep 0.3
xdotool search --onlyvisible --name '^Хоплет$' | grep -qx "$warning" && Fail "the warning did not close"
WaitBoard "$FULL_BOARD" || Fail "the good layout is not on the board: $BOARD"
ExitGame
WaitExit
[ "$GAME_STATUS" -eq 0 ] || Fail "after the warning the game ended with status $GAME_STATUS"
for line in "$P/lib/hoplet/Hoplet.dat:1: пропущена расстановка «Сломанная»: недопустимый символ «x» в строке 3" \
    "$OWN:2: пропущена расстановка «Своя»: после заголовка меньше семи строк"; do
    grep -qxF "$line" "$T/game.log" || Fail "standard error lacks '$line': $(cat "$T/game.log")"
done
rm -r "$HOME/.local/share/Hoplet"
Note "broken layouts skipped with one warning and named on standard error; the good one was played"

# RefusedStart WHAT: the installed game, started without a usable layouts file, shows a message
# and no board, and ends with a failure status without writing the settings.
RefusedStart() {
    local what=$1
    rm -f "$SETTINGS"
    "$P/bin/hoplet" >>"$T/game.log" 2>&1 &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
    BOX=$(WaitWindow '^Хоплет$') || Fail "no message about $what: $(cat "$T/game.log")"
    Geometry "$BOX"
    if [ "$WW" -eq 470 ] && [ "$WH" -eq 470 ]; then Fail "the board was shown with $what"; fi
    Note "message box ${WW}x$WH"
    xdotool windowactivate --sync "$BOX" 2>/dev/null || xdotool windowfocus "$BOX" 2>/dev/null || true
    sleep 0.2
    xdotool key Return
    WaitExit
    [ "$GAME_STATUS" -ne 0 ] || Fail "$what ended the run with status 0"
    [ ! -e "$SETTINGS" ] || Fail "a failed start wrote the settings"
    Note "$what: message shown, status $GAME_STATUS, no settings written"
}

rm -f "$P/lib/hoplet/Hoplet.dat"
RefusedStart "a missing layouts file"

# A FIFO in the layouts file's place: the same kind of message at once, not a wait for a writer.
mkfifo "$P/lib/hoplet/Hoplet.dat"
RefusedStart "a FIFO as the layouts file"
grep -qxF "$P/lib/hoplet/Hoplet.dat: Не удалось прочитать файл расстановок (это не обычный файл)" \
    "$T/game.log" || Fail "standard error does not name the FIFO: $(cat "$T/game.log")"
