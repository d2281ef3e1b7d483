#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the source layout check, the normal build
# (unit, headless widget and real-window tests), the sanitizer build of the tests, clang-tidy,
# and a bounded fuzzing run of the parser. A failing stage does not stop the later ones; the
# closing line counts every test and check, and the status is non-zero if any failed.
# HOPLET_JOBS caps the parallel jobs (default: one per processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${HOPLET_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$root/scripts/deps.sh" test

passed=0 failed=0 skipped=0

# Check NAME COMMAND...: one check that is not a ctest run, counted as one test.
Check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "$name: FAILED" >&2
        failed=$((failed + 1))
    fi
}

# Ctest ARGS...: one ctest run, its counts read from its own summary.
Ctest() {
    local status=0
    : >"$log"
    ctest "$@" | tee "$log" || status=$?
    local counts total=0 bad=0 skip
    counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests* failed out of \([0-9]*\).*/\1 \2/p' "$log" |
        tail -n 1)
    [ -z "$counts" ] || read -r bad total <<<"$counts"
    skip=$(grep -c '(Skipped)$' "$log" || true)
    # A run that failed without saying which test failed counts as one failure.
    [ "$status" -eq 0 ] || [ "$bad" -gt 0 ] || bad=1
    local good=$((total - bad - skip))
    [ "$good" -ge 0 ] || good=0
    passed=$((passed + good))
    failed=$((failed + bad))
    skipped=$((skipped + skip))
}

echo "== source layout (clang-format) =="
Check clang-format "$root/scripts/lint.sh" format

echo "== build and test =="
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-test" -j "$jobs"
Ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) =="
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOPLET_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp \
    Ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE real-window

echo "== static checks (clang-tidy) =="
Check clang-tidy "$root/scripts/lint.sh" tidy "$root/build-test"

if [ -x "$root/scripts/fuzz.sh" ]; then
    echo "== fuzzing the layouts parser =="
    Check fuzz "$root/scripts/fuzz.sh" "${HOPLET_FUZZ_SECONDS:-60}"
fi

# One closing line for the whole suite: both test runs, the checks and the fuzzing run.
echo "all: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
