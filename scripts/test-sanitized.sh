#!/usr/bin/env bash
# Builds the whole suite again with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (float conversions and divisions included) and
# runs it; the fuzzer has its own sanitized build, and the Windows DLL, which
# these flags do not reach, is tested in the plain build only, as are the
# packages (label package), which ship plain builds, and the report in the
# browser (label browser), whose tool runs here through its own tests. Sibling calls stay calls,
# so that a handler that recursed where it should loop overflows the small
# stack of the constant-stack test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZED_BUILD_DIR:-build-sanitized}
flags="-fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero -fno-sanitize-recover=all"
flags+=" -fno-omit-frame-pointer -fno-optimize-sibling-calls"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/sanitizers/run-sanitized.sh" -DVEXTO_WINDOWS=OFF \
  -DVEXTO_MUPEN64PLUS=ON -DVEXTO_TEST_ROMS=ON -DVEXTO_EMULATOR_TESTS=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE "fuzz|fresh|package|browser"
