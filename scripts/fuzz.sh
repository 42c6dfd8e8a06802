#!/usr/bin/env bash
# Builds the display-list fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it from the committed seeds. A task of
# the fuzz build ends after 2,048 commands (FUZZ_COMMAND_LIMIT), one for each
# command slot of the longest input, rather than 1,048,576: the same guard, so
# that a list that loops ends in microseconds.
#
#   scripts/fuzz.sh [SECONDS [BUILD_DIR]]
#
# SECONDS defaults to 60; 0 runs until stopped (Ctrl-C) or until FUZZ_RUNS
# inputs (per worker) have run. On several cores, e.g. the long run:
#   FUZZ_JOBS=8 FUZZ_RUNS=1250000 scripts/fuzz.sh 0
# Inputs that reach new code collect in BUILD_DIR/corpus; a finding is written
# to BUILD_DIR/artifacts/ and ends the run with a non-zero status. Copy it to
# fuzz/regressions/ so that the ordinary tests keep it fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
seconds=${1:-60}
build=${2:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}

flags="-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow,float-divide-by-zero"
flags+=" -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DVEXTO_BUILD_TESTS=OFF -DVEXTO_FUZZER=ON \
  -DVEXTO_COMMANDS_PER_TASK_LIMIT="${FUZZ_COMMAND_LIMIT:-2048}"
cmake --build "$build" --target display_list_fuzzer -j"${FUZZ_BUILD_JOBS:-$(nproc)}"

mkdir -p "$build/corpus" "$build/artifacts"
# The longest input: the 76-byte header and 2,048 commands.
options=(-max_total_time="$seconds" -max_len=$((76 + 2048 * 8)) -timeout=30 -print_final_stats=1
         -artifact_prefix="$build/artifacts/")
[ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
cd "$build"
if [ "$jobs" -le 1 ]; then
  exec "$build/fuzz/display_list_fuzzer" "${options[@]}" "$build/corpus" "$root/fuzz/corpus"
fi
# Each worker logs to fuzz-N.log; the sum of their inputs at the end.
rm -f fuzz-*.log
status=0
"$build/fuzz/display_list_fuzzer" "${options[@]}" -jobs="$jobs" -workers="$jobs" "$build/corpus" "$root/fuzz/corpus" ||
  status=$?
{ grep -h '^Done [0-9]* runs' fuzz-*.log || true; } |
  awk '{ runs += $2; rates = rates sep int($2 / $5); sep = ", " }
       END { printf "%d inputs in %d workers (inputs a second each: %s)\n", runs, NR, rates }'
exit "$status"
