#!/usr/bin/env bash
# Captures 3,000 frames of the test ROM in mupen64plus (headless) and runs
# vexto-replay's benchmark on the capture: frames a second with one hash a
# frame, the same without read-back, stepping every draw, PNG files on one
# thread and on every core. Arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j"$(nproc)" --target replay_benchmark vexto_mupen64plus vexto_test_rom >/dev/null
VEXTO_CAPTURE=$work/test-rom.vxcap scripts/mupen64plus-headless.sh \
  "$build/mupen64plus/mupen64plus-video-vexto.so" "$build/test_rom/vexto-test.z64" "$work/m64" 3000 >/dev/null 2>&1
grep -m1 'Model name' <<<"$(lscpu)"
VEXTO_REPLAY_CAPTURE=$work/test-rom.vxcap "$build/benchmarks/replay_benchmark" "$@"
