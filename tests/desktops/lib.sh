# shellcheck shell=bash
# Shared helpers of the desktop tests: GNOME's, KDE Plasma's or sway's compositor nested in a
# private Xvfb, GNOME's and KDE's each with its own X server (XWayland) on a display number of a
# range no other test uses (sway's runs without one), its windows as the compositor itself
# reports them, and their title-bar buttons. Sourced by each test after the real-window tests'
# own helpers, with the desktop (gnome, kde or sway) as $2.
# shellcheck source=../x11/lib.sh
# shellcheck disable=SC2034  # the variables set here are read by the tests that source this
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"
DESKTOP_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DESKTOP=${2:?gnome, kde or sway}
# The library that chooses the display number of GNOME's X server.
DESKTOP_PICK=${4:-}

case $DESKTOP in
    gnome) needed=(gnome-shell gdbus dbus-daemon) ;;
    kde) needed=(kwin_wayland dbus-send dbus-daemon) ;;
    # Screenshots by grim.
    sway) needed=(sway swaymsg grim setpriv) ;;
    *) Fail "unknown desktop $DESKTOP" ;;
esac
for tool in "${needed[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "$TEST_NAME: skipped: $tool is not installed" >&2
        exit 77
    fi
done
# Without Breeze, KWin draws no title bars at all.
if [ "$DESKTOP" = kde ] &&
    ! compgen -G '/usr/lib/*/qt5/plugins/org.kde.kdecoration2/breezedecoration.so' >/dev/null; then
    echo "$TEST_NAME: skipped: breeze is not installed" >&2
    exit 77
fi

# sway refuses to run as root: it runs as an ordinary user (nobody, when the test runs as root),
# and so does the game, as a player of that session; both share the session's runtime folder.
AS_USER=()
if [ "$DESKTOP" = sway ] && [ "$(id -u)" -eq 0 ]; then
    AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    if ! "${AS_USER[@]}" true 2>/dev/null; then
        echo "$TEST_NAME: skipped: cannot run sway as an ordinary user here" >&2
        exit 77
    fi
fi

# The compositor's screen, the same size as the Xvfb it is nested in, so that its window fills
# the X screen from the corner: screenshot pixels are compositor pixels.
SCREEN_W=1100 SCREEN_H=900
WAYLAND_NAME=hoplet-desktop
# The compositors' X servers take display numbers here: above those Xvfb and Weston's X server
# take (the lowest free ones), GNOME's and KDE's each in a range of its own (GNOME's takes two
# numbers at a time).
case $DESKTOP in
    gnome) DISPLAY_FIRST=200 DISPLAY_LAST=399 ;;
    kde) DISPLAY_FIRST=400 DISPLAY_LAST=599 ;;
esac
COMPOSITOR_PID=
XWAYLAND=
XWAYLAND_AUTH=
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE

# The compositor's last words too.
FailDetails() {
    if [ -s "$T/game.log" ]; then
        echo "--- the game's output:"
        tail -n 20 "$T/game.log"
    fi
    [ ! -s "$T/compositor.log" ] || { echo "--- the compositor's:"; tail -n 8 "$T/compositor.log"; }
}

# The displays of the compositor's X server: KWin removes the lock and the socket only of one it
# made itself, GNOME's compositor ended by a signal leaves both behind. Each is removed unless a
# live process holds its lock (two numbers for GNOME's: it takes the next one too).
OWN_X=
trap 'DesktopCleanup' EXIT
DesktopCleanup() {
    local status=$? n pid
    # Everything is tried, whatever fails.
    set +e
    if [ -n "$COMPOSITOR_PID" ]; then
        kill "$COMPOSITOR_PID" 2>/dev/null
        wait "$COMPOSITOR_PID" 2>/dev/null
    fi
    if [ -n "$OWN_X" ]; then
        for n in "$OWN_X" $((OWN_X + 1)); do
            pid=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")
            # Another server's, if it is alive.
            [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && continue
            rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
        done
    fi
    (exit "$status")
    Cleanup
}

# StartSystemBus: a private bus where GNOME's compositor looks for the system's (it aborts
# without one); the services it asks there are simply absent.
StartSystemBus() {
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || Fail "no bus daemon"
    PIDS+=("$(sed -n 2p <<<"$out")")
    DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    export DBUS_SYSTEM_BUS_ADDRESS
}

# GnomeEval JS: runs JS in GNOME Shell (allowed by the tests' extension) and prints what it
# returned, a line of text per line.
GnomeEval() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>/dev/null | "$PYTHON" "$DESKTOP_DIR/desktop.py" gnome
}

