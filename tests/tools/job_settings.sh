#!/usr/bin/env bash
# The README's two commands and the extra checks take their job count from
# KORVEX_JOBS (tools/jobs.sh), and the test command keeps the user's
# sanitizer options beside the project's. Run on copies of the scripts with
# cmake, ctest and the set-up stood in for by stubs that write down how they
# were called.
set -u
repo=$1
work=$(mktemp -d --tmpdir korvex-job-settings-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

mkdir -p "$work/tools/checks.d" "$work/bin" "$work/build" "$work/build-asan"
cp "$repo/tools/jobs.sh" "$repo/tools/build.sh" "$repo/tools/run-tests.sh" "$work/tools/"
printf '#!/bin/sh\nexit 0\n' >"$work/tools/setup.sh"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $* ASAN=$ASAN_OPTIONS UBSAN=$UBSAN_OPTIONS" >>"%s/calls"\n' "$tool" "$work" \
    >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"

# The count: the setting, else one per core; anything else is refused.
for value in "" 1 3 64; do
  want=${value:-$(nproc)}
  got=$(KORVEX_JOBS=$value bash "$work/tools/jobs.sh")
  [ "$got" = "$want" ] || fail "KORVEX_JOBS=\"$value\" gave \"$got\", not $want"
done
for value in 0 -2 x "3 " 2.5 99999; do
  if err=$(KORVEX_JOBS=$value bash "$work/tools/jobs.sh" 2>&1 >/dev/null); then
    fail "KORVEX_JOBS=\"$value\" was taken"
  elif [[ "$err" != "KORVEX_JOBS="*" is not accepted"* ]]; then
    fail "KORVEX_JOBS=\"$value\" refused with [$err]"
  fi
done

# The test command: every build and every test run with the count, the
# sanitizer run with the project's options and the user's.
KORVEX_JOBS=3 ASAN_OPTIONS=halt_on_error=0 UBSAN_OPTIONS=report_error_type=1 \
  bash "$work/tools/run-tests.sh" >/dev/null || fail "run-tests.sh ended with status $?"
builds=$(grep -c '^cmake --build' "$work/calls")
[ "$builds" -eq 2 ] || fail "$builds builds, not 2"
grep '^cmake --build' "$work/calls" | grep -qv -- ' -j 3 ' && fail "a build without -j 3: $(cat "$work/calls")"
runs=$(grep -c '^ctest .* -j 3 ' "$work/calls")
[ "$runs" -eq 2 ] || fail "$runs test runs with -j 3, not 2: $(cat "$work/calls")"
grep -q '^ctest .*ASAN=detect_leaks=1:halt_on_error=0 UBSAN=print_stacktrace=1:report_error_type=1$' "$work/calls" ||
  fail "the sanitizer run lost options: $(grep '^ctest' "$work/calls")"

# The checks count their jobs there too: no script asks for the cores itself.
for script in "$repo"/tools/*.sh "$repo"/tools/checks.d/*.sh; do
  [ "$(basename "$script")" = jobs.sh ] && continue
  grep -q 'nproc' "$script" && fail "$script counts the cores itself"
done
[ "$failed" -eq 0 ] && echo "the job count and the sanitizer options reach every run"
exit "$failed"
