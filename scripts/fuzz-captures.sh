#!/usr/bin/env bash
# Builds the capture fuzzers with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each from the committed seed captures:
# the reader, then --write-capture over what the reader accepts.
#
#   scripts/fuzz-captures.sh [SECONDS [BUILD_DIR]]
#
# SECONDS (each) defaults to 30; 0 runs the reader's until stopped. New inputs
# collect in BUILD_DIR/corpus (and corpus-trim); a finding is written to
# BUILD_DIR/artifacts/ and ends the run with a non-zero status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-$root/build-fuzz-captures}
mkdir -p "$build"
build=$(cd "$build" && pwd)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DVEXTO_BUILD_TESTS=OFF -DVEXTO_FUZZER=ON
cmake --build "$build" --target capture_reader_fuzzer capture_trim_fuzzer -j"$(nproc)"

mkdir -p "$build/corpus" "$build/corpus-trim" "$build/artifacts"
cd "$build"
for target in reader trim; do
  corpus=$build/corpus
  [[ $target == trim ]] && corpus=$build/corpus-trim
  "$build/fuzz/capture_${target}_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$corpus" "$root/fuzz/capture_corpus"
done
