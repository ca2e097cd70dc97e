#!/usr/bin/env bash
# Installs what the build, the game and the tests need on a Debian machine,
# as root. Only missing packages are installed; safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev liblzo2-dev
  libsdl1.2-dev libsdl-mixer1.2-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool
  lame  # only for tools/assetgen, which encodes the game's music
  locales  # charmaps for localedef in the object-file tests
  valgrind  # only for tools/bench-instructions.sh (instructions per pixel and frame)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
