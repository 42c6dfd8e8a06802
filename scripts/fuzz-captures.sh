#!/usr/bin/env bash
# Builds the capture-reader fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it from the committed seed captures.
#
#   scripts/fuzz-captures.sh [SECONDS [BUILD_DIR]]
#
# SECONDS defaults to 30; 0 runs until stopped. New inputs collect in
# BUILD_DIR/corpus; a finding is written to BUILD_DIR/artifacts/ and ends the
# run with a non-zero status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-$root/build-fuzz-captures}
mkdir -p "$build"
build=$(cd "$build" && pwd)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DVEXTO_BUILD_TESTS=OFF -DVEXTO_FUZZER=ON
cmake --build "$build" --target capture_reader_fuzzer -j"$(nproc)"

mkdir -p "$build/corpus" "$build/artifacts"
cd "$build"
exec "$build/fuzz/capture_reader_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$build/corpus" "$root/fuzz/capture_corpus"
