#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite,
# then builds and runs it again sanitized, whatever the first run gave. It
# reports both and fails if either failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

scripts/install-deps.sh
scripts/install-windows-deps.sh
scripts/install-mupen64plus.sh "$build"
scripts/install-browser-test-deps.sh

# Every part asked for by name: one whose tools are missing stops the
# configure instead of being left out. (A function run as a condition
# ignores set -e, so its steps are chained.)
plain_suite() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXTO_WINDOWS=ON -DVEXTO_MUPEN64PLUS=ON -DVEXTO_TEST_ROMS=ON -DVEXTO_EMULATOR_TESTS=ON \
    -DVEXTO_BROWSER_TESTS=ON &&
    cmake --build "$build" -j"$(nproc)" &&
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
}

results=() failed=0
run_suite() {  # NAME COMMAND...
  if "${@:2}"; then results+=("$1: passed"); else results+=("$1: FAILED (exit status $?)"); failed=1; fi
}
run_suite "the suite" plain_suite
run_suite "the sanitized suite" scripts/test-sanitized.sh
printf 'scripts/test.sh: %s\n' "${results[@]}" >&2
exit "$failed"
