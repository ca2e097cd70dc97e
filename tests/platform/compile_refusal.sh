#!/usr/bin/env bash
# compile_refusal.sh <source> <NAME> <message regex> <compiler> [options...]
# Passes when the source, compiled with -DWRONG_<NAME>, fails with errors
# only inside the source's "#ifdef WRONG_<NAME>" block, one of them matching
# the regex. A wrong use that compiles fails, and so does a compile that fails
# for another reason or somewhere else as well.
set -uo pipefail
source=$1 name=$2 message=$3
shift 3
first=$(grep -n "^#ifdef WRONG_${name}\$" "$source" | cut -d: -f1)
if [ -z "$first" ]; then
  echo "no #ifdef WRONG_$name block in $source"
  exit 1
fi
last=$(awk -v f="$first" 'NR > f && /^#endif/ { print NR; exit }' "$source")
out=$(LC_ALL=C "$@" "-DWRONG_$name" "$source" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "WRONG_$name compiled: the wrong use must be refused"
  exit 1
fi
file=$(basename "$source")
# Every error must lie in the block, and one must be the expected complaint.
refused=""
while IFS= read -r line; do
  n=$(sed -nE "s/^.*$file:([0-9]+):[0-9]+: (fatal )?error: .*/\1/p" <<<"$line")
  if [ -z "$n" ] || [ "$n" -le "$first" ] || [ "$n" -ge "$last" ]; then
    refused=""
    break
  fi
  if [ -z "$refused" ] && grep -Eq -- "$message" <<<"$line"; then refused=$line; fi
done < <(grep -E ": (fatal )?error: " <<<"$out")
if [ -n "$refused" ]; then
  echo "WRONG_$name refused: $refused"
  exit 0
fi
echo "WRONG_$name failed to compile, but not only with the complaint expected on lines $first-$last"
echo "(expected: $message):"
echo "$out"
exit 1
