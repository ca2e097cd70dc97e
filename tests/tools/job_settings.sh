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
cp "$repo/tools/jobs.sh" "$repo/tools/build.sh" "$repo/tools/run-tests.sh" "$repo/tools/run-game.sh" "$work/tools/"
cp "$repo/tools/checks.d/tsan-net.sh" "$work/tools/checks.d/"
printf '#!/bin/sh\necho "setup $*" >>"%s/calls"\n' "$work" >"$work/tools/setup.sh"
printf '#!/bin/sh\necho "ctest $* ASAN=$ASAN_OPTIONS UBSAN=$UBSAN_OPTIONS" >>"%s/calls"\n' "$work" >"$work/bin/ctest"
# The build tool: a build of the thread check's target leaves a program that
# writes down the options it runs with.
export STUB_CALLS="$work/calls"
cat >"$work/bin/cmake" <<'STUB'
#!/bin/bash
echo "cmake $* ASAN=$ASAN_OPTIONS UBSAN=$UBSAN_OPTIONS" >>"$STUB_CALLS"
dir=
tsan=0
while [ $# -gt 0 ]; do
  [ "$1" = --build ] && dir=$2
  [ "$1" = net_tests_tsan ] && tsan=1
  shift
done
if [ -n "$dir" ] && [ "$tsan" = 1 ]; then
  mkdir -p "$dir/tests/net"
  printf '#!/bin/sh\necho "net_tests TSAN=$TSAN_OPTIONS" >>"$STUB_CALLS"\n' >"$dir/tests/net/net_tests_tsan"
  chmod +x "$dir/tests/net/net_tests_tsan"
fi
STUB
chmod +x "$work/bin/ctest" "$work/bin/cmake"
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

# A wrong count is refused before anything is installed, configured or built.
for script in build.sh run-game.sh; do
  rm -f "$work/calls"
  if err=$(KORVEX_JOBS=x bash "$work/tools/$script" build 2>&1 >/dev/null); then
    fail "$script took KORVEX_JOBS=x"
  elif [[ "$err" != "KORVEX_JOBS="*" is not accepted"* ]]; then
    fail "$script refused KORVEX_JOBS=x with [$err]"
  fi
  [ -s "$work/calls" ] && fail "$script ran before refusing KORVEX_JOBS=x: $(cat "$work/calls")"
done

# The thread check keeps the user's options, after the project's.
rm -f "$work/calls"
TSAN_OPTIONS=report_signal_unsafe=0 bash "$work/tools/checks.d/tsan-net.sh" >/dev/null 2>&1 ||
  fail "tsan-net.sh ended with status $?"
runs=$(grep -c '^net_tests TSAN=halt_on_error=1 die_after_fork=0 report_signal_unsafe=0$' "$work/calls")
[ "$runs" -eq 2 ] || fail "the thread check lost options: $(grep '^net_tests' "$work/calls")"
rm -f "$work/calls"

# The test command: every build and every test run with the count, the
# sanitizer run with the project's options and the user's.
KORVEX_JOBS=3 ASAN_OPTIONS=halt_on_error=0 UBSAN_OPTIONS=report_error_type=1 \
  bash "$work/tools/run-tests.sh" >/dev/null || fail "run-tests.sh ended with status $?"
# Two suites and the thread check's build.
builds=$(grep -c '^cmake --build' "$work/calls")
[ "$builds" -eq 3 ] || fail "$builds builds, not 3"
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
