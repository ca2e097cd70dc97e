#!/usr/bin/env bash
# Builds the network library and its tests with ThreadSanitizer, apart from
# the engine (the runtime bits they need come from small stand-ins), from
# their CMake targets (net_tests_tsan, KORVEX_TSAN), and runs them. The
# cross-process test forks, so it runs in a process of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-tsan-net
log="$out/tsan.log"
mkdir -p "$out"
if ! bash tools/build.sh "$out/cmake" --target net_tests_tsan -DCMAKE_BUILD_TYPE=Debug -DKORVEX_TSAN=ON \
     -DKORVEX_SANITIZE=OFF -DKORVEX_BUILD_BENCHMARKS=OFF >"$out/build.log" 2>&1; then
  grep -E "error|FAILED|undefined|multiple definition" "$out/build.log" | head -n 40
  echo "tsan-net: build FAILED (log in $out/build.log)"
  exit 1
fi
tests="$out/cmake/tests/net/net_tests_tsan"

# The user's options are kept, after the project's (so the user's win).
export TSAN_OPTIONS="halt_on_error=1 die_after_fork=0${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
if ! "$tests" --gtest_filter='-CrossProcess.*' >"$log" 2>&1 ||
   ! "$tests" --gtest_filter='CrossProcess.*' >>"$log" 2>&1; then
  tail -n 80 "$log"
  echo "tsan-net: FAILED (log in $log)"
  exit 1
fi
echo "tsan-net: network tests clean under ThreadSanitizer"
