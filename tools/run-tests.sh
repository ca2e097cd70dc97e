#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: once as a normal build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then the extra
# checks in tools/checks.d (fuzzing and the like). KORVEX_JOBS sets the
# number of jobs (tools/jobs.sh); ASAN_OPTIONS and UBSAN_OPTIONS the user
# gives are kept, after the project's own (so a user's option wins).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash tools/jobs.sh)
bash tools/setup.sh tests

echo "== build"
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

echo "== build (sanitizers)"
bash tools/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON -DKORVEX_BUILD_BENCHMARKS=OFF
echo "== tests (sanitizers)"
(cd build-asan && ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
   UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
   ctest --output-on-failure -j "$jobs" --timeout 600)

for check in tools/checks.d/*.sh; do
  [ -e "$check" ] || continue
  echo "== $(basename "$check")"
  bash "$check"
done
echo "== all tests passed"
