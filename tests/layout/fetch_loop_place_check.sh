#!/usr/bin/env bash
# scripts/fetch-loop-place.py shown a fetch loop that begins a 64-byte line
# and the same loop straddling two: it passes the first and fails the second,
# saying where each lies.
# Usage: fetch_loop_place_check.sh SOURCE
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for straddle in 0 1; do
  as --defsym STRADDLE=$straddle -o "$work/loop-$straddle.o" "$source/tests/layout/fetch_loop.s"
done
python3 "$source/scripts/fetch-loop-place.py" --check "$work/loop-0.o" >"$work/sound.out" ||
  fail "a loop in one line failed the check: $(cat "$work/sound.out")"
grep -qF "fetch loop 0x80-0xb2, 51 bytes, line 0x80 + 0, in one line" "$work/sound.out" ||
  fail "the loop in one line was misplaced: $(cat "$work/sound.out")"
status=0
python3 "$source/scripts/fetch-loop-place.py" --check "$work/loop-1.o" >"$work/straddling.out" || status=$?
[ "$status" -eq 1 ] || fail "a straddling loop gave status $status, not 1"
grep -qF "fetch loop 0x67-0x99, 51 bytes, line 0x40 + 39, straddles two lines" "$work/straddling.out" ||
  fail "the straddling loop was misplaced: $(cat "$work/straddling.out")"
echo "the check passed a loop in one line and failed one across two, placing both"
