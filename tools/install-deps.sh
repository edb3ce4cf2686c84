#!/usr/bin/env bash
# Installs every package the build, the tests and the run command need (Debian 12). Does nothing
# when they are all there already.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config ca-certificates curl openssl sqlite3
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libsqlite3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  libsdl2-dev libsdl2-ttf-dev libx11-dev fonts-dejavu-core fonts-noto-color-emoji fonts-symbola xvfb xauth xdotool
  libbox2d-dev libqrencode-dev libzbar-dev libnotify-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev clang libclang-rt-14-dev
)
if dpkg-query -W -f='${Status}\n' "${PACKAGES[@]}" 2>/dev/null | grep -qv '^install ok installed$'; then
  missing=1
elif [ "$(dpkg-query -W -f='${Status}\n' "${PACKAGES[@]}" 2>/dev/null | wc -l)" -ne "${#PACKAGES[@]}" ]; then
  missing=1
else
  missing=0
fi
[ "$missing" = 1 ] || exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
