#!/usr/bin/env bash
# Fuzzes the crate archive reader and codec for a fixed time with libFuzzer
# (clang, AddressSanitizer, UndefinedBehaviorSanitizer). Seeds are archives
# packed with cratetool. Prints one line, or the crash report on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-30}
out=build-fuzz
mkdir -p "$out/corpus" "$out/seed-files"

fuzz_build fuzz-crate crate_fuzz fuzz_cratetool

printf 'hello hello hello hello\n' > "$out/seed-files/a.txt"
head -c 3000 /dev/urandom > "$out/seed-files/Noise.BIN"
"$bin/fuzz_cratetool" pack "$out/corpus/seed-start.ram" "$out/seed-files"
"$bin/fuzz_cratetool" pack "$out/corpus/seed-end.ram" "$out/seed-files" --from-end

# Every run writes two files: keep them in memory when the system allows.
fuzz_workdir crate-fuzz
fuzz_run fuzz-crate "$out/fuzz.log" "$seconds" \
  env CRATE_FUZZ_DIR="$work" "$bin/crate_fuzz" -close_fd_mask=1 -max_len=8192 "$out/corpus"
