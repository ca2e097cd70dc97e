#!/usr/bin/env bash
# Builds the figures tool (tools/net_figures.cpp: the net_figures target,
# the network library without the engine, optimised) and prints the figures
# for flooded clients and for what the host holds: 1, 3, 20 and 96 flooders
# against readers of 100 and 30 KB/s, and 99 connections that flood each
# other and read nothing; and a lone sender on the game's client against
# readers of 614, 358 and 301 KB/s. Another source tree is built the same
# way, from its own net_figures target.
# Usage: tools/net-figures.sh [source tree, default this one] [seconds, default 10]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
tree="$(cd "${1:-$here}" && pwd)"
seconds=${2:-10}
out="$here/build-net-figures/$(echo "$tree" | tr / _)"
mkdir -p "$out"
generator=()
[ -f "$out/CMakeCache.txt" ] || generator=(-G Ninja)
if ! { cmake -S "$tree" -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_SANITIZE=OFF \
         -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCHMARKS=OFF &&
       cmake --build "$out" -j "$(bash "$here/tools/jobs.sh")" --target net_figures; } >"$out/build.log" 2>&1; then
  grep -E "error|FAILED|undefined|multiple definition" "$out/build.log" | head -n 40
  echo "net-figures: build FAILED (log in $out/build.log)"
  exit 1
fi
figures="$out/tools/net_figures"
for rate in 100000 30000; do
  for flooders in 1 3 20 96; do "$figures" share "$flooders" "$rate" "$seconds"; done
done
"$figures" hold 96 40
"$figures" bulk 100000
for rate in 614000 358000 301000; do "$figures" paced "$rate" "$seconds"; done
