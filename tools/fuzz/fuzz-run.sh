# Shared by the fuzz checks in tools/checks.d (sourced, not run).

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
