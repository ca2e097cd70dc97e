#!/bin/sh
# gtest-finished.sh <test program> [args...]: runs a GoogleTest program and
# fails it unless GoogleTest itself says it finished. A program ended in the
# middle of a test (exit(0) on some path) otherwise ends with status 0 and
# would count as passed. GoogleTest makes the file named by
# TEST_PREMATURE_EXIT_FILE when it starts and removes it when it is done.
marker=$(mktemp "${TMPDIR:-/tmp}/korvex-gtest-XXXXXX") || exit 1
TEST_PREMATURE_EXIT_FILE=$marker "$@"
status=$?
if [ -e "$marker" ]; then
  rm -f "$marker"
  echo "gtest-finished: the program ended before GoogleTest finished (exit status $status)" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