# KdeScript JS: runs JS as a KWin script; what it prints with out(...) comes back, a line each.
KdeScript() {
    # Unique also when asked from a subshell, where a count would not last.
    local token=HOPLET-$BASHPID-${EPOCHREALTIME/./} file id i
    file=$T/$token.js
    printf 'function out(line) { print("%s " + line); }\n%s\nprint("%s");\n' "$token" "$1" "$token" >"$file"
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript "string:$file" "string:$token" 2>/dev/null |
        awk '/int32/ { print $2 }') || true
    [ -n "$id" ] && [ "$id" -ge 0 ] || return 1
    # Started as every loaded script that is not yet running: run through the object of its own
    # number (numbers come back once a script is unloaded), one in about twenty never ran.
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start \
        >/dev/null 2>&1 || return 1
    for ((i = 0; i < 100; i++)); do
        if "$PYTHON" "$DESKTOP_DIR/desktop.py" kde "$T/compositor.log" "$token" 2>/dev/null; then
            dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
                org.kde.kwin.Scripting.unloadScript "string:$token" >/dev/null 2>&1 || true
            return 0
        fi
        sleep 0.02
    done
    return 1
}

# The GNOME extension that lets the tests ask the shell about its windows (Eval works only in
# the shell's unsafe mode), and the settings of a plain, still desktop: no animations, no
# notification banners, no welcome dialog. GLib's keyfile backend reads them from a text file.
WriteGnomeSettings() {
    local ext=$HOME/.local/share/gnome-shell/extensions/hoplet-test@hoplet
    mkdir -p "$ext" "$XDG_CONFIG_HOME/glib-2.0/settings"
    cat >"$ext/metadata.json" <<'EOF'
{"uuid": "hoplet-test@hoplet", "name": "Hoplet tests", "description": "Lets the tests ask where windows are", "shell-version": ["43"]}
EOF
    cat >"$ext/extension.js" <<'EOF'
function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() {}
EOF
    cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'EOF'
[org/gnome/shell]
enabled-extensions=['hoplet-test@hoplet']
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-animations=false

[org/gnome/desktop/notifications]
show-banners=false
EOF
}

