#!/usr/bin/env bash
# Builds the Debian package dist/hoplet_<version>_<arch>.deb with Debian's own tooling
# (dpkg-buildpackage driving debian/rules), in a temporary copy of the source tree, so the tree
# itself gains no build products. The version is CMake's project version: the build stops when
# debian/changelog names another.
# Usage: scripts/package.sh [--source] [OUTPUT-FOLDER]   (default: dist/ in the tree)
#   --source  also puts the source package (.dsc and .tar.xz) there, for checking it
# HOPLET_JOBS sets the number of parallel compile jobs (default: all processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_too=
if [ "${1:-}" = --source ]; then
    source_too=1
    shift
fi
out=${1:-$root/dist}
jobs=${HOPLET_JOBS:-$(nproc)}
"$root/scripts/deps.sh" package

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/hoplet-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/hoplet-$version
mkdir "$src"
# The sources as they stand, edits included; build folders and other ignored files stay behind,
# and so do files deleted but not yet committed.
SourceFiles() {
    local f
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do
            if [ -e "$root/$f" ]; then printf '%s\0' "$f"; fi
        done
}
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    SourceFiles | tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
else
    tar -C "$root" --exclude='./build*' --exclude=./dist -cf - . | tar -C "$src" -xf -
fi

echo "== building the Debian package =="
(
    # Before the build, which leaves its products in the tree.
    if [ -n "$source_too" ]; then (cd "$work" && dpkg-source -b "hoplet-$version"); fi
    cd "$src"
    # The tests run in scripts/test.sh, not inside the package build.
    export DEB_BUILD_OPTIONS="nocheck noddebs ${DEB_BUILD_OPTIONS:-}"
    dpkg-buildpackage -us -uc -b -j"$jobs"
) >"$work/build.log" 2>&1 || {
    # A failed configuration is followed by CMake's whole log: its own error first.
    grep -A 4 '^CMake Error' "$work/build.log" >&2 || true
    tail -n 25 "$work/build.log" >&2
    echo "package.sh: the package build failed" >&2
    exit 1
}

deb=hoplet_${version}_$(dpkg --print-architecture).deb
mkdir -p "$out"
cp "$work/$deb" "$out/"
if [ -n "$source_too" ]; then cp "$work/hoplet_$version.dsc" "$work/hoplet_$version.tar.xz" "$out/"; fi
echo "$out/$deb"
