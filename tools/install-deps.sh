#!/usr/bin/env bash
# Installs every package the build, the tests and the run command need (Debian 12).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config ca-certificates curl openssl sqlite3 \
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libsqlite3-dev libcpp-httplib-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev \
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core fonts-noto-color-emoji xvfb xauth xdotool >/dev/null
