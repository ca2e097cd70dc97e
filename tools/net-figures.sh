#!/usr/bin/env bash
# Builds tools/net_figures.cpp with the network sources (optimised, apart
# from the engine) and prints the figures for flooded clients and for what
# the host holds: 1, 3, 20 and 96 flooders against readers of 100 and
# 30 KB/s, and 99 connections that flood each other and read nothing.
# Usage: tools/net-figures.sh [source tree, default this one] [seconds, default 10]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
tree="$(cd "${1:-$here}" && pwd)"
seconds=${2:-10}
out="$here/build-net-figures/$(echo "$tree" | tr / _)"
mkdir -p "$out"
cd "$tree"
g++ -std=c++17 -O2 -I. -I"$here/tests" -pthread "$here/tools/net_figures.cpp" net/*.cpp files/FileAccess.cpp \
  runtime/RuntimeString.cpp runtime/NumberText.cpp tools/fuzz/runtime_stand_in.cpp tools/fuzz/net_stand_in.cpp \
  platform/Settings.cpp platform/InputScript.cpp platform/SystemPaths.cpp -o "$out/net_figures"
for rate in 100000 30000; do
  for flooders in 1 3 20 96; do "$out/net_figures" share "$flooders" "$rate" "$seconds"; done
done
"$out/net_figures" hold 96 40
"$out/net_figures" bulk 100000
