#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are missing, then
# configures the build folder. Sourced by run.sh and test.sh.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libcairo2-dev libharfbuzz-dev libfreetype-dev libx11-dev libxi-dev libxext-dev
  libxtst-dev libxdamage-dev libxfixes-dev
  fonts-roboto-unhinted python3-fonttools
  libgtest-dev libbenchmark-dev clang libclang-rt-dev
  xvfb xauth xdotool x11-utils imagemagick bc xsettingsd adwaita-icon-theme
  libwayland-dev weston libegl-mesa0 libgl1-mesa-dri sway
  desktop-file-utils lintian dpkg-dev appstream
  libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus-daemon dbus-bin python3-pyatspi
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  libdbus-1-dev xdg-desktop-portal xdg-desktop-portal-gtk dconf-cli dconf-service
  gsettings-desktop-schemas libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
