#!/usr/bin/env bash
# The real window on a session's accessibility bus, read as a screen reader reads it: the
# board's cell names at start, after a keyboard move and after undo, the counter's name, focus
# following the cursor, and the spoken move and win of a game played by the keyboard alone.
# Usage: x11_access.sh PATH-TO-hoplet
# shellcheck source=lib.sh disable=SC2119  # the helpers' arguments are their own
source "$(dirname "$0")/lib.sh"

for tool in dbus-launch openbox /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "$TEST_NAME: skipped: $tool is not installed" >&2; exit 77; }
done
"$PYTHON" -c 'import pyatspi' 2>/dev/null || { echo "$TEST_NAME: skipped: no python3-pyatspi" >&2; exit 77; }

# A best time no game can beat: the win opens no name window.
mkdir -p "$(dirname "$SETTINGS")"
printf '[Settings]\nMinTime=1\nRecName=Test\n' >"$SETTINGS"

StartX 1024x768x24
# A private session bus; the accessibility bus starts on it when first asked for.
StartSessionBus
/usr/libexec/at-spi-bus-launcher >"$T/atspi.log" 2>&1 &
PIDS+=($!)
StartOpenbox
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
StartGame
"$PYTHON" "$X11_DIR/access.py" "$(dirname "$GAME")/Hoplet.dat" || Fail "the accessibility bus did not read as expected"
Note "passed"