# StartGnome: GNOME Shell nested in the Xvfb of $DISPLAY, past its overview; sets XWAYLAND and
# XWAYLAND_AUTH (its X server's display and authority file).
StartGnome() {
    local i reply first
    WriteGnomeSettings
    StartSystemBus
    # A number of the range, even: the compositor takes it and the next one, or the next free
    # pair above it.
    first=$((DISPLAY_FIRST + 2 * ($$ % ((DISPLAY_LAST - DISPLAY_FIRST - 60) / 2))))
    LD_PRELOAD=$DESKTOP_PICK HOPLET_XWAYLAND_DISPLAY=$first GSETTINGS_BACKEND=keyfile \
        LIBGL_ALWAYS_SOFTWARE=1 MUTTER_DEBUG_DUMMY_MODE_SPECS=${SCREEN_W}x$SCREEN_H \
        gnome-shell --nested --wayland --wayland-display "$WAYLAND_NAME" \
        >"$T/compositor.log" 2>&1 &
    COMPOSITOR_PID=$!
    PIDS+=("$COMPOSITOR_PID")
    for ((i = 0; i < 400; i++)); do
        kill -0 "$COMPOSITOR_PID" 2>/dev/null || Fail "gnome-shell ended"
        reply=$(GnomeEval 'const GLib = imports.gi.GLib; Main.layoutManager._startingUp ? "" :
            [GLib.getenv("DISPLAY"), GLib.getenv("XAUTHORITY")].join(" ")' 2>/dev/null) || reply=
        [ -n "${reply// /}" ] && break
        sleep 0.05
    done
    read -r XWAYLAND XWAYLAND_AUTH <<<"$reply"
    [ -n "$XWAYLAND" ] || Fail "gnome-shell did not come up with its X server within 20 s"
    OWN_X=${XWAYLAND#:}
    GnomeEval 'Main.overview.hide(); ""' >/dev/null || Fail "the overview did not close"
    for ((i = 0; i < 100; i++)); do
        [ "$(GnomeEval 'Main.overview.visible ? "open" : "closed"')" = closed ] && break
        sleep 0.05
    done
}

# StartKde: KWin nested in the Xvfb of $DISPLAY; sets XWAYLAND.
StartKde() {
    local i
    # The copy runs where the installed program's file capability is refused (in a container).
    cp "$(command -v kwin_wayland)" "$T/kwin_wayland"
    # Made here: the loop below may look at it before the background job has opened it.
    : >"$T/compositor.log"
    # Let the script's print() reach the log.
    KWIN_COMPOSE=Q QT_LOGGING_RULES='kwin_scripting.debug=true' "$PYTHON" "$DESKTOP_DIR/xsocket.py" \
        "$DISPLAY_FIRST" "$DISPLAY_LAST" "$T/kwin_wayland" --xwayland --xwayland-fd FD1 \
        --xwayland-fd FD2 --xwayland-display DISPLAY --x11-display "$DISPLAY" \
        --width "$SCREEN_W" --height "$SCREEN_H" --socket "$WAYLAND_NAME" \
        >>"$T/compositor.log" 2>&1 &
    COMPOSITOR_PID=$!
    PIDS+=("$COMPOSITOR_PID")
    for ((i = 0; i < 100; i++)); do
        XWAYLAND=$(sed -n '1s/^display \(:[0-9]*\)$/\1/p' "$T/compositor.log")
        [ -n "$XWAYLAND" ] && break
        kill -0 "$COMPOSITOR_PID" 2>/dev/null || Fail "kwin_wayland ended"
        sleep 0.02
    done
    [ -n "$XWAYLAND" ] || Fail "no display number for KWin's X server"
    OWN_X=${XWAYLAND#:}
    # Up once its X window manager runs and its scripts answer.
    for ((i = 0; i < 400; i++)); do
        kill -0 "$COMPOSITOR_PID" 2>/dev/null || Fail "kwin_wayland ended"
        if DISPLAY=$XWAYLAND xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
            KdeScript 'out("up");' >/dev/null; then
            return 0
        fi
        sleep 0.05
    done
    Fail "kwin_wayland did not come up within 20 s"
}

# The session's user's folders: home, settings and runtime folder, in a test folder that user
# may pass through.
SESSION_HOME=$HOME
SESSION_RUN=$XDG_RUNTIME_DIR
UserFolders() {
    [ ${#AS_USER[@]} -gt 0 ] || return 0
    chmod 0711 "$T"
    SESSION_HOME=$T/session-home SESSION_RUN=$T/session-run
    mkdir -m 0700 "$SESSION_HOME" "$SESSION_RUN"
    chown 65534:65534 "$SESSION_HOME" "$SESSION_RUN" "$XDG_CONFIG_HOME"
}

# StartSway: sway in the Xvfb of $DISPLAY, its screen one colour and no bar, the focus moved
# only by clicks, without an X server of its own; sets SWAYSOCK.
StartSway() {
    local i
    UserFolders
    cat >"$T/sway.config" <<EOF
output * resolution ${SCREEN_W}x$SCREEN_H position 0 0 bg #204060 solid_color
focus_follows_mouse no
xwayland disable
EOF
    chmod 0644 "$T/sway.config"
    : >"$T/compositor.log"
    env HOME="$SESSION_HOME" XDG_RUNTIME_DIR="$SESSION_RUN" WLR_BACKENDS=x11 WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 "${AS_USER[@]}" sway -c "$T/sway.config" >>"$T/compositor.log" 2>&1 &
    COMPOSITOR_PID=$!
    PIDS+=("$COMPOSITOR_PID")
    for ((i = 0; i < 400; i++)); do
        kill -0 "$COMPOSITOR_PID" 2>/dev/null || Fail "sway ended"
        SWAYSOCK=$(compgen -G "$SESSION_RUN/sway-ipc.*.sock" | head -n 1) || true
        [ -n "$SWAYSOCK" ] && SWAYSOCK=$SWAYSOCK swaymsg -t get_version >/dev/null 2>&1 && break
        SWAYSOCK=
        sleep 0.05
    done
    [ -n "$SWAYSOCK" ] || Fail "sway did not come up within 20 s"
    export SWAYSOCK
}

# StartDesktop: the private Xvfb, a session bus and the desktop's compositor in it.
StartDesktop() {
    StartX "${SCREEN_W}x${SCREEN_H}x24"
    # sway's session is another user's, whom a bus of ours would refuse: the game needs none.
    [ "$DESKTOP" = sway ] || StartSessionBus
    case $DESKTOP in
        gnome) StartGnome ;;
        kde) StartKde ;;
        sway) StartSway ;;
    esac
    Note "$DESKTOP up${XWAYLAND:+; its X server is $XWAYLAND}"
}

# Windows: "ID KIND X Y W H FOCUS TITLE" for each window on the desktop: the frame the
# compositor keeps (title bar included, shadows not), KIND x11 or wayland, FOCUS 1 for the one
# with the keyboard, and the title the program gave (KWin numbers equal titles: "Хоплет <2>",
# with a left-to-right mark after it for an X window).
Windows() {
    case $DESKTOP in
        gnome) GnomeEval 'global.get_window_actors()
            .filter(a => a.is_mapped() || a.meta_window.minimized).map(a => a.meta_window)
            .filter(w => !w.is_override_redirect() && w.get_frame_rect().width > 1)
            .map(w => { const f = w.get_frame_rect();
                return [w.get_id(), w.get_client_type() ? "x11" : "wayland", f.x, f.y, f.width,
                    f.height, w.has_focus() ? 1 : 0, w.get_title()].join(" "); })
            .join(String.fromCharCode(10))' ;;
        kde) KdeScript 'for (const c of workspace.clientList()) { const f = c.frameGeometry;
            out([c.internalId, c.windowId ? "x11" : "wayland", f.x, f.y, f.width, f.height,
                c.active ? 1 : 0, c.caption.replace(/ <[0-9]+>\u200e?$/, "")].join(" ")); }' ;;
        sway) swaymsg -t get_tree | "$PYTHON" "$DESKTOP_DIR/desktop.py" sway ;;
    esac
}

