#!/usr/bin/env bash
# The program never links the audio libraries: they are opened at the first cue, so a run with
# sound off, or before its first move, loads none of them. The dynamic section must name the
# toolkit and no SDL library (a linker without --as-needed would otherwise keep them).
# Usage: sound_not_linked.sh PATH-TO-hoplet
set -euo pipefail
program=${1:?usage: $0 PATH-TO-hoplet}
command -v readelf >/dev/null || { echo "sound_not_linked: SKIP: readelf is not installed"; exit 77; }
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$program needs: $(echo $needed)"
grep -q '^libQt6Widgets' <<<"$needed" || { echo "sound_not_linked: FAIL: no libraries read" >&2; exit 1; }
if grep -i 'sdl' <<<"$needed"; then
    echo "sound_not_linked: FAIL: $program links the audio libraries above" >&2
    exit 1
fi
