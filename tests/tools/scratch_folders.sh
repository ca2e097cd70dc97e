#!/usr/bin/env bash
# Tests and tools make their scratch files in the user's temporary folder
# ($TMPDIR, else /tmp: tests/ScratchFolder.h, mktemp --tmpdir), never under a
# fixed /tmp path. The fuzz targets keep their own work folders
# (tools/fuzz/FuzzWork.h) and are not looked at here.
set -u
repo=$1
found=$(grep -rnE "/tmp/[^\"' ]*(XXXXXX|korvex)" "$repo/tests" "$repo/tools" \
          --include='*.cpp' --include='*.h' --include='*.sh' --include='*.py' --exclude-dir=fuzz)
if [ -n "$found" ]; then
  echo "FAILED: scratch files under a fixed /tmp path:"
  echo "$found"
  exit 1
fi
echo "every scratch file goes to the temporary folder"
