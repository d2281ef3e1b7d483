#!/usr/bin/env bash
# The cues heard for real: a private sound server with a null sink, its monitor recorded while
# the test driver plays a cue, and the recording measured. The whole cue must arrive, a new cue
# must cut off the one playing, and a missing file must give silence and a clean exit.
# Usage: realsound.sh PATH-TO-tst_Sound   (the driver: tst_Sound --play FILE MS [FILE MS ...])
set -euo pipefail

DRIVER=$(readlink -f "${1:?usage: $0 PATH-TO-tst_Sound}")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
NAME=$(basename "$0" .sh)

for tool in pulseaudio pactl parec sox soxi; do
    command -v "$tool" >/dev/null || { echo "$NAME: SKIP: $tool is not installed"; exit 77; }
done

T=$(mktemp -d "${TMPDIR:-/tmp}/$NAME.XXXXXX")
export XDG_RUNTIME_DIR=$T/run HOME=$T/home
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$HOME"
unset PULSE_SERVER PULSE_SINK PULSE_RUNTIME_PATH SDL_AUDIODRIVER
PULSE_PID=
REC_PID=
FAILED=0

Cleanup() {
    local status=$?
    [ -z "$REC_PID" ] || { kill "$REC_PID" 2>/dev/null || true; wait "$REC_PID" 2>/dev/null || true; }
    [ -z "$PULSE_PID" ] || kill "$PULSE_PID" 2>/dev/null || true
    if [ "$status" -ne 0 ] || [ "$FAILED" -ne 0 ]; then
        echo "$NAME: FAILED; recordings and logs kept in $T" >&2
    else
        rm -rf "$T"
    fi
}
trap Cleanup EXIT
trap 'exit 143' TERM INT

Fail() {
    FAILED=1
    echo "$NAME: FAIL: $*" >&2
    exit 1
}

Note() { echo "$NAME: $*"; }

# Seconds of sound in a wave file, leading and trailing silence cut.
Heard() {
    sox "$1" "$T/trimmed.wav" silence 1 0.002 0.5% reverse silence 1 0.002 0.5% reverse
    soxi -D "$T/trimmed.wav"
}

Rms() { sox "$1" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'; }

# Within TOLERANCE seconds: Near A B TOLERANCE
Near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

# Record OUT DRIVER-ARGS...: what the null sink plays while the driver runs.
Record() {
    local out=$1
    shift
    parec -d nul.monitor --file-format=wav "$out" &
    REC_PID=$!
    # The recording stream is up before the cue starts.
    local i
    for ((i = 0; i < 100; i++)); do
        [ -z "$(pactl list short source-outputs)" ] || break
        sleep 0.05
    done
    [ "$i" -lt 100 ] || Fail "the recorder does not start"
    sleep 0.1
    local rc=0
    "$DRIVER" --play "$@" >"$T/driver.log" 2>&1 || rc=$?
    sleep 0.3
    kill -INT "$REC_PID"
    wait "$REC_PID" || true
    REC_PID=
    [ "$rc" -eq 0 ] || { cat "$T/driver.log" >&2; Fail "the driver exited with $rc"; }
    sed "s|^|$NAME:   |; s|$T/||g" "$T/driver.log"
}

pulseaudio -D --exit-idle-time=-1 --system=false --disallow-exit -n \
    --log-target=file:"$T/pulse.log" \
    -L module-native-protocol-unix -L "module-null-sink sink_name=nul norewinds=1" \
    -L module-always-sink 2>/dev/null || Fail "the sound server does not start (see $T/pulse.log)"
PULSE_PID=$(cat "$XDG_RUNTIME_DIR/pulse/pid")
pactl set-default-sink nul

# The shipped drop cue when it is there, else a tone as short as a drop.
CUE=$ROOT/assets/Drop.wav
if [ ! -f "$CUE" ]; then
    CUE=$T/cue.wav
    sox -n -r 44100 -b 16 -c 1 "$CUE" synth 0.15 sine 880 fade 0 0.15 0.02
fi
LONG=$T/long.wav
sox -n -r 44100 -b 16 -c 1 "$LONG" synth 1.0 sine 440
cue_len=$(Heard "$CUE")
cue_rms=$(Rms "$T/trimmed.wav")
Note "cue $(basename "$CUE"): ${cue_len} s of sound, RMS amplitude $cue_rms"

# The whole cue arrives.
Note "one cue:"
Record "$T/one.wav" "$CUE" 1000
heard=$(Heard "$T/one.wav")
rms=$(Rms "$T/trimmed.wav")
Note "  ${heard} s of sound, RMS amplitude $rms"
# Full volume: what arrives is as loud as the file, give or take the mixer's rounding.
awk -v r="$rms" -v c="$cue_rms" 'BEGIN { exit !(r > 0.001 && r > c * 0.7 && r < c * 1.4) }' ||
    Fail "RMS amplitude $rms of the sound that arrived, $cue_rms in the file"
Near "$heard" "$cue_len" 0.03 || Fail "${heard} s arrived of a ${cue_len} s cue"

# A new cue cuts off the one still playing: the long tone stops 0.2 s in, the cue follows.
Note "a cue during a long tone:"
Record "$T/cut.wav" "$LONG" 200 "$CUE" 1000
heard=$(Heard "$T/cut.wav")
Note "  ${heard} s of sound"
expected=$(awk -v c="$cue_len" 'BEGIN { print 0.2 + c }')
# Uncut, the tone alone would last a second; the first cue's start varies by some 30 ms.
Near "$heard" "$expected" 0.1 || Fail "${heard} s arrived, not about $expected s: the tone was not cut off"

# A missing file: silence, and the driver still ends cleanly.
Note "a missing file:"
Record "$T/none.wav" "$T/no-such-cue.wav" 500
rms=$(Rms "$T/none.wav")
Note "  recorded RMS amplitude $rms"
awk -v r="$rms" 'BEGIN { exit !(r < 0.0001) }' || Fail "RMS amplitude $rms from a missing file"

Note "PASS"
