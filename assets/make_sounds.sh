#!/bin/sh
# Synthesizes the three sound cues with sox: 16-bit mono PCM at 22050 Hz.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt="-r 22050 -b 16 -c 1"
# Repeatable: the plucked strings start from noise, and a fixed seed keeps the files the same
# from one run to the next.
sox() { command sox -R "$@"; }

# note FILE LENGTH PITCH [GAIN]: a plucked string with a soft round sine under it, faded out.
note() {
    sox -n $fmt "$tmp/p.wav" synth "$2" pluck "$3" fade q 0.005 "$2" "$2"
    sox -n $fmt "$tmp/s.wav" synth "$2" sine "$3" fade q 0.01 "$2" "$2"
    sox -m -v 0.7 "$tmp/p.wav" -v 0.35 "$tmp/s.wav" $fmt "$1" gain "${4:-0}"
}

# Drop: a glassy tick over a short woody knock; everything has died away within a fifth of a
# second, and the logarithmic fades make it strike at once and decay like a real knock.
sox -n $fmt "$tmp/tick.wav" synth 0.05 sine 2350 fade l 0.001 0.05 0.049 pad 0 0.15 gain -12
sox -n $fmt "$tmp/knock.wav" synth 0.2 pluck 330 fade l 0.002 0.2 0.198 lowpass 2500
sox -n $fmt "$tmp/thud.wav" synth 0.12 sine 150 fade l 0.002 0.12 0.118 pad 0 0.08 gain -6
sox -m "$tmp/tick.wav" "$tmp/knock.wav" "$tmp/thud.wav" $fmt Drop.wav norm -4

# Applause: a bright rising arpeggio that settles on a ringing major chord.
i=0
for step in C5:0 E5:0.12 G5:0.24 C6:0.36; do
    note "$tmp/a$i.wav" 1.5 "${step%%:*}"
    sox "$tmp/a$i.wav" "$tmp/d$i.wav" pad "${step#*:}" trim 0 1.5
    i=$((i + 1))
done
note "$tmp/top.wav" 1.0 E6 -3
sox "$tmp/top.wav" "$tmp/d4.wav" pad 0.5 trim 0 1.5
sox -m "$tmp/d0.wav" "$tmp/d1.wav" "$tmp/d2.wav" "$tmp/d3.wav" "$tmp/d4.wav" $fmt APPLAUSE.wav \
    fade q 0 1.5 0.4 reverb 30 50 60 norm -3

# Lose: three soft falling notes, the last one a low, drawn-out minor third below.
note "$tmp/l0.wav" 0.3 G4
note "$tmp/l1.wav" 0.3 Eb4
note "$tmp/l2.wav" 0.45 C4
sox "$tmp/l0.wav" "$tmp/l1.wav" "$tmp/l2.wav" $fmt LOSE.wav lowpass 3000 fade q 0 1.05 0.2 norm -4
