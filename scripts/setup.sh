#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Nothing is fetched from anywhere but Debian's archive.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkgconf ccache lld
  # framework
  juce-modules-source juce-tools
  zlib1g-dev libfreetype-dev libpng-dev libjpeg-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libasound2-dev libjack-jackd2-dev
  libflac-dev libvorbis-dev libogg-dev
  # engine libraries
  libboost-dev librubberband-dev libminizip-dev
  # embedded resources: the editor's faces and the dictionary the word list is made from
  fonts-inter wamerican-small
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 xvfb x11-utils xdotool jackd2
  # desktop integration: checks the desktop entry and refreshes the desktop and MIME databases
  desktop-file-utils shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
