#!/usr/bin/env bash
# The source checks that scripts/test.sh runs: the repo's .clang-format over every C++ source
# (nothing changed, only reported), and clang-tidy with the repo's .clang-tidy over every file
# of a build's compilation database (the headers they include come along).
# Usage: scripts/lint.sh format
#        scripts/lint.sh tidy BUILD-DIR   (a configured and built tree: moc output must exist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case "${1:-}" in
format)
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
    [ ${#files[@]} -gt 0 ] || { echo "lint: no sources found" >&2; exit 1; }
    clang-format --dry-run --Werror "${files[@]}"
    echo "clang-format: ${#files[@]} files as .clang-format lays them out"
    ;;
tidy)
    build=$(cd "${2:?usage: $0 tidy BUILD-DIR}" && pwd)
    # Our own translation units, each once; generated ones (moc, resources) are not ours.
    mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, sys
root = sys.argv[2] + "/"
seen = set()
for entry in json.load(open(sys.argv[1])):
    f = entry["file"]
    if f.startswith(root) and not f[len(root):].startswith("build") and f not in seen:
        seen.add(f)
        print(f)
PY
    )
    [ ${#files[@]} -gt 0 ] || { echo "lint: no files in $build/compile_commands.json" >&2; exit 1; }
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    status=0
    printf '%s\n' "${files[@]}" |
        xargs -P "${HOPLET_JOBS:-$(nproc)}" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1 || status=$?
    # clang-tidy counts the warnings it hid in system headers on stderr: only findings matter.
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" || true
    [ "$status" -eq 0 ] || { echo "clang-tidy: findings above" >&2; exit 1; }
    echo "clang-tidy: ${#files[@]} files clean"
    ;;
*)
    echo "usage: $0 format | tidy BUILD-DIR" >&2
    exit 2
    ;;
esac
