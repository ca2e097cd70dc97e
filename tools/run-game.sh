#!/usr/bin/env bash
# Sets up, builds and runs the game: installs only what the game needs, and
# builds only the game (no tests, no benchmarks) in build-game/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/jobs.sh >/dev/null  # a wrong KORVEX_JOBS is refused before anything is installed or built
bash tools/setup.sh game
bash tools/build.sh build-game --target zabbermaw -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEX_BUILD_TESTS=OFF -DKORVEX_BUILD_BENCHMARKS=OFF
exec build-game/zabbermaw "$@"
