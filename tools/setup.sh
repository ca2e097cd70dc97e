#!/usr/bin/env bash
# setup.sh [game|tests]: installs the Debian packages that are missing.
#   game   what building and running the game needs
#   tests  that and what the test suite and the extra checks need (default)
# Only missing packages are installed; safe to run again. Installing needs
# root: without it, a missing package is named in one line and nothing else
# is done.
set -euo pipefail

game=(
  g++ cmake ninja-build pkg-config
  libpng-dev zlib1g-dev liblzo2-dev
  libsdl1.2-dev libsdl-mixer1.2-dev
)
tests=(
  make python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool
  lame  # only for tools/assetgen, which encodes the game's music
  locales  # charmaps for localedef in the object-file tests
  valgrind  # only for tools/bench-instructions.sh (instructions per pixel and frame)
)

case "${1:-tests}" in
  game) packages=("${game[@]}") ;;
  tests) packages=("${game[@]}" "${tests[@]}") ;;
  *) echo "usage: setup.sh [game|tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages; install them as root with: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
