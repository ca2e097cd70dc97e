#!/usr/bin/env bash
# Fuzzes the BMP and PNG readers for a fixed time with libFuzzer (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer, libpng called for real).
# Seeds are small files of every accepted form. Prints one line, or the crash
# report on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-25}
out=build-fuzz/images
mkdir -p "$out/corpus"

sources=(gfx2d/RgbaImage.cpp files/FileAccess.cpp platform/SystemPaths.cpp)
flags=(-std=c++17 -g -O1 -I. $(pkg-config --cflags libpng))
libs=($(pkg-config --libs libpng))

clang++-14 "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  tools/fuzz/image_fuzz.cpp "${sources[@]}" "${libs[@]}" -o "$out/image_fuzz"
python3 tools/fuzz/image_seeds.py "$out/corpus"

# Every run writes the input file: keep it in memory when the system allows.
work=$(mktemp -d /dev/shm/image-fuzz-XXXXXX 2>/dev/null || mktemp -d /tmp/image-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT
log="$out/fuzz.log"
# Standard output and error closed: libpng reports every damaged file there.
if ! IMAGE_FUZZ_DIR="$work" "$out/image_fuzz" -max_total_time="$seconds" -close_fd_mask=3 \
     -max_len=4096 -rss_limit_mb=2048 -artifact_prefix="$out/" -print_final_stats=1 \
     "$out/corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz-images: FAILED (log in $log)"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz-images: ${runs:-?} runs in ${seconds}s, no crash"
