#!/usr/bin/env bash
# Line and branch coverage of the core by a fuzz corpus: builds the fuzz target
# with clang's source-based coverage (the fuzz build's command limit, no
# sanitizers), runs every input once and reports per subsystem folder.
#
#   scripts/fuzz-coverage.sh [BUILD_DIR [CORPUS_DIR...]]
#
# The corpus defaults to the committed seeds and former findings, and the
# inputs a fuzz run collected in build-fuzz/corpus if there are any.
# BUILD_DIR/coverage/ gets the merged profile, report.txt (these figures, per
# folder) and files.txt (per file); for the lines and branches not taken:
#   llvm-cov show BUILD_DIR/fuzz/display_list_fuzzer -instr-profile=BUILD_DIR/coverage/all.profdata \
#     -show-branches=count dlist/display_list.cpp
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# llvm-cov and llvm-profdata come with Debian's llvm, which clang does not pull in.
"$root/scripts/install-deps.sh" llvm
build=${1:-$root/build-fuzz-coverage}
shift || true
corpora=("$@")
if [ ${#corpora[@]} -eq 0 ]; then
  corpora=("$root/fuzz/corpus" "$root/fuzz/regressions")
  [ -d "$root/build-fuzz/corpus" ] && corpora+=("$root/build-fuzz/corpus")
fi

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DVEXTO_BUILD_TESTS=OFF -DVEXTO_FUZZER=ON \
  -DVEXTO_COMMANDS_PER_TASK_LIMIT="${FUZZ_COMMAND_LIMIT:-2048}" > /dev/null
cmake --build "$build" --target display_list_fuzzer -j"${FUZZ_BUILD_JOBS:-$(nproc)}" > /dev/null

out=$build/coverage
rm -rf "$out" && mkdir -p "$out"
fuzzer=$build/fuzz/display_list_fuzzer
# -runs=0 runs each input of the folders once and nothing else.
LLVM_PROFILE_FILE="$out/run.profraw" "$fuzzer" -runs=0 "${corpora[@]}" > "$out/run.log" 2>&1
llvm-profdata merge -sparse "$out/run.profraw" -o "$out/all.profdata"

cd "$root"
inputs=$(grep -o 'seed corpus: files: [0-9]*' "$out/run.log" | grep -o '[0-9]*$' || echo '?')
# The core's files: every folder but those of the harness and its stand-ins.
llvm-cov report "$fuzzer" -instr-profile="$out/all.profdata" |
  grep -Ev '^(fuzz|doubles|host)/' > "$out/files.txt"
{
  echo "inputs: $inputs (from ${corpora[*]#$root/})"
  printf '%-10s %8s %8s %9s %9s\n' folder lines covered branches covered
  awk '$1 ~ /\// {
         folder = substr($1, 1, index($1, "/"))
         if (!(folder in lines)) order[++count] = folder
         lines[folder] += $8; missedLines[folder] += $9; branches[folder] += $11; missedBranches[folder] += $12
       }
       function percent(part, whole) { return whole ? sprintf("%.2f%%", 100 * (whole - part) / whole) : "-" }
       END {
         for (i = 1; i <= count; ++i) {
           f = order[i]
           printf "%-10s %8d %8s %9d %9s\n", f, lines[f], percent(missedLines[f], lines[f]), branches[f],
                  percent(missedBranches[f], branches[f])
         }
       }' "$out/files.txt"
} | tee "$out/report.txt"
