#!/usr/bin/env bash
# Sets up, builds and runs the game from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/zabbermaw "$@"
