#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build (unit, headless widget and
# real-window tests), the sanitizer build of the tests, and a bounded fuzzing run of the parser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$root/scripts/deps.sh" test

echo "== build and test =="
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" | tee -a "$log"

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) =="
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOPLET_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE real-window | tee -a "$log"

if [ -x "$root/scripts/fuzz.sh" ]; then
    echo "== fuzzing the layouts parser =="
    "$root/scripts/fuzz.sh" "${HOPLET_FUZZ_SECONDS:-60}"
    fuzzed=1
fi

# One closing line for the whole suite: both test runs and the fuzzing run.
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" |
    awk '{ n += $1 } END { print n + 0 }')
echo "all: $((passed + ${fuzzed:-0})) passed, 0 failed"
