#!/usr/bin/env bash
# Instructions per pixel (callgrind) and time per pixel of the blitter and
# raster benchmarks, as one table; benchmarks with a "frames" counter are
# reported per frame instead.
#   tools/bench-instructions.sh [build-dir] [benchmark-regex]
# Each benchmark runs twice under callgrind with a fixed iteration count
# (KORVEX_BENCH_ITERATIONS); the difference of the two instruction totals,
# divided by the extra iterations and the benchmark's "pixels" counter, leaves
# out everything the program does once (start-up, set-up, reports). The time
# per pixel comes from an ordinary run of the same benchmark. A per-frame
# figure is also given as its share of the console's frame budget: 200 MHz at
# 60 frames a second, 3.3 million cycles.
set -euo pipefail
build=${1:-build}
only=${2:-.}
lo=${KORVEX_BENCH_LO:-2}
hi=${KORVEX_BENCH_HI:-6}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

benches=(
  "tests/gfx2d/gfx2d_blitter_bench BM_KeyedCopy64 BM_SdlKeyedCopy64 BM_KeyedCopy16 BM_SdlKeyedCopy16 BM_Copy64 BM_SdlCopy64 BM_Copy16 BM_SdlCopy16 BM_FullScreenClear BM_SdlFullScreenClear"
  "tests/gfx2d/gfx2d_frame_bench BM_PresentedFrame"
  "tests/engine3d/engine3d_bench BM_MeshFrame"
  "tests/game/game_play_bench BM_PlayFrame"
  "tests/raster/raster_bench BM_SceneS_Textured BM_SceneZ_TexturedDepth BM_SceneF_FullScreen BM_SceneC_TexturedColour BM_SceneM_TexturedMixedColour"
)

# Total instructions of one callgrind run of benchmark $2 of program $1 at $3 iterations.
instructions() {
  local file="$out/cg.$2.$3"
  KORVEX_HEADLESS=1 KORVEX_BENCH_ITERATIONS=$3 valgrind --tool=callgrind --callgrind-out-file="$file" \
    "$1" --benchmark_filter="^$2(/|\$)" >/dev/null 2>&1
  awk '/^summary:/ {print $2}' "$file"
}

# Field $2 of the benchmark in the JSON report $1 (empty when it has none).
field() {
  python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; print(b.get(sys.argv[2], ""))' "$1" "$2"
}

budget=3300000
printf '%-32s %12s %12s %8s\n' benchmark instr/pixel ns/pixel budget
for entry in "${benches[@]}"; do
  read -r program names <<<"$entry"
  program="$build/$program"
  [[ -x "$program" ]] || { echo "missing $program (build with benchmarks on)" >&2; continue; }
  for name in $names; do
    [[ "$name" =~ $only ]] || continue
    KORVEX_HEADLESS=1 "$program" --benchmark_filter="^$name(/|\$)" --benchmark_format=json \
      --benchmark_out="$out/$name.json" >/dev/null 2>&1
    pixels=$(field "$out/$name.json" pixels)
    label=$name
    perFrame=0
    if [[ -n $(field "$out/$name.json" frames) ]]; then
      perFrame=1
      pixels=$(field "$out/$name.json" frames)
      label="$name (per frame)"
    fi
    unit=$(field "$out/$name.json" time_unit)
    cpu=$(field "$out/$name.json" cpu_time)
    a=$(instructions "$program" "$name" "$lo")
    b=$(instructions "$program" "$name" "$hi")
    awk -v n="$label" -v a="$a" -v b="$b" -v k=$((hi - lo)) -v p="$pixels" -v t="$cpu" -v u="$unit" \
      -v f="$perFrame" -v budget="$budget" 'BEGIN {
      s = (u == "ms") ? 1e6 : (u == "us") ? 1e3 : 1;
      i = (b - a) / k / p;
      share = f ? sprintf("%7.1f%%", 100 * i / budget) : "";
      printf "%-32s %12.2f %12.3f %8s\n", n, i, t * s / p, share }'
  done
done
