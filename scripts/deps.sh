#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the game need, when missing.
# Usage: scripts/deps.sh run|package|test|screenshot
set -euo pipefail

run_packages=(build-essential cmake ninja-build qt6-base-dev qt6-svg-dev libqt6svg6
    libsdl2-mixer-dev fonts-dejavu-core)
# On a Wayland desktop the game runs natively, through Qt's Wayland plugin.
run_packages+=(qt6-wayland)
test_packages=(xvfb xdotool imagemagick x11-utils sox pulseaudio pulseaudio-utils
    clang-14 libclang-rt-14-dev util-linux libxdamage-dev)
# The benchmarks: a session bus as on a desktop, and a pointer driven through XTEST.
test_packages+=(dbus-x11 libxtst-dev)

# The real-window tests: pixels read by python3, a Russian keyboard, a small X client.
test_packages+=(python3 x11-xkb-utils libx11-dev)
# The source checks: layout and static analysis.
test_packages+=(clang-format clang-tidy)
# A real window manager, and a real Wayland compositor with its X server.
test_packages+=(openbox weston xwayland)
# The desktops' own compositors, nested: GNOME's (asked through gdbus) and KDE Plasma's (asked
# through dbus-send, with its title bars), each with a private bus of its own.
test_packages+=(gnome-shell libglib2.0-bin kwin-wayland breeze dbus-bin dbus-daemon)
# And sway's (wlroots), its windows read through swaymsg, its screen through grim.
test_packages+=(sway grim)

# The accessibility test: a session bus, the accessibility bus, its reader, a window manager.
test_packages+=(dbus-x11 at-spi2-core python3-pyatspi openbox)

# The README's picture: the game in a private X server, taken with ImageMagick (the real-window
# tests' helpers, which the script uses, look for every one of these).
screenshot_packages=(xvfb xdotool imagemagick x11-utils x11-xkb-utils python3)

# The Debian package: Debian's build tools, and the checkers its test runs on what it holds.
package_packages=(debhelper dpkg-dev fakeroot)
test_packages+=("${package_packages[@]}" lintian desktop-file-utils appstream)

wanted=("${run_packages[@]}")
case "${1:-run}" in
    package) wanted+=("${package_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    screenshot) wanted+=("${screenshot_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    # Without sudo, an ordinary user can only be told what to ask root for.
    if ! command -v sudo >/dev/null; then
        echo "deps.sh: missing Debian packages: ${missing[*]}" >&2
        echo "deps.sh: install them as root (there is no sudo here):" \
            "apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
