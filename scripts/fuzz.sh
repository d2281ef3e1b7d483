#!/usr/bin/env bash
# Builds the layouts parser's fuzzer with sanitizers and runs it over a copy of the seed corpus.
# Usage: scripts/fuzz.sh [seconds, default 60]; HOPLET_FUZZ_BUILD names another build folder.
# Exits non-zero on any crash, leak, time-out, memory blow-up or sanitizer report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
build=${HOPLET_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# The committed corpus stays as written; what the run learns lives in a temporary copy.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
# Inputs that fail are kept beside the build, so they outlive the temporary folder.
artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"

status=0
ASAN_OPTIONS=detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz_modLoad" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus" 2>&1 | tee "$work/log" \
    || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ] ||
    grep -qE "runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer" "$work/log"; then
    echo "fuzz: the parser failed (status $status); inputs kept in $artifacts" >&2
    exit 1
fi
echo "fuzz: no fault in ${secs} s"
