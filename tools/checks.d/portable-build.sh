#!/usr/bin/env bash
# Builds the renderer's, the rasterizer's and the 3D engine's tests with
# KORVEX_PORTABLE, the portable form of every path chosen by what the host
# processor offers (platform/HostFeatures.h), and runs them: the ordinary
# builds only ever take the host's forms. First it checks that the switch
# reaches every such path: no library holds code for wider vectors or asks
# the processor what it offers, and no translation unit of any target tests
# the compiler's processor-feature macros or includes intrinsics
# (tools/check-processor-paths.py). KORVEX_JOBS caps the build's jobs.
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
         -DKORVEX_SANITIZE=OFF -DKORVEX_BUILD_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
       cmake --build "$out" -j "$(bash tools/jobs.sh)" "${targets[@]}"; } >"$log" 2>&1; then
  grep -E "error|FAILED" "$log" | head -n 40
  echo "portable-build: build FAILED (log in $log)"
  exit 1
fi
# The switch reached the code chosen at run time: no object of any library or
# program holds 32- or 64-byte vector instructions or reads the processor's
# features.
while IFS= read -r -d '' object; do
  if objdump -d "$object" | grep -qE '%[yz]mm'; then
    echo "portable-build: FAILED, $object holds 32- or 64-byte vector code"
    exit 1
  fi
  if nm "$object" 2>/dev/null | grep -qE ' U __cpu_(model|indicator_init|features2)$'; then
    echo "portable-build: FAILED, $object asks the processor what it offers"
    exit 1
  fi
done < <(find "$out" -name '*.o' -print0)
# ... and the code chosen when compiling, in every unit of every target.
if ! python3 tools/check-processor-paths.py "$out" "$(bash tools/jobs.sh)" >"$out/processor-paths.log" 2>&1; then
  head -n 20 "$out/processor-paths.log"
  echo "portable-build: FAILED, a processor-chosen path escapes KORVEX_PORTABLE"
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
