#!/usr/bin/env bash
# Prints how many jobs a build or a test run takes: KORVEX_JOBS when set (a
# whole number from 1), else one per core. tools/build.sh, tools/run-tests.sh
# and the checks in tools/checks.d read it here.
set -euo pipefail
jobs=${KORVEX_JOBS:-}
if [ -z "$jobs" ]; then
  nproc
elif [[ "$jobs" =~ ^[1-9][0-9]{0,3}$ ]]; then
  echo "$jobs"
else
  printf 'KORVEX_JOBS=%q is not accepted: expected a whole number of jobs from 1 to 9999\n' "$jobs" >&2
  exit 2
fi
