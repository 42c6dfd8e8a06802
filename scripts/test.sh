#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

scripts/install-deps.sh
scripts/install-windows-deps.sh
scripts/install-mupen64plus.sh "$build"
scripts/install-browser-test-deps.sh
# Every part asked for by name: one whose tools are missing stops the
# configure instead of being left out.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXTO_WINDOWS=ON -DVEXTO_MUPEN64PLUS=ON -DVEXTO_TEST_ROMS=ON -DVEXTO_EMULATOR_TESTS=ON \
  -DVEXTO_BROWSER_TESTS=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
scripts/test-sanitized.sh
