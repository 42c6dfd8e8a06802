#!/usr/bin/env bash
# Builds everything and runs the benchmarks: the interpreter alone with the
# null GL, beside the floor loop, then whole frames through the built plugin
# with Mesa (llvmpipe), then what capture adds to a frame with each; the
# fetch loop's place is printed first. Arguments
# go to every benchmark program, for example
# --benchmark_filter=Mixed or --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
grep -m1 'Model name' <<<"$(lscpu)"
# Where the fetch loop and the floor loops lie: x floor compares the two.
scripts/fetch-loop-place.py "$build/benchmarks/interpreter_benchmark"
"$build/benchmarks/interpreter_benchmark" --benchmark_min_time=0.5 "$@"
"$build/benchmarks/frame_benchmark" --benchmark_min_time=2 "$@"
"$build/benchmarks/capture_benchmark" --benchmark_min_time=0.5 "$@"
"$build/benchmarks/capture_mesa_benchmark" --benchmark_min_time=0.5 "$@"
