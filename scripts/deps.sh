#!/usr/bin/env bash
# Installs the Debian packages the build, the game, the server and the tests need; only what is
# missing, so a machine that has them all is left untouched.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libcurl4-openssl-dev libfontconfig-dev fonts-noto-cjk
  libpng-dev zlib1g-dev
  libcpp-httplib-dev libmicrohttpd-dev libsqlite3-dev libpq-dev
  libx11-dev xvfb xdotool
)
# `deps.sh test`: what the test command needs besides the build: a browser for the leaderboard
# page, the package tools and the desktop-entry and metainfo validators.
if [ "${1:-}" = test ]; then
  packages+=(chromium dpkg-dev desktop-file-utils appstream curl python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
