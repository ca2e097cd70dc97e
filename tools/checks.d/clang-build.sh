#!/usr/bin/env bash
# Builds the whole tree (game, tests, benchmarks) with clang, so that code
# only GCC accepts cannot land; unoptimised, to keep the build short, and not
# run: the GCC builds run the tests. Then builds the raster tests optimised
# with clang and runs them, so that the code only clang takes (the raster
# core's lane shuffles) runs as it does in an optimised build.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-clang
log="$out/clang-build.log"
mkdir -p "$out"
if ! bash tools/build.sh "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
     -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEX_SANITIZE=OFF >"$log" 2>&1; then
  grep -E "error|FAILED" "$log" | head -n 40
  echo "clang-build: FAILED (log in $log)"
  exit 1
fi
opt=build-clang-opt
mkdir -p "$opt"
if ! bash tools/build.sh "$opt" --target raster_tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
     -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEX_SANITIZE=OFF -DKORVEX_BUILD_BENCHMARKS=OFF >>"$log" 2>&1; then
  grep -E "error|FAILED" "$log" | head -n 40
  echo "clang-build: optimised raster tests FAILED to build (log in $log)"
  exit 1
fi
if ! KORVEX_HEADLESS=1 SDL_AUDIODRIVER=dummy sh cmake/gtest-finished.sh "$opt/tests/raster/raster_tests" >>"$log" 2>&1; then
  grep -E "^\[  FAILED  \]" "$log" | head -n 40
  echo "clang-build: optimised raster tests FAILED (log in $log)"
  exit 1
fi
echo "clang-build: the tree builds with clang; the raster tests pass optimised with clang"
