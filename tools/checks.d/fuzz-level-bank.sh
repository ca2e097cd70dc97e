#!/usr/bin/env bash
# Fuzzes the level bank (file read, unpacking for play and editor, packing,
# save and reload) for a fixed time with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer). Prints one line, or the crash report on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-30}
out=build-fuzz/level-bank
rm -rf "$out/corpus"
mkdir -p "$out/corpus"

# The engine is not linked: the target and a stand-in supply what the bank
# calls of the game, the screen and the runtime.
fuzz_build fuzz-level-bank level_bank_fuzz

# Seeds: one level of cells, germs and time; a whole bank of one byte.
{ head -c 187 /dev/zero | tr '\0' '\076'; head -c 374 /dev/zero | tr '\0' '\001';
  printf '\000\010\005\000\003\020\012\002\001\377\377\025'; head -c 68 /dev/zero; printf '\004'; } \
  > "$out/corpus/seed-level"
head -c 64200 /dev/zero | tr '\0' '\200' > "$out/corpus/seed-bank"

fuzz_workdir level-fuzz
# The target works inside its folder (the bank's name has no folder part), so
# every path it is given is absolute.
fuzz_run fuzz-level-bank "$out/fuzz.log" "$seconds" \
  env LEVEL_FUZZ_DIR="$work" "$PWD/$bin/level_bank_fuzz" -close_fd_mask=1 -max_len=65000 \
  -artifact_prefix="$PWD/$out/" "$PWD/$out/corpus"
