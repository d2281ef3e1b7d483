#!/usr/bin/env bash
# The README's picture can be made again after a change: scripts/screenshot.sh, run on the
# program under test into a temporary file, writes a PNG of the checked-in picture's size, the
# round window opaque in its middle and transparent in its corners.
# Usage: x11_screenshot.sh PATH-TO-hoplet
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/x11_screenshot.XXXXXX")
trap 'rm -rf "$T"' EXIT

Fail() {
    echo "x11_screenshot: FAIL: $*" >&2
    exit 1
}

status=0
bash "$ROOT/scripts/screenshot.sh" "$T/hoplet.png" "$1" || status=$?
# A missing tool skips the script, and so this test.
[ "$status" -ne 77 ] || exit 77
[ "$status" -eq 0 ] || Fail "scripts/screenshot.sh ended with status $status"
[ -s "$T/hoplet.png" ] || Fail "scripts/screenshot.sh wrote no picture"

made=$(identify -format '%m %w %h' "$T/hoplet.png")
kept=$(identify -format '%m %w %h' "$ROOT/docs/hoplet.png")
[ "$made" = "$kept" ] || Fail "the script made '$made', the checked-in picture is '$kept'"
# The alpha of a corner and of the centre, 0 to 1.
read -r corner centre < <(convert "$T/hoplet.png" \
    -format '%[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]\n' info:)
[ "$corner" = 0 ] || Fail "the corner outside the circle is not transparent (alpha $corner)"
[ "$centre" = 1 ] || Fail "the middle of the window is not opaque (alpha $centre)"
echo "x11_screenshot: $made, as the checked-in picture; passed"
