#!/usr/bin/env bash
# Fails when an include line runs up the floors or two folders include each
# other (the floors are listed at the top of tools/check-floors.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/check-floors.py
