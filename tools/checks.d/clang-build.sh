#!/usr/bin/env bash
# Builds the whole tree (game, tests, benchmarks) with clang, so that code
# only GCC accepts cannot land. Nothing is run: the GCC builds run the tests.
# Unoptimised, to keep the build short.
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
echo "clang-build: the tree builds with clang"