# Restore ID: the window back from minimised or maximised.
Restore() {
    case $DESKTOP in
        gnome) GnomeEval "global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_id() == $1).forEach(w => { w.unminimize();
                w.unmaximize(imports.gi.Meta.MaximizeFlags.BOTH); }); \"\"" >/dev/null ;;
        kde) KdeScript "for (const c of workspace.clientList()) if (c.internalId == '$1') {
            c.minimized = false; c.setMaximize(false, false); }" >/dev/null ;;
    esac
}

# WorkArea: sets AX, AY, AW, AH (the screen less the desktop's panels).
WorkArea() {
    case $DESKTOP in
        gnome) read -r AX AY AW AH <<<"$(GnomeEval 'const r =
            Main.layoutManager.getWorkAreaForMonitor(0); [r.x, r.y, r.width, r.height].join(" ")')" ;;
        kde) read -r AX AY AW AH <<<"$(KdeScript 'const r = workspace.clientArea(KWin.PlacementArea,
            workspace.activeScreen, workspace.currentDesktop); out([r.x, r.y, r.width, r.height].join(" "));')" ;;
        sway) read -r AX AY AW AH <<<"$(swaymsg -t get_workspaces |
            "$PYTHON" "$DESKTOP_DIR/desktop.py" sway-area)" ;;
    esac
    [ -n "${AH:-}" ] || Fail "no work area from the desktop"
}

