#!/usr/bin/env bash
# build.sh <build-dir> [--target <name>]... [cmake options...]: configures the
# build folder (with Ninja when it is new; a folder configured before keeps
# its generator) and builds everything, or only the named targets, with
# KORVEX_JOBS jobs (tools/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash tools/jobs.sh)  # a wrong count is refused before anything is configured
dir=$1; shift
targets=()
while [ $# -gt 0 ] && [ "$1" = --target ]; do
  targets+=(--target "$2")
  shift 2
done
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
