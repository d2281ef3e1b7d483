#!/usr/bin/env bash
# Builds the game (installing what it needs) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOPLET_TESTS=OFF -DHOPLET_BENCH=OFF >/dev/null
cmake --build "$root/build" --target hoplet
exec "$root/build/hoplet"
