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

sources=(files/Crate.cpp files/CrateCodec.cpp files/FileAccess.cpp platform/ReplacingFile.cpp platform/SystemPaths.cpp platform/Signals.cpp platform/Settings.cpp platform/InputScript.cpp)
flags=(-std=c++17 -g -O1 -I. $(pkg-config --cflags lzo2))
libs=($(pkg-config --libs lzo2))

clang++-14 "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  tools/fuzz/crate_fuzz.cpp "${sources[@]}" "${libs[@]}" -o "$out/crate_fuzz"
clang++-14 "${flags[@]}" tools/crate_tool.cpp tools/CratePack.cpp "${sources[@]}" "${libs[@]}" \
  -o "$out/cratetool"

printf 'hello hello hello hello\n' > "$out/seed-files/a.txt"
head -c 3000 /dev/urandom > "$out/seed-files/Noise.BIN"
"$out/cratetool" pack "$out/corpus/seed-start.ram" "$out/seed-files"
"$out/cratetool" pack "$out/corpus/seed-end.ram" "$out/seed-files" --from-end

# Every run writes two files: keep them in memory when the system allows.
fuzz_workdir crate-fuzz
fuzz_run fuzz-crate "$out/fuzz.log" "$seconds" \
  env CRATE_FUZZ_DIR="$work" "$out/crate_fuzz" -close_fd_mask=1 -max_len=8192 "$out/corpus"
