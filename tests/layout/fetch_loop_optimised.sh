#!/usr/bin/env bash
# The fetch loop's place at the other optimisation levels a user may build
# with: dlist/display_list.cpp compiled as the core compiles it (its own
# options included) at -O2 and at -O3 (CMake's Release), and the loop of each
# object checked with scripts/fetch-loop-place.py.
# Usage: fetch_loop_optimised.sh COMPILER SOURCE GENERATED_INCLUDES [OPTION...]
set -euo pipefail
compiler=$1 source=$2 generated=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for level in -O2 -O3; do
  "$compiler" -std=c++20 "$level" -DNDEBUG -fPIC -fvisibility=hidden -I"$source" -I"$generated" "$@" \
    -c -o "$work/display_list$level.o" "$source/dlist/display_list.cpp"
done
"$source/scripts/fetch-loop-place.py" --check "$work"/display_list-O2.o "$work"/display_list-O3.o
