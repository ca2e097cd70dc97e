# Shared by the fuzz checks in tools/checks.d (sourced, not run).

# fuzz_build NAME TARGET... builds the named targets of tools/fuzz/CMakeLists.txt
# in the one build folder all fuzz checks share (build-fuzz/cmake: clang,
# KORVEX_FUZZ), so each library is compiled once for all of them; sets bin to
# the folder of the programs. On a failure it prints the errors and ends the
# check.
fuzz_build() {
  local name=$1
  shift
  local dir=build-fuzz/cmake log=build-fuzz/build.log targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  mkdir -p build-fuzz
  if ! bash tools/build.sh "$dir" "${targets[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
       -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEX_FUZZ=ON -DKORVEX_SANITIZE=OFF -DKORVEX_BUILD_TESTS=OFF \
       -DKORVEX_BUILD_BENCHMARKS=OFF >"$log" 2>&1; then
    grep -E "error|FAILED|undefined|multiple definition" "$log" | head -n 40
    echo "$name: build FAILED (log in $log)"
    exit 1
  fi
  bin=$dir/tools/fuzz
}

# fuzz_workdir NAME sets work to a scratch folder for a target's files, in
# memory when the system allows; it is removed when the check ends.
fuzz_workdir() {
  work=$(mktemp -d "/dev/shm/$1-XXXXXX" 2>/dev/null || mktemp -d "/tmp/$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# fuzz_run NAME LOG SECONDS COMMAND... runs a libFuzzer target for SECONDS
# with its output in LOG, and prints one line; on a crash it prints the end of
# the log and ends the check.
fuzz_run() {
  local name=$1 log=$2 seconds=$3
  shift 3
  if ! "$@" -max_total_time="$seconds" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$name: FAILED (log in $log)"
    exit 1
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$name: ${runs:-?} runs in ${seconds}s, no crash"
}
