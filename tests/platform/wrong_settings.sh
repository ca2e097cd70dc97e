#!/usr/bin/env bash
# The game refuses each wrong host setting before it starts: status 2, one
# line on standard error naming the variable, nothing on standard output.
set -u
game=$1
failed=0
work=$(mktemp -d --tmpdir korvex-wrong-settings-XXXXXX)
trap 'rm -rf "$work"' EXIT
: >"$work/file"
ln -s "$work/nowhere/root" "$work/dangling"  # no folder is made through it
# The private root an ended program left: the next start beside it removes it.
mkdir "$work/korvex-root-leftxx" && echo 1 >"$work/korvex-root-leftxx/.korvex-owner"
# A setting taken by mistake would leave the game running: the guard ends it.
for setting in KORVEX_SCALE=abc KORVEX_SCALE=0 KORVEX_SCALE=9 KORVEX_CAPTURE_FRAMES=5-2 \
               KORVEX_ROOT=/dev/null KORVEX_CAPTURE_DIR=/nonexistent/folder KORVEX_VIRTUAL_CLOCK=0 \
               KORVEX_VIRTUAL_CLOCK=0.00001 KORVEX_VIRTUAL_CLOCK=1e15 KORVEX_INPUT_SCRIPT=/nonexistent/script \
               KORVEX_NET_BIND=any KORVEX_NET_BIND=1.2.3.4 KORVEX_ROOT=/proc/x \
               "KORVEX_VIRTUAL_CLOCK= 2" KORVEX_FAIL_DEVICE=/dev/nothing \
               "KORVEX_ROOT=$work/dangling" "KORVEX_ROOT=$work/korvex-root-leftxx/root" \
               TMPDIR=/nonexistent TMPDIR=/proc "TMPDIR=$work/file"; do
  out=$(env KORVEX_HEADLESS=1 SDL_AUDIODRIVER=dummy "$setting" timeout 60 "$game" 2>"$work/err" </dev/null)
  status=$?
  err=$(cat "$work/err")
  name=${setting%%=*}
  if [ "$status" -ne 2 ] || [ -n "$out" ] || [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ] ||
     [[ "$err" != "korvex: $name=\"${setting#*=}\" is not accepted"* ]]; then
    echo "FAILED: $setting gave status $status, stdout [$out], stderr [$err]"
    failed=1
  fi
done
# A refused start leaves nothing behind: not the folders of a root it names.
env KORVEX_HEADLESS=1 SDL_AUDIODRIVER=dummy KORVEX_ROOT="$work/made/root" KORVEX_SCALE=0 timeout 60 "$game" \
  >/dev/null 2>&1 </dev/null
status=$?
if [ "$status" -ne 2 ] || [ -e "$work/made" ]; then
  echo "FAILED: a refused start with KORVEX_ROOT=$work/made/root gave status $status and left: $(ls -A "$work")"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "every wrong setting was refused"
exit "$failed"
