#!/usr/bin/env bash
# scripts/test.sh with its steps stood in for: the sanitized suite runs even
# when the first fails, both results are reported, and the exit status is
# non-zero when either failed.
# Usage: test_runs_both_suites.sh SOURCE WORK
set -euo pipefail
source=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source/scripts/test.sh" "$work/tree/scripts/"
# Every install step that test.sh names does nothing here.
for step in $(grep -o 'scripts/install-[a-z0-9-]*\.sh' "$source/scripts/test.sh" | sort -u); do
  printf '#!/bin/sh\nexit 0\n' >"$work/tree/$step"
done
printf '#!/bin/sh\necho ran >"%s/sanitized.ran"\nexit "$SANITIZED_STATUS"\n' "$work" >"$work/tree/scripts/test-sanitized.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\nexit "$CTEST_STATUS"\n' >"$work/bin/ctest"
chmod +x "$work"/tree/scripts/*.sh "$work"/bin/*

# ctest's status, the sanitized suite's, test.sh's, and what it reports of each.
while read -r ctest sanitized expected report; do
  rm -f "$work/sanitized.ran"
  status=0
  CTEST_STATUS=$ctest SANITIZED_STATUS=$sanitized PATH="$work/bin:$PATH" \
    "$work/tree/scripts/test.sh" >"$work/out.txt" 2>&1 || status=$?
  case=" (ctest $ctest, sanitized $sanitized)"
  [ -f "$work/sanitized.ran" ] || fail "the sanitized suite did not run$case"
  [ "$status" = "$expected" ] || fail "exit status $status, not $expected$case"$'\n'"$(cat "$work/out.txt")"
  for result in ${report//,/ }; do
    grep -qF "${result//_/ }" "$work/out.txt" || fail "no '${result//_/ }'$case"$'\n'"$(cat "$work/out.txt")"
  done
done <<CASES
0 0 0 the_suite:_passed,the_sanitized_suite:_passed
8 0 1 the_suite:_FAILED_(exit_status_8),the_sanitized_suite:_passed
0 3 1 the_suite:_passed,the_sanitized_suite:_FAILED_(exit_status_3)
8 3 1 the_suite:_FAILED,the_sanitized_suite:_FAILED
CASES
echo "scripts/test.sh ran both suites and failed when either did"
