#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, or says how to when not root.
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev libcli11-dev xvfb xauth fonts-liberation2 fonts-dejavu-core
          scdoc librsvg2-bin man-db desktop-file-utils appstream dpkg-dev
          at-spi2-core python3-pyatspi dbus xdotool clang-tidy clang-format ccache)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Not root: run this first, then repeat the make command:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
