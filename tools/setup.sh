#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need, skipping what is already there.
# With package names as arguments, installs those instead.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev libqt5svg5-dev juce-modules-source libasound2-dev
    libgtest-dev libbenchmark-dev
    fonts-league-spartan
    xvfb xauth xdotool x11-utils imagemagick xxd twm
    at-spi2-core libatspi2.0-dev dbus-daemon
    dpkg-dev file help2man lintian desktop-file-utils appstream man-db
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
