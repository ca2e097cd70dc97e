#!/usr/bin/env bash
# Builds the renderer's, the rasterizer's and the 3D engine's tests with
# KORVEX_PORTABLE, the portable form of every path chosen by what the host
# processor offers (platform/HostFeatures.h), and runs them: the ordinary
# builds only ever take the host's forms. KORVEX_JOBS caps the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-portable
log="$out/portable.log"
mkdir -p "$out"
programs=(tests/render/render_tests tests/raster/raster_tests tests/engine3d/engine3d_tests
          tests/engine3d/engine3d_triangle_tests tests/engine3d/engine3d_engine_tests
          tests/engine3d/engine3d_scene_tests)
targets=()
for p in "${programs[@]}"; do targets+=(--target "$(basename "$p")"); done
generator=()
[ -f "$out/CMakeCache.txt" ] || generator=(-G Ninja)
if ! { cmake -S . -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_PORTABLE=ON \
         -DKORVEX_SANITIZE=OFF -DKORVEX_BUILD_BENCHMARKS=OFF &&
       cmake --build "$out" -j "$(bash tools/jobs.sh)" "${targets[@]}"; } >"$log" 2>&1; then
  grep -E "error|FAILED" "$log" | head -n 40
  echo "portable-build: build FAILED (log in $log)"
  exit 1
fi
# The switch reached the code: no 32-byte vector instruction in the pixel runs.
if objdump -d "$out/platform/libkorvex_platform.a" | grep -q '%ymm'; then
  echo "portable-build: FAILED, the platform library still holds 32-byte vector code"
  exit 1
fi
passed=0
for p in "${programs[@]}"; do
  if ! KORVEX_HEADLESS=1 SDL_AUDIODRIVER=dummy sh cmake/gtest-finished.sh "$out/$p" >>"$log" 2>&1; then
    grep -E "^\[  FAILED  \]" "$log" | head -n 40
    echo "portable-build: $(basename "$p") FAILED (log in $log)"
    exit 1
  fi
  n=$(grep -E "^\[  PASSED  \] [0-9]+ test" "$log" | tail -n 1 | grep -oE "[0-9]+" | head -n 1)
  passed=$((passed + n))
done
echo "portable-build: $passed render, raster and 3D tests pass with the portable forms"
