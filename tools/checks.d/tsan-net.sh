#!/usr/bin/env bash
# Builds the network library and its tests with ThreadSanitizer, apart from
# the engine (the runtime bits they need come from small stand-ins), and runs
# them. The cross-process test forks, so it runs in a process of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-tsan-net
rm -rf "$out/obj"
mkdir -p "$out/obj"

flags=(-std=c++17 -g -O1 -fsanitize=thread -I. -Itests -Wall -Wextra)
sources=(net/*.cpp tests/net/*.cpp files/FileAccess.cpp platform/ReplacingFile.cpp runtime/RuntimeString.cpp runtime/NumberText.cpp
         tools/fuzz/runtime_stand_in.cpp tools/fuzz/net_stand_in.cpp
         platform/Settings.cpp platform/InputScript.cpp platform/SystemPaths.cpp platform/Signals.cpp)
printf '%s\n' "${sources[@]}" | xargs -P "$(bash tools/jobs.sh)" -I{} sh -c \
  'g++ '"${flags[*]}"' -c "{}" -o "'"$out"'/obj/$(echo "{}" | tr / _).o"'
g++ -fsanitize=thread "$out"/obj/*.o -lgtest -lgtest_main -pthread -o "$out/net_tests"

log="$out/tsan.log"
# The user's options are kept, after the project's (so the user's win).
export TSAN_OPTIONS="halt_on_error=1 die_after_fork=0${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
if ! "$out/net_tests" --gtest_filter='-CrossProcess.*' >"$log" 2>&1 ||
   ! "$out/net_tests" --gtest_filter='CrossProcess.*' >>"$log" 2>&1; then
  tail -n 80 "$log"
  echo "tsan-net: FAILED (log in $log)"
  exit 1
fi
echo "tsan-net: network tests clean under ThreadSanitizer"
