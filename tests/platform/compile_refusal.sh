#!/usr/bin/env bash
# compile_refusal.sh <source> <NAME> <message regex> <compiler> [options...]
# Passes when the source, compiled with -DWRONG_<NAME>, fails with an error
# that matches the regex and is reported inside the source's
# "#ifdef WRONG_<NAME>" block. A wrong use that compiles fails, and so does a
# compile that fails for another reason or somewhere else.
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
while IFS= read -r line; do
  n=$(sed -E "s/^.*$file:([0-9]+):[0-9]+: error: .*/\1/" <<<"$line")
  if [ "$n" -gt "$first" ] && [ "$n" -lt "$last" ] && grep -Eq -- "$message" <<<"$line"; then
    echo "WRONG_$name refused: $line"
    exit 0
  fi
done < <(grep -E "$file:[0-9]+:[0-9]+: error: " <<<"$out")
echo "WRONG_$name failed to compile, but not with the complaint expected on lines $first-$last"
echo "(expected: $message):"
echo "$out"
exit 1
