#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zumbelo
# need, when any is missing (apt-get update runs once, only then).
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-format
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev
  libpng-dev zlib1g-dev liblz4-dev libmp3lame-dev lame
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk libgl1-mesa-dri xvfb xauth xdotool imagemagick time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