# Find TITLE [NOT-ID]: the first line of Windows for that exact title (and another id than
# NOT-ID); sets W_ID W_KIND WX WY WW WH W_FOCUS; false when there is none.
Find() {
    local id kind x y w h focus title
    while read -r id kind x y w h focus title; do
        { [ "$title" = "$1" ] && [ "$id" != "${2:-}" ]; } || continue
        W_ID=$id W_KIND=$kind WX=$x WY=$y WW=$w WH=$h W_FOCUS=$focus
        return 0
    done < <(Windows)
    return 1
}

# WaitFind TITLE [NOT-ID [SECONDS]]: as Find, waiting for the window to show; fails without it.
WaitFind() {
    local limit=$((${3:-10} * 20)) i
    for ((i = 0; i < limit; i++)); do
        Find "$1" "${2:-}" && return 0
        if [ -n "$GAME_PID" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
            Fail "the game ended before its window '$1' showed"
        fi
        sleep 0.05
    done
    Fail "no window '$1' on $DESKTOP within ${3:-10} s: $(Windows | cut -d' ' -f2-)"
}

# WaitFocus ID WHAT: waits until the window ID has the keyboard focus.
WaitFocus() {
    local i
    for ((i = 0; i < 60; i++)); do
        FindId "$1" && [ "$W_FOCUS" = 1 ] && return 0
        sleep 0.05
    done
    Fail "$2 did not get the keyboard focus: $(Windows | cut -d' ' -f2-)"
}

# Gone ID: true once no window has that id.
Gone() { ! Windows | grep -q "^$1 "; }

# WaitGoneId ID WHAT: waits for the window ID to close.
WaitGoneId() {
    local i
    for ((i = 0; i < 60; i++)); do
        Gone "$1" && return 0
        sleep 0.05
    done
    Fail "$2 did not close"
}

# StartDesktopGame MODE [PROGRAM]: the game (native: Qt's Wayland plugin; xwayland: its X11
# plugin, through the desktop's X server), as a desktop session starts it, and its main window.
StartDesktopGame() {
    local mode=$1 program=${2:-$GAME}
    local session=(WAYLAND_DISPLAY="$WAYLAND_NAME" DISPLAY="$XWAYLAND" XDG_SESSION_TYPE=wayland)
    [ -z "$XWAYLAND_AUTH" ] || session+=(XAUTHORITY="$XWAYLAND_AUTH")
    case $DESKTOP in
        gnome) session+=(XDG_CURRENT_DESKTOP=GNOME) ;;
        kde) session+=(XDG_CURRENT_DESKTOP=KDE) ;;
        # The session's user, in its folders, its compositor's socket in its runtime folder.
        sway)
            session=(WAYLAND_DISPLAY=wayland-1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
                HOME="$SESSION_HOME" XDG_RUNTIME_DIR="$SESSION_RUN") ;;
    esac
    case $mode in
        native) session+=(QT_QPA_PLATFORM=wayland) ;;
        xwayland) session+=(QT_QPA_PLATFORM=xcb) ;;
        # The game's own choice, with nothing set.
        default) ;;
    esac
    : >"$T/game.log"
    env -u QT_QPA_PLATFORM -u DISPLAY "${session[@]}" "${AS_USER[@]}" "$program" \
        >>"$T/game.log" 2>&1 &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
    WaitFind 'Хоплет'
    MAIN_ID=$W_ID
}

# The title bars' buttons, by who draws them: "own" (the program's own caption on its fixed
# windows where the window system gives them none that fits), "qt" (Qt's own, natively on
# GNOME), "mutter" (GNOME's, for X windows), "breeze" (KDE's). Each: the row of the buttons'
# centres below the frame's top, how far each one's drawing reaches from its centre, and their
# columns, counted from the frame's left edge (positive) or right edge (negative), in the order
# they are clicked: the closing one last.
TitleButtons() {
    case $1 in
        own) BUTTON_ROW=12 BUTTON_HALF=5 BUTTON_COLUMNS=(-12) ;;
        qt) BUTTON_ROW=15 BUTTON_HALF=8 BUTTON_COLUMNS=(-63 -40 -17) ;;
        mutter) BUTTON_ROW=17 BUTTON_HALF=8 BUTTON_COLUMNS=(-17) ;;
        breeze) BUTTON_ROW=18 BUTTON_HALF=12 BUTTON_COLUMNS=(18 48 -108 -78 -48 -18) ;;
    esac
}

