# A private X server for the tests that start one, and an X display number that nobody holds.
# Sourced; $T is the test's own folder.
# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables set here are read by the tests that source this

# UnusedDisplay: an X display number nobody holds: no lock file, no socket.
UnusedDisplay() {
    local n=4711
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    echo "$n"
}

# PrivateXvfb SCREEN [XVFB-ARGUMENT...]: an Xvfb in the background; sets XVFB_PID, and
# XVFB_DISPLAY to its display number (empty when it gave none within 20 s; its log is
# $T/xvfb.log). The number comes back through -displayfd, so parallel runs never meet on one
# display.
PrivateXvfb() {
    local screen=$1
    shift
    mkfifo "$T/displayfd"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$T/displayfd" \
        >"$T/xvfb.log" 2>&1 &
    XVFB_PID=$!
    XVFB_DISPLAY=
    # The fifo blocks until Xvfb writes its number, which it does once it takes connections.
    read -r -t 20 XVFB_DISPLAY <"$T/displayfd" || true
}
