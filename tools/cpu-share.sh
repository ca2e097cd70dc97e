#!/usr/bin/env bash
# cpu-share.sh [game executable]: the share of one core the game takes while
# it sits idle in the menu, headless and in a window under Xvfb. The game
# runs on the real clock with no input; from /proc, once it has been running
# SECONDS_TO_MENU (17) seconds (past the boot and the menu's fly-in), over
# SECONDS_MEASURED (10) seconds, summed over its threads:
#   on a core   the time it ran, as a share of one core
#   wanted      that plus the time it waited, runnable, for a core: what it
#               would take on a machine of its own (on a busy machine a
#               program that never sleeps gets less than it wants)
# Default executable: build-game/zabbermaw, else build/zabbermaw.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-}
if [ -z "$game" ]; then
  for g in build-game/zabbermaw build/zabbermaw; do
    [ -x "$g" ] && game=$g && break
  done
fi
[ -n "$game" ] && [ -x "$game" ] || { echo "cpu-share: no game executable (build it first)" >&2; exit 2; }
game=$(cd "$(dirname "$game")" && pwd)/$(basename "$game")
to_menu=${SECONDS_TO_MENU:-17}
measured=${SECONDS_MEASURED:-10}
work=$(mktemp -d --tmpdir cpu-share-XXXXXX)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# Nanoseconds a process's threads have run and waited for a core so far.
times() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ run += $1; wait += $2 } END { print run, wait }'; }

# measure <label> <environment...>: prints the share of a core over the window.
measure() {
  local label=$1
  shift
  env "$@" KORVEX_ROOT="$work/root-$label" SDL_AUDIODRIVER=dummy \
    "$game" >"$work/$label.out" 2>"$work/$label.err" </dev/null &
  local pid=$!
  sleep "$to_menu"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "cpu-share: the game ended early ($label):" >&2
    cat "$work/$label.err" >&2
    return 1
  fi
  local before after
  before=$(times "$pid")
  sleep "$measured"
  after=$(times "$pid")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$before $after" | awk -v l="$label" -v s="$measured" '{
    run = ($3 - $1) / 1e9 / s; wait = ($4 - $2) / 1e9 / s
    printf "%-8s on a core %5.1f %%, wanted %5.1f %% of a core over %d s\n", l, 100 * run, 100 * (run + wait), s }'
}

measure headless KORVEX_HEADLESS=1
if command -v Xvfb >/dev/null; then
  display=$((200 + $$ % 500))
  Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp -noreset 2>/dev/null &
  xvfb=$!
  sleep 1
  measure window KORVEX_HEADLESS=0 DISPLAY=":$display"
else
  echo "window   skipped: Xvfb is not installed"
fi