# ClickTitleButtons TITLE ID DECORATIONS: clicks each button drawn on the title bar of the window
# ID, the closing one last, checking after each that the game still runs and, but for the last,
# that the window is still there; what a button did to the window (minimised, maximised) is
# undone through the compositor, a menu it opened is dismissed. The last one must close it.
# DECORATIONS: who may have drawn the title bar, in the order asked: the first whose close
# button shows is taken.
ClickTitleButtons() {
    local title=$1 id=$2 column clicked=() i x y decoration found=
    # A window just mapped may not be drawn yet: wait for a close button.
    for ((i = 0; i < 30; i++)); do
        FindId "$id" || Fail "'$title' is gone before its title-bar buttons"
        for decoration in $3; do
            TitleButtons "$decoration"
            if TitleButton "${BUTTON_COLUMNS[-1]}"; then
                found=$decoration
                break 2
            fi
        done
        sleep 0.1
    done
    [ -n "$found" ] || Fail "'$title' shows no close button of $3"
    for column in "${BUTTON_COLUMNS[@]}"; do
        FindId "$id" || Fail "'$title' is gone before its title-bar button $column"
        TitleButton "$column" || continue
        clicked+=("$column")
        Click "$x" "$y"
        sleep 0.4
        kill -0 "$GAME_PID" 2>/dev/null || Fail "the game ended at the title-bar button $column of '$title'"
        if [ "$column" = "${BUTTON_COLUMNS[-1]}" ]; then
            WaitGoneId "$id" "'$title' (its title-bar close button)"
        else
            FindId "$id" || Fail "'$title' closed at its title-bar button $column"
            Restore "$id" || Fail "the desktop did not restore '$title'"
            sleep 0.2
            # A click on the caption dismisses a window menu and does nothing else.
            FindId "$id" || Fail "'$title' is gone after its title-bar button $column"
            Click $((WW / 2)) 4
            sleep 0.2
        fi
    done
    Note "'$title': $found title bar, buttons clicked at columns ${clicked[*]}"
    kill -0 "$GAME_PID" 2>/dev/null || Fail "the game ended after the title-bar buttons of '$title'"
}

# TitleButton COLUMN: whether a button is drawn at that column of the title bar of the window
# found last (WX, WY, WW), in a new screenshot; sets x and y to its window pixel.
TitleButton() {
    x=$1 y=$BUTTON_ROW
    [ "$x" -ge 0 ] || x=$((WW + x))
    Shot title-bar
    [ "$(Pixels mark "$SHOT" "$WX" $((WY + y - BUTTON_HALF)) "$WW" $((2 * BUTTON_HALF + 1)) \
        $((WX + x)) "$BUTTON_HALF")" = yes ]
}

# On sway, what sway itself shows (grim), as a PPM; sets SHOT.
if [ "$DESKTOP" = sway ]; then
    Shot() {
        SHOT_NO=$((SHOT_NO + 1))
        SHOT=$T/$(printf '%02d' "$SHOT_NO")-$1.ppm
        WAYLAND_DISPLAY=$SESSION_RUN/wayland-1 grim -t ppm "$SHOT" || Fail "no screenshot"
    }
fi

# FindId ID: as Find, by the window's id.
FindId() {
    local id kind x y w h focus title
    while read -r id kind x y w h focus title; do
        [ "$id" = "$1" ] || continue
        W_ID=$id W_KIND=$kind WX=$x WY=$y WW=$w WH=$h W_FOCUS=$focus
        return 0
    done < <(Windows)
    return 1
}
