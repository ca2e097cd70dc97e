#!/usr/bin/env bash
# level_bank_build.sh <source tree> <cmake> <generator> <make program>
# The build never replaces a level bank the player saved beside the
# executable; one nobody saved over follows the shipped bank, and a deleted
# one comes back. Runs the assets folder's build rules in a scratch project
# with a small stand-in bank.
set -u
source=$1 cmake=$2 generator=$3 make=$4
work=$(mktemp -d --tmpdir korvex-level-bank-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/assets" "$work/src/cmake"
cp "$source/assets/CMakeLists.txt" "$work/src/assets/"
cp -r "$source/cmake/." "$work/src/cmake/"
printf 'font' >"$work/src/assets/smalfont.bmp"
printf 'shipped 1' >"$work/src/assets/level.dat"
cat >"$work/src/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.24)
project(LevelBankBuild NONE)
add_subdirectory(assets)
END
"$cmake" -S "$work/src" -B "$work/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make" >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
bank=$work/build/level.dat
shipped=$work/src/assets/level.dat
failed=0

# build <step> <level.dat expected after it>
build() {
  "$cmake" --build "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
  local got
  got=$(cat "$bank" 2>/dev/null)
  if [ "$got" != "$2" ]; then
    echo "FAILED: $1: level.dat holds [$got], expected [$2]"
    failed=1
  fi
}
# ship <text>: a new shipped bank, newer than the one beside the executable.
ship() {
  printf '%s' "$1" >"$shipped"
  touch -d "@$(($(stat -c %Y "$bank") + 2))" "$shipped"
}

build "first build" "shipped 1"
ship "shipped 2"
build "a new shipped bank, nothing saved" "shipped 2"
printf 'saved by the player' >"$bank"
ship "shipped 3"
build "a new shipped bank after a save" "saved by the player"
grep -q "Kept the level bank saved in $bank" "$work/log" || { echo "FAILED: the kept bank is not said"; failed=1; }
build "the next build" "saved by the player"
if grep -q "Kept the level bank" "$work/log"; then echo "FAILED: the kept bank is said again"; failed=1; fi
rm "$bank"
build "the saved bank deleted" "shipped 3"

[ "$failed" -eq 0 ] && echo "the saved level bank was kept"
exit "$failed"
