#!/usr/bin/env bash
# Fuzzes the BMP and PNG readers for a fixed time with libFuzzer (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer, libpng called for real).
# Seeds are small files of every accepted form, and PNGs with texts and other
# chunks beside the picture. A read whose heap (every block of the process)
# grows beyond its share of the picture fails like a crash. Prints one line,
# or the crash report on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-25}
out=build-fuzz/images
mkdir -p "$out/corpus"

fuzz_build fuzz-images image_fuzz
python3 tools/fuzz/image_seeds.py "$out/corpus"

# Every run writes the input file: keep it in memory when the system allows.
fuzz_workdir image-fuzz
# Standard output and error closed: libpng reports every damaged file there.
fuzz_run fuzz-images "$out/fuzz.log" "$seconds" \
  env IMAGE_FUZZ_DIR="$work" "$bin/image_fuzz" -close_fd_mask=3 -max_len=4096 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" "$out/corpus"
