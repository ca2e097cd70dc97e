#!/usr/bin/env bash
# Fuzzes the language table ("lang.dat" read line by line into entries of six
# texts) for a fixed time with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer). Prints one line, or the crash report on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-30}
out=build-fuzz/language
rm -rf "$out/corpus"
mkdir -p "$out/corpus"

# The engine is not linked: the target and a stand-in supply what the reader
# calls of the game and the runtime.
fuzz_build fuzz-language language_fuzz

# Seeds: the game's own table, and lines of every shape the reader skips.
cp assets/lang.dat "$out/corpus/seed-game"
printf '0,PLAY,JOUER,SPIELEN,JUGAR,GIOCA,SPELEN\r\nx,A,,B,C,D,E\n,A,B,C,D,E,F\n1,A,B,C,D,E,F,G\n\nn,1,2,3,4,5,6' \
  > "$out/corpus/seed-shapes"

fuzz_workdir language-fuzz
# The target works inside its folder (the table's name has no folder part), so
# every path it is given is absolute.
fuzz_run fuzz-language "$out/fuzz.log" "$seconds" \
  env LANGUAGE_FUZZ_DIR="$work" "$PWD/$bin/language_fuzz" -close_fd_mask=1 -max_len=8192 \
  -artifact_prefix="$PWD/$out/" "$PWD/$out/corpus"
